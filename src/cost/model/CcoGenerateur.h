#pragma once

#include "NewGridBuilder.h"
#include "TafGenerateur.h"

namespace zetan::Cco {

// The Cco and Cco_Cout datasets under the cost-target names.
Taf::CostTableData ccoData();

// The new-grid dialog's writer for "CCO": appends the Cco row named `name`, generates its
// grid from the model (or from the functions alone) with the stored cross-sort weights and
// the product's target cost, writes one Cco_Cout row per sub-assembly's percentage row,
// builds the total from them and stores the grid with the highest function key. False at
// the first storage failure (reported); nothing is left pending then. A stored cross-sort
// result that cannot be read gives empty weights and its reason in `notice`.
bool writeCostTargetTable(const QString& name, const std::optional<NewGrid::ModelGrid>& model,
                          QString* notice = nullptr);

} // namespace zetan::Cco
