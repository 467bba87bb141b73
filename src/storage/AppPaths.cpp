/*
 * Works out where the program keeps its files and brings the user's parameter file up to date.
 * isPortable chooses the layout. useLayoutOf then gives G_Code either the program folder or the
 * installed folders. installedFolders builds those from the XDG variables, the temporary and
 * documents folders, and the shipped data beside the program or under /usr/share.
 * prepareParameterFile copies the shipped parameter file on first start. On later starts it
 * attaches the shipped file to the user's copy as livre and adds what is missing in one
 * transaction.
 */
#include "AppPaths.h"

#include "SafeWrite.h"
#include "StudyUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace zetan::AppPaths {

namespace {

QString homeFolder() {
    // Cleaned so it compares equal to the other cleaned paths, as documentsFolder needs.
    return QDir::cleanPath(QDir::homePath());
}

// An XDG base folder; a relative value is ignored, as the XDG rules for these
// variables ask.
QString xdgFolder(const char* variable, const QString& underHome) {
    // underHome starts with a slash because it is appended straight to the home folder, giving for
    // example $HOME/.config.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeFolder() + underHome;
}

QString documentsFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is missing, or is the home folder itself, is replaced by
    // $HOME/Documents, so the Zetan folder never sits directly in the home folder.
    if (documents.isEmpty() || QDir::cleanPath(documents) == homeFolder())
        documents = homeFolder() + QStringLiteral("/Documents");
    return QDir::cleanPath(documents) + QStringLiteral("/Zetan/");
}

// The work folder is emptied at every start: it must be this user's own real folder, never
// a link or a folder someone else made in the shared temporary folder.
bool ownFolderOrAbsent(const QString& path) {
    // lstat does not follow a symbolic link, so a link fails S_ISDIR. Any path lstat cannot
    // examine counts as absent and is created by the caller.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

QString workFolder() {
    const QString shared = QDir::cleanPath(QDir::tempPath());
    // One folder per effective user id, for example /tmp/zetan-1000 for user id 1000.
    const QString own = shared + QStringLiteral("/zetan-") + QString::number(::geteuid());
    if (ownFolderOrAbsent(own)) {
        QDir().mkpath(own);
        // Owner-only permissions are applied every time, also to a folder left from an earlier
        // run.
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return own + '/';
    }
    // When the expected path is not this user's own directory, a new uniquely named folder beside
    // it is used instead. Auto-removal is off so the folder outlives this object. If that also
    // fails, the -autre path is returned as it stands and is not created here.
    QTemporaryDir other(own + QStringLiteral("-XXXXXX"));
    other.setAutoRemove(false);
    return other.isValid() ? other.path() + '/' : own + QStringLiteral("-autre/");
}

QString quoted(const QString& identifier) {
    // Standard SQL identifier quoting: inner quotes are doubled, so a"b becomes "a""b".
    return '"' + QString(identifier).replace('"', QStringLiteral("\"\"")) + '"';
}

// error must point somewhere; on failure it receives the query's error text.
bool run(QSqlQuery& q, const QString& sql, QString* error) {
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Adds to the user's file (main) what the shipped one (livre) has and it lacks: whole
// tables with their rows and indexes, and columns filled from the shipped rows of the same
// key. The user's rows are never replaced.
bool addMissingParts(QSqlDatabase db, QString* error) {
    QSqlQuery q(db);
    QStringList shippedTables;
    // Shipped tables in their creation order, leaving out SQLite's internal ones.
    if (!run(q,
             QStringLiteral("SELECT name FROM livre.sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
             error))
        return false;
    while (q.next())
        shippedTables << q.value(0).toString();
    const QStringList own = tableNames(db);

    for (const QString& table : shippedTables) {
        // Table names are compared without regard to case, as SQLite treats them.
        if (!own.contains(table, Qt::CaseInsensitive)) {
            QSqlQuery parts(db);
            // Descending type puts 'table' before 'index', so the table exists before its indexes
            // are created.
            parts.prepare(QStringLiteral("SELECT sql FROM livre.sqlite_master WHERE tbl_name = ? "
                                         "AND sql IS NOT NULL ORDER BY type DESC, rowid"));
            parts.addBindValue(table);
            if (!parts.exec()) {
                *error = parts.lastError().text();
                return false;
            }
            QStringList statements;
            while (parts.next())
                statements << parts.value(0).toString();
            for (const QString& statement : statements)
                if (!run(q, statement, error))
                    return false;
            // SELECT * works because the new table was just created from the shipped CREATE
            // statement and so has the shipped column order.
            if (!run(
                    q,
                    QStringLiteral("INSERT INTO main.%1 SELECT * FROM livre.%1").arg(quoted(table)),
                    error))
                return false;
            continue;
        }

        QSqlQuery info(db);
        if (!run(info, QStringLiteral("PRAGMA livre.table_info(%1)").arg(quoted(table)), error))
            return false;
        QString key;
        struct Column {
            QString name, type, defaultValue;
        };
        QList<Column> added;
        const QStringList present = columnNames(db, table);
        while (info.next()) {
            const QString name = info.value(1).toString();
            if (info.value(5).toInt() == 1)
                key = name;
            // Only columns missing from the user's table are added; columns already present keep
            // their definition.
            if (!present.contains(name, Qt::CaseInsensitive))
                added.append({name, info.value(2).toString(), info.value(4).toString()});
        }
        for (const Column& c : added) {
            QString sql = QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2 %3")
                              .arg(quoted(table), quoted(c.name), c.type);
            // table_info gives the default as its SQL text, so it can be pasted back into ADD
            // COLUMN.
            if (!c.defaultValue.isEmpty())
                sql += QStringLiteral(" DEFAULT ") + c.defaultValue;
            if (!run(q, sql, error))
                return false;
            // In a table with no primary key, a new column keeps only its default.
            if (key.isEmpty())
                continue;
            // Fills the new column only for user rows whose key also exists in the shipped table,
            // taking the shipped row's value; other rows keep the default. For example, a user row
            // with key 7 gets the value from shipped row 7.
            if (!run(q,
                     QStringLiteral("UPDATE main.%1 SET %2 = (SELECT s.%2 FROM livre.%1 s "
                                    "WHERE s.%3 = main.%1.%3) WHERE %3 IN (SELECT %3 FROM "
                                    "livre.%1)")
                         .arg(quoted(table), quoted(c.name), quoted(key)),
                     error))
                return false;
        }
    }
    return true;
}

} // namespace

bool isPortable(const QString& programFolder) {
    const QFileInfo datas(QDir(programFolder).filePath(QStringLiteral("Datas")));
    // Portable needs both a Datas folder and write access to it; without either, the installed
    // layout is used.
    return datas.isDir() && datas.isWritable();
}

QString shippedParameterFile(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Parametres.abs"));
}

G_Code::InstalledFolders installedFolders(const QString& programFolder) {
    G_Code::InstalledFolders f;
    // Made absolute and cleaned so the ../share path below resolves from the real program folder.
    f.program = QDir::cleanPath(QDir(programFolder).absolutePath());
    // Beside the program's own prefix first, so that a tree installed elsewhere (a staging
    // DESTDIR, /usr/local) reads its own data.
    const QString besidePrefix = QDir::cleanPath(f.program + QStringLiteral("/../share/zetan"));
    // For a program in /opt/x/bin, /opt/x/share/zetan is used when it holds Parametres.abs, and
    // /usr/share/zetan otherwise.
    f.data = QFileInfo::exists(shippedParameterFile(besidePrefix))
                 ? besidePrefix
                 : QStringLiteral("/usr/share/zetan");
    const QString config = xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    const QString data = xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    const QString state = xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    f.settingsFile = config + QStringLiteral("/zetan/zetan.ini");
    f.parameterFile = data + QStringLiteral("/zetan/Parametres.abs");
    f.recovery = state + QStringLiteral("/zetan/recovery/");
    // workFolder can create a folder, so computing the layout already touches the file system.
    f.temp = workFolder();
    f.documents = documentsFolder();
    return f;
}

bool useLayoutOf(const QString& programFolder) {
    // The portable case returns before installedFolders runs, so no work folder is made.
    if (isPortable(programFolder)) {
        G_Code::setApplicationFolder(programFolder);
        return false;
    }
    const G_Code::InstalledFolders folders = installedFolders(programFolder);
    G_Code::setInstalledFolders(folders);
    // The settings file is written at the end of a run: its folder must be there.
    QDir().mkpath(QFileInfo(folders.settingsFile).absolutePath());
    return true;
}

QString prepareParameterFile(const QString& userFile, const QString& shippedFile) {
    // A missing shipped file is reported even when the user's copy already exists.
    if (!QFileInfo::exists(shippedFile))
        return QStringLiteral("Le fichier de paramètres livré %1 est manquant.").arg(shippedFile);
    if (!QFileInfo::exists(userFile)) {
        // First start: the shipped bytes are written whole through SafeWrite once the user's
        // folder exists.
        QFile shipped(shippedFile);
        if (!shipped.open(QIODevice::ReadOnly))
            return QStringLiteral("Le fichier de paramètres livré %1 ne peut pas être lu : %2")
                .arg(shippedFile, shipped.errorString());
        const QByteArray bytes = shipped.readAll();
        QString error;
        if (!QDir().mkpath(QFileInfo(userFile).absolutePath()) ||
            !SafeWrite::writeFile(userFile, bytes, &error))
            return QStringLiteral("Le fichier de paramètres n'a pas pu être copié dans %1 : %2")
                .arg(userFile, error);
        return QString();
    }

    QString error;
    const bool upgraded =
        onOwnConnection(QStringLiteral("ParametresMiseAJour"), userFile, OpenMode::ReadWrite,
                        &error, [&](QSqlDatabase db) {
                            QSqlQuery q(db);
                            // The shipped path is bound as a parameter, so any characters in it
                            // need no quoting.
                            q.prepare(QStringLiteral("ATTACH DATABASE ? AS livre"));
                            q.addBindValue(shippedFile);
                            if (!q.exec()) {
                                error = q.lastError().text();
                                return false;
                            }
                            // All additions form one transaction: a failure in any table rolls
                            // back every table and column added so far, leaving the user's file as
                            // it was.
                            const bool done =
                                db.transaction() && addMissingParts(db, &error) && db.commit();
                            if (!done)
                                db.rollback();
                            // Detached only after commit or rollback, since SQLite refuses to
                            // detach inside an open transaction; its result is ignored.
                            q.exec(QStringLiteral("DETACH DATABASE livre"));
                            return done;
                        });
    // A failed upgrade still returns a message, which tells the user the file is used as it is.
    if (!upgraded)
        return QStringLiteral("Le fichier de paramètres %1 n'a pas pu être mis à jour ; "
                              "il est utilisé tel quel.\n%2")
            .arg(userFile, error);
    return QString();
}

} // namespace zetan::AppPaths
