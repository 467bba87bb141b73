#pragma once

#include "GridSource.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zetan {

class GridModel;

// Brings a stored grid in line with the study (the "Mettre à jour" of the grid sheets):
// columns for new functions with the formulas, sums and totals of their neighbours,
// deleted functions' columns removed, headers renamed, criterion rows and cost groups
// added and removed. Everything typed stays with its function, criterion or sub-assembly;
// rows and columns the record does not name (added by hand) are left where they are.
namespace GridUpdate {

// How a kind of cost table lays out its sub-assembly groups and their total.
struct CostGroups {
    QString totalLabel;  // column B of the total row
    int totalOffset = 0; // the row of a group the total adds, from its node row
    bool costs = false;  // the "  Coût" row (node + 2) holds the sub-assembly's cost in B
    // Appends one group at the end of the grid over `functionCount` function columns.
    std::function<void(GridModel&, const StudyQueries::SubAssemblyRow&, int functionCount)>
        appendGroup;
    // Appends the total row over these rows.
    std::function<void(GridModel&, const QList<int>& rows)> appendTotal;
};

// Typed values the update would drop with a column or a row: what goes ("F2 : Protéger",
// "critère « Bruit »", "sous-ensemble « Moteur »") and its cells ("G5 = 3").
struct Loss {
    QString what;
    QStringList cells;
};
QList<Loss> valuesLost(const GridModel& grid, const GridSource::Record& record,
                       const GridSource::Difference& difference);
// The question's text naming them, empty when nothing typed goes.
QString lossQuestion(const QList<Loss>& losses);

// Applies the difference between `record` and `study` to `grid` and returns the record to
// store with it. `groups` is needed for the cost tables only. `newFunctionsOnly`: the
// opening step, which gives the functions created since their columns and nothing else.
GridSource::Record apply(GridModel& grid, GridSource::Kind kind, const GridSource::Record& record,
                         const GridSource::Study& study, const CostGroups* groups,
                         bool newFunctionsOnly = false);

} // namespace GridUpdate

} // namespace zetan
