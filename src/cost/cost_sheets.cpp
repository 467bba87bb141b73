/*
 * Registers the two cost-target sheets under their action and form names. It also registers the
 * writer that the new-grid dialog uses for the cost-target grid type.
 */
#include "CcoGenerateur.h"
#include "CcoGrille.h"
#include "NewGridBuilder.h"
#include "Prompts.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "frmListeCco.h"
#include "frmSousEnsembleCco.h"

namespace zetan {

void registerCostSheets() {
    registerSheet<TfrmSousEnsembleCco>(QStringLiteral("actSousEnsembleCco"),
                                       QStringLiteral("frmSousEnsembleCco"));
    registerSheet<TfrmListeCco>(QStringLiteral("actListeCco"), QStringLiteral("frmListeCco"));
    NewGrid::registerWriter(
        Cco::ccoConfig().gridType,
        [](const QString& name, const std::optional<NewGrid::ModelGrid>& model) {
            // A non-empty notice is shown even when the table was written, since the writer can
            // both write and report.
            QString notice;
            const bool written = Cco::writeCostTargetTable(name, model, &notice);
            if (!notice.isEmpty())
                prompts().error(notice);
            return written;
        });
}

} // namespace zetan
