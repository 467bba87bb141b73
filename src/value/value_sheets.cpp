#include "SheetAreas.h"

namespace zetan {

// No value sheet yet; each one adds its registerSheet line here.
void registerValueSheets() {}

} // namespace zetan
