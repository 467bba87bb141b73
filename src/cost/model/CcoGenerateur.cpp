#include "CcoGenerateur.h"

#include "CcoGrille.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "GridModel.h"
#include "StudyQueries.h"

namespace zetan::Cco {

Taf::CostTableData ccoData() {
    return {ccoConfig(), dmdDatas().tblCco, dmdDatas().tblCcoCout};
}

namespace {

// The stored cross-sort result as the generation reads it; an empty grid when the
// cross-sort was never saved, so that the weights stay empty and the targets give 0.
// An unreadable result is not a storage failure: the table is made with empty weights and
// the reason is left in `notice`.
void loadCrossSortResult(GridModel& result, QString* notice) {
    result.setColumnCount(0);
    result.setRowCount(0);
    const QByteArray stored = StudyQueries::crossSortResultGrid();
    if (stored.isEmpty())
        return;
    QString error;
    if (!result.load(stored, &error)) {
        if (notice)
            *notice =
                QStringLiteral("La grille des résultats du tri croisé n'a pas pu être lue : %1")
                    .arg(error);
        result.setColumnCount(0);
        result.setRowCount(0);
        return;
    }
    result.recalculate();
    result.setFloatFormat(QStringLiteral("%.2f"));
}

bool generate(const QString& name, const std::optional<NewGrid::ModelGrid>& model,
              QString* notice) {
    const Taf::CostTableConfig& c = ccoConfig();
    TdmdDatas& d = dmdDatas();
    Dataset& table = d.tblCco;
    GridModel grid;
    const std::optional<Taf::StartedCostTable> started =
        Taf::startCostTable(c, table, name, model, grid);
    if (!started)
        return false;
    const QList<StudyQueries::StudyFunction>& functions = started->functions;
    GridModel crossSort;
    loadCrossSortResult(crossSort, notice);
    // The product being entered counts with its typed target.
    Dataset& product = d.tblProduitCco;
    const double target = product.isActive() && (!product.isEmpty() || product.isEditing())
                              ? product.value(QStringLiteral("PR_COUT")).toDouble()
                              : 0.0;

    appendHeader(grid, model.has_value());
    const int targetRow = appendTargets(grid, crossSort, target);
    // The sub-assemblies in the table's browse order: number order once their sheet was
    // opened.
    Dataset& subAssemblies = d.tblSousEnsembleCco;
    for (int i = 0; i < subAssemblies.recordCount(); ++i) {
        const QString s = subAssemblies.valueAt(i, QStringLiteral("SE_NOM")).toString();
        const int percentageRow = appendGroup(grid, s, int(functions.size()), targetRow);
        if (!d.tblCcoCout.append() || !d.tblCcoCout.setValue(c.costRow, percentageRow) ||
            !d.tblCcoCout.post())
            return false;
    }
    appendTotal(grid, StudyQueries::costRows({c.costTable, c.costOwner, c.costRow}, started->key));
    Taf::finish(grid, model.has_value());
    return Taf::storeCostTable(c, table, grid, started->highestFunction);
}

} // namespace

bool writeCostTargetTable(const QString& name, const std::optional<NewGrid::ModelGrid>& model,
                          QString* notice) {
    if (generate(name, model, notice))
        return true;
    dmdDatas().tblCcoCout.cancel();
    dmdDatas().tblCco.cancel();
    return false;
}

} // namespace zetan::Cco
