#pragma once

#include "NewGridBuilder.h"
#include "StudyQueries.h"
#include "TafGrille.h"

namespace zetan {

class Dataset;
class GridModel;

namespace Taf {

// The datasets a kind of cost table is written through.
struct CostTableData {
    const CostTableConfig& config;
    Dataset& table; // Taf
    Dataset& costs; // Taf_Cout, a detail of `table`
};
CostTableData tafData();

// What the generation of a cost table (TAF or CCO) knows after its first steps.
struct StartedCostTable {
    qint64 key = 0;                               // the new row's key
    qint64 highestFunction = 0;                   // recorded with the grid
    QList<StudyQueries::StudyFunction> functions; // in FE_NUMERO order
};
// The first steps every cost table's generation shares: the row appended with its name
// (and its model's key), posted and put back in edit; the work grid started from the
// model, or from the functions alone. nullopt at the first storage failure (reported).
std::optional<StartedCostTable> startCostTable(const CostTableConfig& c, Dataset& table,
                                               const QString& name,
                                               const std::optional<NewGrid::ModelGrid>& model,
                                               GridModel& grid);
// The last step: the grid stored with the highest function key, so that the first opening
// adds no second column for the newest function, and the row posted.
bool storeCostTable(const CostTableConfig& c, Dataset& table, const GridModel& grid,
                    qint64 highestFunction);

// The new-grid dialog's writer: appends the table's row named `name`, generates its grid
// from the model (or from the functions alone), writes one cost row per sub-assembly,
// builds the total from them and stores the grid with the highest function key. False at
// the first storage failure (reported).
bool writeCostTable(const CostTableData& data, const QString& name,
                    const std::optional<NewGrid::ModelGrid>& model);

} // namespace Taf

} // namespace zetan
