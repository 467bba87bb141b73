#pragma once

#include "ReportBuilder.h"
#include "StudyFindings.h"
#include "StudyQueries.h"

#include <QList>
#include <QString>
#include <optional>

namespace zetan {

// What is left to fix in the stages a document shows, so that a document is not built
// with grids that contradict its lists without the user knowing; and the one command that
// brings those grids in line before building.
namespace ReportFindings {

// The findings to fix that concern this document (its stages; for the value and
// cost-target documents, only their chosen table). nullopt, with `error`, when the study
// cannot be read.
std::optional<QList<Findings::Finding>> concerning(ReportKind kind, qint64 costTableKey,
                                                   QString* error);

// The grids of the document that no longer match the study.
struct GridToUpdate {
    StudyQueries::GridKind kind;
    qint64 key = 0;
    QString name;
};
QList<GridToUpdate> gridsToUpdate(const QList<Findings::Finding>& findings);

// The question naming the typed values the updates would drop; empty when none.
QString lossQuestion(const QList<GridToUpdate>& grids);

// Updates each grid in the study ("Mettre à jour" of its sheet, stored at once). False at
// the first grid that could not be updated or stored, with the French reason.
bool updateGrids(const QList<GridToUpdate>& grids, QString* error);

} // namespace ReportFindings

} // namespace zetan
