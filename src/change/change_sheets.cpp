/*
 * Registers the change-list sheet type under its action name and form name.
 */
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmListeChangement.h"

namespace zetan {

void registerChangeSheets() {
    registerSheet<TfrmListeChangement>(QStringLiteral("actChangement"),
                                       QStringLiteral("frmListeChangement"));
}

} // namespace zetan
