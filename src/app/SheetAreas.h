#pragma once

namespace zetan {

// Each area library registers its sheets in one function (one registerSheet line per
// sheet, see SheetRegistry.h), defined in the area's own folder, e.g.
// src/functional/functional_sheets.cpp. The program calls those of the areas it is built
// with; an area that is not built yet leaves its actions disabled.
void registerPreliminarySheets();
void registerFunctionalSheets();
void registerValueSheets();
void registerCostSheets();
void registerChangeSheets();

// Calls the registration of every area built into the program.
void registerAllSheets();

} // namespace zetan
