/*
 * Registers the four report sheets, each under its action name and its sheet name; the value
 * report's sheet is reached through the TAF action.
 */
#include "ReportSheet.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"

namespace zetan {

void registerReportSheets() {
    registerSheet<TfrmEditionObjet>(QStringLiteral("actEditionObjet"),
                                    QStringLiteral("frmEditionObjet"));
    registerSheet<TfrmEditionCdfc>(QStringLiteral("actEditionCdfc"),
                                   QStringLiteral("frmEditionCdfc"));
    registerSheet<TfrmEditionAv>(QStringLiteral("actEditionTaf"), QStringLiteral("frmEditionAv"));
    registerSheet<TfrmEditionCco>(QStringLiteral("actEditionCco"), QStringLiteral("frmEditionCco"));
}

} // namespace zetan
