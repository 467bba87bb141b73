/*
 * Registers the study-state sheet with the sheet registry under its action name.
 */
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmEtatEtude.h"

namespace zetan {

void registerFindingsSheets() {
    registerSheet<TfrmEtatEtude>(QStringLiteral("actEtatEtude"), QStringLiteral("frmEtatEtude"));
}

} // namespace zetan
