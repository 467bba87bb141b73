// Excel export: a real workbook read back by LibreOffice, the formulas and looks in its
// XML, and the replace question.
#include "GridExcel.h"
#include "GridTestUtil.h"
#include "GridToolbar.h"
#include "LibreOffice.h"
#include "SafeWrite.h"
#include "ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <zip.h>

using namespace zetan;
using namespace zetan::test;
using namespace zetan::testing;

namespace {

// One part of the workbook package.
QByteArray readPart(const QString& path, const char* part) {
    int error = 0;
    // zip_open returns null on failure and puts a code in error. In that case, and when the part
    // is missing, the result is empty.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    // zip_stat gives the part's uncompressed size, which sizes the buffer before the read.
    if (zip_stat(archive, part, 0, &st) == 0) {
        if (zip_file_t* file = zip_fopen(archive, part, 0)) {
            data.resize(qsizetype(st.size));
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return data;
}

// The sheet as LibreOffice computes and shows it, row by row.
QList<QStringList> convertToCsv(const QString& xlsx, const QString& outDir) {
    // convertedText has LibreOffice convert the workbook with the CSV filter into outDir, so the
    // values read back are the ones LibreOffice shows.
    const QString csv = convertedText(xlsx, kCsvFilter, "csv", outDir);
    QList<QStringList> rows;
    for (const QString& line : csv.split('\n', Qt::SkipEmptyParts))
        rows << splitCsvLine(line.trimmed());
    return rows;
}

} // namespace

class TestGridExcel : public QObject {
    Q_OBJECT
private slots:
    void workbookShowsTheComputedValues();
    void workbookKeepsFormulasAndLooks();
    void asksBeforeReplacing();
    void opensAfterWhenAsked();
    void unwritableFolder();
    void newWorkbookHasTheUmasksPermissions();
    void guardedTargetsAreRefused_data();
    void guardedTargetsAreRefused();
};

void TestGridExcel::workbookShowsTheComputedValues() {
    QTemporaryDir dir;
    GridModel grid;
    buildCostTable(grid, 3, {1000, 500});
    fill(grid, {"G3:50", "H3:30", "I3:20", "G6:100", "C8:Remarque, avec virgule"});
    // Cell (0,0) is in the fixed header and is not exported, so the workbook's A1 corresponds to
    // the grid's cell at column 1, row 1.
    grid.setText(0, 0, "not exported"); // the fixed header stays out
    const QString path = dir.filePath("Taf.xlsx");
    QString error;
    QVERIFY2(writeGridWorkbook(grid, path, &error), qPrintable(error));

    const QList<QStringList> rows = convertToCsv(path, dir.path());
    QVERIFY(rows.size() >= 8);
    // Spreadsheet names count from 1, so at("B4") reads row index 3, field index 1.
    auto at = [&rows](const QString& name) {
        const QPoint c = cellOf(name);
        const QStringList& row = rows.value(c.y() - 1);
        return row.value(c.x() - 1);
    };
    QCOMPARE(at("A1"), "TAF");
    QCOMPARE(at("B1"), "Coût previsionnel");
    QCOMPARE(at("B4"), "1000.00");
    QCOMPARE(at("F3"), "100.00");
    QCOMPARE(at("F2"), "1000.00");
    QCOMPARE(at("G4"), "500.00");
    QCOMPARE(at("G7"), "500.00");
    QCOMPARE(at("G8"), "1000.00");
    QCOMPARE(at("B8"), "1500.00");
    // Values typed as text, such as "50", come back as typed. The two-decimal values come from
    // formulas. C8's comma survives the CSV quoting.
    QCOMPARE(at("G3"), "50");
    QCOMPARE(at("C8"), "Remarque, avec virgule");
}

void TestGridExcel::workbookKeepsFormulasAndLooks() {
    QTemporaryDir dir;
    GridModel grid;
    // Thirty columns make AA, the 27th letter column, available for AA2.
    grid.setColumnCount(30);
    grid.setColumnWidth(1, 200);
    grid.setRowHeight(1, 50);
    fill(grid, {"A1:Famille", "G2:2", "AA2:3", "F2:=SUM(G2;AA2)", "B3:=1/0", "C3:=(1+", "D3:="});
    grid.setBackground(1, 1, QColor(255, 230, 128));
    grid.setBold(1, 1, true);
    grid.setAlignment(6, 2, CellAlignment::Centre);
    const QString path = dir.filePath("Grille.xlsx");
    QVERIFY(writeGridWorkbook(grid, path));

    const QByteArray book = readPart(path, "xl/workbook.xml");
    // The sheet is expected to be named Grille, like the file.
    QVERIFY(book.contains("name=\"Grille\""));
    const QByteArray sheet = readPart(path, "xl/worksheets/sheet1.xml");
    // F2 was typed with ";" between its arguments and is written with ",", with a cached value of
    // 5, which is G2's 2 plus AA2's 3.
    QVERIFY(sheet.contains("<f>SUM(G2,AA2)</f><v>5</v>"));
    QVERIFY(sheet.contains("<f>1/0</f>"));
    QVERIFY(!sheet.contains("<f>(1+</f>")); // a broken formula goes as text
    // customHeight is expected because setRowHeight gave row 1 a height of 50.
    QVERIFY(sheet.contains("customHeight=\"1\""));
    const QByteArray styles = readPart(path, "xl/styles.xml");
    // FFFFE680 is the colour as alpha FF followed by 255, 230, 128 in hex, the background set on
    // cell (1,1).
    QVERIFY(styles.contains("FFFFE680"));
    QVERIFY(styles.contains("wrapText=\"1\""));
    QVERIFY(styles.contains("horizontal=\"center\""));
    QVERIFY(styles.contains("<b/>"));
}

void TestGridExcel::asksBeforeReplacing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Grille.xlsx");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    GridModel grid;
    put(grid, "A1", "nouveau");
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    // When the user answers no, the export returns false after one question naming the path with
    // native separators. The file keeps its old bytes and is not opened, even though opening
    // afterwards was asked for.
    prompts.no();
    QVERIFY(!exportGridToExcel(grid, path, true));
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].kind, "question");
    QCOMPARE(prompts.shown[0].text, QStringLiteral("Le fichier %1 existe déjà \nVoulez-vous le "
                                                   "remplacer ?")
                                        .arg(QDir::toNativeSeparators(path)));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old content"));
    kept.close();
    QVERIFY(desktop.opened.isEmpty());

    // When the user answers yes with opening turned off, the workbook is written and not opened.
    prompts.yes();
    QVERIFY(exportGridToExcel(grid, path, false));
    QVERIFY(readPart(path, "xl/worksheets/sheet1.xml").size() > 0);
    QVERIFY(desktop.opened.isEmpty());
    // Hidden files are listed too, so a leftover temporary file beside the target would appear.
    // Only the workbook may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Grille.xlsx"});
}

void TestGridExcel::opensAfterWhenAsked() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Taf.xlsx");
    GridModel grid;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    // With no file to replace, the export asks nothing and opens the new workbook's URL.
    QVERIFY(exportGridToExcel(grid, path, true));
    QCOMPARE(prompts.shown.size(), 0); // nothing to replace: no question
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

void TestGridExcel::unwritableFolder() {
    QTemporaryDir dir;
    GridModel grid;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    // The subfolder does not exist, so the notice names that folder with native separators and the
    // file name, and nothing is opened.
    QVERIFY(!exportGridToExcel(grid, dir.filePath("missing/Taf.xlsx"), true));
    QCOMPARE(prompts.lastNotice(),
             QStringLiteral("Le dossier « %1 » n'existe pas : le fichier « Taf.xlsx » n'a pas pu "
                            "être écrit.")
                 .arg(QDir::toNativeSeparators(dir.filePath("missing"))));
    QVERIFY(desktop.opened.isEmpty());
}

// Workbooks were made rw------- by their temporary file; they get what the umask gives.
void TestGridExcel::newWorkbookHasTheUmasksPermissions() {
    QTemporaryDir dir;
    // Umask 022 removes write permission for group and others, so the expected result is owner
    // read-write, group and others read-only. The umask is restored before any check, because a
    // failing QVERIFY returns early and would leave it changed.
    const mode_t saved = ::umask(022);
    GridModel grid;
    put(grid, "A1", "1");
    QString error;
    const bool written = writeGridWorkbook(grid, dir.filePath("Taf.xlsx"), &error);
    ::umask(saved);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(QFile::permissions(dir.filePath("Taf.xlsx")),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// A database or a guarded file chosen in the save dialog: refused before the replace
// question, with the reason, the file left as it was.
void TestGridExcel::guardedTargetsAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<QString>("message");
    // What the check reads of a database: SQLite's header.
    QTest::newRow("study") << QByteArray("SQLite format 3\0\x10\0", 19) + QByteArray(100, 0)
                           << false << "est une étude ou une base de données";
    QTest::newRow("guarded template") << QByteArray("PK\3\4 modèle") << true << "modèle";
    // Empty content means a directory is created under the target's name instead of a file.
    QTest::newRow("folder") << QByteArray() << false << "est un dossier";
}

void TestGridExcel::guardedTargetsAreRefused() {
    QFETCH(QByteArray, content);
    QFETCH(bool, guarded);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("Cible.xlsx");
    if (content.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir("Cible.xlsx"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (guarded)
        SafeWrite::protectPath(path, QStringLiteral("un modèle de document"));
    GridModel grid;
    put(grid, "A1", "nouveau");
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    // Yes is answered in advance, so only the guard can stop the export.
    prompts.yes();
    const bool exported = exportGridToExcel(grid, path, true);
    // The path is unprotected before the checks, so a failing QVERIFY cannot leave it protected.
    SafeWrite::unprotectPath(path);
    QVERIFY(!exported);
    // Exactly one prompt appears and it is an error, so no replace question was asked before the
    // refusal.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].kind, "error");
    QVERIFY2(prompts.shown[0].text.contains(message), qPrintable(prompts.shown[0].text));
    // The folder case has no file content to compare.
    if (!content.isEmpty()) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }
    QVERIFY(desktop.opened.isEmpty());
    // No file whose name contains ".zetan" may be left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".zetan"),
             QStringList());
}

QTEST_MAIN(TestGridExcel)
#include "test_grid_excel.moc"
