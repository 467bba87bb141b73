/*
 * Writes a new TAF row and its generated function-cost grid through the shared datasets.
 * startCostTable appends and posts the named row, puts it back in edit and starts the work grid.
 * generate then adds the header, one group per sub-assembly with a matching cost record, and the
 * total. storeCostTable writes the grid and the function counter and posts again. writeCostTable
 * wraps these steps and cancels both datasets when any step fails.
 */
#include "TafGenerateur.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "GridModel.h"
#include "StudyQueries.h"

namespace zetan::Taf {

CostTableData tafData() {
    return {tafConfig(), dmdDatas().tblTaf, dmdDatas().tblTafCout};
}

std::optional<StartedCostTable> startCostTable(const CostTableConfig& c, Dataset& table,
                                               const QString& name,
                                               const std::optional<NewGrid::ModelGrid>& model,
                                               GridModel& grid) {
    // Any pending edit is posted before the append, so the new row starts from no unsaved fields.
    if (!G_Code::PostIfEditing(table) || !table.append() || !table.setValue(c.nameField, name))
        return std::nullopt;
    if (model && !table.setValue(c.modelField, model->key))
        return std::nullopt;
    // The row is posted once with its name, so the key read next comes from a stored row. It is
    // then put back in edit so storeCostTable can write the grid into the same row and post it
    // again.
    if (!table.post() || !table.edit())
        return std::nullopt;
    StartedCostTable started;
    started.key = table.value(c.keyField).toLongLong();
    started.functions = StudyQueries::functionsByNumber();
    const std::optional<qint64> highest = StudyQueries::highestFunctionKey();
    // Without a highest function key the generation stops here, with the row already posted under
    // its name.
    if (!highest)
        return std::nullopt;
    started.highestFunction = *highest;
    NewGrid::initWorkGrid(grid);
    if (model)
        NewGrid::loadModel(grid, *model);
    else
        NewGrid::startWithoutModel(grid, started.functions);
    return started;
}

bool storeCostTable(const CostTableConfig& c, Dataset& table, const GridModel& grid,
                    qint64 highestFunction) {
    return table.setValue(c.gridField, grid.save()) &&
           table.setValue(c.countField, highestFunction) && table.post();
}

namespace {

bool generate(const CostTableData& data, const QString& name,
              const std::optional<NewGrid::ModelGrid>& model) {
    const CostTableConfig& c = data.config;
    GridModel grid;
    const std::optional<StartedCostTable> started =
        startCostTable(c, data.table, name, model, grid);
    if (!started)
        return false;
    const QList<StudyQueries::StudyFunction>& functions = started->functions;

    appendHeader(grid, model.has_value(), c.header);
    // The sub-assemblies in the table's browse order: number order once their sheet was
    // opened.
    Dataset& subAssemblies = dmdDatas().tblSousEnsemble;
    // Each sub-assembly adds one group to the grid and one cost record holding the grid row of
    // that group's cost line.
    for (int i = 0; i < subAssemblies.recordCount(); ++i) {
        const SubAssembly s{subAssemblies.valueAt(i, QStringLiteral("SE_NOM")).toString(),
                            subAssemblies.valueAt(i, QStringLiteral("SE_COUT")).toDouble()};
        const int costRow = appendGroup(grid, s, int(functions.size()));
        if (!data.costs.append() || !data.costs.setValue(c.costRow, costRow) || !data.costs.post())
            return false;
    }
    // The total is built from the cost rows read back for this key, so it sums the records just
    // posted rather than a local list.
    appendTotal(grid, StudyQueries::costRows({c.costTable, c.costOwner, c.costRow}, started->key));
    finish(grid, model.has_value());
    return storeCostTable(c, data.table, grid, started->highestFunction);
}

} // namespace

bool writeCostTable(const CostTableData& data, const QString& name,
                    const std::optional<NewGrid::ModelGrid>& model) {
    if (generate(data, name, model))
        return true;
    // Nothing stays pending in the shared tables; a row already posted keeps its name and
    // gets a base grid when it is opened.
    data.costs.cancel();
    data.table.cancel();
    return false;
}

} // namespace zetan::Taf
