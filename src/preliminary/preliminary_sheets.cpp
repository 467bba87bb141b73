#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmActeurs.h"
#include "frmAnalyse.h"
#include "frmDiagnostic.h"
#include "frmIdeeDepart.h"
#include "frmProcessus.h"

namespace zetan {

void registerPreliminarySheets() {
    registerSheet<TfrmIdeeDepart>(QStringLiteral("actIdeeDepart"), QStringLiteral("frmIdeeDepart"));
    registerSheet<TfrmAnalyse>(QStringLiteral("actAnalyse"), QStringLiteral("frmAnalyse"));
    registerSheet<TfrmDiagnostic>(QStringLiteral("actDiagnostic"), QStringLiteral("frmDiagnostic"));
    registerSheet<TfrmActeurs>(QStringLiteral("actActeur"), QStringLiteral("frmActeurs"));
    registerSheet<TfrmProcessus>(QStringLiteral("actProcessus"), QStringLiteral("frmProcessus"));
}

} // namespace zetan
