#pragma once

// Small helpers shared by the storage tests: SQLite files made from readable SQL, and
// a file's bytes to prove that a refused file was left alone.

#include "StudySql.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace zetan::testing {

inline QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString readFixture(const QString& relative) {
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs `sql` (statements separated by ";" at line ends, "--" comments) on a new file.
inline bool makeDatabase(const QString& path, const QString& sql, QString* error = nullptr) {
    QStringList lines;
    for (const QString& line : sql.split('\n'))
        if (!line.trimmed().startsWith("--"))
            lines << line;
    QStringList statements;
    for (const QString& statement : lines.join('\n').split(";\n"))
        if (!statement.trimmed().isEmpty())
            statements << statement;
    return runOnFile(path, statements, error);
}

// One query on a file, outside the program's connections; rows of columns.
inline QList<QVariantList> queryFile(const QString& path, const QString& sql) {
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspection");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql))
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                rows << row;
            }
        db.close();
    }
    QSqlDatabase::removeDatabase("inspection");
    return rows;
}

} // namespace zetan::testing
