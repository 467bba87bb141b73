/*
 * Registers the value-analysis sheets under their menu actions and tells the new-grid builder how
 * to write a grid of the TAF type: `Taf::writeCostTable` with the TAF data, the chosen name and
 * the optional model.
 */
#include "NewGridBuilder.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "TafGenerateur.h"
#include "frmListeTaf.h"
#include "frmSousEnsemble.h"

namespace zetan {

void registerValueSheets() {
    registerSheet<TfrmSousEnsemble>(QStringLiteral("actSousEnsemble"),
                                    QStringLiteral("frmSousEnsemble"));
    registerSheet<TfrmListeTaf>(QStringLiteral("actTaf"), QStringLiteral("frmListeTaf"));
    NewGrid::registerWriter(
        Taf::tafConfig().gridType,
        [](const QString& name, const std::optional<NewGrid::ModelGrid>& model) {
            return Taf::writeCostTable(Taf::tafData(), name, model);
        });
}

} // namespace zetan
