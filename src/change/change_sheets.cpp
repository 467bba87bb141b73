#include "SheetAreas.h"

namespace zetan {

// No change sheet yet; each one adds its registerSheet line here.
void registerChangeSheets() {}

} // namespace zetan
