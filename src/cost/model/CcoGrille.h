#pragma once

#include "TafGrille.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zetan {

class GridModel;

namespace chart {
struct Bar;
}

// The cost-target table (CCO) kept apart from the windows. It spreads the product's target
// over the functions by their cross-sort weights, then each function's target over the
// sub-assemblies by typed percentages:
//
//   row 1 (model rows above it when a model was used): "CCO" | "Coût objectif" | ... |
//     "Total" | the function headers
//   "Pourcentage par fonction": 100 | the weights copied from the cross-sort result
//   "Coût objectif": the target | each function's share of it
//   a blank row
//   per sub-assembly: the sub-assembly (yellow, a node), "  Pourcentage" (typed from G on),
//     "  Coût" (each function's target by the percentage, summed in F)
//   "Total pourcentages": the sums of the percentage rows
namespace Cco {

const Taf::CostTableConfig& ccoConfig();
// The cost-target groups as "Mettre à jour" adds them: sub-assembly, percentage, cost.
const GridUpdate::CostGroups& costGroups();

// Taf's header row with "CCO" and "Coût objectif"; returns the header row.
int appendHeader(GridModel& grid, bool withModel);

// Appends the weight row (100, then for the k-th function column the text of the last
// column of `crossSortResult` in its row k), the target row and a blank row. Returns the
// target row.
int appendTargets(GridModel& grid, const GridModel& crossSortResult, double target);

// Appends one group over `functionCount` function columns; returns its percentage row.
int appendGroup(GridModel& grid, const QString& subAssembly, int functionCount, int targetRow);

// Appends "Total pourcentages" over these percentage rows; returns its row.
int appendTotal(GridModel& grid, const QList<int>& percentageRows);

// The whole generation on a grid whose base is already in place (a model loaded, or
// NewGrid::startWithoutModel); the percentage rows come from the groups themselves (the
// writer takes them back from the study). Returns them as numbered before the cut.
QList<int> generate(GridModel& grid, bool withModel, int functionCount,
                    const GridModel& crossSortResult, double target,
                    const QStringList& subAssemblies);

// The analysis tab.
// The row of the "CCO" header in column 1, or -1.
int headerRow(const GridModel& grid);
// One bar per function column of the target row, rounded; none without the header.
QList<chart::Bar> costBars(const GridModel& grid);

// A line of the sub-assembly cost table.
struct SubAssemblyCost {
    QString name;
    double cost = 0;
};
// Every row from three below the header whose label cell is yellow, with its column F
// (the groups are expanded first); none without the header.
QList<SubAssemblyCost> subAssemblyCosts(GridModel& grid);
// Resets `table` to its title row ("Sous-ensembles", "Coût") and adds the lines.
void fillSubAssemblyTable(GridModel& table, const QList<SubAssemblyCost>& costs);

} // namespace Cco

} // namespace zetan
