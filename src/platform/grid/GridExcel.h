#pragma once

#include <QString>

namespace zetan {

class GridModel;

// Writes the grid as an .xlsx workbook with one sheet named "Grille". Grid column c and
// row r (both from 1) go to the sheet's column c and row r, so "A1" stays A1 and the
// formulas are written as they are, with their computed values. Texts, numbers, colours,
// bold, alignment, word wrap, widths and heights carry over; the fixed column 0 and row 0
// do not. Replaces an existing file only once the new one is complete. Returns false with
// a French message when the file cannot be written.
bool writeGridWorkbook(const GridModel& grid, const QString& fileName, QString* error = nullptr);

} // namespace zetan
