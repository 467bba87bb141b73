/*
 * Sets up the new-grid dialog's work grid and keeps the table of writers, keyed by grid type, that
 * other areas register. loadModel loads a model's stored grid and recalculates it; when the model
 * has no bytes or they fail to load, it builds the characterisation base grid and returns the
 * counter that build gives, not the model's recorded one. startWithoutModel starts a grid with one
 * headed column per function. initWorkGrid and startWithoutModel lay out between beginUpdate and
 * endUpdate with automatic recalculation off.
 */
#include "NewGridBuilder.h"

#include "CaracterisationGrille.h"
#include "GridModel.h"

#include <QHash>

namespace zetan::NewGrid {

namespace {

// A function-local static, so the table exists on first use even when a writer registers during
// start-up, before other statics are ready.
QHash<QString, Writer>& writers() {
    static QHash<QString, Writer> table;
    return table;
}

} // namespace

void registerWriter(const QString& type, Writer w) {
    // insert replaces the writer already held for the same type.
    writers().insert(type, std::move(w));
}

Writer writer(const QString& type) {
    // An unknown type gives a default-constructed, empty std::function, which callers must test
    // before calling.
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
    // Every row gets the default height first, so only row 1 differs.
    for (int row = 0; row < grid.rowCount(); ++row)
        grid.setRowHeight(row, grid.defaultRowHeight());
    grid.setRowHeight(1, 35);
    grid.endUpdate();
}

namespace {

// Loads a saved model; false when it was never saved or cannot be read.
bool loadSaved(GridModel& grid, const ModelGrid& model, QString* error) {
    // An empty table skips the load; a failed load leaves its reason in `error`, and the caller
    // builds the base grid instead.
    if (model.table.isEmpty() || !grid.load(model.table, error))
        return false;
    // Recalculation is switched on here because the layout steps leave it off.
    grid.setAutoRecalculate(true);
    grid.recalculate();
    return true;
}

// The initial 5 columns are narrower than the change header: a model never saved gets
// what its own sheet shows for it, the characterisation base grid.
qint64 buildModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions,
                  const QList<StudyQueries::CriteriaFamily>& families) {
    return Caracterisation::buildBaseGrid(grid, functions, families,
                                          Caracterisation::Variant::Characterisation);
}

} // namespace

qint64 loadModel(GridModel& grid, const ModelGrid& model, QString* error) {
    // A saved model's recorded counter goes with its grid; otherwise the counter comes from the
    // grid just built.
    if (loadSaved(grid, model, error))
        return model.functionCounter;
    return buildModel(grid, StudyQueries::functionsByNumber(),
                      StudyQueries::familiesWithCriteria());
}

qint64 loadModel(GridModel& grid, const ModelGrid& model,
                 const QList<StudyQueries::StudyFunction>& functions,
                 const QList<StudyQueries::CriteriaFamily>& families, QString* error) {
    if (loadSaved(grid, model, error))
        return model.functionCounter;
    // Same fallback as above, but on the caller's lists, so the study is not read.
    return buildModel(grid, functions, families);
}

void startWithoutModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions) {
    using namespace Caracterisation;
    grid.beginUpdate();
    grid.setAutoRecalculate(false);
    grid.clear();
    grid.setRowHeight(TitleRow, 50);
    grid.setColumnCount(FirstFunctionColumn);
    grid.setRowCount(FirstDataRow);
    grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    // Each function is appended after the fixed columns in list order, its title row headed, grey
    // and bold.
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
