// zetan-cli report: a document from a new study with the shipped templates, and the
// refusals (missing or damaged study, no TAF, bad arguments).
#include "CliRun.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = zetan::testing::CliRun;

// Every test starts zetan-cli through this helper, so all runs share the quiet environment and a
// two-minute timeout; a run that hangs fails at that limit instead of blocking the suite.
Run cli(const QStringList& args) {
    zetan::testing::CliOptions options;
    options.environment = zetan::testing::quietEnvironment();
    options.timeoutMs = 120000;
    return zetan::testing::runCli(args, options);
}

} // namespace

// The temporary folder holds the shared study and every output, and is removed with the test
// object; each test names its own files inside it.
class TestCliReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString study;

private slots:
    void initTestCase() {
        // The study is made once here and only read by the tests after it, so they depend on this
        // command succeeding first.
        study = dir.filePath("etude.abs");
        QCOMPARE(cli({"new", study}).code, 0);
    }

    void documentsOfANewStudy_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("objet") << "objet";
        QTest::newRow("cdfc") << "cdfc";
    }
    void documentsOfANewStudy() {
        QFETCH(QString, kind);
        const QString out = dir.filePath(kind + ".docx");
        // With "--graphiques non", as in each report run here that writes a document; the
        // 1000-byte floor tells a written document from an empty or truncated file.
        const Run run = cli({"report", kind, study, out, "--graphiques", "non"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(QFileInfo(out).size() > 1000);
    }

    // The expected status separates the two kinds of refusal: 1 for a study or output the command
    // cannot use, 2 for a command line it does not accept, which also prints the usage.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString out = dir.filePath("refus.docx");
        // A freshly made study holds no TAF, so the "av" report stops with status 1 on it.
        QTest::newRow("no TAF") << QStringList{"report", "av", study, out} << 1
                                << "L'étude n'a aucun TAF.";
        QTest::newRow("missing study")
            << QStringList{"report", "cdfc", dir.filePath("absente.abs"), out} << 1
            << "n'existe pas";
        // Refused by the document's save, after every step: the builder's own message.
        const QString absentFolder = dir.filePath("Absent");
        // The expected message is built from the folder's native path, as the builder prints it,
        // so it matches on any platform's separators.
        QTest::newRow("output in a missing folder")
            << QStringList{"report", "cdfc", study, absentFolder + "/refus.docx"} << 1
            << QStringLiteral("Le dossier « %1 » n'existe pas")
                   .arg(QDir::toNativeSeparators(absentFolder));
        QTest::newRow("unknown report")
            << QStringList{"report", "bilan", study, out} << 2 << "Usage";
        QTest::newRow("bad option value")
            << QStringList{"report", "cdfc", study, out, "--graphiques", "peut-être"} << 2
            << "Usage";
    }
    // Most rows write to refus.docx, so the closing check proves no refused run left a partial
    // document behind.
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run run = cli(args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath("refus.docx")));
    }

    void damagedStudyIsRefused() {
        // 4096 bytes of 'x' are not a SQLite file, so opening the study fails before any document
        // is started; the exact message is not checked, only that one is given.
        const QString damaged = dir.filePath("abime.abs");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const Run run = cli({"report", "cdfc", damaged, dir.filePath("x.docx")});
        QCOMPARE(run.code, 1);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("x.docx")));
    }

    // A damaged drawing is a note in the document and a line on standard error; the
    // document is still made.
    void damagedPartsAreListed() {
        // A valid new study is made first, so only the drawing is damaged and the rest of the
        // report can still be built.
        const QString damaged = dir.filePath("dessin_abime.abs");
        QCOMPARE(cli({"new", damaged}).code, 0);
        {
            // The named connection is opened inside its own block so that `db` is destroyed before
            // removeDatabase below; removing a connection still held by a handle would leave it
            // registered.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "abime");
            db.setDatabaseName(damaged);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("Insert into Arbre (AR_NOM, AR_DESSIN) values "
                           "('Arbre des fonctions de service', 'pas un dessin')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("abime");
        const QString out = dir.filePath("dessin_abime.docx");
        const Run run = cli({"report", "cdfc", damaged, out});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Standard error must hold exactly the heading and the single damaged drawing, so a
        // successful report writes no other line there.
        QCOMPARE(run.err, QString("Parties illisibles, remplacées par une note dans le "
                                  "document :\n- Dessin illisible : arbre « Arbre des fonctions "
                                  "de service »\n"));
        QVERIFY(QFileInfo(out).size() > 1000);
    }
};

// A command-line test with no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestCliReport)
#include "test_cli_report.moc"
