// The four reports built from a small but complete study on a real file, with the
// shipped templates; every document is read back by LibreOffice (as text) and unzipped
// (pictures). Also the sheet driven through "Editer" with the scripted prompts.
#include "DiagramModel.h"
#include "DiagramPainter.h"
#include "DiagramText.h"
#include "GridModel.h"
#include "LibreOffice.h"
#include "MouseClick.h"
#include "PdfConversion.h"
#include "ReportBuilder.h"
#include "ReportSheet.h"
#include "ScriptedPrompts.h"
#include "SheetFixture.h"
#include "StudyFixtures.h"
#include "ValueChart.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Returns the whole file decoded as UTF-8, or an empty string when it cannot be opened, so a
// missing file and an empty one look the same to callers.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The same drawing text goes into every drawing column in fillStudy, so all drawings of a report
// render alike; the counts of stored media parts in the tests depend on that.
QString drawing() {
    return readText(QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"));
}

// Each call gives a 40×30 picture of one flat colour as PNG bytes; the tests pass a different
// colour for each stored picture, so no two of them have the same bytes when mediaParts compares
// contents.
QByteArray png(const QColor& colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps the text in a minimal one-paragraph RTF document; the text goes in as Latin-1 bytes with
// no RTF escaping, and the callers here pass plain words.
QByteArray rtf(const QString& text) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + text.toLatin1() + "\\par}";
}

// Column 0 and row 0 stay empty: titles fill row 1 and values row 2, from column 1 on. For example
// grid({"F1", "F2"}, {"", "F1 2"}) gives three columns and three rows, with (1,1)="F1",
// (2,1)="F2", (1,2)="" and (2,2)="F1 2". values.value(c) gives an empty cell when there are fewer
// values than titles. The grid is recalculated before it is saved.
QByteArray grid(const QStringList& titles, const QStringList& values) {
    GridModel g;
    g.setColumnCount(int(titles.size()) + 1);
    g.setRowCount(3);
    for (int c = 0; c < titles.size(); ++c) {
        g.setText(c + 1, 1, titles[c]);
        g.setText(c + 1, 2, values.value(c));
    }
    g.recalculate();
    return g.save();
}

// Statements with their bound values, on the study's own connection.
bool exec(const QString& sql, const QVariantList& values = {}) {
    // The result is the success of the statement, so fillStudy's && chain stops at the first
    // statement that fails and initTestCase's QVERIFY reports it.
    return runSql(dmdDatas().projectDb(), sql, values);
}

// Empties seven tables first, so the rows below are the only ones the reports can find there.
// Analyse gets an empty drawing and Acteur a null one; the picture counts in the tests leave both
// out. Percentages and amounts are stored with French decimal commas ("66,67").
bool fillStudy() {
    const QString d = drawing();
    return exec("Delete from Idee") && exec("Delete from Analyse") && exec("Delete from Acteur") &&
           exec("Delete from Diagnostic") && exec("Delete from Processus") &&
           exec("Delete from Objet") && exec("Delete from Diagramme") &&
           exec("Insert into Idee (ID_DESSIN, ID_QUI, ID_QUOI, ID_OU, ID_QUAND, ID_COMMENT, "
                "ID_POURQUOI) values (?, 'Les usagers', 'Une boisson', 'Au bureau', 'Le matin', "
                "'Par carte', 'Pour gagner du temps')",
                {d}) &&
           // Never saved: the template keeps its own text there.
           exec("Insert into Analyse (AN_DESSIN, AN_PO) values ('', 'Politique locale')") &&
           exec("Insert into Acteur (AC_DESSIN, AC_TEXTE) values (null, 'Acteurs : exploitant')") &&
           exec("Insert into Diagnostic (DI_DESSIN, DI_S, DI_W) values (?, 'Forces', 'Faiblesses')",
                {d}) &&
           exec("Insert into Processus (PR_DESSIN, PR_TEXTE) values (?, 'Processus de vente')",
                {d}) &&
           exec("Insert into Objet (OB_TEXTE, OB_DESSIN, OB_TEXTES) values "
                "('Distributeur de boissons', ?, 'Un appareil en libre service')",
                {d}) &&
           exec("Insert into Diagramme (DI_DESSIN) values (?)", {d}) &&
           exec("Insert into Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) values "
                "(1, 1, 'Servir une boisson chaude'), (2, 2, 'Rendre la monnaie')") &&
           exec("Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
                "values (1, 1, 'Température', '70 °C', 1), (2, 2, 'Exactitude', '100 %', 0)") &&
           exec("Insert into Famille (FA_COMPTEUR, FA_NOM) values (1, 'Famille confort')") &&
           exec("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, 1)") &&
           // Keys 7 and 1007 share their work files' names (Arbre_007).
           exec("Insert into Arbre (AR_COMPTEUR, AR_NOM, AR_DESSIN, AR_DESCRIPTIF) values "
                "(7, 'Arbre sept', ?, ?), (1007, 'Arbre mille sept', '', ?)",
                {d, rtf("Description sept"), rtf("Description mille sept")}) &&
           exec("Insert into TriCroise (TC_GRILLE, TC_CALCUL, TC_HISTO) values (?, ?, ?)",
                {grid({"F1", "F2"}, {"", "F1 2"}), grid({"Code", "% corrigé"}, {"F1", "66,67"}),
                 png(Qt::blue)}) &&
           exec("Insert into Caracterisation (CA_NOM, CA_TABLEAU) values ('Grille confort', ?)",
                {grid({"Critères", "F1"}, {"Température", "3"})}) &&
           exec("Insert into Changement (CH_NOM, CH_TABLEAU) values ('Projet cafétéria', ?)",
                {grid({"PROJET", "F1"}, {"MISSION 0", ""})}) &&
           exec("Insert into SousEnsemble (SE_NOM, SE_COUT, SE_COUT_PROTO, SE_NUMERO) values "
                "('Boîtier', 12, 10, 1), ('Afficheur', null, 5, 2)") &&
           exec("Insert into Produit (PR_NOM, PR_IMG1) values ('Distributeur', ?)",
                {png(Qt::red)}) &&
           exec("Insert into Taf (TA_NOM, TA_TABLEAU, TA_TEXTE, TA_HISTO_1, TA_HISTO_2) values "
                "('TAF principal', ?, ?, ?, null)",
                {grid({"TAF", "Coût previsionnel"}, {"Boîtier", "=6*2"}), rtf("Analyse du TAF"),
                 png(Qt::green)}) &&
           exec("Insert into SousEnsemble_Cco (SE_NOM, SE_NUMERO) values ('Moteur', 1), "
                "('châssis', 2)") &&
           exec("Insert into Cco (CC_NOM, CC_TABLEAU, CC_TEXTE, CC_HISTO_3) values "
                "('CCO cible', ?, ?, ?)",
                {grid({"CCO", "Objectif"}, {"Cible", "10000"}), rtf("Analyse du CCO"),
                 png(Qt::yellow)});
}

// What readBack recovers from a built document: its text as LibreOffice converts it, and how many
// pictures its body shows.
struct Document {
    QString text; // as LibreOffice reads it
    // Counts <pic:pic elements in word/document.xml. These are pictures shown, so one stored
    // picture shown six times counts six.
    int pictures = 0;
};

// Converts the .docx to UTF-8 text in workDir, then reads the body part through unzip's standard
// output. If the conversion fails, an empty Document (no text, zero pictures) is returned, so the
// caller's checks fail on the text rather than here.
Document readBack(const QString& docx, const QString& workDir) {
    Document doc;
    if (!convertWithLibreOffice({docx}, kUtf8TextFilter, workDir))
        return doc;
    doc.text = convertedFileText(docx, "txt", workDir);
    QProcess unzip;
    unzip.start("unzip", {"-p", docx, "word/document.xml"});
    unzip.waitForFinished(30000);
    doc.pictures = int(QString::fromUtf8(unzip.readAllStandardOutput()).count("<pic:pic"));
    return doc;
}

// Raw bytes of one package part, or empty if unzip finds nothing. unzip reads the name as a
// wildcard pattern, so names with brackets must be escaped by the caller.
QByteArray zipPart(const QString& docx, const QString& name) {
    QProcess unzip;
    unzip.start("unzip", {"-p", docx, name});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// The pictures stored in the package; none two with the same bytes.
int mediaParts(const QString& docx) {
    QProcess unzip;
    unzip.start("unzip", {"-Z1", docx});
    unzip.waitForFinished(30000);
    QSet<QByteArray> contents;
    int parts = 0;
    for (const QString& name : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n')) {
        if (!name.startsWith("word/media/"))
            continue;
        QProcess part;
        part.start("unzip", {"-p", docx, name});
        part.waitForFinished(30000);
        contents.insert(part.readAllStandardOutput());
        ++parts;
    }
    return parts == contents.size() ? parts : -1;
}

// Every text found, each after the one before it.
bool inOrder(const QString& text, const QStringList& expected, QString* missing) {
    // The search restarts after the end of each match, so an expected text listed twice must occur
    // twice in the document. `missing` must be non-null whenever a text can be absent; it receives
    // the first text not found.
    qsizetype from = 0;
    for (const QString& e : expected) {
        const qsizetype at = text.indexOf(e, from);
        if (at < 0) {
            *missing = e;
            return false;
        }
        // For example, "abcab" with {"ab", "ab"} finds the first at 0, moves from to 2, finds the
        // second at 3 and returns true; with {"ab", "ab", "ab"} the third search from 5 fails and
        // "ab" is reported.
        from = at + e.size();
    }
    return true;
}

} // namespace

// All test slots share one SheetFixture, made in initTestCase, so they work on the same study
// database and folder. Tests that change rows store the old values and write them back for the
// slots after them. QtTest runs the private slots in declaration order, which some tests rely on
// for which files already exist.
class TestReports : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;

    // Every request starts from the shipped template in the build's Datas folder, writes into the
    // fixture's folder and uses G_Code::TempFolder for work files. Tests then change only the
    // fields they exercise.
    ReportRequest request(ReportKind kind, const QString& output, bool graphics = true) {
        ReportRequest r;
        r.kind = kind;
        r.templatePath = QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + reportTemplateName(kind);
        r.outputPath = fixture->folder.filePath(output);
        r.workFolder = G_Code::TempFolder;
        r.withGraphics = graphics;
        // The counts of pictures below are those of the grids' picture form; the grids as
        // tables have their own tests.
        r.gridsAsPictures = true;
        return r;
    }

    // The shipped template of `kind` in the program's Datas folder, as the sheets find it.
    void installTemplate(ReportKind kind) {
        // Copies only when the target is absent, so several tests and data rows can ask for the
        // same template; an existing copy is left as it is.
        const QString target = fixture->folder.filePath("Datas/" + reportTemplateName(kind));
        if (!QFile::exists(target))
            QVERIFY(QFile::copy(
                QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + reportTemplateName(kind), target));
    }

    // Files a killed or failed write would leave beside the document.
    QStringList temporaries() const {
        // QDir::Hidden is needed because these names begin with a dot, which marks them hidden on
        // Unix; without it the list would always be empty there.
        return QDir(fixture->folder.path())
            .entryList(QStringList{".zetan-*"}, QDir::Files | QDir::Hidden);
    }

    // On failure the builder's error goes to the log and an empty Document is returned, so the
    // calling test fails on its own comparisons with the reason printed just above.
    Document build(const ReportRequest& r) {
        ReportBuilder builder(r);
        if (QString error; !builder.run({}, &error)) {
            qWarning() << error;
            return {};
        }
        return readBack(r.outputPath, fixture->folder.path());
    }

private slots:
    // The study must exist before fillStudy, whose statements run on the study's own connection.
    void initTestCase() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy());
        QVERIFY(fillStudy());
    }
    // Destroys the fixture once every slot has run.
    void cleanupTestCase() { fixture.reset(); }

    // The criteria block is expected twice, once under F1 and once after "Famille confort",
    // because FamilleCritere puts criterion 1 into family 1. Function lines appear tab-separated
    // as list items and with two spaces as table titles.
    void cahierDesChargesHoldsTheWholeStudy() {
        const ReportRequest r = request(ReportKind::Cdfc, "Cdfc.docx");
        const Document doc = build(r);
        QString missing;
        QVERIFY2(inOrder(doc.text,
                         {"Les usagers", "Pour gagner du temps", "Politique locale",
                          "Acteurs : exploitant", "Forces", "Processus de vente",
                          "Distributeur de boissons", "Un appareil en libre service",
                          "F1\tServir une boisson chaude", "F2\tRendre la monnaie",
                          // Criteria in tables: one cell a line as LibreOffice reads them.
                          "F1  Servir une boisson chaude",
                          "Critère\nNiveau\nFlexibilité\nTempérature\n70 °C\n1\n",
                          "F2  Rendre la monnaie", "Exactitude\n100 %\n0\n", "Famille confort",
                          "Critère\nNiveau\nFlexibilité\nTempérature\n70 °C\n1\n", "Arbre sept",
                          "Description sept", "Arbre mille sept", "Description mille sept",
                          "Grille confort", "Projet cafétéria"},
                         &missing),
                 qPrintable("missing or out of order: " + missing + "\n" + doc.text));
        // Drawings: idea, diagnosis, processes, object, diagram, tree 7 (the ecosystem one
        // was never saved, the actors one is null); grids: 2 cross-sort, 1 characterisation,
        // 1 change; the cross-sort chart.
        QCOMPARE(doc.pictures, 6 + 4 + 1);
        // The six drawings are the same picture: stored once (PNG and SVG), shown six times.
        QCOMPARE(mediaParts(r.outputPath), 2 + 4 + 1);
    }

    // Every drawing goes in as an SVG part, shown by the word processors that read it,
    // inside the blip of its PNG, which the others show; grids and charts stay PNG. The
    // six identical drawings share their two parts.
    void drawingsGoInAsVectorsWithTheirPng() {
        // The document is inspected as XML here rather than through LibreOffice, since the SVG
        // extension is only visible in the package itself.
        const ReportRequest r = request(ReportKind::Cdfc, "Cdfc_vecteurs.docx");
        ReportBuilder builder(r);
        QString error;
        QVERIFY2(builder.run({}, &error), qPrintable(error));
        const QString body = QString::fromUtf8(zipPart(r.outputPath, "word/document.xml"));
        const QString relations =
            QString::fromUtf8(zipPart(r.outputPath, "word/_rels/document.xml.rels"));
        // Looks up the relationship with this Id in the .rels part and gives its Target, a path
        // relative to word/; an unknown Id gives an empty string.
        auto target = [&](const QString& id) {
            return QRegularExpression("Id=\"" + id + "\"[^>]*Target=\"([^\"]+)\"")
                .match(relations)
                .captured(1);
        };
        QSet<QString> pngs, svgs;
        int drawings = 0, plain = 0;
        // Group 1 is the embedded relationship id. A self-closing blip leaves group 3 empty;
        // otherwise group 3 is everything up to the first closing tag, the lazy .*? stopping
        // there.
        const QRegularExpression blip("<a:blip r:embed=\"(\\w+)\"(/>|>(.*?)</a:blip>)");
        for (const QRegularExpressionMatch& m : blip.globalMatch(body)) {
            const QString png = target(m.captured(1));
            QVERIFY2(png.endsWith(".png"), qPrintable(png));
            // A blip with no children holds only its PNG; these are the grids and the chart.
            if (m.captured(3).isEmpty()) {
                ++plain;
                continue;
            }
            // Anchored at both ends: the blip's content must be exactly one extension list holding
            // one svgBlip, and nothing else beside it.
            const QRegularExpressionMatch svg =
                QRegularExpression("^<a:extLst><a:ext uri=\"\\{96DAC541-7B7A-43D3-8B79-"
                                   "37D633B846F1\\}\"><asvg:svgBlip xmlns:asvg=\"http://"
                                   "schemas.microsoft.com/office/drawing/2016/SVG/main\" "
                                   "r:embed=\"(\\w+)\"/></a:ext></a:extLst>$")
                    .match(m.captured(3));
            QVERIFY2(svg.hasMatch(), qPrintable(m.captured(3)));
            QVERIFY(target(svg.captured(1)).endsWith(".svg"));
            ++drawings;
            pngs.insert(png);
            svgs.insert(target(svg.captured(1)));
        }
        // Idea, diagnosis, processes, object, diagram, tree 7; two cross-sort grids, one
        // characterisation grid, one change grid and the chart.
        QCOMPARE(drawings, 6);
        QCOMPARE(plain, 4 + 1);
        // All six drawings come from the same text, so they must share a single PNG part and a
        // single SVG part.
        QCOMPARE(pngs.size(), 1);
        QCOMPARE(svgs.size(), 1);
        // Besides the part, the package must declare the svg extension's content type, or readers
        // would not open the SVG part.
        QVERIFY(zipPart(r.outputPath, "\\[Content_Types\\].xml") // unzip reads a pattern
                    .contains("<Default Extension=\"svg\" ContentType=\"image/svg+xml\"/>"));

        // The SVG is the drawing itself: its labels are text, its proportions the PNG's.
        const QByteArray svg = zipPart(r.outputPath, "word/" + *svgs.begin());
        // The PNG that the six drawings share, whose proportions the SVG must match.
        QImage fallback;
        QVERIFY(fallback.loadFromData(zipPart(r.outputPath, "word/" + *pngs.begin())));
        // Walks every start element: the svg root gives its viewBox, and each text element adds
        // its content, so labels drawn as paths would be missing from the list.
        QXmlStreamReader xml(svg);
        QStringList texts;
        QSizeF viewBox;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"svg") {
                // A viewBox is "min-x min-y width height", so items 2 and 3 are the drawing's
                // width and height.
                const QStringList box = xml.attributes().value("viewBox").toString().split(' ');
                QCOMPARE(box.size(), 4);
                viewBox = QSizeF(box[2].toDouble(), box[3].toDouble());
            } else if (xml.name() == u"text") {
                texts << xml.readElementText();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        for (const char* label : {"Usager", "Énergie électrique", "F1", "F2"})
            QVERIFY2(texts.contains(QString::fromUtf8(label)), qPrintable(texts.join('|')));
        QVERIFY(viewBox.width() > 0 && viewBox.height() > 0);
        // The ratios must agree within 0.03. For example, a viewBox of 800×400 (2.0) against a PNG
        // of 1600×798 (about 2.005) passes.
        QVERIFY(std::abs(viewBox.width() / viewBox.height() -
                         double(fallback.width()) / fallback.height()) < 0.03);

        // LibreOffice, opening the document as it is, shows every picture (the drawings'
        // PNG); the PDF the program makes with it has the drawings as vectors, their labels
        // as text, and the grids and chart as pictures.
        QVERIFY(convertWithLibreOffice({r.outputPath}, "pdf", fixture->folder.path()));
        // pdfimages -list prints two heading lines and then one line per image placed; a run that
        // prints nothing gives -2.
        auto pdfImages = [](const QString& pdf) {
            QProcess images;
            images.start("pdfimages", {"-list", pdf});
            images.waitForFinished(30000);
            // Two title lines, then one line a picture shown.
            return int(QString::fromUtf8(images.readAllStandardOutput()).count('\n')) - 2;
        };
        const int shown = pdfImages(convertedPath(r.outputPath, "pdf", fixture->folder.path()));
        // At least the six drawings' PNGs and the five plain pictures.
        QVERIFY2(shown >= 6 + 5, qPrintable(QString::number(shown)));
        const QString pdf = fixture->folder.filePath("Cdfc_vecteurs_programme.pdf");
        PdfConversion conversion(r.outputPath, pdf);
        QVERIFY2(conversion.run(&error), qPrintable(error));
        // The program's own PDF must place at least six fewer raster images than LibreOffice's,
        // the drawings having become vectors.
        QVERIFY2(pdfImages(pdf) <= shown - 6, qPrintable(QString::number(pdfImages(pdf))));
        QProcess text;
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains("Énergie électrique") && words.contains("Usager"),
                 qPrintable(words));
        // The document itself keeps its PNG pictures.
        QCOMPARE(zipPart(r.outputPath, "word/document.xml").count("<asvg:svgBlip "), 6);
    }

    void withoutGraphicsOnlyTheGridsArePictured() {
        // Graphics off: the drawings and the cross-sort chart are left out, but the trees' texts
        // stay.
        const Document doc = build(request(ReportKind::Cdfc, "Cdfc_sans.docx", false));
        QVERIFY(doc.text.contains("Arbre sept"));
        QVERIFY(doc.text.contains("Description mille sept"));
        // The two cross-sort grids, the characterisation grid and the change grid.
        QCOMPARE(doc.pictures, 4);
    }

    void secondBuildStartsFromAFreshTemplate() {
        const ReportRequest r = request(ReportKind::Objet, "Objet.docx");
        // The first build leaves a document at the same output path; the second must not add to
        // it.
        build(r);
        const Document doc = build(r);
        // One occurrence only: if the second build had started from the first document, the idea's
        // text would appear twice.
        QCOMPARE(doc.text.count("Les usagers"), 1);
        QCOMPARE(doc.pictures, 3); // idea, diagnosis, processes
    }

    void valueAnalysisReport() {
        ReportRequest r = request(ReportKind::Av, "Av.docx");
        // The value analysis report reads its cost table by key; key 1 is the one the checks below
        // expect.
        r.costTableKey = 1;
        const Document doc = build(r);
        QString missing;
        // Sub-assemblies by name; a cost never typed prints as zero.
        QVERIFY2(inOrder(doc.text,
                         {"F1\tServir une boisson chaude", "Arbre sept",
                          "Désignation\tCoût prototype\tCoût industriel", "Afficheur\t5,00", "0,00",
                          "Boîtier\t10,00", "12,00", "Analyse du TAF"},
                         &missing),
                 qPrintable("missing or out of order: " + missing + "\n" + doc.text));
        // Diagram, tree 7, 2 cross-sort grids, chart, product picture, TAF grid, TAF
        // weight chart; the cost chart was never stored and is skipped.
        QCOMPARE(doc.pictures, 8);
    }

    // The sub-assemblies' costs as a French reader reads amounts, whole, whatever their size
    // or sign, rounded as the sheets round them.
    void subAssemblyAmountsReadInFrench_data() {
        // Each row sets Boîtier's industrial cost (cost) and prototype cost (prototype); shown
        // must appear in its line of the report, prototype column first. For example, "half a cent
        // away from zero" expects -0.125 to print as -0,13 € and 1.005 as 1,01 €, and "never
        // typed" expects a null cost to print as 0,00 €.
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<QVariant>("prototype");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimals beyond the cents")
            << QVariant(19597.6005) << QVariant(3.0) << "\t3,00 €\t19 597,60 €";
        QTest::newRow("millions") << QVariant(1234567.89) << QVariant(3.0) << "1 234 567,89 €";
        QTest::newRow("negative") << QVariant(-250.5) << QVariant(3.0) << "-250,50 €";
        QTest::newRow("half a cent away from zero")
            << QVariant(1.005) << QVariant(-0.125) << "-0,13 €\t1,01 €";
        QTest::newRow("never typed") << QVariant() << QVariant(1e6) << "1 000 000,00 €\t0,00 €";
    }
    void subAssemblyAmountsReadInFrench() {
        QFETCH(QVariant, cost);
        QFETCH(QVariant, prototype);
        QFETCH(QString, shown);
        // Boîtier's two costs as stored before, read from the study file so they can be written
        // back after the build.
        const auto before =
            queryFile(G_Code::StudyPath, "Select SE_COUT, SE_COUT_PROTO From SousEnsemble "
                                         "Where SE_NOM = 'Boîtier'");
        QCOMPARE(before.size(), 1);
        QVERIFY(exec("Update SousEnsemble set SE_COUT = ?, SE_COUT_PROTO = ? "
                     "Where SE_NOM = 'Boîtier'",
                     {cost, prototype}));
        ReportRequest r = request(ReportKind::Av, "Av_montants.docx", false);
        r.costTableKey = 1;
        const Document doc = build(r);
        // The old values go back before any check on the document, so a failing row does not leave
        // its amounts to the next rows and tests.
        QVERIFY(exec("Update SousEnsemble set SE_COUT = ?, SE_COUT_PROTO = ? "
                     "Where SE_NOM = 'Boîtier'",
                     {before[0][0], before[0][1]}));
        // The spaces between thousands and before "€" do not break; compared as spaces.
        QString text = doc.text;
        // U+00A0 is the no-break space and U+202F the narrow no-break space; both become plain
        // spaces before comparing.
        text.replace(QChar(0x00A0), ' ').replace(QChar(0x202F), ' ');
        const qsizetype line = text.indexOf("Boîtier\t");
        QVERIFY2(line >= 0, qPrintable(text));
        // The row runs from "Boîtier\t" to the end of that line, so amounts of other rows cannot
        // match.
        const QString row = text.mid(line, text.indexOf('\n', line) - line);
        QVERIFY2(row.contains(shown), qPrintable(row));
        // Negative amounts take a minus sign, not parentheses; a '.' would mean an English decimal
        // point or thousands separator, and "e+" exponent notation.
        QVERIFY2(!row.contains('(') && !row.contains('.') && !row.contains("e+"), qPrintable(row));
    }

    void valueChartAfterTheAnalysis() {
        // A TAF with two function columns and the cross-sort weighing them, for this test only.
        const auto stored =
            queryFile(G_Code::StudyPath, "Select TA_TABLEAU, (Select TC_CALCUL From TriCroise) "
                                         "From Taf Where TA_COMPTEUR = 1");
        QCOMPARE(stored.size(), 1);
        // Function columns 7 and 8 hold F1 and F2 in row 1. Row 2 gives their costs, 30 and =10*7,
        // that is 70, for a total of 100, so each cost is also its percentage.
        GridModel taf;
        taf.setColumnCount(9);
        taf.setRowCount(3);
        taf.setText(1, 1, "TAF");
        taf.setText(7, 1, "F1 : Servir une boisson chaude");
        taf.setText(8, 1, "F2 : Rendre la monnaie");
        taf.setText(1, 2, "Total des coûts");
        taf.setText(7, 2, "30");
        taf.setText(8, 2, "=10*7");
        // Column 0 names the function and column 4 gives its weight, 50 for each, so both have
        // half the importance.
        GridModel result;
        result.setColumnCount(5);
        result.setRowCount(4);
        for (int row = 1; row <= 2; ++row) {
            result.setText(0, row, QString("F%1").arg(row));
            result.setText(4, row, "50");
        }
        QVERIFY(exec("Update Taf set TA_TABLEAU = ? Where TA_COMPTEUR = 1", {taf.save()}));
        QVERIFY(exec("Update TriCroise set TC_CALCUL = ?", {result.save()}));

        ReportRequest r = request(ReportKind::Av, "Av_valeur.docx");
        r.costTableKey = 1;
        // Removed first, so its presence after the build shows that this build drew the value
        // chart.
        const QString work = QDir(G_Code::TempFolder).filePath("Valeur.png");
        QFile::remove(work);
        const Document doc = build(r);
        QString missing;
        QVERIFY2(inOrder(doc.text, {"Analyse du TAF", "Graphique de valeur"}, &missing),
                 qPrintable("missing or out of order: " + missing + "\n" + doc.text));
        // The eight pictures of the report, then the value chart.
        QCOMPARE(doc.pictures, 8 + 1);
        // F1: 30 % of the cost for 50 % of the importance, outside the band; F2: 70 % for
        // 50 %, an index of 0.71, inside.
        const QImage picture(work);
        QVERIFY(!picture.isNull());
        const QList<ValueChart::ValuePoint> points = {{"F1", 30, 50, 50.0 / 30, false},
                                                      {"F2", 70, 50, 50.0 / 70, true}};
        // The frame is computed again from the same points and picture size, so map(30, 50) falls
        // on F1's marker; the pixel's colour there tells which side of the band it was drawn on.
        const ValueChart::Frame frame = ValueChart::frame(points, picture.size());
        QCOMPARE(picture.pixelColor(frame.map(30, 50).toPoint()), ValueChart::OutsideColour);
        QCOMPARE(picture.pixelColor(frame.map(70, 50).toPoint()), ValueChart::InsideColour);

        // Without graphics, no value chart: the grids and the stored weight chart only.
        r.withGraphics = false;
        r.outputPath = fixture->folder.filePath("Av_valeur_sans.docx");
        QFile::remove(work);
        // Two cross-sort grids, the TAF grid and the stored weight chart.
        QCOMPARE(build(r).pictures, 2 + 1 + 1);
        QVERIFY(!QFile::exists(work));

        // Puts back the TAF grid and the cross-sort result saved at the start, for the slots that
        // follow.
        QVERIFY(exec("Update Taf set TA_TABLEAU = ? Where TA_COMPTEUR = 1", {stored[0][0]}));
        QVERIFY(exec("Update TriCroise set TC_CALCUL = ?", {stored[0][1]}));
    }

    void costTargetReport() {
        ReportRequest r = request(ReportKind::Cco, "Cco.docx", false);
        r.costTableKey = 1;
        const Document doc = build(r);
        QString missing;
        QVERIFY2(
            inOrder(doc.text, {"Désignation", "châssis", "Moteur", "Analyse du CCO"}, &missing),
            qPrintable("missing or out of order: " + missing + "\n" + doc.text));
        QCOMPARE(doc.pictures, 2 + 1 + 1); // cross-sort grids, CCO grid, sub-assembly table
    }

    void missingTemplateStopsBeforeAnyFile() {
        ReportRequest r = request(ReportKind::Cdfc, "jamais.docx");
        // Slots run in declaration order, so no test has yet copied the template into the
        // fixture's Datas folder and this path does not exist.
        r.templatePath = fixture->folder.filePath("Datas/Modele_Cdfc.docx");
        ReportBuilder builder(r);
        QString error;
        QVERIFY(!builder.run({}, &error));
        QCOMPARE(error,
                 "Le fichier " + r.templatePath + " est absent, impossible d'éditer le document !");
        // The check on the template comes before anything is written to the output path.
        QVERIFY(!QFile::exists(r.outputPath));
    }

    void missingBookmarkIsNamed() {
        // The preliminary template lacks the object's bookmarks.
        ReportRequest r = request(ReportKind::Cdfc, "incomplet.docx");
        // The template of another kind is used here on purpose; the error must name the first
        // bookmark not found.
        r.templatePath = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Modele_Objet.docx");
        ReportBuilder builder(r);
        QString error;
        QVERIFY(!builder.run({}, &error));
        QVERIFY2(error.contains("OBJET_IMG"), qPrintable(error));
    }

    void sheetBuildsStepByStepAndOpensTheDocument() {
        // QFile::copy fails when the target exists, so this must be the first test to put
        // Modele_Av.docx there.
        QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Modele_Av.docx"),
                            fixture->folder.filePath("Datas/Modele_Av.docx")));
        RecordingDesktop desktopDouble; // installs itself while alive
        ScriptedPrompts prompts;
        TfrmEditionAv sheet;
        sheet.show();
        // The sheet lists the stored TAF tables; fillStudy put in exactly one.
        QCOMPARE(sheet.grdTables->rowCount(), 1);
        QCOMPARE(sheet.grdTables->item(0, 0)->text(), QString("TAF principal"));
        const QString output = fixture->folder.filePath("Documents/Compte rendu");
        // The study has things left to fix: the document is built all the same.
        prompts.press("Editer quand même");
        // The answer to the file dialog has no extension; the sheet adds ".docx", as the opened
        // URL below shows.
        prompts.file(output);
        findButton(&sheet, "Editer")->click();
        // The build runs in the background: right after the click the sheet is busy and Fermer is
        // disabled until it ends.
        QVERIFY(sheet.isBuilding());
        QVERIFY(!findButton(&sheet, "Fermer")->isEnabled());
        // Polls the event loop for up to 60 s, so the build can finish and the sheet can react.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 60000);
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(sheet.lblMessage->text(), QString("Création du compte rendu terminée !"));
        QCOMPARE(desktopDouble.opened, QList<QUrl>{QUrl::fromLocalFile(output + ".docx")});
        QVERIFY(readBack(output + ".docx", fixture->folder.path()).text.contains("Analyse du TAF"));

        // The cost-target report's template is not in this program's Datas folder.
        TfrmEditionCco cco;
        cco.show();
        prompts.press("Editer quand même");
        prompts.file(fixture->folder.filePath("Documents/Cco.docx"));
        findButton(&cco, "Editer")->click();
        QVERIFY(!cco.isBuilding());
        QVERIFY2(prompts.lastNotice().endsWith("Modele_Cco.docx est absent, impossible d'éditer "
                                               "le document !"),
                 qPrintable(prompts.lastNotice()));
        // "-" is what the label shows when no document was made.
        QCOMPARE(cco.lblMessage->text(), QString("-"));
    }

    void failedReportKeepsThePreviousDocument_data() {
        QTest::addColumn<QString>("templateFile"); // empty: the shipped one
        QTest::addColumn<int>("kind");
        // Names a work file: a folder of that name is made in its place so the picture cannot be
        // written there.
        QTest::addColumn<QString>("blockedWorkFile"); // a folder in its place
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged template")
            << "Modele_Abime.docx" << int(ReportKind::Objet) << QString()
            << "Le modèle \"Modele_Abime.docx\" n'est pas un document Word lisible.";
        // The preliminary template lacks the object's bookmarks.
        QTest::newRow("missing bookmark")
            << "Modele_Objet.docx" << int(ReportKind::Cdfc) << QString()
            << "Le signet \"OBJET_IMG\" est introuvable dans le modèle \"Modele_Objet.docx\".";
        QTest::newRow("picture that cannot be written")
            << QString() << int(ReportKind::Objet) << "Idee_Depart.bmp"
            << "L'image de l'idée de départ ne peut pas être préparée dans le dossier de travail";
    }

    // Each row first makes a good document at Precedent.docx and records its digest. The failing
    // build aimed at the same path must leave those bytes unchanged and no .zetan-* temporaries
    // behind.
    void failedReportKeepsThePreviousDocument() {
        QFETCH(QString, templateFile);
        QFETCH(int, kind);
        QFETCH(QString, blockedWorkFile);
        QFETCH(QString, message);
        // A good document made last week stands at the path.
        const ReportRequest good = request(ReportKind::Objet, "Precedent.docx");
        ReportBuilder first(good);
        QString error;
        QVERIFY2(first.run({}, &error), qPrintable(error));
        const QByteArray before = fileDigest(good.outputPath);

        ReportRequest r = request(ReportKind(kind), "Precedent.docx");
        // The damaged template starts with a ZIP local header signature followed by a few stray
        // bytes, so it looks like an archive but cannot be read as one.
        if (templateFile == "Modele_Abime.docx") {
            r.templatePath = fixture->folder.filePath(templateFile);
            QFile damaged(r.templatePath);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("PK\x03\x04 une archive coupée");
        } else if (!templateFile.isEmpty()) {
            r.templatePath = QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + templateFile;
        }
        // mkpath creates the work folder and, inside it, a folder under the work file's name.
        if (!blockedWorkFile.isEmpty()) {
            r.workFolder = fixture->folder.filePath("TravailBloque");
            QVERIFY(QDir(r.workFolder).mkpath(blockedWorkFile));
        }
        ReportBuilder builder(r);
        // Any of the three causes must make run fail, with an error that starts with the row's
        // message.
        QVERIFY(!builder.run({}, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(fileDigest(good.outputPath), before);
        QCOMPARE(temporaries(), QStringList());
    }

    // A process chain of `steps` boxes in a row, its text at `points`; one box never
    // filled.
    static QString processChain(int steps, int points) {
        // Boxes are 120×60 and start every 130 units, leaving a gap of 10. For example, three
        // steps put them at x = 0, 130 and 260, with ids 1 to 3. The second box keeps the
        // placeholder text, which must not reach the report.
        QList<DiagramControl> controls;
        for (int i = 0; i < steps; ++i) {
            DiagramControl box = DiagramControl::block(QRectF(i * 130, 0, 120, 60));
            box.id = i + 1;
            box.font.size = points;
            box.text.text = i == 1 ? QStringLiteral("ÉTAPE 2\nSaisissez votre texte...")
                                   : QStringLiteral("ÉTAPE %1\nPréparer").arg(i + 1);
            controls << box;
        }
        return diagramToText(controls);
    }

    // The process drawing's picture in the preliminary report keeps its text at 8 pt or
    // more: true size upright, in a landscape section of its own (its heading with it) when
    // wider, filling that page as far as its text stays at 12 pt at most, with its comments
    // under it when they fit there; or fitted to the landscape page with a note and the
    // full-size picture beside the document when wider still. No page is left blank.
    void drawingsKeepTheirTextLegible_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("commentLines");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("commentsTurned");
        QTest::newRow("fits the page") << 4 << 10 << 1 << false << false << false;
        QTest::newRow("small text enlarged") << 3 << 6 << 1 << false << false << false;
        QTest::newRow("wide: landscape, comments with it") << 7 << 10 << 8 << true << false << true;
        QTest::newRow("wide: landscape, long comments after it")
            << 7 << 10 << 40 << true << false << false;
        QTest::newRow("short and wide: grows to the page's width")
            << 4 << 6 << 1 << true << false << true;
        QTest::newRow("too wide: reduced") << 20 << 10 << 1 << true << true << false;
    }
    void drawingsKeepTheirTextLegible() {
        QFETCH(int, steps);
        QFETCH(int, points);
        QFETCH(int, commentLines);
        QFETCH(bool, landscape);
        QFETCH(bool, reduced);
        QFETCH(bool, commentsTurned);
        // The drawings of the idea, the diagnosis and the processes, and the process text, read
        // before they are changed.
        const QList<QVariantList> stored =
            queryFile(G_Code::StudyPath,
                      "Select (Select ID_DESSIN From Idee), (Select DI_DESSIN From "
                      "Diagnostic), (Select PR_DESSIN From Processus), (Select PR_TEXTE From "
                      "Processus)");
        // The guard writes the saved values back even when a QVERIFY returns early from this slot.
        auto restore = qScopeGuard([&] {
            exec("Update Idee set ID_DESSIN = ?", {stored[0][0]});
            exec("Update Diagnostic set DI_DESSIN = ?", {stored[0][1]});
            exec("Update Processus set PR_DESSIN = ?, PR_TEXTE = ?", {stored[0][2], stored[0][3]});
        });
        const QString chain = processChain(steps, points);
        QStringList comments{"Processus de vente"};
        for (int i = 1; i < commentLines; ++i)
            comments << QStringLiteral("Étape %1 : le client choisit, paie et se sert.").arg(i);
        // The idea and diagnosis drawings are emptied, so the process chain is the report's only
        // picture. Comment lines are joined with CR LF.
        QVERIFY(exec("Update Idee set ID_DESSIN = ''") &&
                exec("Update Diagnostic set DI_DESSIN = ''") &&
                exec("Update Processus set PR_DESSIN = ?, PR_TEXTE = ?",
                     {chain, comments.join("\r\n")}));
        const QString name = QStringLiteral("Processus%1.docx").arg(steps);
        const ReportRequest r = request(ReportKind::Objet, name);
        // The full-size picture is named after the document; it is removed first, so that finding
        // it proves this build wrote it.
        const QString beside =
            fixture->folder.filePath(QStringLiteral("Processus%1_Processus.png").arg(steps));
        QFile::remove(beside);
        const Document doc = build(r);
        QVERIFY(!doc.text.isEmpty());
        QCOMPARE(doc.pictures, 1);

        const QString body = QString::fromUtf8(zipPart(r.outputPath, "word/document.xml"));
        const QString relations =
            QString::fromUtf8(zipPart(r.outputPath, "word/_rels/document.xml.rels"));
        const QRegularExpressionMatch extent =
            QRegularExpression("<wp:extent cx=\"(\\d+)\"").match(body);
        const QRegularExpressionMatch embed = QRegularExpression("r:embed=\"(\\w+)\"").match(body);
        QVERIFY(extent.hasMatch() && embed.hasMatch());
        // The picture's shown width in EMU (914400 to the inch).
        const qint64 cx = extent.captured(1).toLongLong();
        const QRegularExpressionMatch target =
            QRegularExpression("Id=\"" + embed.captured(1) + "\"[^>]*Target=\"([^\"]+)\"")
                .match(relations);
        QVERIFY(target.hasMatch());
        QImage picture;
        QVERIFY(picture.loadFromData(zipPart(r.outputPath, "word/" + target.captured(1))));
        // Drawn at 200 dpi, shown at that resolution.
        QCOMPARE(qRound(picture.dotsPerMeterX() * 0.0254), 200);
        // The shown width must match the pixel width at 200 dpi within two pixels. For example,
        // 2000 pixels make 10 inches, that is 9144000 EMU.
        QVERIFY(std::abs(qRound64(picture.width() * 914400.0 / 200) - cx) <= 2 * 914400 / 200);

        // The drawing's own width (its boxes and the 4-pixel margin), at 96 pixels an inch.
        DiagramModel model;
        model.reset(*diagramFromText(chain));
        // The natural width in pixels: the content's bounds plus a 4-pixel margin on each side.
        const double natural = diagram::contentBounds(model).width() + 8;
        // The text's printed size: its points scaled by the shown width in 96-dpi pixels over the
        // natural width. For example, 10 pt, a natural width of 500 and a shown width of 6 inches
        // (576 pixels) print at 11.52 pt.
        const double printed = points * (cx / 914400.0 * 96) / natural;
        if (reduced) {
            QVERIFY2(printed < 8, qPrintable(QString::number(printed)));
        } else if (landscape) {
            // The page's width (A4 less 2.5 cm margins) filled, or the text at 12 pt.
            const qint64 pageWidth = (16838 - 2 * 1417) * 635;
            // Landscape text sits between max(8, points) and 12 pt, with 0.05 of tolerance for
            // rounding.
            QVERIFY2(printed >= std::max(8.0, double(points)) - 0.05 && printed <= 12.05,
                     qPrintable(QString::number(printed)));
            // Landscape growth stops at the page's width or at 12 pt, whichever comes first, so
            // one of them must be reached.
            QVERIFY2(cx >= pageWidth * 0.99 || printed >= 11.95, qPrintable(QString::number(cx)));
        } else {
            // Upright, the text is never under 8 pt and never enlarged past its own size: 6 pt
            // grows to 8, while 10 pt stays between 8 and 10.
            QVERIFY2(printed >= 7.95 && printed <= std::max(8.05, points + 0.05),
                     qPrintable(QString::number(printed)));
        }

        // Landscape or not; the heading and its introduction go to the drawing's page.
        QCOMPARE(doc.text.contains("Dessin réduit : voir le fichier PNG joint"), reduced);
        QCOMPARE(body.contains("w:orient=\"landscape\""), landscape);
        // The last occurrence, since the heading's text also appears earlier, in the table of
        // contents.
        const qsizetype heading = body.lastIndexOf("Les processus</w:t>"); // not the contents
        QVERIFY(heading >= 0);
        // No section break may stand between the heading and the picture, so the heading moves
        // onto the drawing's landscape page with it.
        QVERIFY(!body.mid(heading, body.indexOf("<pic:pic") - heading).contains("<w:sectPr"));
        // Boxes never filled show no placeholder.
        QVERIFY(!doc.text.contains("Saisissez votre texte"));

        // The full-size picture beside the document keeps the text at 8 pt.
        QCOMPARE(QFile::exists(beside), reduced);
        if (reduced) {
            QImage full;
            QVERIFY(full.load(beside));
            // Measured like printed, but from the beside file's own width and resolution.
            const double fullPoints =
                points * (full.width() / (full.dotsPerMeterX() * 0.0254) * 96) / natural;
            QVERIFY2(fullPoints >= 7.95, qPrintable(QString::number(fullPoints)));
        }
        // The comments go on the drawing's landscape page when they fit there: the first
        // section to end after them is landscape.
        const qsizetype commentsAt = body.indexOf("Processus de vente");
        // Only the first comment line is searched for; the other lines follow it.
        QVERIFY(commentsAt > 0);
        const qsizetype sectionEnd = body.indexOf("<w:sectPr", commentsAt);
        QVERIFY(sectionEnd > 0);
        QCOMPARE(body.mid(sectionEnd, body.indexOf("</w:sectPr>", sectionEnd) - sectionEnd)
                     .contains("w:orient=\"landscape\""),
                 commentsTurned);

        // LibreOffice lays it out, every page holding more than its number.
        QVERIFY(convertWithLibreOffice({r.outputPath}, "pdf", fixture->folder.path()));
        QProcess text;
        text.start("pdftotext", {convertedPath(r.outputPath, "pdf", fixture->folder.path()), "-"});
        QVERIFY(text.waitForFinished(30000));
        // pdftotext separates pages with a form feed; the page number footer is removed before
        // checking that each page holds something else.
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
        for (qsizetype i = 0; i + 1 < pages.size(); ++i) // the last one follows the last \f
            QVERIFY2(!QString(pages[i])
                          .remove(QRegularExpression("Page \\d+ sur \\d+"))
                          .trimmed()
                          .isEmpty(),
                     qPrintable(QStringLiteral("page %1 blank").arg(i + 1)));
    }

    void damagedPartsBecomeNotes() {
        // Five stored values, read before being damaged, so the guard below can write them back.
        const auto stored =
            queryFile(G_Code::StudyPath,
                      "Select (Select AR_DESSIN From Arbre Where AR_COMPTEUR = 7), "
                      "(Select AR_DESCRIPTIF From Arbre Where AR_COMPTEUR = 1007), "
                      "(Select CA_TABLEAU From Caracterisation), "
                      "(Select TC_HISTO From TriCroise), (Select DI_DESSIN From Diagnostic)");
        QCOMPARE(stored.size(), 1);
        // A drawing column holding text that is no drawing.
        QVERIFY(exec("Update Arbre set AR_DESSIN = 'pas un dessin' Where AR_COMPTEUR = 7"));
        // A picture stored where a text should be.
        QVERIFY(
            exec("Update Arbre set AR_DESCRIPTIF = ? Where AR_COMPTEUR = 1007", {png(Qt::red)}));
        QVERIFY(exec("Update Caracterisation set CA_TABLEAU = 'pas une grille'"));
        QVERIFY(exec("Update TriCroise set TC_HISTO = 'plus une image'"));
        // A truncated drawing text: an opening brace with nothing to close it.
        QVERIFY(exec("Update Diagnostic set DI_DESSIN = '{ coupé'"));
        auto restore = qScopeGuard([&] {
            exec("Update Arbre set AR_DESSIN = ? Where AR_COMPTEUR = 7", {stored[0][0]});
            exec("Update Arbre set AR_DESCRIPTIF = ? Where AR_COMPTEUR = 1007", {stored[0][1]});
            exec("Update Caracterisation set CA_TABLEAU = ?", {stored[0][2]});
            exec("Update TriCroise set TC_HISTO = ?", {stored[0][3]});
            exec("Update Diagnostic set DI_DESSIN = ?", {stored[0][4]});
        });

        const QStringList damaged{"Dessin illisible : diagnostic de la situation",
                                  "Dessin illisible : arbre « Arbre sept »",
                                  "Texte illisible : description de l'arbre « Arbre mille sept »",
                                  "Image illisible : histogramme du tri croisé",
                                  "Grille illisible : grille « Grille confort »"};
        const ReportRequest r = request(ReportKind::Cdfc, "Cdfc_abime.docx");
        ReportBuilder builder(r);
        QString error;
        QVERIFY2(builder.run({}, &error), qPrintable(error));
        // The damaged parts come back in the order the report meets them, which is also their
        // order in the text below.
        QCOMPARE(builder.damagedParts(), damaged);
        const Document doc = readBack(r.outputPath, fixture->folder.path());
        QString missing;
        QVERIFY2(inOrder(doc.text,
                         {"Les usagers", "[" + damaged[0] + "]", "Forces", "Processus de vente",
                          "Distributeur de boissons", "F1\tServir une boisson chaude",
                          "[" + damaged[1] + "]", "Arbre sept", "Description sept",
                          "Arbre mille sept", "[" + damaged[2] + "]", "[" + damaged[3] + "]",
                          "Grille confort", "[" + damaged[4] + "]", "Projet cafétéria"},
                         &missing),
                 qPrintable("missing or out of order: " + missing + "\n" + doc.text));
        // The 11 pictures of the whole study but the four damaged ones.
        QCOMPARE(doc.pictures, 11 - 4);

        // The sheet says it at the end, under its end message.
        installTemplate(ReportKind::Cdfc);
        RecordingDesktop desktopDouble;
        ScriptedPrompts prompts;
        TfrmEditionCdfc sheet;
        sheet.show();
        prompts.press("Editer quand même");
        prompts.file(fixture->folder.filePath("Documents/Cdfc_abime"));
        // A real mouse click, going through the button's own event handling.
        clickWithMouse(&sheet, "Editer");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 120000);
        // The end message, then one line per damaged part, each after "- ".
        const QString said = "Création du cahier des charges terminée !\nParties illisibles, "
                             "remplacées par une note dans le document :\n- " +
                             damaged.join("\n- ");
        QCOMPARE(sheet.lblMessage->text(), said);
        // The same text appears once as a notice, besides the label.
        QCOMPARE(prompts.notices(), QStringList{said});
        QCOMPARE(desktopDouble.opened.size(), 1);
    }

    void sheetAsksBeforeReplacingADocument_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void sheetAsksBeforeReplacingADocument() {
        QFETCH(bool, replace);
        // The sheet needs its template in the fixture's Datas folder; it stays there for later
        // rows.
        installTemplate(ReportKind::Objet);
        const QString output = fixture->folder.filePath("Documents/Objet_Etude.docx");
        // A placeholder file at the target path stands for a document made earlier; only its
        // digest matters.
        QFile previous(output);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("le document de la semaine dernière");
        previous.close();
        const QByteArray before = fileDigest(output);

        RecordingDesktop desktopDouble;
        ScriptedPrompts prompts;
        TfrmEditionObjet sheet;
        sheet.show();
        prompts.file(output);
        // The answer is queued before the click and given to the replace question when it comes.
        if (replace)
            prompts.yes();
        else
            prompts.no();
        clickWithMouse(&sheet, "Editer");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBuilding(), 60000);
        QVERIFY(prompts.allAnswersUsed());
        // Exactly two prompts: the file dialog and the question about replacing.
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown[1].kind, QString("question"));
        QCOMPARE(prompts.shown[1].text,
                 "Le fichier « " + output + " » existe déjà. Voulez-vous le remplacer ?");
        QCOMPARE(prompts.notices(), QStringList());
        if (replace) {
            QCOMPARE(sheet.lblMessage->text(),
                     QString("Création du document d'analyse préliminaire terminée !"));
            QCOMPARE(desktopDouble.opened, QList<QUrl>{QUrl::fromLocalFile(output)});
            QVERIFY(readBack(output, fixture->folder.path()).text.contains("Les usagers"));
        } else {
            QCOMPARE(sheet.lblMessage->text(), QString("-"));
            QCOMPARE(desktopDouble.opened, QList<QUrl>());
            // Refusing leaves the earlier file byte for byte as it was.
            QCOMPARE(fileDigest(output), before);
        }
    }

    void sheetRefusesAGuardedTarget_data() {
        QTest::addColumn<QString>("target"); // in the program's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("another report's template")
            << "Datas/Modele_Cdfc.docx"
            << "est un modèle de document : il ne peut pas être "
               "remplacé. Choisissez un autre nom de fichier.";
        // The dialog adds ".docx" to "etude.abs": a database under that name is refused too.
        QTest::newRow("a database named as a document")
            << "Piege.docx"
            << "est une étude ou une base de données : il ne peut pas être remplacé. "
               "Choisissez un autre nom de fichier.";
        QTest::newRow("a folder") << "Documents"
                                  << "est un dossier : donnez un nom de fichier.";
    }

    void sheetRefusesAGuardedTarget() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        installTemplate(ReportKind::Objet);
        installTemplate(ReportKind::Cdfc);
        const QString path = fixture->folder.filePath(target);
        // A copy of the study's own database under a document's name.
        if (target == "Piege.docx" && !QFile::exists(path))
            QVERIFY(QFile::copy(G_Code::StudyPath, path));
        const QByteArray before = fileDigest(path);

        RecordingDesktop desktopDouble;
        ScriptedPrompts prompts;
        TfrmEditionObjet sheet;
        sheet.show();
        // A folder is chosen with the extension the dialog adds.
        prompts.file(target == "Documents" ? path + ".docx" : path);
        if (target == "Documents")
            QVERIFY(QDir(fixture->folder.path()).mkpath("Documents.docx"));
        clickWithMouse(&sheet, "Editer");
        // Refused before any build starts, so the sheet is never busy.
        QVERIFY(!sheet.isBuilding());
        QCOMPARE(prompts.shown.size(), 2); // the dialog and the refusal: no question
        QCOMPARE(prompts.shown[1].kind, QString("error"));
        QVERIFY2(prompts.shown[1].text.contains(message), qPrintable(prompts.shown[1].text));
        QCOMPARE(sheet.lblMessage->text(), QString("-"));
        QCOMPARE(desktopDouble.opened, QList<QUrl>());
        // A refused target keeps its bytes.
        QCOMPARE(fileDigest(path), before);
        // The template still makes its report.
        if (target.startsWith("Datas/Modele")) {
            ReportRequest r = request(ReportKind::Cdfc, "Apres_refus.docx");
            r.templatePath = path;
            QVERIFY(build(r).text.contains("Projet cafétéria"));
        }
    }

    void graphicsBoxIsKept() {
        // Charts are switched on for the cahier des charges before the sheets are made.
        G_Code::Settings.printChartsCdfc = true;
        {
            // This sheet is destroyed at the end of the block, right after its box is unchecked;
            // the next sheet's box must still be unchecked.
            TfrmEditionCdfc cdfc;
            cdfc.chkGraphiques->setChecked(false);
        }
        TfrmEditionObjet objet; // shares the value with the "cahier des charges"
        QVERIFY(!objet.chkGraphiques->isChecked());
        // The value analysis sheet's box follows its own setting, printChartsTaf, and is not
        // affected by the change above.
        TfrmEditionAv av;
        QVERIFY(av.chkGraphiques->isChecked() == G_Code::Settings.printChartsTaf);
    }
};

// Makes the application object and runs every private slot in declaration order; the moc include
// below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
