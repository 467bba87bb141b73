// The sample study Datas/Exemple.abs as the build leaves it, read on a copy with
// independent SQL: the content every report needs, grids and drawings that load, the
// reports of zetan-cli, and a second generation that gives the same file.
#include "CliRun.h"
#include "DiagramModel.h"
#include "DiagramText.h"
#include "GridModel.h"
#include "StudyFixtures.h"
#include "TafGrille.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Every test reads a copy made in initTestCase, never this file; only generationIsRepeatable reads
// it directly, to compare its digest with a rebuilt one.
const QString shipped = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs");

using Run = CliRun;

// Runs a built program (zetan-cli or the example maker) in the quiet environment with a limit of
// 120000 ms, which leaves room for report generation and a full rebuild of the sample.
Run run(const QString& program, const QStringList& args) {
    CliOptions options;
    options.program = program;
    options.environment = quietEnvironment();
    options.timeoutMs = 120000;
    return runCli(args, options);
}

} // namespace

// Reads a private copy of the sample through queryFile, so its SQL never goes through the
// program's own connection. Every slot relies on initTestCase having set `study` first.
class TestExample : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Path of the copy inside `dir`. It stays empty until initTestCase runs, and both query
    // helpers read it.
    QString study;

    // Every row of the result, each a list of column values in SELECT order.
    QList<QVariantList> rows(const QString& sql) { return queryFile(study, sql); }
    // First column of the first row, or a null QVariant when no row comes back. A missing row then
    // reads as 0 or an empty string, so the comparison fails instead of indexing into an empty
    // list.
    QVariant value(const QString& sql) {
        const QList<QVariantList> r = rows(sql);
        return r.isEmpty() ? QVariant() : r[0].value(0);
    }

private slots:
    void initTestCase() {
        // The file comes from the datas target, not from this test. The message says so when the
        // test runs before that target was built.
        QVERIFY2(QFileInfo::exists(shipped), "the datas target makes Datas/Exemple.abs");
        study = dir.filePath("Exemple.abs");
        // The copy leaves the shipped file untouched for generationIsRepeatable and gives
        // zetan-cli a study it may open for writing.
        QVERIFY(QFile::copy(shipped, study));
        // Owner read and write are set on the copy, so the study can be opened for writing
        // whatever permissions the shipped file carries.
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Expected row counts: one record in each single-sheet table, six elements, eight functions,
    // three families, and Version left empty.
    void contentCounts_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("count");
        QTest::newRow("Idee") << "Idee" << 1;
        QTest::newRow("Analyse") << "Analyse" << 1;
        QTest::newRow("Diagnostic") << "Diagnostic" << 1;
        QTest::newRow("Acteur") << "Acteur" << 1;
        QTest::newRow("Processus") << "Processus" << 1;
        QTest::newRow("Objet") << "Objet" << 1;
        QTest::newRow("Milieu") << "Milieu" << 6;
        QTest::newRow("Fonction") << "Fonction" << 8;
        QTest::newRow("Diagramme") << "Diagramme" << 1;
        QTest::newRow("Arbre") << "Arbre" << 1;
        QTest::newRow("TriCroise") << "TriCroise" << 1;
        QTest::newRow("Famille") << "Famille" << 3;
        QTest::newRow("Caracterisation") << "Caracterisation" << 1;
        QTest::newRow("Taf") << "Taf" << 1;
        QTest::newRow("Changement") << "Changement" << 1;
        QTest::newRow("Version stays empty") << "Version" << 0;
    }
    void contentCounts() {
        QFETCH(QString, table);
        QFETCH(int, count);
        // The table name comes from the data rows, so it is pasted into the statement; an SQL
        // placeholder cannot stand for a table name.
        QCOMPARE(value("SELECT COUNT(*) FROM " + table).toInt(), count);
    }

    // Every text column a report prints holds the sample's text, not the placeholder.
    void preliminaryTexts_data() {
        // Each row names a table and the text columns of its single record. Columns ending in
        // _DESSIN are also parsed as drawings.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("Idee") << "Idee"
                              << QStringList{"ID_DESSIN", "ID_QUI",     "ID_QUOI",    "ID_OU",
                                             "ID_QUAND",  "ID_COMMENT", "ID_POURQUOI"};
        QTest::newRow("Analyse") << "Analyse" << QStringList{"AN_DESSIN", "AN_PO", "AN_EN", "AN_SO",
                                                             "AN_TE",     "AN_EC", "AN_LE"};
        QTest::newRow("Diagnostic")
            << "Diagnostic" << QStringList{"DI_DESSIN", "DI_S", "DI_W", "DI_O", "DI_T"};
        QTest::newRow("Acteur") << "Acteur" << QStringList{"AC_DESSIN", "AC_TEXTE"};
        QTest::newRow("Processus") << "Processus" << QStringList{"PR_DESSIN", "PR_TEXTE"};
        QTest::newRow("Objet") << "Objet" << QStringList{"OB_TEXTE", "OB_DESSIN", "OB_TEXTES"};
    }
    void preliminaryTexts() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // Columns are selected in the listed order, so r[0][i] belongs to columns[i].
        const QList<QVariantList> r = rows("SELECT " + columns.join(", ") + " FROM " + table);
        QCOMPARE(r.size(), 1);
        for (int i = 0; i < columns.size(); ++i) {
            const QString text = r[0][i].toString();
            // More than ten characters rules out empty or near-empty cells. The next check rules
            // out the input placeholder.
            QVERIFY2(text.size() > 10, qPrintable(columns[i]));
            QVERIFY2(!text.contains("Saisissez votre texte"), qPrintable(columns[i]));
            if (columns[i].endsWith("_DESSIN")) {
                // A drawing column must parse and hold at least three controls.
                const std::optional<QList<DiagramControl>> controls = diagramFromText(text);
                QVERIFY2(controls && controls->size() >= 3, qPrintable(columns[i]));
            }
        }
        // The object's name is checked verbatim; interactionDiagram expects the same text in its
        // ObjetEtude block.
        QCOMPARE(value("SELECT OB_TEXTE FROM Objet").toString(),
                 QString("Distributeur de boissons chaudes"));
    }

    void functionsAndTheirElements() {
        // The ordered subquery sets the order in which the names are joined, so the expected
        // string fixes both the names and their counter order.
        QCOMPARE(value("SELECT group_concat(MI_NOM, ';') FROM (SELECT MI_NOM FROM Milieu "
                       "ORDER BY MI_COMPTEUR)")
                     .toString(),
                 QString("Utilisateur;Énergie électrique;Exploitant;Normes;Local;Maintenance"));
        // Function numbers must run from 1 to 8 with no gap and no duplicate.
        QCOMPARE(value("SELECT group_concat(FE_NUMERO, ',') FROM (SELECT FE_NUMERO FROM "
                       "Fonction ORDER BY FE_NUMERO)")
                     .toString(),
                 QString("1,2,3,4,5,6,7,8"));
        // Each function links an existing element, and its text names the element(s).
        QCOMPARE(value("SELECT COUNT(*) FROM Fonction f JOIN Milieu a ON a.MI_COMPTEUR = "
                       "f.FE_M1 WHERE f.FE_M2 = 0 AND f.FE_MILIEUX = a.MI_NOM OR f.FE_M2 > 0 "
                       "AND f.FE_MILIEUX = a.MI_NOM || ' <> ' || (SELECT MI_NOM FROM Milieu b "
                       "WHERE b.MI_COMPTEUR = f.FE_M2)")
                     .toInt(),
                 8);
        // The join above already ties every FE_M1 to an existing element. Six distinct values
        // across eight functions therefore means each of the six elements starts at least one
        // function.
        QCOMPARE(value("SELECT COUNT(DISTINCT FE_M1) FROM Fonction").toInt(), 6);
    }

    // The function sheet's drawing: the object, one ellipse per element, one line per
    // function between the blocks its row names.
    void interactionDiagram() {
        const std::optional<QList<DiagramControl>> controls =
            diagramFromText(value("SELECT DI_DESSIN FROM Diagramme").toString());
        QVERIFY(controls);
        DiagramModel model;
        model.reset(*controls);
        // Blocks are looked up by name: ObjetEtude for the object, "Mi" plus MI_COMPTEUR for each
        // element, and "F" plus FE_NUMERO for each function line.
        const DiagramControl* objet = model.findBlock("ObjetEtude");
        QVERIFY(objet);
        QCOMPARE(objet->text.text, QString("Distributeur de boissons chaudes"));
        for (const QVariantList& m : rows("SELECT MI_COMPTEUR, MI_NOM FROM Milieu")) {
            const DiagramControl* block = model.findBlock("Mi" + m[0].toString());
            QVERIFY2(block, qPrintable(m[1].toString()));
            QCOMPARE(block->text.text, m[1].toString());
        }
        for (const QVariantList& f : rows("SELECT FE_NUMERO, FE_M1, FE_M2 FROM Fonction")) {
            const DiagramControl* line = model.findControl("F" + f[0].toString());
            QVERIFY2(line, qPrintable("F" + f[0].toString()));
            // A line's source and target hold block ids, which are mapped back to their controls
            // so that names can be compared.
            QCOMPARE(model.control(line->source.blockId)->name, "Mi" + f[1].toString());
            // An FE_M2 of 0 means the function links its element to the object. For example, FE_M1
            // 3 and FE_M2 0 expect a line from Mi3 to ObjetEtude, while FE_M2 5 would expect Mi5.
            const QString target = f[2].toLongLong() > 0 ? "Mi" + f[2].toString() : "ObjetEtude";
            QCOMPARE(model.control(line->target.blockId)->name, target);
        }
    }

    // The tree drawing must hold a Descriptif block and blocks F1 to F8, one for each function
    // number checked in functionsAndTheirElements.
    void tree() {
        const QList<QVariantList> r = rows("SELECT AR_NOM, AR_DESSIN FROM Arbre");
        QCOMPARE(r.size(), 1);
        const std::optional<QList<DiagramControl>> controls = diagramFromText(r[0][1].toString());
        QVERIFY(controls);
        DiagramModel model;
        model.reset(*controls);
        QVERIFY(model.findBlock("Descriptif"));
        for (int n = 1; n <= 8; ++n)
            QVERIFY(model.findBlock("F" + QString::number(n)));
    }

    // Both cross-sort grids load; the result has a row per function, shares that add up
    // to 100 and the chart picture.
    void crossSort() {
        // Only the size of the stored chart is checked, so length(TC_HISTO) is fetched instead of
        // the picture itself.
        const QList<QVariantList> r =
            rows("SELECT TC_GRILLE, TC_CALCUL, length(TC_HISTO) FROM TriCroise");
        QCOMPARE(r.size(), 1);
        GridModel comparison;
        QString error;
        QVERIFY2(comparison.load(r[0][0].toByteArray(), &error), qPrintable(error));
        GridModel result;
        QVERIFY2(result.load(r[0][1].toByteArray(), &error), qPrintable(error));
        // The eight function rows sit at rows 1 to 8, as the loop below reads them, with one row
        // before them and one after.
        QCOMPARE(result.rowCount(), 1 + 8 + 1);
        int sum = 0;
        for (int row = 1; row <= 8; ++row) {
            QCOMPARE(result.text(0, row), "F" + QString::number(row));
            // The share is read as displayed text and then converted with toInt. A share shown
            // with decimals or a comma would read as 0 and fail the positive check, so the eight
            // shown values must be whole numbers that add up to exactly 100.
            const int share = result.displayText(4, row).toInt();
            QVERIFY2(share > 0, qPrintable(result.text(0, row)));
            sum += share;
        }
        QCOMPARE(sum, 100);
        // The chart picture is judged by size alone: more than 1000 bytes.
        QVERIFY(r[0][2].toInt() > 1000);
    }

    void criteriaInFamilies() {
        // The three family names must appear in counter order.
        QCOMPARE(value("SELECT group_concat(FA_NOM, ';') FROM (SELECT FA_NOM FROM Famille "
                       "ORDER BY FA_COMPTEUR)")
                     .toString(),
                 QString("Usage;Performances;Exploitation et contraintes"));
        // Every criterion belongs to a function and to exactly one family, and every
        // family has some.
        QVERIFY(value("SELECT COUNT(*) FROM Critere").toInt() >= 8);
        // A criterion whose CR_FONCTION names no function is counted here. A NULL CR_FONCTION
        // makes NOT IN yield NULL, so such a row is not counted.
        QCOMPARE(value("SELECT COUNT(*) FROM Critere WHERE CR_FONCTION NOT IN (SELECT "
                       "FE_COMPTEUR FROM Fonction)")
                     .toInt(),
                 0);
        // The correlated count catches both a criterion with no family (0) and one linked twice
        // (2).
        QCOMPARE(value("SELECT COUNT(*) FROM Critere c WHERE (SELECT COUNT(*) FROM "
                       "FamilleCritere WHERE FC_CRITERE = c.CR_COMPTEUR) <> 1")
                     .toInt(),
                 0);
        // Only links to existing families are counted, so three means each of the three families
        // has at least one criterion.
        QCOMPARE(value("SELECT COUNT(DISTINCT FC_FAMILLE) FROM FamilleCritere WHERE FC_FAMILLE "
                       "IN (SELECT FA_COMPTEUR FROM Famille)")
                     .toInt(),
                 3);
    }

    // The grids built from the characterisation grid load and record the newest function,
    // so that no sheet adds a column on opening.
    void storedGrids_data() {
        // Each query returns, in this order: the grid bytes, the stored newest-function counter,
        // and the grid's name.
        QTest::addColumn<QString>("sql");
        QTest::newRow("characterisation")
            << "SELECT CA_TABLEAU, CA_NB_FONCTION, CA_NOM FROM Caracterisation";
        // The Taf and Changement rows are restricted to grids built from the single
        // characterisation record.
        QTest::newRow("function-cost") << "SELECT TA_TABLEAU, TA_NB_FONCTION, TA_NOM FROM Taf "
                                          "WHERE TA_CARACTERISATION = (SELECT CA_COMPTEUR FROM "
                                          "Caracterisation)";
        QTest::newRow("change") << "SELECT CH_TABLEAU, CH_NB_FONCTION, CH_NOM FROM Changement "
                                   "WHERE CH_CARACTERISATION = (SELECT CA_COMPTEUR FROM "
                                   "Caracterisation)";
    }
    void storedGrids() {
        QFETCH(QString, sql);
        const QList<QVariantList> r = rows(sql);
        QCOMPARE(r.size(), 1);
        QVERIFY(!r[0][2].toString().isEmpty());
        GridModel grid;
        QString error;
        QVERIFY2(grid.load(r[0][0].toByteArray(), &error), qPrintable(error));
        // At least 7 + 8 columns, the 8 matching the function count checked in contentCounts.
        QVERIFY(grid.columnCount() >= 7 + 8);
        // Both sides are read with toLongLong, so counters are compared as 64-bit integers.
        QCOMPARE(r[0][1].toLongLong(), value("SELECT MAX(FE_COMPTEUR) FROM Fonction").toLongLong());
        // Each criterion has its row.
        QSet<QString> texts;
        // Labels in column 1 are trimmed because the grid indents some of them, as the "  Coût"
        // rows below show.
        for (int row = 0; row < grid.rowCount(); ++row)
            texts.insert(grid.text(1, row).trimmed());
        for (const QVariantList& c : rows("SELECT CR_NOM FROM Critere"))
            QVERIFY2(texts.contains(c[0].toString()), qPrintable(c[0].toString()));
    }

    // One cost row per sub-assembly, each pointing at a "Coût" row of the grid; the typed
    // percentages spread the whole cost over the functions; charts and analysis stored.
    void functionCostTable() {
        // Five sub-assemblies, which is the number of cost rows expected below.
        QCOMPARE(value("SELECT COUNT(*) FROM SousEnsemble").toInt(), 5);
        const QList<QVariantList> taf =
            rows("SELECT TA_COMPTEUR, TA_TABLEAU, TA_TEXTE, length(TA_HISTO_1), length(TA_HISTO_2) "
                 "FROM Taf");
        QCOMPARE(taf.size(), 1);
        // The stored analysis text must be RTF.
        QVERIFY(taf[0][2].toString().startsWith("{\\rtf"));
        QVERIFY(taf[0][3].toInt() > 1000);
        QVERIFY(taf[0][4].toInt() > 1000);
        GridModel grid;
        QString error;
        QVERIFY2(grid.load(taf[0][1].toByteArray(), &error), qPrintable(error));
        // The grid is recalculated before any number is read, so column 6 holds values computed
        // from its formulas.
        grid.recalculate();
        const QList<QVariantList> costRows =
            rows("SELECT TC_ROW FROM Taf_Cout WHERE TC_TAF = " + taf[0][0].toString() +
                 " ORDER BY TC_ROW");
        // One cost row per sub-assembly, in row order.
        QCOMPARE(costRows.size(), 5);
        double total = 0;
        for (const QVariantList& c : costRows) {
            const int row = c[0].toInt();
            // The label must match exactly, including its two leading spaces.
            QCOMPARE(grid.text(1, row), QString("  Coût"));
            // The percentages of the row above add up to 100.
            QCOMPARE(grid.number(6, row - 1).value_or(0), 100.0);
            // value_or(0) makes a non-numeric cell count as zero. Such a cell lowers the total,
            // and the final comparison fails.
            total += grid.number(6, row).value_or(0);
        }
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so small rounding differences between
        // the two sums do not fail it.
        QCOMPARE(total, value("SELECT SUM(SE_COUT) FROM SousEnsemble").toDouble());
    }

    // The products of the value analysis and of the design to target cost have a name and
    // two readable pictures.
    void productPictures_data() {
        QTest::addColumn<QString>("table");
        // Both product tables share the PR_ column names queried below.
        QTest::newRow("value analysis") << "Produit";
        QTest::newRow("target cost") << "Produit_Cco";
    }
    void productPictures() {
        QFETCH(QString, table);
        const QList<QVariantList> r = rows("SELECT PR_NOM, PR_IMG1, PR_IMG2 FROM " + table);
        QCOMPARE(r.size(), 1);
        QVERIFY(!r[0][0].toString().isEmpty());
        // Indices 1 and 2 are PR_IMG1 and PR_IMG2, in the order of the SELECT.
        for (int i : {1, 2}) {
            QImage image;
            QVERIFY2(image.loadFromData(r[0][i].toByteArray()), qPrintable(QString::number(i)));
            // Each picture must decode and be at least 400 pixels wide.
            QVERIFY(image.width() >= 400);
        }
    }

    // Made only once the cost-target area registers its writer: then one cost row per
    // cost sub-assembly, each on a row of the stored grid, and its report.
    void costTargetTable() {
        const QList<QVariantList> cco = rows("SELECT CC_COMPTEUR, CC_TABLEAU FROM Cco");
        // With no Cco row, the test is skipped rather than failed.
        if (cco.isEmpty())
            QSKIP("no cost-target table writer in this build");
        QCOMPARE(cco.size(), 1);
        GridModel grid;
        QString error;
        QVERIFY2(grid.load(cco[0][1].toByteArray(), &error), qPrintable(error));
        const QList<QVariantList> costRows =
            rows("SELECT OC_ROW FROM Cco_Cout WHERE OC_CCO = " + cco[0][0].toString());
        // One cost row per cost sub-assembly, compared with the count in SousEnsemble_Cco.
        QCOMPARE(costRows.size(), value("SELECT COUNT(*) FROM SousEnsemble_Cco").toInt());
        QVERIFY(!costRows.isEmpty());
        // Each stored row index must lie inside the grid and must not be its first row.
        for (const QVariantList& c : costRows)
            QVERIFY(c[0].toInt() > 0 && c[0].toInt() < grid.rowCount());
        // The stored cost chart shows the targets although its sheet never showed the
        // analysis tab before "Valider".
        const QImage costs = QImage::fromData(
            value("SELECT CC_HISTO_2 FROM Cco WHERE CC_COMPTEUR = " + cco[0][0].toString())
                .toByteArray());
        QVERIFY(!costs.isNull());
        // Every second pixel is sampled in both directions (a quarter of the picture) and exact
        // matches of Taf::CostColour are counted; more than 100 hits means bars were drawn.
        int green = 0;
        for (int y = 0; y < costs.height(); y += 2)
            for (int x = 0; x < costs.width(); x += 2)
                green += costs.pixelColor(x, y) == Taf::CostColour;
        QVERIFY2(green > 100, "the cost chart has no bar");
        const QString out = dir.filePath("cco.docx");
        // Only the exit code of the cco report is checked.
        const Run r = run(ZETAN_BUILD_DIR "/zetan-cli", {"report", "cco", study, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    void studyPassesTheProgramsCheck() {
        // The program's own check must accept the study with exit code 0.
        const Run r = run(ZETAN_BUILD_DIR "/zetan-cli", {"check", study});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // The sample study is what a finished study looks like: nothing left to fix, the
    // cost-target percentages of every function included.
    void studyHasNothingToFix() {
        // The report's last line must be the all-clear. trimmed() drops the trailing newline
        // before endsWith compares.
        const Run r = run(ZETAN_BUILD_DIR "/zetan-cli", {"etat", study});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.trimmed().endsWith(QStringLiteral("Rien à corriger.")), qPrintable(r.out));
    }

    void reports_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("objet") << "objet";
        QTest::newRow("cdfc") << "cdfc";
        QTest::newRow("av") << "av";
    }
    void reports() {
        QFETCH(QString, kind);
        const QString out = dir.filePath(kind + ".docx");
        const Run r = run(ZETAN_BUILD_DIR "/zetan-cli", {"report", kind, study, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Pictures of drawings, grids and charts make a document far above a bare template.
        QVERIFY2(QFileInfo(out).size() > 50000, qPrintable(QString::number(QFileInfo(out).size())));
    }

    // The build must not change the sample from one run to the next.
    void generationIsRepeatable() {
        // The rebuild writes into a subfolder of `dir`, away from the copy the other tests read.
        const QString again = dir.filePath("encore/Exemple.abs");
        // The maker takes, in order: the output path, the source folder, and the built parameters
        // study.
        const Run r = run(ZETAN_MAKE_EXAMPLE,
                          {again, ZETAN_EXAMPLE_SOURCES, ZETAN_BUILD_DIR "/Datas/Parametres.abs"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Equal digests mean the rebuilt file is byte for byte the shipped one.
        QCOMPARE(fileDigest(again), fileDigest(shipped));
    }

    // A damaged source stops the build with a message naming the fault.
    void damagedSourceIsRefused() {
        const QString sources = dir.filePath("sources");
        QDir().mkpath(sources);
        // The sources are copied so that one of them can be altered without touching the
        // originals.
        for (const QString& name : QDir(ZETAN_EXAMPLE_SOURCES).entryList(QDir::Files))
            QVERIFY(QFile::copy(QString(ZETAN_EXAMPLE_SOURCES "/") + name, sources + "/" + name));
        QFile etude(sources + "/etude.txt");
        QVERIFY(etude.open(QIODevice::Append));
        // The appended function names the element "Cuisine", which the maker must reject and name
        // in its message.
        etude.write("fonction|Fonction sans milieu connu|Cuisine|\n");
        etude.close();
        const QString out = dir.filePath("refus/Exemple.abs");
        const Run r =
            run(ZETAN_MAKE_EXAMPLE, {out, sources, ZETAN_BUILD_DIR "/Datas/Parametres.abs"});
        // Exit code 1, a message naming the element, and no output file left behind.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Cuisine"), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestExample)
#include "test_example.moc"
