#pragma once

#include "WordTable.h"

#include <QList>
#include <QString>

namespace zetan {

class GridModel;

// A grid of the study as document tables: the cells as the grid shows them (values in
// French, bold, alignment, fill), the header rows repeated on every page, row-group titles
// across the table, the column widths of the grid scaled to the page.
namespace GridTables {

// How the grid is read, as its picture was drawn.
enum class Look {
    // Every column and row; the fixed rows are the header; formulas show as the grid
    // shows them (the cross-sort grids).
    Plain,
    // From column 1 and row 1; row 1 holds the titles (the stored grids of the tables).
    Spread,
};

// Below this share of the width it has on screen, a column would squeeze its text.
constexpr double MinScale = 0.7;
// Text grows with the room, up to this size.
constexpr double MaxFontSize = 10;

// One table when the grid fits the upright page, or the landscape one; wider, its function
// columns (titled "F<n>" or "F<n> : …") are shared out between several landscape tables of
// at most the same number of functions, each repeating the columns before them, so that no
// text is under 8 pt. `title` goes above the first table; the parts say which functions they
// hold.
QList<WordTable> tablesOf(const GridModel& grid, Look look, const WordTextWidths& page,
                          const QString& title = {});

} // namespace GridTables
} // namespace zetan
