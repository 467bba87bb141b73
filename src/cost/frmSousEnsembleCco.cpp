#include "frmSousEnsembleCco.h"

#include "Datas_dmd.h"

namespace zetan {

const SubAssemblySheetConfig& costTargetSubAssemblySheet() {
    static const SubAssemblySheetConfig config{
        .sheetName = QStringLiteral("frmSousEnsembleCco"),
        .caption = QStringLiteral("Sous-ensembles CCO"),
        .product = &TdmdDatas::tblProduitCco,
        .subAssemblies = &TdmdDatas::tblSousEnsembleCco,
        .columns = {{QStringLiteral("SE_NOM"), QStringLiteral("Désignation")}},
        .zeroOnAdd = {},
        .targetCostField = QStringLiteral("PR_COUT"),
    };
    return config;
}

TfrmSousEnsembleCco::TfrmSousEnsembleCco(QWidget* parent)
    : TfrmSousEnsemble(costTargetSubAssemblySheet(), parent) {}

} // namespace zetan
