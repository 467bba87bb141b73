/*
 * Builds the cost-allocation grid and reads results out of it. generate writes a grey header row,
 * then one group per sub-assembly (a yellow summary row with a percentage child and a cost child),
 * then a total row that sums the cost rows. Every computed cell holds a formula built from cell
 * names. Automatic recalculation is off while the grid is built, and finish turns it back on and
 * computes once. costBars and weightBars turn finished grids into chart bars; analysisCopy copies
 * a grid from its header row down.
 */
#include "TafGrille.h"

#include "BarChart.h"
#include "Formula.h"
#include "G_Code.h"
#include "GridModel.h"

namespace zetan::Taf {

namespace {

void boldCentred(GridModel& grid, int col, int row) {
    grid.setBold(col, row, true);
    grid.setAlignment(col, row, CellAlignment::Centre);
}

// "=" and the terms joined by "+".
QString joinTerms(const QStringList& terms) {
    return QLatin1Char('=') + terms.join(QLatin1Char('+'));
}

} // namespace

// Built once on first use; the values must follow the declaration order of CostTableConfig's
// fields.
const CostTableConfig& tafConfig() {
    static const CostTableConfig config{
        QStringLiteral("TAF"),
        QStringLiteral("Taf"),
        QStringLiteral("TA_COMPTEUR"),
        QStringLiteral("TA_NOM"),
        QStringLiteral("TA_TABLEAU"),
        QStringLiteral("TA_CARACTERISATION"),
        QStringLiteral("TA_NB_FONCTION"),
        QStringLiteral("TA_TEXTE"),
        {QStringLiteral("TA_HISTO_1"), QStringLiteral("TA_HISTO_2")},
        QStringLiteral("Taf_Cout"),
        QStringLiteral("TC_TAF"),
        QStringLiteral("TC_ROW"),
        QStringLiteral("TAF"),
        QStringLiteral("frmTaf"),
        QStringLiteral("Saisie TAF"),
        QStringLiteral("Liste des tableaux d'affectation des coûts aux fonctions (TAF)"),
        QStringLiteral("frmListeTaf"),
        QStringLiteral("Liste des TAF"),
        QStringLiteral("Tableau d'affectation des coûts aux fonctions"),
        QStringLiteral("Taf.xlsx"),
        true,  // the base grid for a missing one
        false, // pictures through TempFolder
        {},    // Taf::costBars
        {},    // no sub-assembly table
    };
    return config;
}

// Without a model the grid is cut to two rows; row 1 must hold the function names, because the
// header copies them into its function columns and takes its height from that row.
int appendHeader(GridModel& grid, bool withModel, const QString& header) {
    grid.setAutoRecalculate(false);
    grid.setFloatFormat(QStringLiteral("%.2f"));
    if (!withModel) {
        grid.setRowCount(2);
        grid.setRowHeight(1, 50);
    }
    grid.addRow(); // separator
    const int row = grid.addRow();
    grid.setRowHeight(row, grid.rowHeight(1));
    for (int col = 0; col < grid.columnCount(); ++col)
        grid.setBackground(col, row, Grey);
    grid.setText(LabelColumn, row, header);
    grid.setText(CostColumn, row, QStringLiteral("Coût previsionnel"));
    grid.setText(TotalColumn, row, QStringLiteral("Total"));
    for (int col : {LabelColumn, CostColumn, TotalColumn})
        boldCentred(grid, col, row);
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        boldCentred(grid, col, row);
        grid.setText(col, row, grid.text(col, 1));
    }
    return row;
}

// Returns the cost row, which the total row sums.
int appendGroup(GridModel& grid, const SubAssembly& subAssembly, int functionCount) {
    const int s = grid.addRow();
    grid.setText(LabelColumn, s, subAssembly.name);
    for (int col : {LabelColumn, CostColumn, TotalColumn})
        grid.setBackground(col, s, Yellow);
    grid.setAlignment(CostColumn, s, CellAlignment::Centre);
    grid.setAlignment(TotalColumn, s, CellAlignment::Centre);
    grid.makeNode(s, 1);

    const int p = grid.insertChildRow(s, 1);
    grid.setText(LabelColumn, p, QStringLiteral("  Pourcentage"));
    grid.setRowBackground(p, LightGreen);
    // The column naming goes on past Z, so any number of functions sums.
    const int last = TotalColumn + functionCount;
    grid.setText(
        TotalColumn, p,
        QStringLiteral("=SUM(%1:%2)").arg(cellName(FirstFunctionColumn, p), cellName(last, p)));
    for (int col = TotalColumn; col < grid.columnCount(); ++col)
        grid.setAlignment(col, p, CellAlignment::Centre);

    const int q = grid.insertChildRow(s, 2);
    grid.setText(LabelColumn, q, QStringLiteral("  Coût"));
    grid.setRowBackground(q, LightOrange);
    grid.setNumber(CostColumn, q, subAssembly.cost);
    grid.setAlignment(CostColumn, q, CellAlignment::Centre);
    const QString cost = cellName(CostColumn, q);
    for (int col = TotalColumn; col < grid.columnCount(); ++col) {
        // Each cell is the cost times its percentage over 100: a cost of 200 and 25 % give 50. In
        // the Total column the percentage is the sum of all functions.
        grid.setText(col, q, QStringLiteral("=%1*(%2/100)").arg(cost, cellName(col, p)));
        grid.setAlignment(col, q, CellAlignment::Centre);
    }

    // The summary row repeats its group's cost and its cost row's total.
    grid.setText(CostColumn, s, QLatin1Char('=') + cost);
    grid.setText(TotalColumn, s, QLatin1Char('=') + cellName(TotalColumn, q));
    return q;
}

// Two cost rows give "=" followed by the two cell names joined by "+"; an empty list gives "="
// alone.
QString sumOfRows(int column, const QList<int>& costRows) {
    QStringList terms;
    for (int row : costRows)
        terms << cellName(column, row);
    return joinTerms(terms);
}

int appendTotal(GridModel& grid, const QList<int>& costRows) {
    const int t = grid.addRow();
    grid.setText(LabelColumn, t, QStringLiteral("Total des coûts"));
    grid.setBold(LabelColumn, t, true);
    grid.setText(CostColumn, t, sumOfRows(CostColumn, costRows));
    boldCentred(grid, CostColumn, t);
    for (int col = TotalColumn; col < grid.columnCount(); ++col) {
        grid.setText(col, t, sumOfRows(col, costRows));
        boldCentred(grid, col, t);
    }
    return t;
}

// Without a model, removes rows 1 and 2: the function row that the header copied and the
// separator.
void finish(GridModel& grid, bool withModel) {
    if (!withModel)
        grid.removeRows(1, 2);
    grid.setAutoRecalculate(true);
    grid.recalculate();
}

QList<int> generate(GridModel& grid, bool withModel, int functionCount,
                    const QList<SubAssembly>& subAssemblies, const QString& header) {
    appendHeader(grid, withModel, header);
    QList<int> costRows;
    for (const SubAssembly& s : subAssemblies)
        costRows << appendGroup(grid, s, functionCount);
    appendTotal(grid, costRows);
    finish(grid, withModel);
    return costRows;
}

// Reads the last row, the total, and rounds each function column to a whole number; a cell with no
// number counts as 0, and the labels run F1, F2 and so on from the Total column.
QList<chart::Bar> costBars(const GridModel& grid) {
    QList<chart::Bar> bars;
    const int last = grid.rowCount() - 1;
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        const double value = double(G_Code::RoundDecimals(0, grid.number(col, last).value_or(0)));
        bars.append({QStringLiteral("F%1").arg(col - TotalColumn), value, CostColour});
    }
    return bars;
}

QList<chart::Bar> weightBars(const GridModel& crossSortResult) {
    QList<chart::Bar> bars;
    // Skips row 0 and the last row, and reads column 4; text that is not an integer gives 0.
    for (int row = 1; row <= crossSortResult.rowCount() - 2; ++row) {
        bool ok = false;
        const int value = crossSortResult.valueText(4, row).trimmed().toInt(&ok);
        bars.append({crossSortResult.text(0, row), ok ? double(value) : 0.0, WeightColour});
    }
    return bars;
}

// Every node of the source is expanded first, so the saved copy holds every child row; when the
// header sits above row 2, no row is removed.
void analysisCopy(GridModel& taf, GridModel& copy, const QString& header) {
    taf.expandAll();
    copy.load(taf.save());
    const QPoint found = copy.findText(header, SearchIn::Column, LabelColumn, true);
    if (found.y() > 1)
        copy.removeRows(0, found.y() - 1);
    copy.setAutoRecalculate(true);
    copy.recalculate();
}

} // namespace zetan::Taf
