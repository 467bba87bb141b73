#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

namespace zetan::StudyQueries {

// Runs `sql` with `values` bound in order; the query is left on its first row's eve.
// `table` names the table in the message, as a dataset's failure does. For the files that
// hold named reads (StudyQueries, the reports' sources), never for a sheet.
std::optional<QSqlQuery> run(const QSqlDatabase& db, const QString& table, const QString& sql,
                             const QVariantList& values = {});

} // namespace zetan::StudyQueries
