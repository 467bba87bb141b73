#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace zetan {

// Brings a study file up to the current schema: the presence of each table and
// column is the only marker of a study's age, so every check runs at every opening.
// Runs in one transaction: on failure nothing is changed and `error` says why.
bool upgradeStudy(QSqlDatabase db, QString* error, QStringList* executed = nullptr);

// Creates the tables a new study starts with (the upgrade adds the rest).
bool createStudyTables(QSqlDatabase db, QString* error);

// Why `path` cannot be opened as a study, or an empty text when it can.
QString studyFileProblem(const QString& path);

// What a study at `path` lacks of the current schema ("Table" or "Table.COLUMN"),
// without changing the file. Empty for a complete study.
QStringList missingSchemaParts(const QString& path);

enum class OpenMode { ReadWrite, ReadOnly };
// Runs `work` on a connection of its own to `path`, removed afterwards; false when the
// file cannot be opened (`error` says why) or when `work` fails.
bool onOwnConnection(const QString& name, const QString& path, OpenMode mode, QString* error,
                     const std::function<bool(QSqlDatabase)>& work);

bool tableExists(QSqlDatabase db, const QString& table);
bool columnExists(QSqlDatabase db, const QString& table, const QString& column);
QStringList tableNames(QSqlDatabase db);
QStringList columnNames(QSqlDatabase db, const QString& table);

} // namespace zetan
