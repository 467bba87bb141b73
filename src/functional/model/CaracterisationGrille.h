#pragma once

#include "StudyQueries.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace zetan {

class GridModel;

// The base grid that crosses the criteria (rows, grouped by family) with the functions
// (columns), kept apart from the windows so that it can be checked on plain grids. The
// characterisation grids build it as it is; the change grids and the function-cost tables
// build their variant.
//
//   column 0 | 1 criteria | 2 level | 3 flexibility | 4, 5 situations | 6 weight | 7.. F<n>
//   row 1: titles (50 high); row 2: "CRITERES" and the column totals; from row 3: each
//   family (yellow, a node in the characterisation grid) followed by its criteria.
//
// Weights are =SUM(G<r>:<last><r>), totals =SUM(<X>3:<X><last row>); column letters come
// from the grid's column naming, so any number of functions gives valid references.
namespace Caracterisation {

enum class Variant {
    // Titles of columns 2 to 6 in row 1, row 2 grey there, criteria as children of their
    // family's node, column 0 30 wide.
    Characterisation,
    // Change grids and function-cost tables: titles in row 2 (row 1 grey and empty there),
    // row 2 not grey there, criteria as plain rows, column 0 left to the grid.
    ChangeAndCost,
};

inline const QColor Grey{216, 216, 216};
inline const QColor Yellow{255, 230, 128};
inline const QColor White{255, 255, 255};

constexpr int TitleRow = 1;
constexpr int TotalRow = 2;
constexpr int FirstDataRow = 3;
constexpr int WeightColumn = 6;
constexpr int FirstFunctionColumn = 7;

// "F" + number + " : " + wording, the header of a function's column.
QString functionHeader(int number, const QString& name);
// "=SUM(G5:J5)"; empty when there is no function column to sum.
QString rowSumFormula(int row, int functionCount);
// "=SUM(G3:G14)"; empty when there is no data row below the totals.
QString columnTotalFormula(int column, int lastRow);

// Clears the grid and lays out the base grid for these functions (in FE_NUMERO order) and
// families (in FA_COMPTEUR order, each with its criteria in order). Returns the function
// counter to record with the grid: the highest FE_COMPTEUR of `functions`, 0 when none,
// so that the next opening adds no column for a function already there.
qint64 buildBaseGrid(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions,
                     const QList<StudyQueries::CriteriaFamily>& families,
                     Variant variant = Variant::Characterisation);

// The step each grid sheet runs on opening: when `highestKey` (max FE_COMPTEUR) is above
// `recorded`, appends one column for the function of that key, headed and centred, with no
// formula and no colour. Returns the counter to record (`highestKey`) whenever it differs,
// nullopt when the grid is up to date. Below `recorded` (the newest functions deleted) or
// a key no function has, no column is added.
std::optional<qint64> addNewFunctionColumn(GridModel& grid,
                                           const QList<StudyQueries::StudyFunction>& functions,
                                           qint64 highestKey, qint64 recorded);

// Reading of a function column's header for "Editer la fonction": the number after "F"
// in the code before the first ":" (0 when there is none) and the trimmed wording after it,
// whole even when it holds ":" itself.
struct HeaderParts {
    QString code;
    int number = 0;
    QString text;
};
HeaderParts splitHeader(const QString& header);

} // namespace Caracterisation

} // namespace zetan
