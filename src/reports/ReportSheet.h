#pragma once

#include "ReportBuilder.h"
#include "Sheet.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zetan {

class PdfConversion;

// The sheet of one report: the "Ajouter les graphiques" box, for the value and cost-target
// reports the table to put in, and "Editer", which builds the document one step at a time
// (the window stays responsive and shows each step) and opens it in the desktop's word
// processor. With "Enregistrer aussi en PDF", LibreOffice then writes the PDF beside the
// document while the window goes on answering.
class ReportSheet : public Sheet {
    Q_OBJECT
public:
    ReportSheet(ReportKind kind, QWidget* parent);
    ~ReportSheet() override;

    void btnEditerClick();
    void btnFermerClick();
    // True while a document is being built or converted to PDF.
    bool isBuilding() const { return builder != nullptr || conversion != nullptr; }

    QCheckBox* chkGraphiques = nullptr;
    QCheckBox* chkGrillesImages = nullptr; // "Grilles en images", shared by the four reports
    // "Enregistrer aussi en PDF", shared by the four reports; disabled without LibreOffice.
    QCheckBox* chkPdf = nullptr;
    QLineEdit* edtAuteur = nullptr; // "Auteur" of the cover, shared by the four reports
    QLabel* lblMessage = nullptr;
    QProgressBar* barProgression = nullptr;
    QTableWidget* grdTables = nullptr; // TAF or CCO; none for the other reports
    QPushButton* btnEditer = nullptr;
    QPushButton* btnFermer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The findings that concern the document, and the user's choice: bring the grids in
    // line first, build all the same, or stop. False: the command stops.
    bool confirmFindings(qint64 costTableKey);
    void fillTables();
    void runNextStep();
    // `error` is the failure's message, shown when the build did not succeed.
    void endBuild(bool succeeded, const QString& error = {});
    void endPdf(bool succeeded, const QString& error);
    // The sheet back to rest and the outcome said; `pdfError` is the PDF's failure, if any.
    void showEnd(bool succeeded, const QString& error, const QString& pdfError);
    bool& graphicsSetting() const;
    QString busyMessage() const;
    QString doneMessage() const;

    ReportKind kind;
    std::unique_ptr<ReportBuilder> builder;
    std::unique_ptr<PdfConversion> conversion;
    QStringList damaged; // of the last document built
    QString outputPath;
    QString pdfPath; // empty when no PDF is asked for
    int nextStep = 0;
};

class TfrmEditionObjet : public ReportSheet {
    Q_OBJECT
public:
    explicit TfrmEditionObjet(QWidget* parent = nullptr) : ReportSheet(ReportKind::Objet, parent) {}
};

class TfrmEditionCdfc : public ReportSheet {
    Q_OBJECT
public:
    explicit TfrmEditionCdfc(QWidget* parent = nullptr) : ReportSheet(ReportKind::Cdfc, parent) {}
};

class TfrmEditionAv : public ReportSheet {
    Q_OBJECT
public:
    explicit TfrmEditionAv(QWidget* parent = nullptr) : ReportSheet(ReportKind::Av, parent) {}
};

class TfrmEditionCco : public ReportSheet {
    Q_OBJECT
public:
    explicit TfrmEditionCco(QWidget* parent = nullptr) : ReportSheet(ReportKind::Cco, parent) {}
};

} // namespace zetan
