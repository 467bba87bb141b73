/*
 * Gathers the eight area registrations into one call, run in a fixed order.
 */
#include "SheetAreas.h"

namespace zetan {

void registerAllSheets() {
    registerPreliminarySheets();
    registerFunctionalSheets();
    registerValueSheets();
    registerCostSheets();
    registerChangeSheets();
    registerInspectionSheets();
    registerFindingsSheets();
    registerReportSheets();
}

} // namespace zetan
