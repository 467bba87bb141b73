/*
 * Runs the built command-line program's rtf subcommands as a separate process and checks their
 * exit code, standard output and standard error. The html case converts a sample file and looks
 * for its text, link and table in the output. The roundtrip case writes a copy and compares the
 * plain text of both files through RtfReader. A data table of bad invocations fixes which errors
 * end with code 1 and which with code 2.
 */
#include "CliRun.h"
#include "RtfReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// Path of the program under test; initTestCase checks that it exists before any case runs it.
const QString kCli = zetan::testing::cliProgram();
const QString kSample = QStringLiteral(ZETAN_TEST_DATA "/richtext/libreoffice_sample.rtf");

using Run = zetan::testing::CliRun;

// Prepends the "rtf" verb group, so each case passes only the subcommand and its operands; an
// empty list runs the bare group, which the "no verb" row expects to be a usage error.
Run runCli(const QStringList& args) {
    return zetan::testing::runCli(QStringList{QStringLiteral("rtf")} + args);
}

} // namespace

class TestRtfCli : public QObject {
    Q_OBJECT
private slots:
    // Skips every case of the class when the program was not built, instead of reporting each as
    // failed.
    void initTestCase() {
        if (!QFile::exists(kCli))
            QSKIP("zetan-cli is not built");
    }

    void html() {
        const Run run = runCli({QStringLiteral("html"), kSample});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains(QStringLiteral("Centré rouge")));
        QVERIFY(run.out.contains(QStringLiteral("href=\"https://www.example.org/page\"")));
        QVERIFY(run.out.contains(QStringLiteral("<table")));
    }

    // Both files are read back with the same reader and compared by plain text only, so
    // differences in bytes or formatting between the original and the written copy do not fail the
    // case.
    void roundTrip() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("copie.rtf"));
        const Run run = runCli({QStringLiteral("roundtrip"), kSample, out});
        QCOMPARE(run.code, 0);
        QFile original(kSample);
        QFile copy(out);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QTextDocument a;
        QTextDocument b;
        zetan::RtfReader::read(original.readAll(), &a);
        zetan::RtfReader::read(copy.readAll(), &b);
        QCOMPARE(b.toPlainText(), a.toPlainText());
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        QTemporaryDir dir;
        const QString text = QStringLiteral(ZETAN_TEST_DATA "/richtext/libreoffice_sample.html");
        QTest::newRow("missing file") << QStringList{"html", "/nulle/part.rtf"} << 1
                                      << "Impossible de lire le fichier « /nulle/part.rtf »";
        QTest::newRow("not RTF") << QStringList{"html", text} << 1 << "n'est pas au format RTF.";
        QTest::newRow("unwritable output")
            << QStringList{"roundtrip", kSample, "/nulle/part/sortie.rtf"} << 1
            << "Le dossier « /nulle/part » n'existe pas : le fichier « sortie.rtf »";
        QTest::newRow("no verb") << QStringList{} << 2 << "Usage :";
        QTest::newRow("unknown verb") << QStringList{"pdf", kSample} << 2 << "Usage :";
        QTest::newRow("missing output") << QStringList{"roundtrip", kSample} << 2 << "Usage :";
    }

    // Each failure must exit with the row's code, print the expected message on standard error
    // (shown in full when it is missing) and leave standard output empty.
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run run = runCli(args);
        QTEST(run.code, "code");
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRtfCli)
#include "test_rtf_cli.moc"
