#pragma once

#include <QString>

class QSqlError;

namespace zetan {

// What a failed SQLite call means for the user, in French, with what to do about it: the
// engine's own English texts ("database or disk is full", "file is not a database" ...)
// never reach a message. Known cases are told by SQLite's result code, else by its text;
// a trigger's own refusal (RAISE) keeps its words.
QString sqliteMessage(const QSqlError& error);
// The same from a result code (primary or extended) and the engine's text.
QString sqliteMessage(int code, const QString& engineText);

// Makes every dataset and named read of the program show its failures through
// sqliteMessage. The data module installs it when it is created.
void installSqliteMessages();

} // namespace zetan
