#pragma once

// Another program holding a study or parameter file: while a FileLock is alive, nobody
// else can write (or read) the file, so saves fail as they would on a shared drive.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace zetan::testing {

class FileLock {
public:
    explicit FileLock(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kName);
        db.setDatabaseName(path);
        locked = db.open() && QSqlQuery(db).exec("BEGIN EXCLUSIVE");
    }
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    void release() {
        if (!QSqlDatabase::contains(kName))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            QSqlQuery(db).exec("COMMIT");
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

    bool locked = false;

private:
    static inline const QString kName = QStringLiteral("verrou");
};

} // namespace zetan::testing
