#pragma once

#include <QString>

#include <functional>

class QSqlError;

namespace zetan {

// How a database error reads in a message. The dataset layer speaks no language of its
// own: the application installs its wording once; without it the driver's text is used.
using DatabaseErrorText = std::function<QString(const QSqlError&)>;
void setDatabaseErrorText(DatabaseErrorText wording);
QString databaseErrorText(const QSqlError& error);

} // namespace zetan
