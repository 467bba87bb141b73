// zetan-cli export: a grid stored in a real study file written as CSV and as a workbook read
// back by LibreOffice; refusals of a missing grid, a missing or damaged study, bad arguments.
#include "CliRun.h"
#include "GridModel.h"
#include "LibreOffice.h"
#include "StudyFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zetan::testing;

namespace {

using Run = CliRun;

// Runs zetan-cli with the quiet environment and the default program and time limit.
Run cli(const QStringList& args) {
    CliOptions options;
    options.environment = quietEnvironment();
    return runCli(args, options);
}

// Reads the file as UTF-8. A file that cannot be opened gives an empty string, which then fails
// the comparisons that follow.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A small cost table: a label, two numbers and a formula over them, a collapsed group.
QByteArray costGrid() {
    // setText takes the column, then the row, and formulas address cells by column letter and row
    // number.
    zetan::GridModel grid;
    grid.setColumnCount(4);
    grid.setRowCount(5);
    grid.setText(1, 1, "Poste");
    grid.setText(2, 1, "Montant");
    grid.setText(1, 2, "Moteur; pompe");
    grid.setText(2, 2, "1000");
    grid.setText(1, 3, "Carter");
    // B2 is column 2, row 2, which holds 1000, so this cell computes 250, exported as "250,00".
    grid.setText(2, 3, "=B2/4");
    grid.setText(1, 4, "Pompe");
    grid.setText(2, 4, "1234567.5");
    // B4 holds 1234567.5, so this cell computes 2469135, exported with two decimals.
    grid.setText(3, 4, "=B4*2");
    grid.recalculate();
    return grid.save();
}

// Inserts one named grid through a connection of its own. The inner block destroys the
// QSqlDatabase and QSqlQuery before removeDatabase; Qt warns about a connection still in use
// otherwise.
bool storeGrid(const QString& study, const QString& table, const QString& nameField,
               const QString& gridField, const QString& name, const QByteArray& bytes) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "store");
        db.setDatabaseName(study);
        if (db.open()) {
            QSqlQuery q(db);
            // Table and column names go in through arg() because they cannot be bound. The name
            // and the bytes are bound as values.
            q.prepare(
                QString("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(table, nameField, gridField));
            q.addBindValue(name);
            q.addBindValue(bytes);
            ok = q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("store");
    return ok;
}

} // namespace

class TestCliExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString study;

private slots:
    void initTestCase() {
        study = dir.filePath("etude.abs");
        // The study is created by the CLI itself, so the tables exist with the program's real
        // schema.
        QCOMPARE(cli({"new", study}).code, 0);
        QVERIFY(storeGrid(study, "Taf", "TA_NOM", "TA_TABLEAU", "Coûts 2026", costGrid()));
        // An empty grid under this name is what the "never saved" refusal relies on.
        QVERIFY(storeGrid(study, "Changement", "CH_NOM", "CH_TABLEAU", "Jamais ouverte", {}));
    }

    void csvHoldsTheValuesAsShown() {
        const QString out = dir.filePath("taf.csv");
        const Run run = cli({"export", study, "taf", "Coûts 2026", out});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        // Lines end in CRLF. Row 0 and column 0 of the grid do not appear, which leaves four lines
        // of three fields.
        const QStringList lines = readText(out).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("Poste;Montant;"));
        // A field containing the separator is quoted.
        QCOMPARE(lines[1], QString("\"Moteur; pompe\";1000;"));
        // Numbers as a French spreadsheet reads them: decimal comma, no thousands separator.
        QCOMPARE(lines[2], QString("Carter;250,00;"));
        // The typed 1234567.5 keeps its single decimal, while the formula result gets two; neither
        // has a thousands separator.
        QCOMPARE(lines[3], QString("Pompe;1234567,5;2469135,00"));
    }

    void workbookKeepsTheFormula() {
        const QString out = dir.filePath("taf.xlsx");
        QCOMPARE(cli({"export", study, "taf", "Coûts 2026", out}).code, 0);
        // LibreOffice recomputes the formula and shows it as a formula in the .fods text.
        QVERIFY(convertWithLibreOffice({out}, "fods", dir.path()));
        const QString fods = readText(dir.filePath("taf.fods"));
        // The formula must survive as a formula in OpenFormula notation, not only as its value.
        QVERIFY2(fods.contains("of:=[.B2]/4"), "the formula is not kept in the workbook");
        QVERIFY(fods.contains("Moteur; pompe"));
        QVERIFY(fods.contains("office:value=\"250\""));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString out = dir.filePath("refus.csv");
        // Each row gives the arguments, the expected exit code (1 for refused content, 2 for bad
        // usage) and a fragment of the error message.
        QTest::newRow("unknown name") << QStringList{"export", study, "taf", "Autre", out} << 1
                                      << "n'a pas de grille « Autre »";
        QTest::newRow("right name, other kind")
            << QStringList{"export", study, "cco", "Coûts 2026", out} << 1 << "(cco)";
        QTest::newRow("never saved")
            << QStringList{"export", study, "changement", "Jamais ouverte", out} << 1
            << "n'a jamais été enregistrée";
        QTest::newRow("missing study")
            << QStringList{"export", dir.filePath("absente.abs"), "taf", "X", out} << 1
            << "n'existe pas";
        QTest::newRow("unknown kind")
            << QStringList{"export", study, "tableau", "X", out} << 2 << "Usage";
        // An .ods target is not an accepted format, so the usage text is printed.
        QTest::newRow("unknown format")
            << QStringList{"export", study, "taf", "Coûts 2026", dir.filePath("t.ods")} << 2
            << "Usage";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run run = cli(args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Every row shares the refus.csv path, and none may create it. `dir` persists across rows,
        // so a file left by one row would also fail the rows after it.
        QVERIFY(!QFile::exists(dir.filePath("refus.csv")));
    }

    void damagedStudyIsRefused() {
        const QString damaged = dir.filePath("abime.abs");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not an SQLite file.
        file.write(QByteArray(4096, 'x'));
        file.close();
        const Run run = cli({"export", damaged, "grille", "X", dir.filePath("x.xlsx")});
        QCOMPARE(run.code, 1);
        QVERIFY(!run.err.isEmpty());
        // The refused export must leave no workbook behind.
        QVERIFY(!QFile::exists(dir.filePath("x.xlsx")));
    }
};

QTEST_GUILESS_MAIN(TestCliExport)
#include "test_cli_export.moc"
