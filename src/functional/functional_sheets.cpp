#include "SheetAreas.h"

#include "SheetRegistry.h"
#include "frmListeVerbe.h"
#include "frmSaisieContexte.h"

namespace zetan {

void registerFunctionalSheets() {
    registerSheet<TfrmSaisieContexte>(QStringLiteral("actContexte"),
                                      QStringLiteral("frmSaisieContexte"));
    registerSheet<TfrmListeVerbe>(QStringLiteral("actListeVerbe"), QStringLiteral("frmListeVerbe"));
}

} // namespace zetan
