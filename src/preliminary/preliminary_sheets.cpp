/*
 * Registers each preliminary sheet with the sheet registry under an action name and the sheet's
 * object name. The presentation sheet is registered twice under one object name: actPresentation
 * builds it through a factory that hides the import, while actSaisiePresentation uses the default
 * construction, where importVisible starts true.
 */
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmActeurs.h"
#include "frmAnalyse.h"
#include "frmDiagnostic.h"
#include "frmIdeeDepart.h"
#include "frmProcessus.h"
#include "frmSaisieExplication.h"
#include "frmSaisieObjet.h"
#include "frmSaisiePresentation.h"

namespace zetan {

void registerPreliminarySheets() {
    registerSheet<TfrmIdeeDepart>(QStringLiteral("actIdeeDepart"), QStringLiteral("frmIdeeDepart"));
    registerSheet<TfrmAnalyse>(QStringLiteral("actAnalyse"), QStringLiteral("frmAnalyse"));
    registerSheet<TfrmDiagnostic>(QStringLiteral("actDiagnostic"), QStringLiteral("frmDiagnostic"));
    registerSheet<TfrmActeurs>(QStringLiteral("actActeur"), QStringLiteral("frmActeurs"));
    registerSheet<TfrmProcessus>(QStringLiteral("actProcessus"), QStringLiteral("frmProcessus"));
    registerSheet<TfrmSaisieObjet>(QStringLiteral("actObjet"), QStringLiteral("frmSaisieObjet"));
    registerSheet<TfrmSaisieExplication>(QStringLiteral("actExplication"),
                                         QStringLiteral("frmSaisieExplication"));
    // One sheet for both actions: the first to open it decides whether it imports.
    registerSheet(QStringLiteral("actPresentation"), QStringLiteral("frmSaisiePresentation"),
                  [](QWidget* tab) -> QWidget* {
                      // The registry hands over the tab that parents the sheet; the import is
                      // hidden before the sheet is returned, so the sheet never appears with the
                      // button.
                      auto* sheet = new TfrmSaisiePresentation(tab);
                      sheet->setImportVisible(false);
                      return sheet;
                  });
    registerSheet<TfrmSaisiePresentation>(QStringLiteral("actSaisiePresentation"),
                                          QStringLiteral("frmSaisiePresentation"));
}

} // namespace zetan
