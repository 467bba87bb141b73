/*
 * Lays out and checks the function-cost grid. appendHeader, appendGroup, appendTotal and finish
 * build it in that order, with recalculation off until finish; generate runs them over a list and
 * the dataset writer runs them over the stored sub-assemblies. Each sub-assembly is a node row
 * with a percentage child and a cost child; each cost cell is a formula over its percentage, and
 * the last row sums the cost children. The rest reads a grid back by its label texts: which cells
 * take percentages or amounts, which percentage totals miss 100, the bar data for the charts and
 * the read-only analysis copy.
 */
#include "TafGrille.h"

#include "BarData.h"
#include "Formula.h"
#include "G_Code.h"
#include "GridModel.h"
#include "NumberFormat.h"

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

const CostTableConfig& tafConfig() {
    // Built once on the first call, so the returned reference stays valid for callers.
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
        QStringLiteral("TA_SOURCE"),
        StudyQueries::GridKind::FunctionCost,
        &costGroups,
    };
    return config;
}

const GridUpdate::CostGroups& costGroups() {
    // The 2 matches the child index appendGroup gives the cost row. The two lambdas let grid
    // updates add groups and the total with the same layout as generation.
    static const GridUpdate::CostGroups groups{
        QStringLiteral("Total des coûts"),
        2, // the "  Coût" row
        true,
        [](GridModel& grid, const StudyQueries::SubAssemblyRow& s, int functionCount) {
            appendGroup(grid, {s.name, s.cost}, functionCount);
        },
        [](GridModel& grid, const QList<int>& rows) { appendTotal(grid, rows); },
    };
    return groups;
}

int appendHeader(GridModel& grid, bool withModel, const QString& header) {
    // Recalculation stays off until finish, so the formulas written row by row are evaluated once
    // at the end.
    grid.setAutoRecalculate(false);
    grid.setFloatFormat(QStringLiteral("%.2f"));
    // Without a model the grid starts with two rows. The header row copies its function labels
    // from row 1, which is made 50 high here.
    if (!withModel) {
        grid.setRowCount(2);
        grid.setRowHeight(1, 50);
    }
    grid.addRow(); // separator
    const int row = grid.addRow();
    // The header row takes row 1's height, which is 50 when there is no model.
    grid.setRowHeight(row, grid.rowHeight(1));
    for (int col = 0; col < grid.columnCount(); ++col)
        grid.setBackground(col, row, Grey);
    grid.setText(LabelColumn, row, header);
    grid.setText(CostColumn, row, QStringLiteral("Coût prévisionnel"));
    grid.setText(TotalColumn, row, QStringLiteral("Total"));
    for (int col : {LabelColumn, CostColumn, TotalColumn})
        boldCentred(grid, col, row);
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        boldCentred(grid, col, row);
        grid.setText(col, row, grid.text(col, 1));
    }
    return row;
}

int appendGroup(GridModel& grid, const SubAssembly& subAssembly, int functionCount) {
    const int s = grid.addRow();
    grid.setText(LabelColumn, s, subAssembly.name);
    for (int col : {LabelColumn, CostColumn, TotalColumn})
        grid.setBackground(col, s, Yellow);
    grid.setAlignment(CostColumn, s, CellAlignment::Centre);
    grid.setAlignment(TotalColumn, s, CellAlignment::Centre);
    // The label row becomes a node with two children: the percentage row at child 1 and the cost
    // row at child 2.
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
        // Each cost cell is the sub-assembly cost times its column's percentage: a cost of 1000
        // and 25 in the percentage row give 250. The Total column gets the same formula over the
        // summed percentage.
        grid.setText(col, q, QStringLiteral("=%1*(%2/100)").arg(cost, cellName(col, p)));
        grid.setAlignment(col, q, CellAlignment::Centre);
    }

    // The node row shows the cost child's cost and total through formulas; the cost child's row
    // index is what the caller records.
    grid.setText(CostColumn, s, QLatin1Char('=') + cost);
    grid.setText(TotalColumn, s, QLatin1Char('=') + cellName(TotalColumn, q));
    return q;
}

// For rows 5 and 8 the text is "=" followed by the two cell names joined by "+". An empty list
// gives "=" alone.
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
    // Every column from Total on sums the same cost rows, so the last row holds each function's
    // total cost, which costBars reads.
    for (int col = TotalColumn; col < grid.columnCount(); ++col) {
        grid.setText(col, t, sumOfRows(col, costRows));
        boldCentred(grid, col, t);
    }
    return t;
}

void finish(GridModel& grid, bool withModel) {
    // The starting rows that appendHeader adds without a model are removed once the header row has
    // copied them.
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

namespace {

const QString PercentageLabel = QStringLiteral("  Pourcentage");
const QString CostLabel = QStringLiteral("  Coût");
const QString TargetLabel = QStringLiteral("Coût objectif");
const QString PercentTotalLabel = QStringLiteral("Total pourcentages");

// A total of 100 as the cells show it (two decimals); 99.999 typed by hand is not.
bool isHundred(double total) {
    // Rounding to nine places lets a sum that carries floating-point noise, such as
    // 99.99999999999999, count as 100.
    return fr::round(total, 9) == 100;
}

// "F1" from "F1 : Préparer le café"; the label whole when it has no colon.
QString functionCode(const QString& label) {
    // With no colon, the section is already the whole label. The fallback only matters for a label
    // that starts with a colon.
    const QString code = label.section(QLatin1Char(':'), 0, 0).trimmed();
    return code.isEmpty() ? label.trimmed() : code;
}

} // namespace

InputKind inputKind(const GridModel& grid, int col, int row) {
    // Cells in the fixed rows and columns take any text.
    if (row < grid.fixedRowCount() || col < grid.fixedColumnCount())
        return InputKind::Free;
    const QString label = grid.text(LabelColumn, row);
    if (label == PercentageLabel && col >= FirstFunctionColumn)
        return InputKind::Percent;
    if ((label == CostLabel || label == TargetLabel) && col == CostColumn)
        return InputKind::Amount;
    return InputKind::Free;
}

std::optional<QString> checkInput(const GridModel& grid, int col, int row, const QString& typed,
                                  QString* message) {
    const InputKind kind = inputKind(grid, col, row);
    const QString t = typed.trimmed();
    // Free cells, empty text and formulas pass through as typed, untrimmed.
    if (kind == InputKind::Free || t.isEmpty() || t.startsWith(QLatin1Char('=')))
        return typed;
    if (kind == InputKind::Percent) {
        // A parsed percentage is stored in exact form. Amounts, below, keep two decimals.
        if (const std::optional<double> v = fr::parsePercent(t))
            return fr::exact(*v);
        if (message)
            *message = QStringLiteral("« %1 » n'est pas un pourcentage : tapez un nombre, par "
                                      "exemple 50, 12,5 ou 50 %.")
                           .arg(t);
        return std::nullopt;
    }
    if (const std::optional<double> v = fr::parseMoney(t))
        return fr::exact(*v, 2);
    if (message)
        *message =
            QStringLiteral("« %1 » n'est pas un montant : tapez un nombre, par exemple 1234,50.")
                .arg(t);
    return std::nullopt;
}

QString percentRemark(const GridModel& grid, int col, int row) {
    const QString label = grid.text(LabelColumn, row);
    QString name;
    if (col == TotalColumn && label == PercentageLabel) {
        const int node = grid.parentNode(row);
        // The sub-assembly is named from the group's node row, or from the row above when the row
        // has no parent node.
        name = grid.text(LabelColumn, node >= 0 ? node : row - 1).trimmed();
    } else if (col >= FirstFunctionColumn && label == PercentTotalLabel) {
        // A function column is named by the code of its label in the header row found as "CCO" in
        // the label column, or in row 1 when that header is not found.
        const QPoint header =
            grid.findText(QStringLiteral("CCO"), SearchIn::Column, LabelColumn, true);
        name = functionCode(grid.text(col, header.y() >= 0 ? header.y() : 1));
    } else {
        return {};
    }
    // Only a computed total is judged; typed values and cells in error give no remark.
    if (!grid.isFormula(col, row) || grid.hasError(col, row))
        return {};
    const double total = grid.number(col, row).value_or(0);
    if (isHundred(total))
        return {};
    return QStringLiteral("Les pourcentages de « %1 » font %2.")
        .arg(name, fr::percent(fr::round(total, 2)));
}

QStringList percentRemarks(const GridModel& grid) {
    QStringList remarks;
    // Percentage rows are checked in their Total column, and the "Total pourcentages" row in every
    // function column.
    for (int row = grid.fixedRowCount(); row < grid.rowCount(); ++row) {
        const QString label = grid.text(LabelColumn, row);
        if (label == PercentageLabel) {
            const QString r = percentRemark(grid, TotalColumn, row);
            if (!r.isEmpty())
                remarks << r;
        } else if (label == PercentTotalLabel) {
            for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
                const QString r = percentRemark(grid, col, row);
                if (!r.isEmpty())
                    remarks << r;
            }
        }
    }
    return remarks;
}

QList<chart::Bar> costBars(const GridModel& grid) {
    QList<chart::Bar> bars;
    // The last row is the total that appendTotal added, since finish removes only rows above it.
    const int last = grid.rowCount() - 1;
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col) {
        const double value = double(G_Code::RoundDecimals(0, grid.number(col, last).value_or(0)));
        // A column three past TotalColumn gives "F3". Values are rounded to whole numbers, and a
        // cell with no number gives 0.
        bars.append({QStringLiteral("F%1").arg(col - TotalColumn), value, CostColour});
    }
    return bars;
}

QList<chart::Bar> weightBars(const GridModel& crossSortResult) {
    QList<chart::Bar> bars;
    // Rows 1 through rowCount − 2 skip the first and last rows; with 6 rows, rows 1 to 4 become
    // bars. Column 4's text gives the weight, which is 0 when it is not a whole number.
    for (int row = 1; row <= crossSortResult.rowCount() - 2; ++row) {
        bool ok = false;
        const int value = crossSortResult.valueText(4, row).trimmed().toInt(&ok);
        bars.append({crossSortResult.text(0, row), ok ? double(value) : 0.0, WeightColour});
    }
    return bars;
}

void analysisCopy(GridModel& taf, GridModel& copy, const QString& header) {
    // The grid is expanded first, so the copy is saved with every group open.
    taf.expandAll();
    copy.load(taf.save());
    const QPoint found = copy.findText(header, SearchIn::Column, LabelColumn, true);
    // When the header is found below row 1, the rows before it are cut. When it is found at row 0
    // or 1, or not found, the copy keeps all its rows.
    if (found.y() > 1)
        copy.removeRows(0, found.y() - 1);
    // The copy is recalculated after the cut, so its formulas are evaluated over its own rows.
    copy.setAutoRecalculate(true);
    copy.recalculate();
}

} // namespace zetan::Taf
