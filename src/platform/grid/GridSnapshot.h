#pragma once

#include <QImage>
#include <QString>

namespace zetan {

class GridModel;

// Pictures of grids for the reports and the "png" exports. Both write PNG data whatever
// the file name's extension and return false, with a French message in *error, when the
// file cannot be written (the previous file is then left as it was).

// A formula grid whose row 1 holds the column titles: columns from 1 and rows from 1
// are drawn (titles on light grey, in bold), formulas as their computed values. The
// picture is sized for every column and row, so the undrawn column 0 and row 0 leave
// a transparent strip on the right and at the bottom.
QImage spreadGridImage(const GridModel& grid, double scale);
bool SpreadGridSnapshot(const QString& fileName, const GridModel& grid, double scale,
                        QString* error = nullptr);

// A plain grid, every cell drawn as displayed, texts longer than 30 characters cut to
// 30 followed by "...", bold cells on light grey, each cell in its own alignment.
QImage plainGridImage(const GridModel& grid, double scale);
bool GridSnapshot(const QString& fileName, const GridModel& grid, double scale,
                  QString* error = nullptr);

} // namespace zetan
