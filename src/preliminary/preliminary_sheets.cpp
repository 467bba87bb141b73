#include "SheetAreas.h"

namespace zetan {

// No preliminary sheet yet; each one adds its registerSheet line here.
void registerPreliminarySheets() {}

} // namespace zetan
