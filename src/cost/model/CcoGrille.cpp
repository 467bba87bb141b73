/*
 * Builds and reads the cost-target (CCO) grid. The configuration and the groups plug it into the
 * shared Taf cost-table machinery and the "Mettre à jour" update. Generation must run in order:
 * header, then weights and targets, which return the target row every group's formulas point at,
 * then one group per sub-assembly, whose percentage rows feed the total, then Taf::finish. The
 * analysis readers all anchor on the "CCO" header row: the target row is two below it, and yellow
 * rows below that are sub-assemblies. The readers turn the grid into cost bars and a two-column
 * sub-assembly cost table.
 */
#include "CcoGrille.h"

#include "BarData.h"
#include "Formula.h"
#include "G_Code.h"
#include "GridModel.h"
#include "NumberFormat.h"

#include <algorithm>

namespace zetan::Cco {

using Taf::FirstFunctionColumn;
using Taf::LabelColumn;
using Taf::TotalColumn;
// In the weight row this column holds 100 and in the target row the product's target, which every
// function share multiplies.
constexpr int AmountColumn = Taf::CostColumn;

namespace {

void centre(GridModel& grid, int col, int row) {
    grid.setAlignment(col, row, CellAlignment::Centre);
}

} // namespace

// A function-local static, so the configuration is built once on first use and the same reference
// is handed out afterwards; the bar and group hooks point at this file's functions.
const Taf::CostTableConfig& ccoConfig() {
    static const Taf::CostTableConfig config{
        .gridType = QStringLiteral("CCO"),
        .table = QStringLiteral("Cco"),
        .keyField = QStringLiteral("CC_COMPTEUR"),
        .nameField = QStringLiteral("CC_NOM"),
        .gridField = QStringLiteral("CC_TABLEAU"),
        .modelField = QStringLiteral("CC_CARACTERISATION"),
        .countField = QStringLiteral("CC_NB_FONCTION"),
        .textField = QStringLiteral("CC_TEXTE"),
        .pictures = {QStringLiteral("CC_HISTO_1"), QStringLiteral("CC_HISTO_2"),
                     QStringLiteral("CC_HISTO_3")},
        .costTable = QStringLiteral("Cco_Cout"),
        .costOwner = QStringLiteral("OC_CCO"),
        .costRow = QStringLiteral("OC_ROW"),
        .header = QStringLiteral("CCO"),
        .sheetName = QStringLiteral("frmCco"),
        .sheetCaption = QStringLiteral("Saisie CCO"),
        .listTitle = QStringLiteral("Liste des tableaux CCO"),
        .listName = QStringLiteral("frmListeCco"),
        .listCaption = QStringLiteral("Tableaux CCO"),
        .gridTitle = QStringLiteral("Tableau CCO"),
        .workbookFile = QStringLiteral("Cco.xlsx"),
        .baseLayout = false,
        .picturesInDocuments = true,
        .costBars = &costBars,
        .subAssemblyTable =
            [](GridModel& grid, GridModel& table) {
                // subAssemblyCosts expands every node of `grid` before reading, which is why the
                // hook takes the grid by non-const reference.
                fillSubAssemblyTable(table, subAssemblyCosts(grid));
            },
        .sourceField = QStringLiteral("CC_SOURCE"),
        .kind = StudyQueries::GridKind::CostTarget,
        .groups = &costGroups,
    };
    return config;
}

// The same static-once pattern; the lambdas let an update append a group to an existing grid and
// rebuild its total from the percentage rows it collects.
const GridUpdate::CostGroups& costGroups() {
    static const GridUpdate::CostGroups groups{
        QStringLiteral("Total pourcentages"),
        1, // the "  Pourcentage" row
        false,
        [](GridModel& grid, const StudyQueries::SubAssemblyRow& s, int functionCount) {
            // The target row is found by its label rather than by position, because in a stored
            // grid model rows or earlier groups may sit anywhere above the new group.
            const int target =
                grid.findText(QStringLiteral("Coût objectif"), SearchIn::Column, LabelColumn, true)
                    .y();
            appendGroup(grid, s.name, functionCount, target);
        },
        [](GridModel& grid, const QList<int>& rows) { appendTotal(grid, rows); },
    };
    return groups;
}

int appendHeader(GridModel& grid, bool withModel) {
    const int row = Taf::appendHeader(grid, withModel, ccoConfig().header);
    grid.setText(AmountColumn, row, QStringLiteral("Coût objectif"));
    return row;
}

// With an empty result grid, `weights` is -1, so no weight is written, the cells stay blank and
// every function share evaluates to 0.
int appendTargets(GridModel& grid, const GridModel& crossSortResult, double target) {
    const int w = grid.addRow();
    grid.setText(LabelColumn, w, QStringLiteral("Pourcentage par fonction"));
    grid.setNumber(AmountColumn, w, 100);
    centre(grid, AmountColumn, w);
    // "% corrigé" is the result's last column; its rows follow the functions' order.
    const int weights = crossSortResult.columnCount() - 1;
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        // k counts from TotalColumn, matching the F1, F2 bar labels, so the n-th function column
        // takes row n of the result; formula cells are copied as their computed text so no
        // reference to the result grid enters this grid.
        const int k = col - TotalColumn;
        if (weights >= 0 && k < crossSortResult.rowCount()) {
            grid.setText(col, w,
                         crossSortResult.isFormula(weights, k)
                             ? crossSortResult.valueText(weights, k)
                             : crossSortResult.text(weights, k));
        }
        centre(grid, col, w);
    }

    const int c = grid.addRow();
    grid.setText(LabelColumn, c, QStringLiteral("Coût objectif"));
    grid.setNumber(AmountColumn, c, target);
    centre(grid, AmountColumn, c);
    const QString amount = cellName(AmountColumn, c);
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        // Each function share is the target times its weight over 100: for example, a target of
        // 1000 and a weight of 25 give 250.
        grid.setText(col, c, QStringLiteral("=%1*(%2/100)").arg(amount, cellName(col, w)));
        centre(grid, col, c);
    }
    // The blank row is what subAssemblyCosts starts from (header + 3), so the first group's yellow
    // row lies after it.
    grid.addRow(); // blank
    return c;
}

// The group is a node row with two child rows inserted under it: the percentage row, left blank
// for typing, and the cost row, computed from it. The percentage row is returned because the total
// and the Cco_Cout rows refer to it.
int appendGroup(GridModel& grid, const QString& subAssembly, int functionCount, int targetRow) {
    const int s = grid.addRow();
    grid.setText(LabelColumn, s, subAssembly);
    grid.setBackground(LabelColumn, s, Taf::Yellow);
    grid.setBackground(TotalColumn, s, Taf::Yellow);
    centre(grid, AmountColumn, s);
    centre(grid, TotalColumn, s);
    grid.makeNode(s, 1);

    const int p = grid.insertChildRow(s, 1);
    grid.setText(LabelColumn, p, QStringLiteral("  Pourcentage"));
    grid.setRowBackground(p, Taf::LightGreen);
    for (int col = TotalColumn; col < grid.columnCount(); ++col)
        centre(grid, col, p);

    const int q = grid.insertChildRow(s, 2);
    grid.setText(LabelColumn, q, QStringLiteral("  Coût"));
    grid.setRowBackground(q, Taf::LightOrange);
    // The column naming goes on past Z, so any number of functions sums.
    grid.setText(
        TotalColumn, q,
        QStringLiteral("=SUM(%1:%2)")
            .arg(cellName(FirstFunctionColumn, q), cellName(TotalColumn + functionCount, q)));
    centre(grid, TotalColumn, q);
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        // A function's cost for this sub-assembly is its share of the target times the typed
        // percentage: a share of 250 and 40 give 100.
        grid.setText(
            col, q, QStringLiteral("=%1*(%2/100)").arg(cellName(col, targetRow), cellName(col, p)));
        centre(grid, col, q);
    }

    // The node row repeats the cost row's total, so subAssemblyCosts can read a sub-assembly's
    // cost from its yellow row.
    grid.setText(TotalColumn, s, QLatin1Char('=') + cellName(TotalColumn, q));
    return p;
}

int appendTotal(GridModel& grid, const QList<int>& percentageRows) {
    const int t = grid.addRow();
    grid.setText(LabelColumn, t, QStringLiteral("Total pourcentages"));
    grid.setBold(LabelColumn, t, true);
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        grid.setText(col, t, Taf::sumOfRows(col, percentageRows));
        grid.setBold(col, t, true);
        centre(grid, col, t);
    }
    return t;
}

// The percentage rows are collected while the groups are appended, before Taf::finish runs last.
QList<int> generate(GridModel& grid, bool withModel, int functionCount,
                    const GridModel& crossSortResult, double target,
                    const QStringList& subAssemblies) {
    appendHeader(grid, withModel);
    const int targetRow = appendTargets(grid, crossSortResult, target);
    QList<int> percentageRows;
    for (const QString& s : subAssemblies)
        percentageRows << appendGroup(grid, s, functionCount, targetRow);
    appendTotal(grid, percentageRows);
    Taf::finish(grid, withModel);
    return percentageRows;
}

int headerRow(const GridModel& grid) {
    return grid.findText(ccoConfig().header, SearchIn::Column, LabelColumn, true).y();
}

QList<chart::Bar> costBars(const GridModel& grid) {
    QList<chart::Bar> bars;
    const int y = headerRow(grid);
    // The target row is y + 2 (header, then weights, then targets); a grid too short to hold it
    // gives no bars, and a blank cell gives a bar of 0.
    if (y < 0 || y + 2 >= grid.rowCount())
        return bars;
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        const double value = double(G_Code::RoundDecimals(0, grid.number(col, y + 2).value_or(0)));
        bars.append({QStringLiteral("F%1").arg(col - TotalColumn), value, Taf::CostColour});
    }
    return bars;
}

QList<SubAssemblyCost> subAssemblyCosts(GridModel& grid) {
    QList<SubAssemblyCost> costs;
    // Expanding first makes every group's rows present before the scan.
    grid.expandAll();
    const int y = headerRow(grid);
    if (y < 0)
        return costs;
    // Any row the user coloured yellow below the targets counts as a sub-assembly.
    for (int row = y + 3; row < grid.rowCount(); ++row) {
        if (grid.background(LabelColumn, row) == Taf::Yellow)
            costs.append({grid.text(LabelColumn, row), grid.number(TotalColumn, row).value_or(0)});
    }
    return costs;
}

void fillSubAssemblyTable(GridModel& table, const QList<SubAssemblyCost>& costs) {
    table.clear();
    table.setColumnCount(2);
    table.setRowCount(1 + int(costs.size()));
    table.setFixedColumnCount(0);
    table.setFixedRowCount(1);
    table.setColumnWidth(0, 200);
    table.setText(0, 0, QStringLiteral("Sous-ensembles"));
    table.setText(1, 0, QStringLiteral("Coût"));
    qsizetype widest = 0;
    for (int i = 0; i < costs.size(); ++i) {
        const int row = i + 1;
        table.setText(0, row, costs[i].name);
        table.setAlignment(0, row, CellAlignment::Left);
        const QString amount = fr::money(costs[i].cost);
        widest = std::max(widest, amount.size());
        table.setText(1, row, amount);
        table.setAlignment(1, row, CellAlignment::Right);
    }
    // Wide enough for its longest amount on screen and in the pictures (a right-aligned
    // amount too wide loses its first digits): a generous width for each character.
    table.setColumnWidth(1, std::max(50, int(widest) * 8 + 16));
}

} // namespace zetan::Cco
