// Studies are files people send each other: what the program never creates is refused,
// every connection runs with SQLite's defensive settings, and SQLite's failures reach the
// user in French.
#include "CliRun.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "ScriptedPrompts.h"
#include "SqliteMessages.h"
#include "SqliteSafety.h"
#include "StudyCommands.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "StudyLock.h"
#include "StudyQueries.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// SQLite's and the driver's own words, which no message may carry.
const QStringList kEnglish = {
    "database", "disk is full", "readonly",   "locked",  "unable to",        "malformed",
    "I/O",      "not an error", "attempt to", "no such", "constraint failed"};

// Returns the first listed word found, ignoring case, or an empty string when none is found. For
// example, "Database is locked" gives "database", because that word is checked first.
QString englishIn(const QString& text) {
    for (const QString& words : kEnglish)
        if (text.contains(words, Qt::CaseInsensitive))
            return words;
    return {};
}

} // namespace

// Qt Test fixture for studies built outside the program. initTestCase copies the built parameter
// file into a temporary application folder. Each case makes its own study with makeStudy, and
// cleanup closes it and turns lock taking back off.
class TestUntrustedStudy : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Shared by every case; the parameter file stays open on it across cases.
    TdmdDatas* datas = nullptr;

    QString path(const QString& name) const { return tmp.filePath(name); }

    // A complete study with a function and two criteria, closed.
    QString makeStudy(const QString& name) {
        const QString file = path(name);
        ScriptedPrompts prompts;
        // Goes through the window's own command with a local prompt recorder. If creation fails,
        // its notices are only logged, and the inserts that follow then fail on their own.
        if (!createStudyCommand(file))
            qWarning() << prompts.notices();
        // Closed and the globals cleared before the inserts, so the rows are written through
        // runOnFile's own connection.
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
        // Both criteria point at function number 1. The doubled quote is SQL's escape for the
        // apostrophe.
        runOnFile(file, {"INSERT INTO Fonction (FE_NUMERO, FE_NOM) VALUES (1, 'Chauffer l''eau')",
                         "INSERT INTO Critere (CR_FONCTION, CR_NOM) VALUES (1, 'Température')",
                         "INSERT INTO Critere (CR_FONCTION, CR_NOM) VALUES (1, 'Durée')"});
        return file;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        G_Code::setApplicationFolder(tmp.path());
        G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
        QDir(tmp.path()).mkpath("Datas");
        QDir(tmp.path()).mkpath("Documents");
        QVERIFY(QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"),
                            path("Datas/Parametres.abs")));
        // QFile::copy keeps the source's permissions, so owner write is set back. A later case
        // changes, removes and rewrites this copy.
        QFile::setPermissions(path("Datas/Parametres.abs"), QFile::ReadOwner | QFile::WriteOwner);
        datas = new TdmdDatas(this);
        // Every case relies on the parameter file being open.
        QVERIFY(openParameterFileCommand());
    }

    void cleanup() {
        datas->closeStudy();
        G_Code::StudyOpen = false;
        G_Code::StudyPath.clear();
        // Lock taking is switched on by foreignSchemaObjectsAreRefused, so it is switched off
        // again after each case.
        setTakesStudyLocks(false);
    }

    void foreignSchemaObjectsAreRefused_data() {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("named");
        QTest::newRow("déclencheur") << QStringList{"CREATE TRIGGER zz AFTER UPDATE ON Fonction "
                                                    "BEGIN DELETE FROM Critere; END"}
                                     << "déclencheur « zz »";
        QTest::newRow("vue") << QStringList{"CREATE VIEW resume AS SELECT FE_NOM FROM Fonction"}
                             << "vue « resume »";
        QTest::newRow("table virtuelle")
            << QStringList{"CREATE VIRTUAL TABLE notes USING fts4(texte)"}
            << "table virtuelle « notes »";
        // Created view first, yet expected with the trigger first: the order of the message does
        // not follow the order of creation.
        QTest::newRow("plusieurs")
            << QStringList{"CREATE VIEW v AS SELECT 1",
                           "CREATE TRIGGER t BEFORE INSERT ON Milieu BEGIN SELECT 1; END"}
            << "déclencheur « t », vue « v »";
    }

    // Refused by the window's command, by "zetan-cli check" and "open", the file unchanged
    // (the trigger never fired) and no lock left beside it.
    void foreignSchemaObjectsAreRefused() {
        QFETCH(QStringList, sql);
        QFETCH(QString, named);
        // The data tag goes into the file name, so each row gets its own study.
        const QString study =
            makeStudy(QStringLiteral("etrangere-%1.abs").arg(QTest::currentDataTag()));
        QString error;
        QVERIFY2(runOnFile(study, sql, &error), qPrintable(error));
        const QByteArray before = fileBytes(study);
        const QString message =
            "L'étude contient des éléments inconnus (" + named + ") : elle n'est pas ouverte.";

        // Locks are taken here, so a lock file left beside the study would show an open that
        // stopped halfway.
        setTakesStudyLocks(true);
        ScriptedPrompts prompts;
        // Scripts the file dialog's answer, which the command reads instead of asking.
        prompts.file(study);
        QVERIFY(!OpenStudyCommand(false));
        QCOMPARE(prompts.notices(), QStringList{message});
        QVERIFY(!G_Code::StudyOpen);
        QVERIFY(!QFile::exists(StudyLock::lockFilePath(study)));

        // The tool answers 1, and its error output carries the same French text as the window's
        // notice.
        for (const char* verb : {"check", "open"}) {
            QString err;
            QCOMPARE(cliCode({verb, study}, &err), 1);
            QVERIFY2(err.contains(message), qPrintable(err));
        }
        QCOMPARE(fileBytes(study), before);
        // The trigger of the first row deletes every criterion on an update of Fonction, so two
        // remaining criteria show that it never ran.
        QCOMPARE(queryFile(study, "SELECT COUNT(*) FROM Critere")[0][0].toInt(), 2);
    }

    // What the program does not create but holds no code stays: a table and an index
    // someone added.
    void plainTablesAndIndexesOfOthersAreAccepted() {
        const QString study = makeStudy("annotee.abs");
        QVERIFY(runOnFile(study, {"CREATE TABLE Notes (texte TEXT)",
                                  "CREATE INDEX Notes_texte ON Notes(texte)",
                                  "CREATE INDEX Fonction_nom ON Fonction(FE_NOM)"}));
        ScriptedPrompts prompts;
        // The added table and the two indexes raise no notice.
        QVERIFY(openStudyCommand(study));
        QCOMPARE(prompts.notices(), QStringList());
        datas->closeStudy();
        QCOMPARE(cliCode({"check", study}), 0);
    }

    void aParameterFileWithATriggerIsRefused() {
        const QString copy = path("Datas/Parametres.abs");
        const QByteArray saved = fileBytes(copy);
        // A trigger is put into the shared parameter copy itself; its saved bytes are written back
        // below.
        QVERIFY(runOnFile(copy, {"CREATE TRIGGER vide AFTER INSERT ON Verbe BEGIN DELETE FROM "
                                 "Verbe; END"}));
        ScriptedPrompts prompts;
        QVERIFY(!openParameterFileCommand());
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY2(prompts.lastNotice().contains("contient des éléments inconnus (déclencheur "
                                               "« vide »)"),
                 qPrintable(prompts.lastNotice()));
        // The refused file leaves the parameter tables closed.
        QVERIFY(!datas->tblVerbe.isActive());

        // Written back byte for byte and reopened, so the cases that follow find the parameter
        // file open.
        QFile::remove(copy);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(saved);
        file.close();
        QVERIFY(openParameterFileCommand());
    }

    // trusted_schema off and SQLITE_DBCONFIG_DEFENSIVE on, on the study's and the parameter
    // file's connections and on any other the process opens.
    void everyConnectionIsDefensive() {
        const QString study = makeStudy("defensive.abs");
        ScriptedPrompts prompts;
        QVERIFY(openStudyCommand(study));
        const QByteArray before = fileBytes(study);
        // The third, invalid entry stands for a connection that the test opens itself on the
        // study, named "autre". This checks connections opened outside the program's own code.
        for (const QSqlDatabase& db : {datas->projectDb(), datas->parametersDb(), QSqlDatabase()}) {
            QSqlDatabase own;
            if (!db.isValid()) {
                own = QSqlDatabase::addDatabase("QSQLITE", "autre");
                own.setDatabaseName(study);
                QVERIFY(own.open());
            }
            // Both names are references, so on reads either the program's connection or the one
            // just opened.
            const QSqlDatabase& on = db.isValid() ? db : own;
            QSqlQuery trusted(on);
            QVERIFY(trusted.exec("PRAGMA trusted_schema"));
            QVERIFY(trusted.next());
            QCOMPARE(trusted.value(0).toInt(), 0);
            QSqlQuery schema(on);
            // Its result is not checked. What matters is that the writes to sqlite_master below
            // still fail with the defensive setting on.
            schema.exec("PRAGMA writable_schema = ON");
            QVERIFY(!schema.exec("UPDATE sqlite_master SET sql = 'CREATE TABLE x (y)' "
                                 "WHERE name = 'Milieu'"));
            QVERIFY(!schema.exec("DELETE FROM sqlite_master WHERE name = 'Fonction'"));
        }
        // Closed and removed so that no connection to the study outlives the case.
        QSqlDatabase::database("autre", false).close();
        QSqlDatabase::removeDatabase("autre");
        datas->closeStudy();
        // The failed schema writes changed no byte, and the tool still finds the study complete.
        QCOMPARE(fileBytes(study), before);
        QCOMPARE(cliCode({"check", study}), 0);
    }

    // A connection that is not an open SQLite one cannot be protected: said, in French.
    void unprotectableConnectionIsTold() {
        for (const QSqlDatabase& db :
             {QSqlDatabase(), QSqlDatabase::addDatabase("QSQLITE", "fermee")}) {
            QString error;
            QVERIFY(!hardenConnection(db, &error));
            QCOMPARE(error, "Les protections de la base de données n'ont pas pu être activées "
                            "sur ce fichier.");
        }
        // Removed after the loop, once the copies held by the loop are gone.
        QSqlDatabase::removeDatabase("fermee");
    }

    // Real SQLite failures on a study, as the sheets meet them (a dataset that posts or
    // reads, a named read, the study's opening): the message is French and says what to do.
    void sqliteFailuresReadInFrench_data() {
        // Each failure key picks a branch of the test and also names the study file.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("french");
        QTest::newRow("disque plein") << "plein"
                                      << "Le disque est plein";
        QTest::newRow("fichier verrouillé") << "verrou"
                                            << "Le fichier est occupé";
        QTest::newRow("lecture seule") << "lecture"
                                       << "Le fichier est en lecture seule";
        QTest::newRow("pas une base") << "texte"
                                      << "n'est pas une base de données Zetan";
        QTest::newRow("fichier endommagé") << "abime"
                                           << "Le fichier est endommagé";
        QTest::newRow("dossier disparu") << "dossier"
                                         << "déplacé, renommé ou supprimé";
    }

    // Each branch brings about one real failure on its own study and gathers what was shown. The
    // end checks that the messages contain the French wording and none of kEnglish.
    void sqliteFailuresReadInFrench() {
        QFETCH(QString, failure);
        QFETCH(QString, french);
        const QString study = makeStudy(failure + ".abs");
        ScriptedPrompts prompts;
        QStringList shown;

        if (failure == "plein") {
            // The file may not grow past its present size.
            QVERIFY(openStudyCommand(study));
            QSqlQuery pages(datas->projectDb());
            QVERIFY(pages.exec("PRAGMA page_count") && pages.next());
            QSqlQuery(datas->projectDb())
                .exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.value(0).toInt()));
            QVERIFY(datas->tblMilieu.append());
            datas->tblMilieu.setValue("MI_NOM", QString(100000, 'x'));
            QVERIFY(!datas->tblMilieu.post());
            shown = prompts.notices();
        } else if (failure == "verrou") {
            // Another program writes the file this very moment.
            QVERIFY(openStudyCommand(study));
            // 100 ms of waiting, so the post gives up quickly while the other connection holds its
            // exclusive transaction.
            QSqlQuery(datas->projectDb()).exec("PRAGMA busy_timeout = 100");
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "autre-programme");
            other.setDatabaseName(study);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
            QVERIFY(datas->tblMilieu.append());
            datas->tblMilieu.setValue("MI_NOM", "Utilisateur");
            QVERIFY(!datas->tblMilieu.post());
            {
                // The named read fails under the same lock, and the scope collects its message
                // instead of a notice.
                FailureScope scope; // a named read, as the sheets' shared reads run
                QVERIFY(StudyQueries::functionsByNumber().isEmpty());
                shown << scope.text();
            }
            QSqlQuery(other).exec("ROLLBACK");
            other.close();
            // The handle is dropped before removeDatabase, which otherwise warns that the
            // connection is still in use.
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("autre-programme");
            // Drops the record whose post failed.
            datas->tblMilieu.cancel();
            shown << prompts.notices();
        } else if (failure == "lecture") {
            // A connection SQLite opened read-only, as on a protected medium.
            {
                // Kept in a block so the dataset and this handle are gone before the connection is
                // removed.
                QSqlDatabase ro = QSqlDatabase::addDatabase("QSQLITE", "lecture-seule");
                ro.setDatabaseName(study);
                ro.setConnectOptions("QSQLITE_OPEN_READONLY");
                QVERIFY(ro.open());
                Dataset milieu;
                milieu.setConnectionName("lecture-seule");
                milieu.setTableName("Milieu");
                QVERIFY(milieu.open());
                QVERIFY(milieu.append());
                milieu.setValue("MI_NOM", "Utilisateur");
                QVERIFY(!milieu.post());
                milieu.close();
                ro.close();
            }
            QSqlDatabase::removeDatabase("lecture-seule");
            shown = prompts.notices();
        } else if (failure == "texte" || failure == "abime") {
            if (failure == "texte") {
                // Past SQLite's header, nothing of a database.
                QByteArray bytes = fileBytes(study).left(16);
                bytes += QByteArray(8192, 'z');
                QFile file(study);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            } else {
                // The environment elements' pages overwritten.
                QVERIFY(runOnFile(
                    study, {"INSERT INTO Milieu (MI_NOM) SELECT hex(randomblob(200)) FROM "
                            "Fonction, Critere, Critere, Critere, Critere, Critere, Critere"}));
                const int root =
                    queryFile(study,
                              "SELECT rootpage FROM sqlite_master WHERE name = 'Milieu'")[0][0]
                        .toInt();
                const int pageSize = queryFile(study, "PRAGMA page_size")[0][0].toInt();
                QFile file(study);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Root page numbers start at 1. With root 5 and pages of 4096 bytes, the write
                // starts at byte 16384.
                QVERIFY(file.seek(qint64(root - 1) * pageSize));
                file.write(QByteArray(pageSize, '\xff'));
            }
            QVERIFY(!openStudyCommand(study));
            shown = prompts.notices();
        } else if (failure == "dossier") {
            // The study's folder went away while the study was open (a network drive, a
            // folder moved in the file manager).
            QTemporaryDir gone;
            const QString moved = gone.filePath("etude.abs");
            QVERIFY(QFile::copy(study, moved));
            // Opened from a folder that the test can delete while the study stays open.
            QVERIFY(openStudyCommand(moved));
            QVERIFY(gone.remove());
            QVERIFY(datas->tblMilieu.append());
            datas->tblMilieu.setValue("MI_NOM", "Utilisateur");
            QVERIFY(!datas->tblMilieu.post());
            shown = prompts.notices();
        }

        QVERIFY2(!shown.isEmpty(), "no message");
        const QString all = shown.join('\n');
        QVERIFY2(all.contains(french), qPrintable(all));
        // Neither SQLite's nor the driver's English may pass through into what the user sees.
        QVERIFY2(englishIn(all).isEmpty(), qPrintable(all));
    }

    // The wording by SQLite's code, and by its text when a driver gives none.
    void messagesByCodeAndByText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("french");
        // The primary code sits in the low 8 bits of an extended code, so 13 | 256 = 269 must read
        // the same as 13.
        QTest::newRow("code étendu") << (13 | (1 << 8)) << ""
                                     << "Le disque est plein";
        // -1 stands for no code: the wording is chosen from the text alone.
        QTest::newRow("texte seul") << -1 << "attempt to write a readonly database"
                                    << "lecture seule";
        QTest::newRow("table absente") << 1 << "no such table: Fonction"
                                       << "La table « Fonction » est absente";
        QTest::newRow("unicité") << 19 << "UNIQUE constraint failed: Verbe.VE_NOM"
                                 << "La valeur existe déjà (Verbe.VE_NOM)";
        // Same code as the uniqueness row, but a text of its own, such as a trigger's refusal, is
        // passed through as it is.
        QTest::newRow("refus d'un déclencheur") << 19 << "verbe refusé"
                                                << "verbe refusé";
        // An unknown code falls back to a generic message that carries both the code and SQLite's
        // text.
        QTest::newRow("inconnu") << 99 << "something new"
                                 << "Erreur de la base de données (code 99) : something new";
    }

    void messagesByCodeAndByText() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, french);
        const QString message = sqliteMessage(code, text);
        QVERIFY2(message.contains(french), qPrintable(message));
        // The same text given as a QSqlError, with the code as its native code (empty for -1),
        // must give exactly the same message.
        QCOMPARE(sqliteMessage(QSqlError(QString(), text, QSqlError::StatementError,
                                         code >= 0 ? QString::number(code) : QString())),
                 message);
    }
};

QTEST_MAIN(TestUntrustedStudy)
#include "test_untrusted_study.moc"
