#include "SheetAreas.h"

namespace zetan {

// The tool answers a key of the main window (Ctrl+Alt+B, TfrmMain::openDatabaseTool),
// not a menu action, so it has no action to register.
void registerInspectionSheets() {}

} // namespace zetan
