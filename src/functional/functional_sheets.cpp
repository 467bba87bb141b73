#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmListeVerbe.h"
#include "frmSaisieContexte.h"

// Sheets still being written register themselves as soon as their header exists.
#if __has_include("frmListeFonction.h")
#include "frmListeFonction.h"
#define ZETAN_HAS_LISTE_FONCTION
#endif
#if __has_include("frmTriCroise.h")
#include "frmTriCroise.h"
#define ZETAN_HAS_TRI_CROISE
#endif

namespace zetan {

void registerFunctionalSheets() {
    registerSheet<TfrmSaisieContexte>(QStringLiteral("actContexte"),
                                      QStringLiteral("frmSaisieContexte"));
    registerSheet<TfrmListeVerbe>(QStringLiteral("actListeVerbe"), QStringLiteral("frmListeVerbe"));
#ifdef ZETAN_HAS_LISTE_FONCTION
    registerSheet<TfrmListeFonction>(QStringLiteral("actListeFonction"),
                                     QStringLiteral("frmListeFonction"));
#endif
#ifdef ZETAN_HAS_TRI_CROISE
    registerSheet<TfrmTriCroise>(QStringLiteral("actTriCroise"), QStringLiteral("frmTriCroise"));
#endif
}

} // namespace zetan
