#include "CcoGenerateur.h"
#include "CcoGrille.h"
#include "NewGridBuilder.h"
#include "SheetAreas.h"

namespace zetan {

void registerCostSheets() {
    NewGrid::registerWriter(Cco::ccoConfig().gridType, &Cco::writeCostTargetTable);
}

} // namespace zetan
