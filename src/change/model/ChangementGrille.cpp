/*
 * Builds and edits the change part of a change grid: a grey header row, then mission node rows,
 * each with detail child rows, below the characterisation grid or the function headers. The two
 * layOut functions build the whole grid, switch auto-recalculation on and recalculate once at the
 * end. addMission, addDetail and removeDetail edit the mission rows in place. writeChangeGrid
 * builds a fresh grid and stores it with its name, model key and function counter in a new
 * Changement row.
 */
#include "ChangementGrille.h"

#include "CaracterisationGrille.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "GridModel.h"

#include <algorithm>

namespace zetan::Changement {

namespace {

void writeHeading(GridModel& grid, int col, int row, const QString& text) {
    grid.setText(col, row, text);
    grid.setBold(col, row, true);
    grid.setAlignment(col, row, CellAlignment::Centre);
}

// The detail is inserted at child position 1 while the mission has no detail yet. The node's row
// is returned, not the detail's.
int appendMission(GridModel& grid, const QString& name, const QString& detail) {
    const int row = grid.addRow();
    grid.setText(1, row, name);
    grid.setBackground(1, row, Caracterisation::Yellow);
    grid.makeNode(row);
    const int child = grid.insertChildRow(row, 1);
    grid.setText(1, child, detail);
    return row;
}

} // namespace

bool isChangeHeader(const GridModel& grid, int row) {
    // Matches on column 1's text alone.
    return grid.text(1, row) == QLatin1String("PROJET DE CHANGEMENT");
}

void appendChangeSection(GridModel& grid) {
    using Caracterisation::TitleRow;
    // An empty spacer row separates the header from what is above it.
    grid.addRow();
    const int header = grid.addRow();
    // The header takes the height of TitleRow.
    grid.setRowHeight(header, grid.rowHeight(TitleRow));
    for (int col = 0; col < grid.columnCount(); ++col)
        grid.setBackground(col, header, Caracterisation::Grey);
    writeHeading(grid, 1, header, QStringLiteral("PROJET DE CHANGEMENT"));
    writeHeading(grid, 4, header, QStringLiteral("Ressources matérielles"));
    writeHeading(grid, 5, header, QStringLiteral("Ressources humaines"));
    // Function headers are copied from TitleRow for each column that exists when the section is
    // appended, so the header follows the grid's current function columns.
    for (int col = Caracterisation::FirstFunctionColumn; col < grid.columnCount(); ++col)
        writeHeading(grid, col, header, grid.text(col, TitleRow));

    // An empty row separates the header from the first mission.
    grid.addRow();
    appendMission(grid, QStringLiteral("MISSION 0"), QStringLiteral("Groupe de pilotage"));
    appendMission(grid, QStringLiteral("MISSION 1"), QStringLiteral("A faire"));
}

namespace {

qint64 finishWithModel(GridModel& grid, qint64 counter) {
    // Auto-recalculation is off while the section is appended, so the cell writes trigger no
    // recalculation until the single recalculate that follows.
    grid.setAutoRecalculate(false);
    appendChangeSection(grid);
    grid.setAutoRecalculate(true);
    grid.recalculate();
    return counter;
}

} // namespace

qint64 layOutWithModel(GridModel& grid, const NewGrid::ModelGrid& model,
                       const QList<StudyQueries::StudyFunction>& functions,
                       const QList<StudyQueries::CriteriaFamily>& families, QString* error) {
    // The counter returned by loadModel is passed through unchanged.
    return finishWithModel(grid, NewGrid::loadModel(grid, model, functions, families, error));
}

qint64 layOutWithModel(GridModel& grid, const NewGrid::ModelGrid& model, QString* error) {
    return finishWithModel(grid, NewGrid::loadModel(grid, model, error));
}

void layOutWithoutModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions) {
    NewGrid::startWithoutModel(grid, functions);
    appendChangeSection(grid);
    // Rows 1 and 2 only carried the function headers over to the change header.
    grid.removeRows(1, 2);
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

int addMission(GridModel& grid, const QString& name) {
    grid.expandAll();
    return appendMission(grid, name, QStringLiteral("A faire"));
}

int addDetail(GridModel& grid, int row) {
    // Only a node can take details. The new child goes at nodeSpan(row), after the mission's
    // existing rows.
    if (!grid.isNode(row))
        return -1;
    return grid.insertChildRow(row, grid.nodeSpan(row));
}

bool removeDetail(GridModel& grid, int row) {
    // Node rows are refused here; removeChildRow decides for rows in no mission.
    if (grid.isNode(row))
        return false;
    return grid.removeChildRow(row);
}

bool writeChangeGrid(const QString& name, const std::optional<NewGrid::ModelGrid>& model) {
    Dataset& changes = dmdDatas().tblChangement;
    // Any pending edit is posted and a row appended before a grid is built; either failure returns
    // false with nothing built.
    if (!G_Code::PostIfEditing(changes) || !changes.append())
        return false;
    GridModel grid;
    NewGrid::initWorkGrid(grid);
    // The counter stays 0 when the study has no function.
    qint64 functionCounter = 0;
    if (model) {
        functionCounter = layOutWithModel(grid, *model);
    } else {
        const QList<StudyQueries::StudyFunction> functions = StudyQueries::functionsByNumber();
        layOutWithoutModel(grid, functions);
        // The grid has every function's column: the next opening must add none.
        for (const StudyQueries::StudyFunction& f : functions)
            functionCounter = std::max(functionCounter, f.key);
    }
    grid.expandAll();
    // A grid without a model stores key 0. The chain stops at the first failed set or post, and
    // cancel then drops the appended row.
    const bool ok =
        changes.setValue(QStringLiteral("CH_NOM"), name) &&
        changes.setValue(QStringLiteral("CH_CARACTERISATION"), model ? model->key : 0) &&
        changes.setValue(QStringLiteral("CH_NB_FONCTION"), functionCounter) &&
        changes.setValue(QStringLiteral("CH_TABLEAU"), grid.save()) && changes.post();
    if (!ok)
        changes.cancel();
    return ok;
}

} // namespace zetan::Changement
