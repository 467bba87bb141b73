#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmSousEnsemble.h"

namespace zetan {

void registerValueSheets() {
    registerSheet<TfrmSousEnsemble>(QStringLiteral("actSousEnsemble"),
                                    QStringLiteral("frmSousEnsemble"));
}

} // namespace zetan
