// zetan-cli started as a script starts it: the list printed without arguments names every
// command each area knows, and no Qt start-up notice reaches the error output, even without
// XDG_RUNTIME_DIR.
#include "CliRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = zetan::testing::CliRun;

// The environment of a session without XDG_RUNTIME_DIR; temporary files go to `tmp`.
Run cli(const QStringList& args, const QString& tmp) {
    zetan::testing::CliOptions options;
    options.environment.remove("XDG_RUNTIME_DIR");
    options.environment.insert("TMPDIR", tmp);
    return zetan::testing::runCli(args, options);
}

// "zetan-cli WORD NEXT" at the start of each synopsis of a usage text, one entry per
// alternative of WORD ("open|check" names two commands).
QStringList synopses(const QString& usage) {
    QStringList found;
    static const QRegularExpression line(QStringLiteral("zetan-cli (\\S+) (\\S+)"));
    for (auto it = line.globalMatch(usage); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const QString& word : m.captured(1).split('|'))
            found << QStringLiteral("zetan-cli %1 %2").arg(word, m.captured(2));
    }
    return found;
}

// Where Qt puts its runtime files without XDG_RUNTIME_DIR.
QString runtimeFolder(const QString& tmp) {
    const passwd* account = ::getpwuid(geteuid());
    return tmp + "/runtime-" + QString::fromLocal8Bit(account ? account->pw_name : "");
}

} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString tmp(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void everyCommandListed() {
        const Run general = cli({}, tmp("general"));
        QCOMPARE(general.code, 2);
        QVERIFY(general.out.isEmpty());
        // The commands once left out of the list.
        for (const char* command : {"zetan-cli grid show", "zetan-cli diagram pdf"})
            QVERIFY2(general.err.contains(command), qPrintable(general.err));

        // Each area's own usage (printed when its arguments are missing) against the list.
        const QList<QStringList> areas{{"new"}, {"open"},   {"grid"},  {"diagram"},
                                       {"rtf"}, {"report"}, {"export"}};
        for (const QStringList& args : areas) {
            const Run own = cli(args, tmp("area"));
            QCOMPARE(own.code, 2);
            const QStringList commands = synopses(own.err);
            QVERIFY2(!commands.isEmpty(), qPrintable(own.err));
            for (const QString& command : commands)
                QVERIFY2(general.err.contains(command + ' ') ||
                             general.err.contains(command + '\n'),
                         qPrintable(command + " absent de :\n" + general.err));
        }

        // A word that names no command gets the same list.
        const Run unknown = cli({"rapport"}, tmp("unknown"));
        QCOMPARE(unknown.code, 2);
        QCOMPARE(unknown.err, general.err);
    }

    void noQtNoticeOnStart_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output"); // file the command writes, if any
        const QString grid = ZETAN_TEST_DATA "/grid/taf.csv";
        const QString drawing = ZETAN_TEST_DATA "/diagram/interaction.txt";
        QTest::newRow("sans argument") << QStringList{} << 2 << QString();
        QTest::newRow("grid eval") << QStringList{"grid", "eval", grid} << 0 << QString();
        QTest::newRow("grid xlsx") << QStringList{"grid", "xlsx", grid, dir.filePath("g.xlsx")} << 0
                                   << dir.filePath("g.xlsx");
        QTest::newRow("diagram png")
            << QStringList{"diagram", "png", drawing, dir.filePath("d.png")} << 0
            << dir.filePath("d.png");
        QTest::newRow("diagram pdf")
            << QStringList{"diagram", "pdf", drawing, dir.filePath("d.pdf")} << 0
            << dir.filePath("d.pdf");
        QTest::newRow("fichier absent")
            << QStringList{"grid", "eval", dir.filePath("absent.csv")} << 1 << QString();
    }

    void noQtNoticeOnStart() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, output);
        const QString folder = tmp(QTest::currentDataTag());
        const Run run = cli(args, folder);
        QCOMPARE(run.code, code);
        if (!output.isEmpty())
            QVERIFY(QFileInfo(output).size() > 0);
        // Only the program's own lines: nothing on success, the usage for bad arguments,
        // its one message on failure.
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        if (code == 0)
            QCOMPARE(run.err, QString());
        else if (code == 1)
            QVERIFY2(lines.size() == 1, qPrintable(run.err));
        else
            for (const QString& line : lines)
                QVERIFY2(line.startsWith("Usage :") || line.startsWith("  "), qPrintable(line));
        // The folder Qt would have taken, private as Qt wants it.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(runtimeFolder(folder)).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    void foreignRuntimeFolderLeftToQt() {
        // A folder open to others is not taken as if it were private: Qt's warning about
        // it stays visible.
        const QString folder = tmp("ouvert");
        const QString runtime = runtimeFolder(folder);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
        const Run run = cli({"grid", "eval", ZETAN_TEST_DATA "/grid/taf.csv"}, folder);
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.contains("runtime"), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCliUsage)
#include "test_cli_usage.moc"
