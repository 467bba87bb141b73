#pragma once

// Statements run by the tests themselves: on an open connection (the study's, or a
// test's own), or on a closed file through a connection of their own.

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

namespace zetan::testing {

// Runs `sql` on `db` with `values` bound in order. On failure, a warning and `error`
// name the statement and the engine's message.
inline bool runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                   QString* error = nullptr) {
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        const QString message = q.lastError().text() + ": " + sql;
        qWarning().noquote() << message;
        if (error)
            *error = message;
    }
    return ok;
}

// The same, failing the running test when the statement fails.
inline void execOrFail(const QSqlDatabase& db, const QString& sql,
                       const QVariantList& values = {}) {
    QString error;
    QVERIFY2(runSql(db, sql, values, &error), qPrintable(error));
}

// Runs `statements` in order on the file `path`, opened by a connection of the test's own
// and closed again; stops at the first failure, its message in `error`.
inline bool runOnFile(const QString& path, const QStringList& statements,
                      QString* error = nullptr) {
    static const QString kName = QStringLiteral("fichier-du-test");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kName);
        db.setDatabaseName(path);
        ok = db.open();
        if (!ok && error)
            *error = db.lastError().text();
        for (const QString& statement : statements) {
            if (!ok)
                break;
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                ok = false;
                if (error)
                    *error = q.lastError().text() + ": " + statement;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kName);
    return ok;
}

} // namespace zetan::testing
