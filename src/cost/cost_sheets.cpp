#include "SheetAreas.h"

namespace zetan {

// No cost sheet yet; each one adds its registerSheet line here.
void registerCostSheets() {}

} // namespace zetan
