#pragma once

#include "NewGridBuilder.h"
#include "TafGrille.h"

namespace zetan {

class Dataset;

namespace Taf {

// The datasets a kind of cost table is written through.
struct CostTableData {
    const CostTableConfig& config;
    Dataset& table; // Taf
    Dataset& costs; // Taf_Cout, a detail of `table`
};
CostTableData tafData();

// The new-grid dialog's writer: appends the table's row named `name`, generates its grid
// from the model (or from the functions alone), writes one cost row per sub-assembly,
// builds the total from them and stores the grid with the highest function key. False at
// the first storage failure (reported).
bool writeCostTable(const CostTableData& data, const QString& name,
                    const std::optional<NewGrid::ModelGrid>& model);

} // namespace Taf

} // namespace zetan
