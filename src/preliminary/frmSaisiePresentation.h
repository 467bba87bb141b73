#pragma once

#include "Sheet.h"

#include <QList>

class QPagedPaintDevice;
class QPushButton;
class QTabWidget;
class QTextDocument;

namespace zetan {

class RichTextEdit;

// Paints `chapter` on the pages of `device` (a printer or a PDF writer), inside their
// margins, the text filling the printable width; false when it cannot be painted on.
bool printChapter(QPagedPaintDevice& device, const QTextDocument& chapter);
// The chapter on A4 portrait pages with 15 mm margins on every side, written to a PDF
// file; false when the file cannot be written.
bool writeChapterPdf(const QTextDocument& chapter, const QString& path, QString* error = nullptr);

// "Présentation": the three chapters presenting the software, from the parameter file's
// single `Presentation` row. Opened from "Accueil" to read (no import) and from
// "Paramètres" with the import of a chapter from an RTF file.
class TfrmSaisiePresentation : public Sheet {
    Q_OBJECT
public:
    explicit TfrmSaisiePresentation(QWidget* parent = nullptr);

    // Shows or hides the import button; the action that opens the sheet decides.
    void setImportVisible(bool visible);
    bool isImportVisible() const;

    void btnImprimerClick();
    void btnImporterClick();
    void btnFermerClick();

    RichTextEdit* activeEditor() const;
    // The column of the active tab (PR_CH1, PR_CH2 or PR_CH3).
    QString activeColumn() const;

    QTabWidget* pgcChapitres = nullptr;
    QPushButton* btnImprimer = nullptr;
    QPushButton* btnImporter = nullptr;
    QPushButton* btnFermer = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    void adjustReadOnly();

    QList<RichTextEdit*> chapitres;
    bool importVisible = true;
};

} // namespace zetan
