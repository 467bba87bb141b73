#pragma once

#include <QString>

class QSqlDatabase;

namespace zetan {

// French order of names ("Documentation", "énergie", "Énergie", "Fiabilité",
// "Utilisateur"): accents and case do not split a list. SQLite only knows bytewise order,
// so the collation is registered on each connection that sorts by a name and named in
// the query ("Order by MI_NOM COLLATE FRENCH"). It never goes into the schema or an
// index: a study file stays readable by any SQLite tool.
namespace FrenchCollation {

inline const QString Name = QStringLiteral("FRENCH");

// <0, 0 or >0; 0 only for identical texts, so that the order is total.
int compare(const QString& a, const QString& b);

// Registers the collation on that open SQLite connection; false when it is not one.
bool registerOn(const QSqlDatabase& db);

} // namespace FrenchCollation
} // namespace zetan
