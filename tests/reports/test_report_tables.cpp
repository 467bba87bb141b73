// The grids of the reports as the documents' own tables: how a grid becomes tables (one
// upright, one landscape, or parts repeating the label columns), the sample study's
// documents made by zetan-cli and read back by LibreOffice, and a 25-function study whose
// wide grids go in landscape parts.
#include "CliRun.h"
#include "GridModel.h"
#include "GridTables.h"
#include "LargeStudy.h"
#include "LibreOffice.h"
#include "ReportBuilder.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// The text width of an A4 page with 2.5 cm margins, upright and turned.
const WordTextWidths A4{11906 - 2 * 1417, 16838 - 2 * 1417};

// A characterisation-like grid: a criteria column, a level column, then `functions` function
// columns; row 1 the titles, a family row (a node) with its two criteria.
void shapeGrid(GridModel& grid, int functions) {
    grid.setAutoRecalculate(false);
    grid.setColumnCount(3 + functions);
    grid.setRowCount(5);
    grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    grid.setColumnWidth(2, 100);
    grid.setText(1, 1, "Critères");
    grid.setText(2, 1, "NIVEAU souhaité");
    for (int f = 1; f <= functions; ++f) {
        grid.setText(2 + f, 1, QString("F%1 : Servir").arg(f));
        grid.setText(2 + f, 3, "=2469/2");
        grid.setAlignment(2 + f, 3, CellAlignment::Centre);
    }
    grid.setText(1, 2, "Famille confort");
    grid.setRowBackground(2, QColor(255, 230, 128));
    grid.makeNode(2, 3);
    grid.setText(1, 3, "Température");
    grid.setText(1, 4, "Bruit");
    grid.setBold(1, 4, true);
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

QStringList rowTexts(const WordTableRow& row) {
    QStringList texts;
    for (const WordTableCell& cell : row.cells)
        texts << cell.text;
    return texts;
}

QString documentXml(const QString& docx) {
    QProcess unzip;
    unzip.start("unzip", {"-p", docx, "word/document.xml"});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Every text found, each after the one before it; the first missing one otherwise.
QString firstMissing(const QString& text, const QStringList& expected) {
    qsizetype from = 0;
    for (const QString& e : expected) {
        const qsizetype at = text.indexOf(e, from);
        if (at < 0)
            return e;
        from = at + e.size();
    }
    return {};
}

// The font sizes (half-points) the document's runs and marks state.
QList<int> fontSizes(const QString& xml) {
    static const QRegularExpression size(QStringLiteral("<w:sz w:val=\"(\\d+)\""));
    QList<int> sizes;
    for (const QRegularExpressionMatch& m : size.globalMatch(xml))
        sizes << m.captured(1).toInt();
    return sizes;
}

} // namespace

class TestReportTables : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // How many tables a grid of n functions gives, and in which orientation.
    void gridBecomesTables_data() {
        QTest::addColumn<int>("functions");
        QTest::addColumn<int>("tables");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("fits the upright page") << 4 << 1 << false;
        QTest::newRow("fits the landscape page") << 12 << 1 << true;
        QTest::newRow("25 functions: landscape parts") << 25 << 2 << true;
        QTest::newRow("60 functions") << 60 << 5 << true;
    }
    void gridBecomesTables() {
        QFETCH(int, functions);
        QFETCH(int, tables);
        QFETCH(bool, landscape);
        GridModel grid;
        shapeGrid(grid, functions);
        const QList<WordTable> parts =
            GridTables::tablesOf(grid, GridTables::Look::Spread, A4, "Grille confort");
        QCOMPARE(parts.size(), tables);
        QStringList codes;
        for (const WordTable& table : parts) {
            QCOMPARE(table.landscape, landscape);
            QCOMPARE(table.width(), landscape ? A4.landscape : A4.portrait);
            QVERIFY(table.fontSize >= WordTable::MinFontSize);
            // Each column keeps room for its text at that size.
            for (int w : table.columnWidths)
                QVERIFY2(w >= 500, qPrintable(QString::number(w)));
            // The label columns head every part; the title row repeats on each page.
            const QStringList header = rowTexts(table.rows.first());
            QCOMPARE(header.mid(0, 2), (QStringList{"Critères", "NIVEAU souhaité"}));
            QVERIFY(table.rows.first().header);
            QVERIFY(!table.rows[1].header);
            for (const QString& title : header.mid(2))
                codes << title.section(" : ", 0, 0);
            // The family is a title across the part; the values read in French.
            QCOMPARE(table.rows[1].cells.size(), 1);
            QCOMPARE(table.rows[1].cells.first().span, int(table.columnWidths.size()));
            QCOMPARE(table.rows[1].cells.first().text, QString("Famille confort"));
            QCOMPARE(table.rows[1].cells.first().fill, QColor(255, 230, 128));
            QCOMPARE(QString(table.rows[2].cells.last().text)
                         .replace(QChar(0x00A0), ' ')
                         .replace(QChar(0x202F), ' '),
                     QString("1 234,50"));
            QCOMPARE(table.rows[2].cells.last().alignment, WordTableCell::Alignment::Centre);
            QVERIFY(table.rows[3].cells.first().bold);
        }
        // Every function once, in order.
        QStringList all;
        for (int f = 1; f <= functions; ++f)
            all << QString("F%1").arg(f);
        QCOMPARE(codes, all);
        QVERIFY(parts.first().title.startsWith("Grille confort"));
        if (tables > 1)
            QCOMPARE(parts.last().title, QString("Fonctions F%1 à F%2 (partie %3 sur %3)")
                                             .arg(functions - functions / tables + 1)
                                             .arg(functions)
                                             .arg(tables));
    }

    void hiddenRowsStayHidden() {
        GridModel grid;
        shapeGrid(grid, 2);
        grid.setCollapsed(2, true);
        const QList<WordTable> tables = GridTables::tablesOf(grid, GridTables::Look::Spread, A4);
        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables.first().rows.size(), 2); // the titles and the collapsed family
        QCOMPARE(tables.first().rows[1].cells.first().text, QString("Famille confort"));
    }

    // A plain grid (the cross-sort's) shows every row and column; its fixed rows are titles.
    void plainGridKeepsItsFirstRowAndColumn() {
        GridModel grid;
        grid.setColumnCount(3);
        grid.setRowCount(3);
        grid.setText(1, 0, "F2");
        grid.setText(2, 0, "F3");
        grid.setText(0, 1, "F1");
        grid.setText(1, 1, "H2");
        grid.setText(0, 2, "F2");
        grid.setBold(1, 2, true);
        const QList<WordTable> tables = GridTables::tablesOf(grid, GridTables::Look::Plain, A4);
        QCOMPARE(tables.size(), 1);
        const WordTable& table = tables.first();
        QCOMPARE(table.rows.size(), 3);
        QVERIFY(table.rows[0].header && !table.rows[1].header);
        QCOMPARE(rowTexts(table.rows[0]), (QStringList{"", "F2", "F3"}));
        QCOMPARE(rowTexts(table.rows[1]), (QStringList{"F1", "H2", ""}));
        // Bold cells on grey, as the picture drew them.
        QVERIFY(table.rows[2].cells[1].fill.isValid());
        QVERIFY(!table.rows[1].cells[1].fill.isValid());
    }

    // The sample study's documents, made as a user makes them with zetan-cli.
    void sampleStudyDocuments_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected"); // in the text, in this order
        const QStringList crossSort{"Code",
                                    "F2",
                                    "F8",
                                    "F1",
                                    "V1", // comparisons
                                    "N°",
                                    "Nom",
                                    "Points",
                                    "% brut",
                                    "% corrigé",
                                    "F1",
                                    "Permettre à l'utilisateur de choisir une boisson",
                                    "7",
                                    "16,28"};
        const QStringList characterisation{"NIVEAU souhaité",
                                           "Flexibilité",
                                           "F1 : Permettre à l'utilisateur de choisir une boisson",
                                           "Usage",
                                           "Nombre de boissons proposées",
                                           "1,00"};
        QTest::newRow("cahier des charges")
            << "cdfc"
            << crossSort + characterisation +
                   QStringList{"PROJET DE CHANGEMENT", "MISSION 0", "Groupe de pilotage"};
        QTest::newRow("value analysis") << "av"
                                        << crossSort + QStringList{"Carte électronique et clavier",
                                                                   "Pourcentage",
                                                                   "45,00",
                                                                   "Total des coûts",
                                                                   "805,00",
                                                                   "Indice de valeur",
                                                                   "0,25"};
        QTest::newRow("cost target")
            << "cco" << crossSort + QStringList{"Coût objectif", "Sous-ensembles", "Coût"};
    }
    void sampleStudyDocuments() {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        const QString study = dir.filePath("exemple.abs");
        if (!QFile::exists(study))
            QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        const QString out = dir.filePath(kind + ".docx");
        const CliRun run = runCli({"report", kind, study, out}, {.timeoutMs = 120000});
        QVERIFY2(run.code == 0, qPrintable(run.err));

        const QString xml = documentXml(out);
        QVERIFY(xml.contains("<w:tbl>"));
        QVERIFY(xml.contains("<w:tblHeader/>"));
        QVERIFY(xml.contains("<w:tblLayout w:type=\"fixed\"/>"));
        for (int size : fontSizes(xml))
            QVERIFY2(size >= 16, qPrintable(QString::number(size)));
        const QString text = convertedText(out, kUtf8TextFilter, "txt", dir.path());
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");
        const QString missing = firstMissing(text, expected);
        QVERIFY2(missing.isEmpty(), qPrintable("missing or out of order: " + missing));
    }

    // With "Grilles en images", the grids are pictures again and no table is made.
    void gridsAsPicturesOnRequest() {
        const QString study = dir.filePath("exemple.abs");
        if (!QFile::exists(study))
            QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        const QString out = dir.filePath("cdfc_images.docx");
        const CliRun run =
            runCli({"report", "cdfc", study, out, "--grilles", "images"}, {.timeoutMs = 120000});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString xml = documentXml(out);
        // Only the criteria are tables: the grids' own titles are in pictures.
        QVERIFY(!xml.contains("% corrigé"));
        QVERIFY(!xml.contains("NIVEAU souhaité"));
        QVERIFY(xml.count("<pic:pic") > 4);
    }
};

// The sample study's four documents as a consultant sends them: a cover naming the object,
// the document, the date and the author; a table of contents the word processor updates;
// the boxes never filled left out; the criteria in tables; each picture stored once.
class TestDeliverableDocuments : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString study;

    static QByteArray part(const QString& docx, const QString& name) {
        QProcess unzip;
        unzip.start("unzip", {"-p", docx, name});
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        study = dir.filePath("exemple.abs");
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        // Two boxes the user never filled, as the sheets store them.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "deliverable");
        db.setDatabaseName(study);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.prepare("Update Idee set ID_OU = ?, ID_QUAND = ?"));
            q.addBindValue(QStringLiteral("OÙ\nSaisissez votre texte..."));
            q.addBindValue(QStringLiteral("QUAND\nSaisissez votre texte..."));
            QVERIFY(q.exec());
            QVERIFY(q.prepare("Update Acteur set AC_TEXTE = ?"));
            q.addBindValue(QStringLiteral("ACTEUR\nLes utilisateurs\n\nENJEUX\nSaisissez "
                                          "votre texte..."));
            QVERIFY(q.exec());
        }
        db.close();
        db = {};
        QSqlDatabase::removeDatabase("deliverable");
    }

    void documents_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("criteria");
        QTest::newRow("preliminary") << "objet"
                                     << "Analyse préliminaire" << false;
        QTest::newRow("cahier des charges") << "cdfc"
                                            << "Cahier des charges fonctionnel" << true;
        QTest::newRow("value analysis") << "av"
                                        << "Analyse de la valeur" << true;
        QTest::newRow("cost target") << "cco"
                                     << "Conception à coût objectif" << true;
    }
    void documents() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, criteria);
        const QString out = dir.filePath(kind + ".docx");
        const CliRun run = runCli({"report", kind, study, out, "--auteur", "Jeanne Lefèvre-Martin"},
                                  {.timeoutMs = 120000});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QString text = convertedText(out, kUtf8TextFilter, "txt", dir.path());
        text.remove(QChar(0xFEFF));
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");

        // The cover, then the table of contents.
        const QString missing = firstMissing(text, {name, "Distributeur de boissons chaudes",
                                                    frenchLongDate(QDate::currentDate()),
                                                    "Jeanne Lefèvre-Martin", "Sommaire"});
        QVERIFY2(missing.isEmpty(), qPrintable("missing or out of order: " + missing));
        QVERIFY2(text.startsWith(name), qPrintable(text.left(200)));
        const QString xml = documentXml(out);
        QVERIFY(xml.contains(QRegularExpression("<w:instrText[^>]*> TOC ")));
        QVERIFY(part(out, "word/settings.xml").contains("<w:updateFields w:val=\"true\"/>"));
        // The headings are listed in the contents before the word processor updates them.
        const qsizetype contents = text.indexOf("Sommaire");
        const QString firstHeading = kind == "objet" ? "L'idée de départ" : "Analyse fonctionnelle";
        QVERIFY(text.indexOf(firstHeading, contents) < text.lastIndexOf(firstHeading));

        // Nothing the user never typed.
        QVERIFY(!text.contains("Saisissez votre texte"));
        if (kind == "objet" || kind == "cdfc") {
            QVERIFY(
                !text.contains(QRegularExpression("^OÙ$", QRegularExpression::MultilineOption)));
            QVERIFY(!text.contains("ENJEUX\n"));
            QVERIFY(text.contains("ACTEUR\nLes utilisateurs"));
            QVERIFY(text.contains("QUOI\nUn distributeur"));
        }
        if (criteria) {
            QVERIFY(firstMissing(text, {"F1  Permettre à l'utilisateur de choisir une boisson",
                                        "Critère\nNiveau\nFlexibilité\nNombre de boissons "
                                        "proposées\n12\n1\nTemps de choix\n10 s\n2\n"})
                        .isEmpty());
        }
    }

    // The same picture twice in a document is one part of its package.
    void picturesStoredOnce() {
        const QString out = dir.filePath("images.docx");
        const CliRun run =
            runCli({"report", "cdfc", study, out, "--grilles", "images"}, {.timeoutMs = 120000});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QProcess list;
        list.start("unzip", {"-Z1", out});
        list.waitForFinished(30000);
        QSet<QByteArray> contents;
        int parts = 0;
        for (const QString& entry : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
            if (entry.startsWith("word/media/")) {
                contents.insert(part(out, entry));
                ++parts;
            }
        QVERIFY(parts > 4);
        QCOMPARE(contents.size(), parts);
    }

    // As LibreOffice lays the documents out, no page holds nothing but its number, and the
    // process chain's comments share its landscape page. Every drawing has its SVG form.
    void noPageLeftBlank_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("drawings");
        QTest::newRow("preliminary") << "objet" << 5;
        QTest::newRow("cahier des charges") << "cdfc" << 8;
        QTest::newRow("value analysis") << "av" << 1;
        QTest::newRow("cost target") << "cco" << 1;
    }
    void noPageLeftBlank() {
        QFETCH(QString, kind);
        QFETCH(int, drawings);
        const QString out = dir.filePath(kind + "_pages.docx");
        const CliRun run = runCli({"report", kind, study, out}, {.timeoutMs = 120000});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString xml = documentXml(out);
        QVERIFY2(xml.count("<asvg:svgBlip ") >= drawings,
                 qPrintable(QString::number(xml.count("<asvg:svgBlip "))));
        QVERIFY(convertWithLibreOffice({out}, "pdf", dir.path()));
        QProcess text;
        text.start("pdftotext", {"-layout", convertedPath(out, "pdf", dir.path()), "-"});
        QVERIFY(text.waitForFinished(30000));
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
        QVERIFY(pages.size() > 2);
        for (qsizetype i = 0; i + 1 < pages.size(); ++i) // the last one follows the last \f
            QVERIFY2(!QString(pages[i])
                          .remove(QRegularExpression("Page \\d+ sur \\d+"))
                          .trimmed()
                          .isEmpty(),
                     qPrintable(QStringLiteral("page %1 blank").arg(i + 1)));
        if (kind == "objet" || kind == "cdfc") {
            // The drawing is a picture to LibreOffice: its page is the one of its heading.
            const qsizetype comments =
                pages.indexOf(QRegularExpression("(?s).*Prendre le gobelet.*"));
            QVERIFY(comments >= 0);
            QVERIFY2(pages[comments].contains(QRegularExpression("(?m)^\\s*Les processus\\s*$")),
                     qPrintable(pages[comments]));
        }
    }
};

// A study of 25 or 60 functions: its grids are wider than a landscape page.
class TestWideReportTables : public QObject {
    Q_OBJECT
    const int functions;
    std::unique_ptr<SheetFixture> fixture;

public:
    explicit TestWideReportTables(int functions) : functions(functions) {}

private slots:
    void initTestCase() {
        fixture = std::make_unique<SheetFixture>();
        QVERIFY(fixture->newStudy(QStringLiteral("%1-fonctions.abs").arg(functions)));
        QVERIFY(large::fillLargeStudy(functions));
    }
    void cleanupTestCase() { fixture.reset(); }

    void documents_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("cahier des charges") << int(ReportKind::Cdfc);
        QTest::newRow("value analysis") << int(ReportKind::Av);
        QTest::newRow("cost target") << int(ReportKind::Cco);
    }
    void documents() {
        QFETCH(int, kind);
        ReportRequest request;
        request.kind = ReportKind(kind);
        request.templatePath =
            QStringLiteral(ZETAN_BUILD_DIR "/Datas/") + reportTemplateName(request.kind);
        request.outputPath = fixture->folder.filePath(QString("Large%1.docx").arg(kind));
        request.workFolder = G_Code::TempFolder;
        request.costTableKey = 1;
        request.withGraphics = false; // no drawing: the only pictures would be grids
        ReportBuilder builder(request);
        QString error;
        QVERIFY2(builder.run({}, &error), qPrintable(error));

        const QString xml = documentXml(request.outputPath);
        QVERIFY(xml.contains("w:orient=\"landscape\""));
        QVERIFY(xml.contains("<w:tblHeader/>"));
        QVERIFY(!xml.contains("<pic:pic"));
        for (int size : fontSizes(xml))
            QVERIFY2(size >= 16, qPrintable(QString::number(size)));
        const QString text =
            convertedText(request.outputPath, kUtf8TextFilter, "txt", fixture->folder.path());
        QVERIFY2(!text.isEmpty(), "LibreOffice could not read the document");
        // Every function's wording whole in a column title, in order, over the parts.
        QStringList titles;
        for (int f = 1; f <= functions; ++f)
            titles << QString("F%1 : Fonction de service numéro %1 du distributeur").arg(f);
        const QString missing = firstMissing(text, titles);
        QVERIFY2(missing.isEmpty(), qPrintable("missing or out of order: " + missing));
        QVERIFY(text.contains("(partie 1 sur "));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestReportTables tables;
    TestDeliverableDocuments deliverable;
    TestWideReportTables wide(25), wider(60);
    return QTest::qExec(&tables, argc, argv) | QTest::qExec(&deliverable, argc, argv) |
           QTest::qExec(&wide, argc, argv) | QTest::qExec(&wider, argc, argv);
}

#include "test_report_tables.moc"
