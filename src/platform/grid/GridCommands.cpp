/*
 * Toolbar actions that forward to GridModel's setters, acting on the grid's current cell, on every
 * cell of its selection, or on the current column or row index. Each call reads the current
 * position from the grid at the moment it runs, so the view must set the current cell or selection
 * first.
 */
#include "GridCommands.h"

#include <algorithm>

namespace zetan::GridCommands {

const QList<NamedColour>& colourButtons() {
    // Built once on first call and shared; the order of the entries is the order the list is
    // returned in.
    static const QList<NamedColour> colours{
        {QStringLiteral("Couleur blanche"), QColor()},
        {QStringLiteral("Couleur jaune"), QColor(255, 230, 128)},
        {QStringLiteral("Couleur rouge"), QColor(212, 0, 0)},
        {QStringLiteral("Couleur orange"), QColor(255, 102, 0)},
        {QStringLiteral("Couleur vert clair"), QColor(85, 212, 0)},
        {QStringLiteral("Couleur vert foncé"), QColor(51, 128, 0)},
    };
    return colours;
}

void setAlignment(GridModel& grid, CellAlignment alignment) {
    grid.setAlignment(grid.currentColumn(), grid.currentRow(), alignment);
}

void setBold(GridModel& grid, bool bold) {
    grid.setBold(grid.currentColumn(), grid.currentRow(), bold);
}

void setBackground(GridModel& grid, const QColor& colour) {
    grid.setBackground(grid.currentColumn(), grid.currentRow(), colour);
}

// Walks the selection row by row through selectedCell; an empty grid reports a count of zero, so
// nothing is touched.
void setSelectionBackground(GridModel& grid, const QColor& colour) {
    const int count = grid.selectedCellCount();
    for (int i = 0; i < count; ++i) {
        const QPoint cell = grid.selectedCell(i);
        grid.setBackground(cell.x(), cell.y(), colour);
    }
}

void insertColumn(GridModel& grid, bool after) {
    // The max keeps the index at zero or above before it is handed to insertColumns.
    grid.insertColumns(std::max(0, grid.currentColumn() + (after ? 1 : 0)));
}

void insertRow(GridModel& grid, bool after) {
    grid.insertRows(std::max(0, grid.currentRow() + (after ? 1 : 0)));
}

// Checked here so the caller gets false instead of a silent no-op from removeColumns.
bool removeColumn(GridModel& grid) {
    const int col = grid.currentColumn();
    if (col < 0 || col >= grid.columnCount())
        return false;
    grid.removeColumns(col);
    return true;
}

bool removeRow(GridModel& grid) {
    const int row = grid.currentRow();
    if (row < 0 || row >= grid.rowCount())
        return false;
    grid.removeRows(row);
    return true;
}

void freezeColumns(GridModel& grid) {
    // With the current column at 3, columns 0, 1 and 2 become fixed; at column 0 no column stays
    // fixed.
    grid.setFixedColumnCount(grid.currentColumn());
}

void unfreezeColumns(GridModel& grid) {
    // One fixed column is kept, the grid's header column.
    grid.setFixedColumnCount(1);
}

void freezeRows(GridModel& grid) {
    grid.setFixedRowCount(grid.currentRow());
}

void unfreezeRows(GridModel& grid) {
    grid.setFixedRowCount(1);
}

} // namespace zetan::GridCommands
