// Where the program keeps its files: beside itself when a writable Datas/ is there
// (portable), in the user's folders otherwise (installed); the user's parameter file
// copied once and later given what a newer shipped file adds, keeping the user's verbs.
#include "AppPaths.h"
#include "G_Code.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace zetan;

namespace {

// The build's shipped parameter file is only read or copied. The upgrade test alters a private
// copy instead.
const QString kShipped = QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs");

// Parent folders are made first. A failed open ends this helper only, and the test records the
// failure.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Runs statements on a file through a connection of its own; the first value read by the
// last statement, if any.
QVariant sql(const QString& file, const QStringList& statements) {
    // The inner scope destroys the query and the database handle before removeDatabase, which
    // otherwise warns that the connection is still in use.
    QVariant result;
    {
        // A fixed connection name, added and removed on each call, so calls cannot be nested.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "verification");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString& s : statements) {
                // A failing statement is only warned about. The following statements still run,
                // and the result comes from the last one.
                if (!q.exec(s))
                    qWarning() << s << q.lastError().text();
            }
            // If the last statement is not a SELECT or returns no row, an invalid QVariant is
            // returned.
            if (q.isSelect() && q.next())
                result = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("verification");
    return result;
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Named after the running test function and containing a space, so each test gets its own HOME
    // and paths with spaces are exercised.
    QString home;
    QByteArray savedTmpdir;

    // With these unset, the installed folders must fall back to paths under HOME.
    void clearXdg() {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(v);
    }

private slots:
    // Runs before every test function and data row. TMPDIR points inside the temporary folder, so
    // the per-user work folder is created there.
    void init() {
        home = tmp.filePath(QStringLiteral("maison %1").arg(QTest::currentTestFunction()));
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(tmp.filePath("tmp")));
        QDir().mkpath(tmp.filePath("tmp"));
        clearXdg();
    }
    void cleanupTestCase() { G_Code::setApplicationFolder(tmp.path()); }

    // The four cases are a writable folder, a read-only folder, a plain file named Datas, and
    // nothing at all; only the first gives the portable layout.
    void portableOnlyWithAWritableDatasBeside_data() {
        QTest::addColumn<QString>("datas"); // "dossier", "lecture", "fichier", "aucun"
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable folder") << "dossier" << true;
        QTest::newRow("read-only folder") << "lecture" << false;
        QTest::newRow("a file named Datas") << "fichier" << false;
        QTest::newRow("nothing") << "aucun" << false;
    }
    void portableOnlyWithAWritableDatasBeside() {
        QFETCH(QString, datas);
        QFETCH(bool, portable);
        // Root is not stopped by permission bits, so the read-only case cannot be shown.
        if (datas == "lecture" && ::geteuid() == 0)
            QSKIP("root writes in a read-only folder");
        const QString program = tmp.filePath("programme-" + datas);
        QDir().mkpath(program);
        const QString path = program + "/Datas";
        if (datas == "dossier" || datas == "lecture")
            QDir().mkpath(path);
        // Owner read and execute only, so the folder exists but cannot be written.
        if (datas == "lecture")
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (datas == "fichier")
            writeText(path, "pas un dossier");
        // useLayoutOf returns the opposite of isPortable, and runsInstalled reports the same
        // choice afterwards.
        QCOMPARE(AppPaths::isPortable(program), portable);
        QCOMPARE(AppPaths::useLayoutOf(program), !portable);
        QCOMPARE(G_Code::runsInstalled(), !portable);
        // Write permission is restored so the temporary folder can be removed. For the rows
        // without a Datas folder, this call does nothing useful.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Run from the build folder, every path stays exactly where it always was.
    void portableLayoutIsBesideTheProgram() {
        const QString program = tmp.filePath("portable");
        QDir().mkpath(program + "/Datas");
        // Cleared again at the end so later tests use the default settings file name.
        G_Code::setSettingsFileName("zetan.ini");
        QVERIFY(!AppPaths::useLayoutOf(program));
        QCOMPARE(G_Code::applicationFolder(), program);
        QCOMPARE(G_Code::ParameterFilePath, program + "/Datas/Parametres.abs");
        QCOMPARE(G_Code::dataFolder(), program + "/Datas");
        QCOMPARE(G_Code::TempFolder, program + "/Temp/");
        QCOMPARE(G_Code::DocumentsFolder, program + "/Documents/");
        QCOMPARE(G_Code::settingsFilePath(), program + "/zetan.ini");
        QCOMPARE(G_Code::recoveryFolder(), program + "/Recuperation/");
        ReadSettings();
        // The export folder default is the documents folder without its trailing slash.
        QCOMPARE(G_Code::Settings.exportFolder, program + "/Documents");
        G_Code::setSettingsFileName(QString());
    }

    void installedFoldersFollowTheXdgVariables_data() {
        QTest::addColumn<QString>("config"); // value of each variable; "" unset
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expectedConfig"); // relative to home unless absolute
        QTest::addColumn<QString>("expectedData");
        QTest::addColumn<QString>("expectedState");
        QTest::newRow("unset: the usual folders under HOME") << ""
                                                             << ""
                                                             << ""
                                                             << ".config"
                                                             << ".local/share"
                                                             << ".local/state";
        QTest::newRow("set") << "/xdg/conf"
                             << "/xdg/données"
                             << "/xdg/état"
                             << "/xdg/conf"
                             << "/xdg/données"
                             << "/xdg/état";
        QTest::newRow("relative values are ignored") << "conf"
                                                     << "./data"
                                                     << "etat"
                                                     << ".config"
                                                     << ".local/share"
                                                     << ".local/state";
    }
    void installedFoldersFollowTheXdgVariables() {
        QFETCH(QString, config);
        QFETCH(QString, data);
        QFETCH(QString, state);
        QFETCH(QString, expectedConfig);
        QFETCH(QString, expectedData);
        QFETCH(QString, expectedState);
        // Absolute expected values are placed under the temporary folder, relative ones under
        // HOME. For example, "/xdg/conf" becomes tmp/xdg/conf, while ".config" becomes
        // home/.config.
        const auto under = [&](const QString& p) {
            return p.startsWith('/') ? tmp.path() + p : home + '/' + p;
        };
        // An empty value leaves the variable unset, as init cleared it. Relative values such as
        // "conf" are set as given, so installedFolders must reject them.
        const auto set = [&](const char* var, const QString& value) {
            if (!value.isEmpty())
                qputenv(var, QFile::encodeName(value.startsWith('/') ? tmp.path() + value : value));
        };
        set("XDG_CONFIG_HOME", config);
        set("XDG_DATA_HOME", data);
        set("XDG_STATE_HOME", state);
        // No share/zetan exists beside this program folder.
        const G_Code::InstalledFolders f =
            AppPaths::installedFolders(tmp.filePath("ailleurs/usr/bin"));
        QCOMPARE(f.settingsFile, under(expectedConfig) + "/zetan/zetan.ini");
        QCOMPARE(f.parameterFile, under(expectedData) + "/zetan/Parametres.abs");
        QCOMPARE(f.recovery, under(expectedState) + "/zetan/recovery/");
        QCOMPARE(f.documents, home + "/Documents/Zetan/");
        // For example, with an effective user id of 1000, this is tmp/zetan-1000/.
        QCOMPARE(f.temp, tmp.filePath("tmp") + "/zetan-" + QString::number(::geteuid()) + '/');
        // Without its own share/zetan beside it, the program reads the system's.
        QCOMPARE(f.data, QStringLiteral("/usr/share/zetan"));
    }

    // A fake installed tree (as `DESTDIR=… cmake --install`) reads its own shipped data,
    // and the user's documents folder comes from the user's own folder names.
    void installedTreeReadsItsOwnDataAndTheUsersDocuments() {
        const QString root = tmp.filePath("destdir");
        QDir().mkpath(root + "/usr/bin");
        QDir().mkpath(root + "/usr/share/zetan");
        QVERIFY(QFile::copy(kShipped, root + "/usr/share/zetan/Parametres.abs"));
        // The documents entry uses the $HOME form, which must be expanded to this test's HOME.
        writeText(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
        QDir().mkpath(home + "/Mes documents");

        // True means the installed layout was chosen, because this tree has no Datas folder beside
        // bin.
        QVERIFY(AppPaths::useLayoutOf(root + "/usr/bin"));
        QCOMPARE(G_Code::dataFolder(), root + "/usr/share/zetan");
        QCOMPARE(G_Code::DocumentsFolder, home + "/Mes documents/Zetan/");
        QCOMPARE(G_Code::ParameterFilePath, home + "/.local/share/zetan/Parametres.abs");
        QCOMPARE(G_Code::settingsFilePath(), home + "/.config/zetan/zetan.ini");
        // The user's configuration folder is created by useLayoutOf itself.
        QVERIFY(QFileInfo(home + "/.config/zetan").isDir());

        // The settings go to the user's file; the export folder defaults to the documents.
        ReadSettings();
        QCOMPARE(G_Code::Settings.exportFolder, home + "/Mes documents/Zetan");
        G_Code::StudyPath = home + "/étude.abs";
        WriteSettings();
        QVERIFY(bytes(home + "/.config/zetan/zetan.ini").contains(("Chemin=" + home).toUtf8()));
        // Nothing is written beside the installed program.
        QVERIFY(!QFile::exists(root + "/usr/bin/zetan.ini"));
    }

    // The work folder is emptied at every start: never one that another user planted.
    void workFolderIsThisUsersOwn() {
        const QString shared = tmp.filePath("tmp");
        const QString own = shared + "/zetan-" + QString::number(::geteuid());
        // Both a leftover folder and a leftover file or link at that path are removed, so the
        // first call creates the folder fresh.
        QDir(own).removeRecursively();
        QFile::remove(own);
        const QString first = AppPaths::installedFolders(tmp.path()).temp;
        QCOMPARE(first, own + '/');
        // 0x0077 covers every group and other permission bit, so only the owner may enter the
        // folder.
        QCOMPARE(QFile::permissions(own) & 0x0077, QFileDevice::Permissions());

        // A link put there in its place is not followed.
        QVERIFY(QDir(own).removeRecursively());
        const QString victim = tmp.filePath("victime");
        QDir().mkpath(victim);
        writeText(victim + "/précieux.txt", "à garder");
        // A symbolic link from the work folder's name to the victim folder.
        QVERIFY(QFile::link(victim, own));
        const QString other = AppPaths::installedFolders(tmp.path()).temp;
        // The link is neither used nor emptied. Another folder, named with the same prefix plus a
        // dash, is made instead, and the victim's file survives.
        QVERIFY2(!other.startsWith(own + '/'), qPrintable(other));
        QVERIFY(other.startsWith(own + '-'));
        QVERIFY(QFileInfo(other).isDir());
        QVERIFY(QFile::exists(victim + "/précieux.txt"));
        QFile::remove(own);
    }

    void parameterFileCopiedOnceThenKeepsTheUsersVerbs() {
        const QString user = home + "/.local/share/zetan/Parametres.abs";
        // An empty message means success. The first call copies the shipped file byte for byte.
        QVERIFY(AppPaths::prepareParameterFile(user, kShipped).isEmpty());
        QCOMPARE(bytes(user), bytes(kShipped));

        // The user's own verb and an edited one survive the next starts.
        sql(user, {"INSERT INTO Verbe (VE_NOM) VALUES ('Épousseter')",
                   "UPDATE Verbe SET VE_NOM = 'Adapter (modifié)' WHERE rowid = "
                   "(SELECT MIN(rowid) FROM Verbe)"});
        const QByteArray edited = bytes(user);
        // With the same shipped file, the next start rewrites nothing.
        QVERIFY(AppPaths::prepareParameterFile(user, kShipped).isEmpty());
        QCOMPARE(bytes(user), edited);
    }

    // A newer program ships a parameter file with a new table and a new column: the user's
    // copy gets both (the column filled from the shipped rows) and keeps its verbs.
    void upgradeAddsWhatANewerShippedFileHas() {
        const QString shipped = tmp.filePath("livre/Parametres.abs");
        QDir().mkpath(QFileInfo(shipped).absolutePath());
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(shipped);
        QVERIFY(QFile::copy(kShipped, shipped));
        const QString user = home + "/Parametres.abs";
        QVERIFY(AppPaths::prepareParameterFile(user, shipped).isEmpty());
        sql(user, {"INSERT INTO Verbe (VE_NOM) VALUES ('Épousseter')"});
        // This count includes the verb the user added.
        const int userVerbs = sql(user, {"SELECT COUNT(*) FROM Verbe"}).toInt();

        // The shipped copy gains an indexed table with one row, a column with a default on Verbe,
        // and a column filled per row on Verbe_Categorie.
        sql(shipped, {"CREATE TABLE Astuce (AS_COMPTEUR INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "AS_TEXTE TEXT)",
                      "CREATE INDEX Astuce_IDX_TEXTE ON Astuce(AS_TEXTE)",
                      "INSERT INTO Astuce (AS_TEXTE) VALUES ('Pensez à enregistrer')",
                      "ALTER TABLE Verbe ADD COLUMN VE_AIDE TEXT DEFAULT 'aucune'",
                      "ALTER TABLE Verbe_Categorie ADD COLUMN VC_AIDE TEXT",
                      "UPDATE Verbe_Categorie SET VC_AIDE = 'aide ' || VC_NOM"});
        QVERIFY(AppPaths::prepareParameterFile(user, shipped).isEmpty());

        QCOMPARE(sql(user, {"SELECT AS_TEXTE FROM Astuce"}).toString(),
                 QString("Pensez à enregistrer"));
        // The new table's index comes across as well.
        QCOMPARE(sql(user, {"SELECT COUNT(*) FROM sqlite_master WHERE name = "
                            "'Astuce_IDX_TEXTE'"})
                     .toInt(),
                 1);
        // The user's extra verb is kept, and the shipped rows are not added again.
        QCOMPARE(sql(user, {"SELECT COUNT(*) FROM Verbe"}).toInt(), userVerbs);
        // A table without a key: the new column takes its default on every row.
        QCOMPARE(sql(user, {"SELECT COUNT(*) FROM Verbe WHERE VE_AIDE = 'aucune'"}).toInt(),
                 userVerbs);
        // A table with a key: the shipped values of the same rows.
        QCOMPARE(sql(user, {"SELECT COUNT(*) FROM Verbe_Categorie WHERE VC_AIDE IS NULL OR "
                            "VC_AIDE <> 'aide ' || VC_NOM"})
                     .toInt(),
                 0);
        // Without rows, the zero-mismatch check above would pass without proving anything.
        QVERIFY(sql(user, {"SELECT COUNT(*) FROM Verbe_Categorie"}).toInt() > 0);

        // Nothing more to add: a third start leaves the file as it is.
        const QByteArray upgraded = bytes(user);
        // A third call with the same shipped file must find nothing more to add.
        QVERIFY(AppPaths::prepareParameterFile(user, shipped).isEmpty());
        QCOMPARE(bytes(user), upgraded);
    }

    void parameterFileFailuresAreToldAndLoseNothing_data() {
        QTest::addColumn<QString>("userContent"); // "" : no user file
        QTest::addColumn<bool>("shippedThere");
        QTest::addColumn<QString>("message");
        // With no user file and no shipped file, the message must mention the shipped file, and no
        // user file with content may appear.
        QTest::newRow("shipped file missing") << "" << false << "livré";
        // A user file that is not a database is reported as not updated, and its bytes are left as
        // they were.
        QTest::newRow("user's copy damaged") << "pas une base" << true << "mis à jour";
    }
    void parameterFileFailuresAreToldAndLoseNothing() {
        QFETCH(QString, userContent);
        QFETCH(bool, shippedThere);
        QFETCH(QString, message);
        const QString user = home + "/Parametres.abs";
        if (!userContent.isEmpty())
            writeText(user, userContent.toUtf8());
        const QString problem = AppPaths::prepareParameterFile(
            user, shippedThere ? kShipped : tmp.filePath("nulle-part/Parametres.abs"));
        QVERIFY2(problem.contains(message), qPrintable(problem));
        // For the row with no user file, both sides are empty, so the user file stays absent or
        // empty.
        QCOMPARE(bytes(user), userContent.toUtf8());
    }
};

// The paths and the SQLite checks need no GUI application.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
