/*
 * Shows the three presentation chapters as tabs of rich-text edits, each bound to one column of
 * the single tblPresentation row, and lets the user print them, export them to PDF or import one
 * from an RTF file. Printing and export share printChapter, which lays a clone of the chapter out
 * page by page on any paged device. writeChapterPdf runs printChapter on a PDF writer through an
 * output file that is committed only once painting succeeded. Import writes the file's text into
 * the active tab's column and posts the row; a refused post leaves the row in edit, which
 * hasUnsavedChanges reports and saveChanges posts again.
 */
#include "frmSaisiePresentation.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "RichTextBinding.h"
#include "RichTextEdit.h"
#include "RtfReader.h"
#include "SafeWrite.h"
#include "SheetButtons.h"
#include "TitleBand.h"
#include "Windows1252.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace zetan {

namespace {
struct Chapitre {
    const char* titre;
    const char* colonne;
};
// The tab index is an index into this array: activeColumn maps the current tab back through it,
// and adjustReadOnly treats index 0 as the only editable chapter, so tabs and array keep the same
// order.
constexpr Chapitre chapitresPresentation[] = {
    {"Introduction", "PR_CH1"},
    {"Méthodologie", "PR_CH2"},
    {"Logiciel", "PR_CH3"},
};

// Millimetres, used for all four margins of both the printed and the PDF page.
constexpr double margeMm = 15;

void setChapterPage(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(margeMm, margeMm, margeMm, margeMm),
                                     QPageLayout::Millimeter));
}

// The file's bytes as the column keeps them: RTF is 7-bit text, and any other byte is
// read as the Windows code page the RTF reader assumes.
QString contenuRtf(const QByteArray& octets) {
    // One character per byte, so the reserve is exact; each byte is mapped on its own, with no
    // multi-byte decoding.
    QString texte;
    texte.reserve(octets.size());
    for (const char octet : octets)
        texte += windows1252ToUnicode(static_cast<unsigned char>(octet));
    return texte;
}
} // namespace

bool printChapter(QPagedPaintDevice& device, const QTextDocument& chapter) {
    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    // Works on a clone so that the paint device, zero margin and page size set below never touch
    // the editor's own document.
    std::unique_ptr<QTextDocument> document(chapter.clone());
    document->documentLayout()->setPaintDevice(&device);
    // The painter starts at the top left of the printable area: the page's margins are
    // the only ones.
    const QSizeF page = device.pageLayout().paintRectPixels(device.logicalDpiX()).size();
    // Without this the root frame's own margin would be added inside the page margins.
    QTextFrameFormat cadre = document->rootFrame()->frameFormat();
    cadre.setMargin(0);
    document->rootFrame()->setFrameFormat(cadre);
    // A page size in device pixels turns on pagination. At the PDF writer's 300 dpi, A4's 210 mm
    // less two 15 mm margins leaves 180 mm, about 2126 pixels of width.
    document->setPageSize(page);
    const int pages = document->pageCount();
    // The document is one tall layout: page i shows its band from i times the page height, moved
    // up to the painter's origin and clipped so the next page's lines do not spill. With a page
    // height of 3000 pixels, the second page shows 3000 to 6000.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        const QRectF vue(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -vue.top());
        painter.setClipRect(vue);
        QAbstractTextDocumentLayout::PaintContext contexte;
        contexte.clip = vue;
        // Text with no colour of its own is drawn black, whatever the application palette holds.
        contexte.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, contexte);
        painter.restore();
    }
    return painter.end();
}

// The chapter is painted into SafeWrite's output file, which becomes the file at path only through
// commit(); any failure on the way returns false, with the message in error when one is given.
bool writeChapterPdf(const QTextDocument& chapter, const QString& path, QString* error) {
    SafeWrite::OutputFile out(path);
    if (!out.open(error))
        return false;
    bool printed = false;
    {
        QPdfWriter writer(out.device());
        writer.setCreator(G_Code::AppName);
        writer.setResolution(300);
        setChapterPage(writer);
        printed = printChapter(writer, chapter);
    }
    if (!printed) {
        if (error)
            *error = out.failure(QStringLiteral("Le fichier « %1 » ne peut pas être écrit.")
                                     .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return out.commit(error);
}

TfrmSaisiePresentation::TfrmSaisiePresentation(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmSaisiePresentation"));
    setWindowTitle(QStringLiteral("Présentation"));
    TdmdDatas& d = dmdDatas();
    d.tblPresentation.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Présentation du logiciel ZETAN"), this));
    pgcChapitres = new QTabWidget(this);
    pgcChapitres->setObjectName(QStringLiteral("pgcChapitres"));
    for (const Chapitre& c : chapitresPresentation) {
        const QString titre = QString::fromUtf8(c.titre);
        auto* edit = new RichTextEdit(pgcChapitres);
        edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(c.colonne));
        edit->setAccessibleName(titre);
        bindRichTextEdit(edit, &d.tblPresentation, QString::fromLatin1(c.colonne));
        pgcChapitres->addTab(edit, titre);
        chapitres << edit;
    }
    pgcChapitres->setCurrentIndex(0);
    layout->addWidget(pgcChapitres, 1);
    adjustReadOnly();
    // The first import makes the row, and the introduction can be typed in from then on.
    connect(&d.tblPresentation, &Dataset::currentChanged, this, [this] { adjustReadOnly(); });

    SheetButtons buttons(this, layout);
    btnImprimer = buttons.add(QStringLiteral("Imprimer"),
                              QStringLiteral("Imprime le texte de l'onglet sélectionné"),
                              [this] { btnImprimerClick(); });
    btnImprimer->setObjectName(QStringLiteral("btnImprimer"));
    btnImporter = buttons.add(QStringLiteral("Importer un fichier \"Rtf\""),
                              QStringLiteral("Ouvre un fichier au format Rtf"),
                              [this] { btnImporterClick(); });
    btnImporter->setObjectName(QStringLiteral("btnImporter"));
    buttons.stretch();
    btnFermer = buttons.add(QStringLiteral("Fermer"),
                            QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
                            [this] { btnFermerClick(); });
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
}

void TfrmSaisiePresentation::adjustReadOnly() {
    // A current index of -1 means the table has no row to write into.
    const bool ligne = dmdDatas().tblPresentation.currentIndex() >= 0;
    for (RichTextEdit* edit : chapitres)
        edit->setReadOnly(edit != chapitres.value(0) || !ligne);
}

// The flag is kept apart from the button, whose isVisible() is false whenever the sheet itself is
// not shown yet.
void TfrmSaisiePresentation::setImportVisible(bool visible) {
    importVisible = visible;
    btnImporter->setVisible(visible);
}

bool TfrmSaisiePresentation::isImportVisible() const {
    return importVisible;
}

RichTextEdit* TfrmSaisiePresentation::activeEditor() const {
    return chapitres.value(pgcChapitres->currentIndex());
}

// Empty when no tab is current, which makes the import stop before asking for a file.
QString TfrmSaisiePresentation::activeColumn() const {
    const int onglet = pgcChapitres->currentIndex();
    if (onglet < 0 || onglet >= int(std::size(chapitresPresentation)))
        return {};
    return QString::fromLatin1(chapitresPresentation[onglet].colonne);
}

void TfrmSaisiePresentation::btnImprimerClick() {
    RichTextEdit* edit = activeEditor();
    if (!edit)
        return;
    const QString titre = pgcChapitres->tabText(pgcChapitres->currentIndex());
    QPrinter printer(QPrinter::HighResolution);
    setChapterPage(printer);
    printer.setDocName(titre);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Aperçu avant impression"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [edit](QPrinter* target) { printChapter(*target, *edit->document()); });
    // The export is added to the preview's own tool bar when one is found; it paints the editor's
    // document afresh rather than the preview's pages.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("Exporter en PDF"));
        pdf->setToolTip(QStringLiteral("Enregistre l'aperçu dans un fichier PDF"));
        connect(pdf, &QAction::triggered, &dialog, [edit, titre] {
            // Proposed under the tab's title in the documents folder; a cancelled dialog gives no
            // path, and nothing is written.
            const std::optional<QString> path = prompts().saveFileName(
                QStringLiteral("Exporter en PDF"),
                QDir(G_Code::DocumentsFolder).filePath(titre + QStringLiteral(".pdf")),
                QStringLiteral("Documents PDF (*.pdf)"));
            QString error;
            if (path && !writeChapterPdf(*edit->document(), *path, &error))
                prompts().error(error);
        });
    }
    dialog.exec();
}

void TfrmSaisiePresentation::btnImporterClick() {
    const QString colonne = activeColumn();
    if (colonne.isEmpty())
        return;
    const std::optional<QString> chemin =
        prompts().openFileName(QStringLiteral("Importer un fichier"), G_Code::DocumentsFolder,
                               QStringLiteral("Fichiers rtf (*.rtf *.RTF)"));
    if (!chemin)
        return;
    QFile fichier(*chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        prompts().error(QStringLiteral("Le fichier « %1 » ne peut pas être lu.\n%2")
                            .arg(QDir::toNativeSeparators(*chemin), fichier.errorString()));
        return;
    }
    const QByteArray octets = fichier.readAll();
    // Anything else would be shown as a page of RTF codes or of noise.
    if (!RtfReader::isRtf(octets)) {
        prompts().error(QStringLiteral("Le fichier « %1 » n'est pas au format Rtf.")
                            .arg(QDir::toNativeSeparators(*chemin)));
        return;
    }
    Dataset& presentation = dmdDatas().tblPresentation;
    // A row already in edit is reused; otherwise an empty table gets its first row, else the
    // current row is edited. If that fails, nothing is written.
    const bool pret = presentation.isEditing() ||
                      (presentation.isEmpty() ? presentation.append() : presentation.edit());
    if (!pret)
        return;
    presentation.setValue(colonne, contenuRtf(octets));
    // A refused post keeps the row in edit: "Fermer" tries again.
    (void)presentation.post();
}

bool TfrmSaisiePresentation::hasUnsavedChanges() const {
    return dmdDatas().tblPresentation.isEditing();
}

bool TfrmSaisiePresentation::saveChanges() {
    return G_Code::PostIfEditing(dmdDatas().tblPresentation);
}

void TfrmSaisiePresentation::btnFermerClick() {
    validate();
}

} // namespace zetan
