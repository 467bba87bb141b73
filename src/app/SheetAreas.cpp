#include "SheetAreas.h"

namespace zetan {

void registerAllSheets() {
#ifdef ZETAN_HAS_PRELIMINARY
    registerPreliminarySheets();
#endif
#ifdef ZETAN_HAS_FUNCTIONAL
    registerFunctionalSheets();
#endif
#ifdef ZETAN_HAS_VALUE
    registerValueSheets();
#endif
#ifdef ZETAN_HAS_COST
    registerCostSheets();
#endif
#ifdef ZETAN_HAS_CHANGE
    registerChangeSheets();
#endif
}

} // namespace zetan
