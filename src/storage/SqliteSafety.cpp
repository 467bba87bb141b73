/*
 * Applies SQLite's defensive configuration to connections and lists schema objects that could
 * carry code. harden turns DEFENSIVE on and TRUSTED_SCHEMA off, then checks both values read back;
 * hardenConnection does this for one Qt connection found through sqliteHandle, and
 * hardenEveryConnection registers an auto-extension that does it as each later connection opens. A
 * namespace-scope initialiser calls hardenEveryConnection during static initialisation.
 * foreignSchemaObjects reads sqlite_master for triggers, views and virtual tables, and
 * foreignStudyObjectsMessage joins those names into a refusal message.
 */
#include "SqliteSafety.h"

#include "SqliteMessages.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace zetan {

namespace {

// Each call writes the setting now in effect into its int, so success needs both calls to return
// SQLITE_OK and the read-back values to be the ones asked for.
bool harden(sqlite3* connection) {
    int defensive = 0;
    int trusted = 1;
    return sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) == SQLITE_OK &&
           sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) ==
               SQLITE_OK &&
           defensive == 1 && trusted == 0;
}

// Run by SQLite itself for each connection it opens once registered.
int hardenOnOpen(sqlite3* connection, const char** /*error*/,
                 const sqlite3_api_routines* /*routines*/) {
    // The open goes on whatever harden returns.
    harden(connection);
    return SQLITE_OK;
}

// Any program linking the storage hardens its connections from the first one on,
// including those opened outside it (the inspection tool, exports, tests' own reads).
[[maybe_unused]] const bool hardenedFromTheStart = (hardenEveryConnection(), true);

} // namespace

// The Qt driver wraps the handle in a QVariant; the type name is checked before the cast so that
// another driver's handle is not read as a sqlite3 pointer.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// `error` is written only on failure, and only when a pointer is given.
bool hardenConnection(const QSqlDatabase& db, QString* error) {
    sqlite3* connection = sqliteHandle(db);
    if (connection && harden(connection))
        return true;
    if (error)
        *error = QStringLiteral("Les protections de la base de données n'ont pas pu être "
                                "activées sur ce fichier.");
    return false;
}

void hardenEveryConnection() {
    // Registering twice is harmless: SQLite keeps one entry per function.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&hardenOnOpen));
}

QStringList foreignSchemaObjects(const QSqlDatabase& db, QString* error) {
    QStringList objects;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Indexes are not selected; ordering by type then name keeps the list, and so the message, in
    // a stable order.
    if (!query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                   "WHERE type IN ('trigger', 'view', 'table') "
                                   "ORDER BY type, name"))) {
        if (error)
            *error = sqliteMessage(query.lastError());
        return objects;
    }
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        // simplified collapses whitespace, so "CREATE  VIRTUAL\nTABLE" still matches the prefix
        // test.
        const QString sql = query.value(2).toString().simplified();
        if (type == QLatin1String("trigger"))
            objects << QStringLiteral("déclencheur « %1 »").arg(name);
        else if (type == QLatin1String("view"))
            objects << QStringLiteral("vue « %1 »").arg(name);
        else if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            objects << QStringLiteral("table virtuelle « %1 »").arg(name);
    }
    return objects;
}

// An empty list gives empty parentheses.
QString foreignStudyObjectsMessage(const QStringList& objects) {
    return QStringLiteral("L'étude contient des éléments inconnus (%1) : elle n'est pas ouverte.")
        .arg(objects.join(QStringLiteral(", ")));
}

} // namespace zetan
