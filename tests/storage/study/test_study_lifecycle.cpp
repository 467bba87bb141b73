// The study operations on their own, as zetan-cli and the generator use them: they never
// show or ask anything and say what stopped them in French.
#include "Datas_dmd.h"
#include "G_Code.h"
#include "ScriptedPrompts.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "StudyLock.h"
#include "StudyUpgrade.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

// Qt Test fixture whose cases share one temporary application folder and one TdmdDatas. Between
// cases, init and cleanup close whatever study a case left open, so each case starts with no
// study.
class TestStudyLifecycle : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Created once in initTestCase with the fixture as parent, and shared by every case; the study
    // it holds is closed before and after each case.
    TdmdDatas* datas = nullptr;
    // Records anything shown: every case ends with nothing in it.
    ScriptedPrompts* prompts = nullptr;

    // Every study, lock and text file of the cases lives in the temporary folder, so all of them
    // disappear with it.
    QString path(const QString& name) const { return tmp.filePath(name); }

    // Truncates, so a file kept from an earlier case or row is fully replaced. A failed open marks
    // the case as failed but returns only from this helper.
    void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        // The application and settings folders point at the temporary folder, so no real
        // installation or settings file is touched.
        G_Code::setApplicationFolder(tmp.path());
        G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
        // The "fichier de paramètres" row refers to this folder. createStudy turns
        // Datas/Parametres.txt into Datas/Parametres.abs, which is the parameter file's path.
        QDir(tmp.path()).mkpath("Datas");
        datas = new TdmdDatas(this);
    }

    // A new prompt recorder for each case. The study and the G_Code globals are reset even when
    // the previous case failed halfway.
    void init() {
        prompts = new ScriptedPrompts;
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
    }

    void cleanup() {
        // Any dialog or notice raised by these operations fails the case here.
        QCOMPARE(prompts->shown.size(), 0);
        delete prompts;
        datas->closeStudy();
    }

    void createOpensACompleteStudy() {
        // Preset to a non-empty value, so the comparison below proves that a success clears the
        // error.
        QString error = "ancien";
        QVERIFY(createStudy(path("Nouvelle.txt"), &error));
        QCOMPARE(error, QString());
        QVERIFY(G_Code::StudyOpen);
        // Given "Nouvelle.txt" and opened as "Nouvelle.abs": the extension is replaced, not
        // appended.
        QCOMPARE(G_Code::StudyPath, path("Nouvelle.abs"));
        QCOMPARE(missingSchemaParts(path("Nouvelle.abs")), QStringList());
        QVERIFY(datas->tblObjet.isActive());
    }

    // Expected texts are matched with contains, so most rows give only a fragment. The "fichier
    // absent" row carries the full path, because the message names the file.
    void refusalsAreToldInFrench_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pas une étude") << "open"
                                       << "texte.abs"
                                       << "n'est pas une étude Zetan";
        QTest::newRow("fichier absent") << "open"
                                        << "absente.abs"
                                        << "Le fichier " + path("absente.abs") + " n'existe pas.";
        QTest::newRow("dossier absent") << "create"
                                        << "manque/etude.abs"
                                        << "n'a pas pu être créée";
        QTest::newRow("fichier de paramètres") << "create"
                                               << "Datas/Parametres.txt"
                                               << "est le fichier de paramètres de Zetan";
    }

    void refusalsAreToldInFrench() {
        QFETCH(QString, operation);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // The open study stays open whatever is refused.
        QVERIFY(createStudy(path("gardee.abs"), nullptr));
        // Rewritten for each row, so the "pas une étude" row opens a text file. The digest shows
        // that no row, create rows included, writes to it.
        writeFile(path("texte.abs"), "Ceci n'est pas une étude.\n");
        const QByteArray before = fileDigest(path("texte.abs"));

        QString error;
        const bool done =
            operation == "open" ? openStudy(path(file), &error) : createStudy(path(file), &error);
        QVERIFY(!done);
        QVERIFY2(error.contains(expected), qPrintable(error));
        QCOMPARE(fileDigest(path("texte.abs")), before);
        QVERIFY(G_Code::StudyOpen);
        QCOMPARE(G_Code::StudyPath, path("gardee.abs"));
        // The project connection itself still points at the kept study, not only the G_Code
        // globals.
        QCOMPARE(datas->projectDb().databaseName(), path("gardee.abs"));
    }

    void anOldStudyIsUpgraded() {
        const QString file = path("ancienne.abs");
        // Removed first so makeDatabase builds from the fixture alone, even when a run leaves the
        // file behind.
        QFile::remove(file);
        QVERIFY(makeDatabase(file, readFixture("storage/old_study.sql")));
        QVERIFY(!missingSchemaParts(file).isEmpty());
        // openCurrentStudy takes the study from G_Code::StudyPath, so the path must be set before
        // the call.
        G_Code::StudyPath = file;
        QString error;
        QVERIFY2(openCurrentStudy(&error), qPrintable(error));
        QCOMPARE(missingSchemaParts(file), QStringList());
        // The upgrade completes the schema and keeps the row the old study already had.
        QCOMPARE(queryFile(file, "SELECT TA_NOM FROM Taf"), (QList<QVariantList>{{"TAF initial"}}));
    }

    void aFailedUpgradeLeavesTheFile() {
        const QString file = path("echec.abs");
        QFile::remove(file);
        // The extra table is added only to make the upgrade of this otherwise ordinary old study
        // fail.
        QVERIFY(makeDatabase(file, readFixture("storage/old_study.sql") +
                                       "\nCREATE TABLE SousEnsemble_IDX_NUMERO (X INTEGER);\n"));
        const QByteArray before = fileDigest(file);
        QString error;
        QVERIFY(!upgradeStudyFile(file, &error));
        QVERIFY2(error.startsWith("La mise à jour de l'étude " + file +
                                  " a échoué ; le fichier "
                                  "n'a pas été modifié."),
                 qPrintable(error));
        // Identical bytes back up the message's claim that the file was not modified.
        QCOMPARE(fileDigest(file), before);
    }

    // A lock left by a crash: refused unless the caller says to take it over, with the
    // question it may ask.
    void aLeftLockIsTakenOverOnlyWhenSaid() {
        const QString file = path("reprise.abs");
        QFile::remove(file);
        // The lock's path is derived from the study's path, so this empty file sits where a lock
        // of reprise.abs would be.
        writeFile(StudyLock::lockFilePath(file), QByteArray()); // unreadable: left by a crash

        QString error;
        QVERIFY(!createStudy(file, &error));
        QVERIFY2(error.contains("porte un verrou illisible"), qPrintable(error));
        QVERIFY(error.endsWith("Elle n'est pas reprise."));

        StudyAccess access;
        // With a StudyAccess given, the refusal also fills in the question a caller may put to the
        // user, and the study file is not created.
        QVERIFY(!createStudy(file, &access, &error));
        QVERIFY(access.leftLockQuestion.endsWith("Voulez-vous la reprendre ?"));
        QVERIFY(!QFile::exists(file));

        // With its first member set to true, creation takes over the left lock and leaves the
        // question empty.
        access = StudyAccess{true, {}};
        QVERIFY2(createStudy(file, &access, &error), qPrintable(error));
        QCOMPARE(access.leftLockQuestion, QString());
        QVERIFY(G_Code::StudyOpen);
    }

    void aMissingParameterFileIsSaid() {
        QFile::remove(path("Datas/Parametres.abs"));
        QVERIFY(parameterFileMissing());
        QString error;
        QVERIFY(!openParameterFile(&error));
        // The path in the message uses native separators, backslashes on Windows, so the expected
        // text is built the same way.
        QCOMPARE(error, "Le fichier " + QDir::toNativeSeparators(path("Datas/Parametres.abs")) +
                            " est manquant, l'application va se terminer !");
    }

    // The tool creates a study without any dialog and says nothing when all goes well.
    void zetanCliCreatesAStudyWithoutAsking() {
        const QString file = path("outil.abs");
        QFile::remove(file);
        QProcess cli;
        // ZETAN_BUILD_DIR is compiled in, so the test runs the tool built next to it. The wait
        // allows up to 60 seconds.
        cli.start(QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli"), {"new", file});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardError(), QByteArray());
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());
        QCOMPARE(missingSchemaParts(file), QStringList());
        // The tool removes its own lock before it exits.
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(file)));
    }
};

// Q_OBJECT is declared in this .cpp file, so the moc output is included here.
QTEST_MAIN(TestStudyLifecycle)
#include "test_study_lifecycle.moc"
