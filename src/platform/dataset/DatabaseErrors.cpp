/*
 * Holds the installed wording in a function-local static that each setDatabaseErrorText call
 * replaces; databaseErrorText uses the driver's own text while none is set.
 */
#include "DatabaseErrors.h"

#include <QSqlError>

namespace zetan {

namespace {
DatabaseErrorText& installed() {
    static DatabaseErrorText wording;
    return wording;
}
} // namespace

void setDatabaseErrorText(DatabaseErrorText wording) {
    installed() = std::move(wording);
}

QString databaseErrorText(const QSqlError& error) {
    if (const DatabaseErrorText& wording = installed())
        return wording(error);
    return error.text();
}

} // namespace zetan
