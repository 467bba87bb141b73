#include "SheetAreas.h"

namespace zetan {

void registerAllSheets() {
    registerPreliminarySheets();
    registerFunctionalSheets();
    registerValueSheets();
    registerCostSheets();
    registerChangeSheets();
    registerInspectionSheets();
    registerReportSheets();
}

} // namespace zetan
