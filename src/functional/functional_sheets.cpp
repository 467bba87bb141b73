/*
 * Pairs each functional-analysis sheet class with an action name and a form name in the sheet
 * registry. registerFunctionalSheets makes all eight pairs in one call, so every sheet of this
 * group is reachable through the registry only after it has run.
 */
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmCritere.h"
#include "frmFamilleCritere.h"
#include "frmListeArbre.h"
#include "frmListeFonction.h"
#include "frmListeGrille.h"
#include "frmListeVerbe.h"
#include "frmSaisieContexte.h"
#include "frmTriCroise.h"

namespace zetan {

void registerFunctionalSheets() {
    registerSheet<TfrmSaisieContexte>(QStringLiteral("actContexte"),
                                      QStringLiteral("frmSaisieContexte"));
    registerSheet<TfrmListeFonction>(QStringLiteral("actListeFonction"),
                                     QStringLiteral("frmListeFonction"));
    registerSheet<TfrmListeArbre>(QStringLiteral("actArbre"), QStringLiteral("frmListeArbre"));
    registerSheet<TfrmTriCroise>(QStringLiteral("actTriCroise"), QStringLiteral("frmTriCroise"));
    registerSheet<TfrmCritere>(QStringLiteral("actCritere"), QStringLiteral("frmCritere"));
    registerSheet<TfrmFamilleCritere>(QStringLiteral("actFamilleCritere"),
                                      QStringLiteral("frmFamilleCritere"));
    // Action names do not follow form names: the grid list answers to actCaracterisation and the
    // context entry to actContexte, so neither name can be derived from the other.
    registerSheet<TfrmListeGrille>(QStringLiteral("actCaracterisation"),
                                   QStringLiteral("frmListeGrille"));
    registerSheet<TfrmListeVerbe>(QStringLiteral("actListeVerbe"), QStringLiteral("frmListeVerbe"));
}

} // namespace zetan
