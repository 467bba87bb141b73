/*
 * Shows the window of one report kind, which gathers a document's options and builds it without
 * freezing. Each option is written to the shared settings as soon as it changes. Editer checks the
 * findings still to fix, possibly updating grids, asks for the file, then creates a ReportBuilder
 * whose steps runNextStep() runs one per turn of the event loop; endBuild() follows the last step
 * or the first failure and may start a PDF conversion that ends through endPdf(), and showEnd()
 * restores the window. builder, nextStep, outputPath, pdfPath and conversion carry the state
 * across those turns.
 */
#include "ReportSheet.h"

#include "Datas_dmd.h"
#include "DesktopServices.h"
#include "G_Code.h"
#include "PdfConversion.h"
#include "Prompts.h"
#include "ReportFindings.h"
#include "ReportSources.h"
#include "SheetButtons.h"
#include "TitleBand.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zetan {

namespace {

// The three French strings a report kind shows: the widget's object name, the window caption and
// the title band.
struct ReportLook {
    const char* objectName;
    const char* caption;
    const char* title;
};

ReportLook lookOf(ReportKind kind) {
    switch (kind) {
    case ReportKind::Objet:
        return {"frmEditionObjet", "Edition objet de l'étude", "Edition Objet de l'étude"};
    case ReportKind::Cdfc:
        return {"frmEditionCdfc", "Edition cahier des charges",
                "Edition du cahier des charges fonctionnel"};
    case ReportKind::Av:
        return {"frmEditionAv", "Edition compte rendu analyse de la Valeur",
                "Edition du compte rendu analyse de la Valeur"};
    case ReportKind::Cco:
        return {"frmEditionCco", "Edition compte rendu CCO", "Edition du compte rendu CCO"};
    }
    return {};
}

// Only these two reports are built around one chosen table, so only their window gets the table
// list.
bool aroundCostTable(ReportKind kind) {
    return kind == ReportKind::Av || kind == ReportKind::Cco;
}

} // namespace

ReportSheet::ReportSheet(ReportKind kind, QWidget* parent) : Sheet(parent), kind(kind) {
    const ReportLook look = lookOf(kind);
    setObjectName(QString::fromUtf8(look.objectName));
    setWindowTitle(QString::fromUtf8(look.caption));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QString::fromUtf8(look.title), this));
    auto* notice = new QLabel(QStringLiteral("Le document est produit au format Word (.docx) et "
                                             "s'ouvre ensuite dans votre traitement de texte."),
                              this);
    notice->setWordWrap(true);
    layout->addWidget(notice);

    // The list is read-only and selects one whole row; each row keeps its table's key under
    // Qt::UserRole, which btnEditerClick() reads.
    if (aroundCostTable(kind)) {
        const bool taf = kind == ReportKind::Av;
        auto* label = new QLabel(taf ? QStringLiteral("Sélectionnez le TAF :")
                                     : QStringLiteral("Sélectionnez le CCO :"),
                                 this);
        layout->addWidget(label);
        grdTables = new QTableWidget(0, 1, this);
        grdTables->setObjectName(QStringLiteral("grdTables"));
        grdTables->setAccessibleName(label->text());
        label->setBuddy(grdTables);
        grdTables->setHorizontalHeaderLabels({QStringLiteral("Désignation")});
        grdTables->horizontalHeader()->setStretchLastSection(true);
        grdTables->verticalHeader()->hide();
        grdTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grdTables->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdTables->setSelectionMode(QAbstractItemView::SingleSelection);
        layout->addWidget(grdTables, 1);
    }

    chkGraphiques = new QCheckBox(QStringLiteral("Ajouter les graphiques"), this);
    chkGraphiques->setObjectName(QStringLiteral("chkGraphiques"));
    chkGraphiques->setAccessibleName(chkGraphiques->text());
    chkGraphiques->setChecked(graphicsSetting());
    // Kept at once: the other report sharing the value sees it when it opens.
    connect(chkGraphiques, &QCheckBox::toggled, this, [this](bool on) { graphicsSetting() = on; });
    chkGrillesImages = new QCheckBox(QStringLiteral("Grilles en images"), this);
    chkGrillesImages->setObjectName(QStringLiteral("chkGrillesImages"));
    chkGrillesImages->setAccessibleName(chkGrillesImages->text());
    chkGrillesImages->setToolTip(QStringLiteral("Met les grilles dans le document en images "
                                                "plutôt qu'en tableaux"));
    chkGrillesImages->setChecked(G_Code::Settings.gridsAsPictures);
    connect(chkGrillesImages, &QCheckBox::toggled, this,
            [](bool on) { G_Code::Settings.gridsAsPictures = on; });
    chkPdf = new QCheckBox(QStringLiteral("Enregistrer aussi en PDF"), this);
    chkPdf->setObjectName(QStringLiteral("chkPdf"));
    chkPdf->setAccessibleName(chkPdf->text());
    // With the conversion available the box follows G_Code::Settings.alsoPdf and writes it;
    // otherwise it stays disabled with the reason as tooltip, and btnEditerClick() asks for a PDF
    // only when the box is both enabled and checked.
    if (const QString missing = PdfConversion::unavailableReason(); missing.isEmpty()) {
        chkPdf->setToolTip(QStringLiteral("Enregistre aussi le document en PDF à côté du "
                                          "document Word (même nom, extension .pdf), par "
                                          "LibreOffice"));
        chkPdf->setChecked(G_Code::Settings.alsoPdf);
        connect(chkPdf, &QCheckBox::toggled, this, [](bool on) { G_Code::Settings.alsoPdf = on; });
    } else {
        // The choice stays in the settings for when LibreOffice is installed.
        chkPdf->setEnabled(false);
        chkPdf->setToolTip(missing);
        chkPdf->setAccessibleDescription(missing);
    }
    auto* options = new QHBoxLayout;
    options->addWidget(chkGraphiques);
    options->addWidget(chkGrillesImages);
    options->addWidget(chkPdf);
    options->addStretch(1);
    layout->addLayout(options);
    auto* author = new QHBoxLayout;
    auto* authorLabel = new QLabel(QStringLiteral("Auteur :"), this);
    edtAuteur = new QLineEdit(G_Code::Settings.author, this);
    edtAuteur->setObjectName(QStringLiteral("edtAuteur"));
    edtAuteur->setAccessibleName(QStringLiteral("Auteur"));
    edtAuteur->setToolTip(QStringLiteral("Le nom que la page de titre du document indique"));
    authorLabel->setBuddy(edtAuteur);
    connect(edtAuteur, &QLineEdit::textChanged, this,
            [](const QString& text) { G_Code::Settings.author = text; });
    author->addWidget(authorLabel);
    author->addWidget(edtAuteur, 1);
    layout->addLayout(author);

    lblMessage = new QLabel(QStringLiteral("-"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);
    barProgression = new QProgressBar(this);
    barProgression->setObjectName(QStringLiteral("barProgression"));
    barProgression->setAccessibleName(QStringLiteral("Progression"));
    barProgression->setVisible(false);
    layout->addWidget(barProgression);
    // Without the table list, which takes the stretch, the spare height goes below the progress
    // bar.
    if (!grdTables)
        layout->addStretch(1);

    SheetButtons boutons(this, layout);
    btnEditer = boutons.add(QStringLiteral("Editer"),
                            QStringLiteral("Lance l'édition du cahier des charges"),
                            [this] { btnEditerClick(); });
    boutons.stretch();
    btnFermer = boutons.add(QStringLiteral("Fermer"),
                            QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
                            [this] { btnFermerClick(); });
}

// When isBuilding() holds, the busy cursor set by btnEditerClick() has not yet been restored by
// showEnd(), so it is restored here.
ReportSheet::~ReportSheet() {
    if (isBuilding())
        QApplication::restoreOverrideCursor();
}

// Returns the setting itself, so the checkbox writes it in place: Av and Cco each have their own,
// while Objet and Cdfc share printChartsCdfc.
bool& ReportSheet::graphicsSetting() const {
    switch (kind) {
    case ReportKind::Av:
        return G_Code::Settings.printChartsTaf;
    case ReportKind::Cco:
        return G_Code::Settings.printChartsCco;
    default:
        return G_Code::Settings.printChartsCdfc;
    }
}

QString ReportSheet::busyMessage() const {
    switch (kind) {
    case ReportKind::Objet:
        return QStringLiteral("Création du document d'analyse préliminaire...");
    case ReportKind::Cdfc:
        return QStringLiteral("Création du cahier des charges...");
    default:
        return QStringLiteral("Création du compte rendu...");
    }
}

QString ReportSheet::doneMessage() const {
    switch (kind) {
    case ReportKind::Objet:
        return QStringLiteral("Création du document d'analyse préliminaire terminée !");
    case ReportKind::Cdfc:
        return QStringLiteral("Création du cahier des charges terminée !");
    default:
        return QStringLiteral("Création du compte rendu terminée !");
    }
}

// The table list is refilled on each showing, so tables added or renamed while the window was
// hidden appear.
void ReportSheet::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
    fillTables();
}

void ReportSheet::fillTables() {
    if (!grdTables || isBuilding())
        return;
    // The key of the selected row, or 0 when none, lets the same table stay selected after the
    // refill.
    const qint64 current =
        grdTables->currentRow() >= 0
            ? grdTables->item(grdTables->currentRow(), 0)->data(Qt::UserRole).toLongLong()
            : 0;
    const QList<ReportSources::NamedTable> tables =
        kind == ReportKind::Av ? ReportSources::tafTables() : ReportSources::ccoTables();
    grdTables->setRowCount(int(tables.size()));
    // Row 0 is the default; if the refilled list still holds the previous key, that row is chosen
    // instead, so key 7 moving from row 0 to row 2 keeps row 2 selected; an empty list sets row
    // -1, leaving no current row.
    int keep = tables.isEmpty() ? -1 : 0;
    for (int r = 0; r < tables.size(); ++r) {
        auto* item = new QTableWidgetItem(tables[r].name);
        item->setData(Qt::UserRole, tables[r].key);
        grdTables->setItem(r, 0, item);
        if (tables[r].key == current)
            keep = r;
    }
    grdTables->setCurrentCell(keep, 0);
}

void ReportSheet::btnEditerClick() {
    if (isBuilding())
        return;
    ReportRequest request;
    request.kind = kind;
    request.withGraphics = chkGraphiques->isChecked();
    request.gridsAsPictures = chkGrillesImages->isChecked();
    request.author = edtAuteur->text();
    request.workFolder = G_Code::TempFolder;
    request.templatePath = QDir(G_Code::dataFolder()).filePath(reportTemplateName(kind));
    if (grdTables) {
        if (grdTables->currentRow() < 0) {
            prompts().message(kind == ReportKind::Av
                                  ? QStringLiteral("Veuillez sélectionner un TAF !")
                                  : QStringLiteral("Veuillez sélectionner un tableau CCO !"));
            return;
        }
        request.costTableKey =
            grdTables->item(grdTables->currentRow(), 0)->data(Qt::UserRole).toLongLong();
    }
    // The findings are checked, and grids possibly updated in the study, before any file is asked
    // for; cancelling there leaves no file chosen.
    if (!confirmFindings(request.costTableKey))
        return;
    const std::optional<QString> file =
        prompts().saveFileName(QStringLiteral("Enregistrer le document"),
                               QDir(G_Code::DocumentsFolder).filePath(reportProposedName(kind)),
                               QStringLiteral("Documents Word (*.docx)"));
    if (!file || file->isEmpty())
        return;
    // A name typed without the extension gets ".docx", so the PDF path below can replace the last
    // five characters: "C:/Docs/Cdfc.docx" gives "C:/Docs/Cdfc.pdf".
    const QString chosen = file->endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)
                               ? *file
                               : *file + QStringLiteral(".docx");
    if (QString refused;
        !checkReportOutput(chosen, QFileInfo(request.templatePath).absolutePath(), &refused)) {
        prompts().error(refused);
        return;
    }
    const QString pdf = chkPdf->isEnabled() && chkPdf->isChecked()
                            ? chosen.left(chosen.size() - 5) + QStringLiteral(".pdf")
                            : QString();
    // The PDF path is checked against the same protected files as the document, since the
    // conversion writes there.
    if (QString refused;
        !pdf.isEmpty() &&
        !checkReportOutput(pdf, QFileInfo(request.templatePath).absolutePath(), &refused)) {
        prompts().error(refused);
        return;
    }
    // Each existing file, the document then the PDF, needs its own consent; refusing either
    // cancels the whole build.
    for (const QString& file : {chosen, pdf})
        if (!file.isEmpty() && QFileInfo::exists(file) &&
            !prompts().question(
                QStringLiteral("Le fichier « %1 » existe déjà. Voulez-vous le remplacer ?")
                    .arg(QDir::toNativeSeparators(file))))
            return;
    // The paths are kept on the window because endBuild(), endPdf() and showEnd() run on later
    // turns, after the request is gone.
    outputPath = chosen;
    pdfPath = pdf;
    request.outputPath = outputPath;

    QApplication::setOverrideCursor(Qt::BusyCursor);
    lblMessage->setText(busyMessage());
    builder = std::make_unique<ReportBuilder>(request);
    // The buttons and the list stay disabled until showEnd(), so neither a second build nor a
    // close can start meanwhile.
    btnEditer->setEnabled(false);
    btnFermer->setEnabled(false);
    if (grdTables)
        grdTables->setEnabled(false);
    if (QString error; !builder->start(&error)) {
        endBuild(false, error);
        return;
    }
    nextStep = 0;
    // One unit more than the steps: the bar shows a step's index before it runs and reaches the
    // maximum only when the PDF starts; with 10 steps the range is 0 to 11.
    barProgression->setRange(0, builder->stepCount() + 1);
    barProgression->setValue(0);
    barProgression->setVisible(true);
    // One step per turn of the event loop, so that the window repaints and answers.
    QTimer::singleShot(0, this, [this] { runNextStep(); });
}

// Returns whether the build may go on. A study that cannot be read stops it with its error, and no
// finding lets it go on silently; otherwise the user sees each finding and picks Annuler, Editer
// quand même or, only when some grid no longer matches the study, updating those grids first.
bool ReportSheet::confirmFindings(qint64 costTableKey) {
    QString error;
    const std::optional<QList<Findings::Finding>> findings =
        ReportFindings::concerning(kind, costTableKey, &error);
    if (!findings) {
        prompts().error(error);
        return false;
    }
    if (findings->isEmpty())
        return true;
    QStringList lines;
    for (const Findings::Finding& f : *findings)
        lines << QStringLiteral("- ") + Findings::line(f);
    const QList<ReportFindings::GridToUpdate> grids = ReportFindings::gridsToUpdate(*findings);
    const QString update = QStringLiteral("Mettre à jour les grilles puis éditer");
    const QString anyway = QStringLiteral("Editer quand même");
    QStringList buttons;
    if (!grids.isEmpty())
        buttons << update;
    buttons << anyway << QStringLiteral("Annuler");
    const std::optional<int> chosen =
        prompts().choice(QStringLiteral("Il reste à corriger dans l'étude, pour ce document :\n%1")
                             .arg(lines.join(QLatin1Char('\n'))),
                         buttons);
    // A closed dialog or an index outside the buttons counts as Annuler.
    if (!chosen || *chosen < 0 || *chosen >= buttons.size())
        return false;
    if (buttons[*chosen] == anyway)
        return true;
    if (buttons[*chosen] != update)
        return false;

    // A grid being changed in its sheet is the user's to save first.
    TdmdDatas& d = dmdDatas();
    for (const ReportFindings::GridToUpdate& g : grids) {
        // CostTarget, the one kind not tested, falls to tblCco.
        Dataset& table = g.kind == StudyQueries::GridKind::Characterisation ? d.tblCaracterisation
                         : g.kind == StudyQueries::GridKind::Change         ? d.tblChangement
                         : g.kind == StudyQueries::GridKind::FunctionCost   ? d.tblTaf
                                                                            : d.tblCco;
        if (table.isEditing()) {
            prompts().message(QStringLiteral("La grille « %1 » est en cours de modification : "
                                             "enregistrez-la ou fermez-la d'abord.")
                                  .arg(g.name));
            return false;
        }
    }
    // The typed values the updates would drop are named first; declining that question cancels
    // before anything is stored.
    if (const QString question = ReportFindings::lossQuestion(grids);
        !question.isEmpty() && !prompts().question(question))
        return false;
    const bool updated = ReportFindings::updateGrids(grids, &error);
    // Active datasets are refreshed even after a failure, since grids updated before it are
    // already stored.
    for (Dataset* table : {&d.tblCaracterisation, &d.tblChangement, &d.tblTaf, &d.tblCco})
        if (table->isActive())
            (void)table->refresh();
    if (!updated) {
        prompts().error(error);
        return false;
    }
    return true;
}

void ReportSheet::runNextStep() {
    if (!builder)
        return;
    // After the last step, finish() writes the document, and its result goes to endBuild() just as
    // a step's failure does.
    if (nextStep == builder->stepCount()) {
        lblMessage->setText(QStringLiteral("Enregistrement du document…"));
        QString error;
        const bool saved = builder->finish(&error);
        endBuild(saved, error);
        return;
    }
    lblMessage->setText(builder->stepLabel(nextStep));
    barProgression->setValue(nextStep);
    // A failed step ends the build at once, and no further step is scheduled.
    if (QString error; !builder->runStep(nextStep, &error)) {
        endBuild(false, error);
        return;
    }
    ++nextStep;
    QTimer::singleShot(0, this, [this] { runNextStep(); });
}

void ReportSheet::endBuild(bool succeeded, const QString& error) {
    // The damaged parts are read before the builder is released, since showEnd() may come only
    // after the PDF conversion. If a PDF is wanted and the conversion starts, the end is left to
    // endPdf(); if it fails to start, the Word document still counts as a success and the reason
    // goes to showEnd() as pdfError.
    damaged = builder->damagedParts();
    builder.reset();
    QString pdfError;
    if (succeeded && !pdfPath.isEmpty()) {
        lblMessage->setText(QStringLiteral("Enregistrement du PDF par LibreOffice…"));
        barProgression->setValue(barProgression->maximum());
        conversion = std::make_unique<PdfConversion>(outputPath, pdfPath);
        connect(conversion.get(), &PdfConversion::finished, this,
                [this](bool converted, const QString& why) { endPdf(converted, why); });
        if (conversion->start(&pdfError))
            return; // endPdf follows
        conversion.reset();
    }
    showEnd(succeeded, error, pdfError);
}

void ReportSheet::endPdf(bool succeeded, const QString& error) {
    // Called from the conversion's own signal.
    conversion.release()->deleteLater();
    // The Word document was saved before the conversion began, so this end is a success whatever
    // the PDF's outcome.
    showEnd(true, {}, succeeded ? QString() : error);
}

void ReportSheet::showEnd(bool succeeded, const QString& error, const QString& pdfError) {
    // Undoes the override cursor set in btnEditerClick(); every path that ends a build comes here.
    QApplication::restoreOverrideCursor();
    barProgression->setVisible(false);
    btnEditer->setEnabled(true);
    btnFermer->setEnabled(true);
    if (grdTables)
        grdTables->setEnabled(true);
    // A failed build resets the message and reports only the error, saying nothing of damaged
    // parts or the PDF.
    if (!succeeded) {
        lblMessage->setText(QStringLiteral("-"));
        prompts().error(error);
        return;
    }
    QString text = doneMessage();
    // A PDF line is added only when a PDF was asked for: its path when saved, a note otherwise.
    if (!pdfPath.isEmpty() && pdfError.isEmpty())
        text += QStringLiteral("\nPDF enregistré : %1").arg(QDir::toNativeSeparators(pdfPath));
    else if (!pdfPath.isEmpty())
        text += QStringLiteral("\nLe PDF n'est pas enregistré.");
    if (!damaged.isEmpty()) {
        // The document is made; what could not be read is a note in it, and said here.
        text += QLatin1Char('\n') +
                QStringLiteral("Parties illisibles, remplacées par une note dans le document :");
        for (const QString& part : damaged)
            text += QStringLiteral("\n- ") + part;
    }
    lblMessage->setText(text);
    // A failed PDF gets its own error box naming the saved Word document; damaged parts also
    // repeat the whole text in a box so they are not missed in the label.
    if (!pdfError.isEmpty())
        prompts().error(QStringLiteral("Le document Word %1 est enregistré, mais pas le PDF.\n%2")
                            .arg(QDir::toNativeSeparators(outputPath), pdfError));
    if (!damaged.isEmpty())
        prompts().message(text);
    // The document is then opened by the desktop's application; if none opens it, the user is told
    // it exists.
    if (!desktop().openFile(outputPath))
        prompts().message(QStringLiteral("Le document %1 est créé mais aucune application ne "
                                         "l'a ouvert.")
                              .arg(QDir::toNativeSeparators(outputPath)));
}

// Closing is refused during a build, whose steps and conversion call back into this window.
void ReportSheet::btnFermerClick() {
    if (isBuilding())
        return;
    closeSheet();
}

} // namespace zetan
