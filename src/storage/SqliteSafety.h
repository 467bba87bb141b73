#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace zetan {

// The SQLite connection under an open Qt connection; nullptr when it is not an open
// SQLite one.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// A study is a file people send each other: what it holds must not run code of its own
// nor let ordinary SQL damage the file.

// Turns SQLite's defensive settings on for an open connection: functions of the schema
// are not trusted (trusted_schema off) and the schema cannot be written by hand
// (SQLITE_DBCONFIG_DEFENSIVE). False, with the French message in `error`, when they could
// not be set (the connection is not an open SQLite one).
bool hardenConnection(const QSqlDatabase& db, QString* error = nullptr);

// From the first call on, every SQLite connection the process opens gets the same
// settings, whoever opens it (the inspection tool, an export).
void hardenEveryConnection();

// Schema objects the program never creates: triggers, views, virtual tables, each named
// for a message ("déclencheur « zz »", "vue « v »", "table virtuelle « t »").
// Plain tables and indexes hold no code and are left alone. When the schema cannot be
// read, `error` says why (in French) and the list is empty.
QStringList foreignSchemaObjects(const QSqlDatabase& db, QString* error = nullptr);

// "L'étude contient des éléments inconnus (déclencheur « zz ») : elle n'est pas ouverte."
QString foreignStudyObjectsMessage(const QStringList& objects);

} // namespace zetan
