#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zetan {

// The four documents made from the study by filling a .docx template's bookmarks.
enum class ReportKind {
    Objet, // the preliminary analysis
    Cdfc,  // the "cahier des charges fonctionnel"
    Av,    // the value analysis, around one function-cost table (TAF)
    Cco,   // the design to target cost, around one cost-target table (CCO)
};

struct ReportRequest {
    ReportKind kind = ReportKind::Cdfc;
    QString templatePath; // Datas/Modele_*.docx
    QString outputPath;   // the document written (replaced when it is complete)
    QString workFolder;   // pictures and rich texts are written there before insertion
    bool withGraphics = true;
    // The grids as pictures, as before they became the document's own tables.
    bool gridsAsPictures = false;
    qint64 costTableKey = 0; // the TAF or CCO of an Av or Cco report
    // The cover's author (none when empty) and date (today when not given).
    QString author;
    QDate date;
};

// "14 décembre 2026", "1er mai 2026": a date as a French document writes it.
QString frenchLongDate(const QDate& date);

// "Modele_Cdfc.docx" and the like, looked for in the Datas folder.
QString reportTemplateName(ReportKind kind);
// The name the save dialog proposes ("Cdfc.docx").
QString reportProposedName(ReportKind kind);

// Refuses, with a French message, a document path that is one of the four templates of
// `templateFolder`, the study, the parameter file or any other database, or a folder.
bool checkReportOutput(const QString& outputPath, const QString& templateFolder, QString* error);

// Builds one report step by step, so that a window can show each step and stay
// responsive between them; run() does it all at once. Every bookmark is filled in the
// order the template's readers expect; the first failure (a damaged template, a missing
// bookmark, a picture that cannot be written) stops the build: the call returns false
// and puts a French message in its `error` (when given). The document is built in memory
// and written only by finish(): a failed build leaves any previous document at the output
// path byte-identical. A drawing, grid, text or picture
// of the study that cannot be read goes in as a visible note ("[Dessin illisible : arbre
// « … »]") and the rest of the document is made; damagedParts() lists those.
class ReportBuilder {
public:
    explicit ReportBuilder(ReportRequest request);
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    // Checks the template and the output path, reads the template and plans the steps.
    bool start(QString* error = nullptr);
    int stepCount() const;
    // What a step does, in words ("Insertion de l'arbre fonctionnel 3/10…").
    QString stepLabel(int index) const;
    bool runStep(int index, QString* error = nullptr);
    // Saves the filled document.
    bool finish(QString* error = nullptr);
    // The parts replaced by a note, as the notes say them ("Dessin illisible : arbre « … »").
    QStringList damagedParts() const;

    // start(), every step, finish(); `progress` hears each step before it runs.
    bool run(const std::function<void(int index, int count, const QString& label)>& progress = {},
             QString* error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zetan
