#pragma once

namespace zetan {

// Each area library registers its sheets in one function (one registerSheet line per
// sheet, see SheetRegistry.h), defined in the area's own folder, e.g.
// src/functional/functional_sheets.cpp. Every area is always built, so a missing one
// fails the link instead of leaving its actions disabled.
void registerPreliminarySheets();
void registerFunctionalSheets();
void registerValueSheets();
void registerCostSheets();
void registerChangeSheets();
void registerInspectionSheets();
void registerFindingsSheets();
void registerReportSheets();

// Calls the registration of every area.
void registerAllSheets();

} // namespace zetan
