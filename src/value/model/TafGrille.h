#pragma once

#include "GridUpdate.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zetan {

class GridModel;

namespace chart {
struct Bar;
}

// The function-cost table (TAF) kept apart from the windows: the names of its tables and
// fields, the cost part appended under the base grid, and what the analysis tab draws
// from the grid. The cost-target tables are the same sheets over other names, hence the
// names in one place.
//
//   row 1 (model rows above it when a model was used): "TAF" | "Coût prévisionnel" | ... |
//     "Total" | the function headers
//   per sub-assembly: the sub-assembly (yellow, a node), "  Pourcentage" (typed from G on),
//     "  Coût" (its cost spread by the percentages)
//   "Total des coûts": the sums of the cost rows
namespace Taf {

// The tables and fields one kind of cost table lives in.
struct CostTableConfig {
    QString gridType;     // the builder's type
    QString table;        // the tables' own table
    QString keyField;     // its automatic key
    QString nameField;    // designation
    QString gridField;    // the stored grid
    QString modelField;   // key of the characterisation grid used as model
    QString countField;   // highest function key given a column
    QString textField;    // the analysis text
    QStringList pictures; // the chart pictures stored by "Valider"
    QString costTable;    // the cost rows written at generation
    QString costOwner;    // their link to the table's key
    QString costRow;      // their grid row number
    QString header;       // column 1 of the header row
    QString sheetName;    // the editing sheet's component name
    QString sheetCaption; // its caption
    QString listTitle;    // the list sheet's title band
    QString listName;     // the list sheet's component name
    QString listCaption;  // its caption
    QString gridTitle;    // the accessible name of the editing sheet's grid
    QString workbookFile; // the file name "Exporter la grille" proposes
    // A table whose stored grid is missing gets the characterisation base grid; without
    // it, an empty grid.
    bool baseLayout = true;
    // The chart pictures go through DocumentsFolder rather than TempFolder.
    bool picturesInDocuments = false;
    // The cost chart's bars from the grid; costBars below when empty.
    std::function<QList<chart::Bar>(const GridModel&)> costBars;
    // Fills the analysis tab's sub-assembly cost table from the grid; no table when empty.
    std::function<void(GridModel& grid, GridModel& table)> subAssemblyTable;
    // What the grid was built from, and how "Mettre à jour" lays out groups and total.
    QString sourceField;
    StudyQueries::GridKind kind = StudyQueries::GridKind::FunctionCost;
    const GridUpdate::CostGroups& (*groups)() = nullptr;
};
const CostTableConfig& tafConfig();
// The function-cost groups as "Mettre à jour" adds them: sub-assembly, percentage, cost.
const GridUpdate::CostGroups& costGroups();

inline const QColor Grey{216, 216, 216};
inline const QColor Yellow{255, 230, 128};
inline const QColor LightGreen{218, 245, 205};
inline const QColor LightOrange{253, 219, 198};
inline const QColor WeightColour{130, 155, 254};
inline const QColor CostColour{97, 204, 91};

constexpr int LabelColumn = 1;
constexpr int CostColumn = 2;
constexpr int TotalColumn = 6;
constexpr int FirstFunctionColumn = 7;

// A sub-assembly as the generator reads it; a null cost is 0.
struct SubAssembly {
    QString name;
    double cost = 0;
};

// Turns recalculation off, sets "%.2f", cuts a grid without model to its function header
// row, and appends the separator and the header row. Returns the header row.
int appendHeader(GridModel& grid, bool withModel, const QString& header);

// Appends one group (sub-assembly, percentage, cost rows) with ranges over
// `functionCount` function columns; returns the cost row.
int appendGroup(GridModel& grid, const SubAssembly& subAssembly, int functionCount);

// "=B4+B7" from the cost rows; "=" alone when there is none.
QString sumOfRows(int column, const QList<int>& costRows);
// Appends "Total des coûts" over these cost rows; returns its row.
int appendTotal(GridModel& grid, const QList<int>& costRows);

// Without a model, drops the function header row and the empty row under it so that the
// header becomes row 1; then recalculates with automatic recalculation on.
void finish(GridModel& grid, bool withModel);

// The whole generation on a grid, the cost rows coming from the groups themselves (the
// sheets take them back from the study): the base must already be in `grid` (a model
// loaded, or NewGrid::startWithoutModel). Returns the cost rows as numbered before `finish`.
QList<int> generate(GridModel& grid, bool withModel, int functionCount,
                    const QList<SubAssembly>& subAssemblies, const QString& header);

// Typing in a cost table. The percentage cells of the sub-assembly rows (from G on) take
// a number, "50 %" or "50%"; the cost and target amounts (column B of the "  Coût" and
// "Coût objectif" rows) take a number, "," or "." for the decimals; a formula and an
// emptied cell go through; any other cell is free text.
enum class InputKind { Free, Percent, Amount };
InputKind inputKind(const GridModel& grid, int col, int row);
// The text to store for what was typed ("50 %" stores "50"), or nullopt and a French
// message saying what the cell takes.
std::optional<QString> checkInput(const GridModel& grid, int col, int row, const QString& typed,
                                  QString* message);

// A row of percentages meant to total 100 that does not: the "Total" cell of a TAF
// sub-assembly, a function's cell of the CCO "Total pourcentages" row. The remark names
// it ("Les pourcentages de « Moteur » font 110 %."); empty for any other cell.
QString percentRemark(const GridModel& grid, int col, int row);
// Every such remark of the grid, top to bottom.
QStringList percentRemarks(const GridModel& grid);

// The analysis tab.
// One bar per function column ("F1"...), the last row's value rounded to a whole number.
QList<chart::Bar> costBars(const GridModel& grid);
// One bar per function of the cross-sort result (rows 1 to count - 2): code and
// "% corrigé" read as a whole number, 0 when it is not one.
QList<chart::Bar> weightBars(const GridModel& crossSortResult);
// Copies `taf` (its groups expanded) into `copy` and cuts the rows above the separator
// that precedes the `header` row, so that the header comes first under the fixed row.
void analysisCopy(GridModel& taf, GridModel& copy, const QString& header);

} // namespace Taf

} // namespace zetan
