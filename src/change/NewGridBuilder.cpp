/*
 * Keeps a table of grid writers by type name, filled by other areas, and prepares GridModel
 * contents for new grids: an empty work grid, a grid loaded from a model's stored table, or
 * function columns with no model. initWorkGrid and startWithoutModel switch automatic
 * recalculation off and wrap their changes in beginUpdate/endUpdate.
 */
#include "NewGridBuilder.h"

#include "CaracterisationGrille.h"
#include "GridModel.h"

#include <QHash>

namespace zetan::NewGrid {

namespace {

// A function-local static is built on first use, so registrations made at any time before use find
// the table ready.
QHash<QString, Writer>& writers() {
    static QHash<QString, Writer> table;
    return table;
}

} // namespace

void registerWriter(const QString& type, Writer w) {
    // A second writer for the same type replaces the first.
    writers().insert(type, std::move(w));
}

Writer writer(const QString& type) {
    // An unknown type yields an empty Writer, which callers test before calling.
    return writers().value(type);
}

void initWorkGrid(GridModel& grid) {
    grid.beginUpdate();
    grid.setAutoRecalculate(false);
    grid.clear();
    grid.setColumnCount(5);
    grid.setRowCount(10);
    grid.setFixedColumnCount(1);
    grid.setFixedRowCount(1);
    for (int row = 0; row < grid.rowCount(); ++row)
        grid.setRowHeight(row, grid.defaultRowHeight());
    // Set after the loop, so row 1 keeps 35 while every other row gets the default height.
    grid.setRowHeight(1, 35);
    grid.endUpdate();
}

qint64 loadModel(GridModel& grid, const ModelGrid& model, QString* error) {
    // With a stored table the study is not queried: empty function and family lists are passed.
    if (!model.table.isEmpty())
        return loadModel(grid, model, {}, {}, error);
    return loadModel(grid, model, StudyQueries::functionsByNumber(),
                     StudyQueries::familiesWithCriteria(), error);
}

qint64 loadModel(GridModel& grid, const ModelGrid& model,
                 const QList<StudyQueries::StudyFunction>& functions,
                 const QList<StudyQueries::CriteriaFamily>& families, QString* error) {
    // Only a table that loads turns recalculation back on; a table that fails falls through to the
    // base grid like a missing one.
    if (!model.table.isEmpty() && grid.load(model.table, error)) {
        grid.setAutoRecalculate(true);
        grid.recalculate();
        return model.functionCounter;
    }
    // The initial 5 columns are narrower than the change header: lay out what the
    // model's own sheet shows for a grid never saved.
    return Caracterisation::buildBaseGrid(grid, functions, families,
                                          Caracterisation::Variant::Characterisation);
}

void startWithoutModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions) {
    using namespace Caracterisation;
    grid.beginUpdate();
    grid.setAutoRecalculate(false);
    grid.clear();
    grid.setRowHeight(TitleRow, 50);
    // The column count stops at FirstFunctionColumn so that each addColumn below appends one
    // function after the fixed columns.
    grid.setColumnCount(FirstFunctionColumn);
    grid.setRowCount(FirstDataRow);
    grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    for (const StudyQueries::StudyFunction& f : functions) {
        const int col = grid.addColumn();
        grid.setText(col, TitleRow, functionHeader(f.number, f.name));
        grid.setBackground(col, TitleRow, Grey);
        grid.setBold(col, TitleRow, true);
        grid.setBackground(col, TotalRow, Grey);
        grid.setBold(col, TotalRow, true);
        grid.setAlignment(col, TotalRow, CellAlignment::Centre);
    }
    grid.setRowCount(2);
    grid.setRowHeight(TitleRow, 50);
    grid.endUpdate();
}

} // namespace zetan::NewGrid
