#include "FrenchCollation.h"

#include "SqliteSafety.h"

#include <QCollator>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace zetan::FrenchCollation {

namespace {

const QCollator& collator() {
    // Everything runs on the window thread: one collator serves every comparison.
    static const QCollator french = [] {
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        return c;
    }();
    return french;
}

int sqliteCompare(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return compare(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                   QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

} // namespace

int compare(const QString& a, const QString& b) {
    const int c = collator().compare(a, b);
    if (c != 0)
        return c;
    // Texts the locale holds equal still get one order, the same everywhere.
    return a.toUtf8().compare(b.toUtf8());
}

bool registerOn(const QSqlDatabase& db) {
    sqlite3* connection = sqliteHandle(db);
    if (!connection)
        return false;
    const QByteArray name = Name.toUtf8();
    return sqlite3_create_collation(connection, name.constData(), SQLITE_UTF8, nullptr,
                                    &sqliteCompare) == SQLITE_OK;
}

} // namespace zetan::FrenchCollation
