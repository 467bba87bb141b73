// zetan-cli grid: the formula texts the cost and characterisation tables write, computed
// from CSV; the workbook command; refusals.
#include "CliRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = zetan::testing::CliRun;

// Every call runs the grid subcommand: "grid" is put before the given arguments and the
// environment comes from quietEnvironment(), so each test passes only the verb and its operands.
Run cli(const QStringList& args) {
    zetan::testing::CliOptions options;
    options.environment = zetan::testing::quietEnvironment();
    return zetan::testing::runCli(QStringList{"grid"} + args, options);
}

QString fixture(const QString& name) {
    // ZETAN_TEST_DATA is a path macro supplied by the build. The name is appended after "/grid/",
    // so "taf" plus ".csv" resolves inside that data folder.
    return QStringLiteral(ZETAN_TEST_DATA "/grid/") + name;
}

QString readText(const QString& path) {
    QFile file(path);
    // An unreadable file yields an empty string rather than failing here, so a missing expected
    // file shows up as a mismatch against the command's output.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A saved grid with its closing checksum line.
QByteArray sealed(const QByteArray& body) {
    // The checksum starts from a fixed 32-bit seed. For each byte it xors the byte in, then
    // multiplies by a fixed prime, wrapping modulo 2^32. The cast to quint8 keeps bytes above 127,
    // such as those of accented letters, from being sign-extended.
    quint32 hash = 2166136261u;
    for (char c : body) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // The trailer is "end", a tab, then the hash as lowercase hex padded to 8 digits, so a hash of
    // 0x1a2b gives "00001a2b". Every body passed in ends with a newline, so the trailer sits on
    // its own line.
    return body + "end\t" + QByteArray::number(hash, 16).rightJustified(8, '0') + "\n";
}

// The path is returned even when the file could not be opened, so the command under test reports
// the read error instead of the helper failing.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}

} // namespace

class TestGridCli : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void writesAWorkbook();
    void refuses_data();
    void refuses();
    void showsASavedGrid();
};

void TestGridCli::evaluates_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("function-cost table") << "taf";
    QTest::newRow("cost-target table") << "cco";
    QTest::newRow("characterisation grid") << "caracterisation";
    QTest::newRow("more than twenty functions") << "vingt-quatre";
    QTest::newRow("errors") << "erreurs";
}

void TestGridCli::evaluates() {
    QFETCH(QString, name);
    // Each data row names a pair of fixtures: name.csv is evaluated, and stdout must equal the
    // text of name.expected.csv exactly.
    const Run run = cli({"eval", fixture(name + ".csv")});
    // Stderr is compared first, so a failing run reports the command's own message before its exit
    // code.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, readText(fixture(name + ".expected.csv")));
}

void TestGridCli::writesAWorkbook() {
    QTemporaryDir dir;
    const QString out = dir.filePath("taf.xlsx");
    const Run run = cli({"xlsx", fixture("taf.csv"), out});
    QCOMPARE(run.code, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An .xlsx workbook is a ZIP package, and ZIP files begin with "PK". Only that signature is
    // checked here.
    QCOMPARE(file.read(2), QByteArray("PK"));
}

void TestGridCli::refuses_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Exit code 1 marks a failure while running a valid command. Exit code 2 marks wrong usage,
    // for which only the "Usage :" prefix is checked.
    QTest::newRow("missing file") << QStringList{"eval", "/nonexistent/grille.csv"} << 1
                                  << "Impossible de lire le fichier /nonexistent/grille.csv.";
    QTest::newRow("unwritable workbook")
        << QStringList{"xlsx", fixture("taf.csv"), "/nonexistent/taf.xlsx"} << 1
        << "Le dossier « /nonexistent » n'existe pas";
    QTest::newRow("no verb") << QStringList{} << 2 << "Usage :";
    QTest::newRow("unknown verb") << QStringList{"sum", "a.csv"} << 2 << "Usage :";
    QTest::newRow("missing output") << QStringList{"xlsx", fixture("taf.csv")} << 2 << "Usage :";

    // The files must still exist when refuses() later runs each row. A static directory lives
    // until the program ends, while a local one would be removed when this data function returns.
    static QTemporaryDir dir;
    // One field more than the grid's columns: refused before anything is allocated.
    QTest::newRow("CSV wider than a grid")
        << QStringList{"eval", writeFile(dir, "large.csv", QByteArray(499, ';') + "x\n")} << 1
        << "Le fichier " + dir.filePath("large.csv") + " est trop grand pour une grille";
    // 10000 lines of "1" give a single column but 10000 rows, and the command is expected to
    // refuse that many.
    QByteArray tall;
    for (int i = 0; i < 10000; ++i)
        tall += "1\n";
    QTest::newRow("CSV taller than a grid")
        << QStringList{"eval", writeFile(dir, "tall.csv", tall)} << 1
        << "Le fichier " + dir.filePath("tall.csv") + " est trop grand pour une grille";
    QTest::newRow("damaged saved grid")
        << QStringList{"show",
                       writeFile(dir, "damaged.txt", sealed("zetan-grid\t1\nsize\t16384\t1220\n"))}
        << 1 << "La grille enregistrée est endommagée (ligne 2).";
    // The seal is computed over "2\t2", and the body is changed to "2\t3" afterwards. The trailer
    // then no longer matches, and this error carries no line number.
    QTest::newRow("checksum wrong")
        << QStringList{"show",
                       writeFile(dir, "changed.txt",
                                 sealed("zetan-grid\t1\nsize\t2\t2\n").replace("2\t2", "2\t3"))}
        << 1 << "La grille enregistrée est endommagée.";
    QTest::newRow("missing saved grid") << QStringList{"show", "/nonexistent/grille.txt"} << 1
                                        << "Impossible de lire le fichier /nonexistent/grille.txt.";
}

void TestGridCli::refuses() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run run = cli(args);
    // startsWith lets the message carry more text after the expected prefix. Stdout must stay
    // empty on every refusal.
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

void TestGridCli::showsASavedGrid() {
    QTemporaryDir dir;
    // Each cell line is tab-separated: column, then row, then three fields, then the text last.
    // Column 0 and row 0 hold titles.
    const QString path = writeFile(dir, "grille.txt",
                                   sealed("zetan-grid\t1\nsize\t3\t2\n"
                                          "cell\t0\t0\t-\t1\t0\tCoût; total\n"
                                          "cell\t1\t1\t-\t0\t0\t2,5\n"
                                          "cell\t2\t1\t-\t0\t0\t=A1*4\n"
                                          "cell\t0\t1\t-\t0\t0\t=1/0\n"));
    const Run run = cli({"show", path});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // Row 0 holds only the title. It is quoted because it contains ";", the separator, and is
    // followed by two empty fields. In row 1, "=1/0" shows as Error, "2,5" shows as typed, and
    // "=A1*4" reads the cell at column 1, row 1, giving 2.5 × 4, shown with two decimals as
    // "10,00".
    QCOMPARE(run.out, QString("\"Coût; total\";;\nError;2,5;10,00\n"));
}

QTEST_GUILESS_MAIN(TestGridCli)
#include "test_grid_cli.moc"
