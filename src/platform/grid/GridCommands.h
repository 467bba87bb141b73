#pragma once

#include "GridModel.h"

#include <QColor>
#include <QString>

namespace zetan::GridCommands {

// What the grid toolbars do to a grid, on its current cell or its selection. No window
// and no question here: the toolbar asks before the deletions.

// The toolbar's fixed colours, with the hints that name them. "Couleur blanche" is
// no colour at all (the grid's default).
struct NamedColour {
    QString hint;
    QColor colour;
};
const QList<NamedColour>& colourButtons();

// Current cell only.
void setAlignment(GridModel& grid, CellAlignment alignment);
void setBold(GridModel& grid, bool bold);
void setBackground(GridModel& grid, const QColor& colour);
// Every selected cell ("Couleur des cellules").
void setSelectionBackground(GridModel& grid, const QColor& colour);

// One empty column (row) at the current one's index, or at the next index.
void insertColumn(GridModel& grid, bool after);
void insertRow(GridModel& grid, bool after);
// Remove the current column (row); false when there is none to remove.
bool removeColumn(GridModel& grid);
bool removeRow(GridModel& grid);

// "Figer les colonnes à gauche": every column left of the current one becomes fixed;
// "Annuler figer colonnes" goes back to one fixed column. Same for rows.
void freezeColumns(GridModel& grid);
void unfreezeColumns(GridModel& grid);
void freezeRows(GridModel& grid);
void unfreezeRows(GridModel& grid);

} // namespace zetan::GridCommands
