#include "CcoGenerateur.h"
#include "CcoGrille.h"
#include "NewGridBuilder.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmListeCco.h"
#include "frmSousEnsembleCco.h"

namespace zetan {

void registerCostSheets() {
    registerSheet<TfrmSousEnsembleCco>(QStringLiteral("actSousEnsembleCco"),
                                       QStringLiteral("frmSousEnsembleCco"));
    registerSheet<TfrmListeCco>(QStringLiteral("actListeCco"), QStringLiteral("frmListeCco"));
    NewGrid::registerWriter(Cco::ccoConfig().gridType, &Cco::writeCostTargetTable);
}

} // namespace zetan
