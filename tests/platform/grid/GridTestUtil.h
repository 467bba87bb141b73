/*
 * Lets grid tests name cells as "G3" instead of (column, row) pairs, put and read cell texts
 * through those names, and fill many cells at once from "NAME:text" entries. buildCostTable lays
 * out the function-cost table step by step, the way the generator does, so tests can check
 * formulas and layout without going through the generator. Automatic recalculation stays off while
 * cells are set; there is one recalculation at the end, after rows 1 and 2 have been removed.
 */
#pragma once

#include "GridModel.h"

#include <QRegularExpression>
#include <QStringList>

namespace zetan::test {

// Cell (column, row) from a name such as "G3".
inline QPoint cellOf(const QString& name) {
    // Built once per program. Only upper-case letters followed by digits match, so "g3" or "G"
    // gives (-1, -1); the row is the number as written.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+)(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return {-1, -1};
    return {columnIndex(m.captured(1)), m.captured(2).toInt()};
}

inline void put(GridModel& grid, const QString& name, const QString& text) {
    // An unmatched name hands (-1, -1) to the grid.
    const QPoint c = cellOf(name);
    grid.setText(c.x(), c.y(), text);
}

inline QString shown(const GridModel& grid, const QString& name) {
    const QPoint c = cellOf(name);
    return grid.displayText(c.x(), c.y());
}

inline QString textOf(const GridModel& grid, const QString& name) {
    const QPoint c = cellOf(name);
    return grid.text(c.x(), c.y());
}

// Fills cells from "NAME:text" entries (the text may itself hold ":" or "=").
inline void fill(GridModel& grid, const QStringList& entries) {
    // Only the first colon splits, so the text keeps any later ":". An entry without a colon gives
    // indexOf -1, and both left(-1) and mid(0) return the whole entry.
    for (const QString& e : entries) {
        const qsizetype colon = e.indexOf(':');
        put(grid, e.left(colon), e.mid(colon + 1));
    }
}

// The function-cost table the generator lays out without a model, in the generator's
// own order: label row, empty row, separator, header, one group of three rows per
// sub-assembly, the totals; then rows 1 and 2 are removed.
inline void buildCostTable(GridModel& grid, int functions, const QList<double>& costs) {
    // Each formula is worked out only by the single recalculate() at the end, once every cell it
    // refers to is in place.
    grid.setAutoRecalculate(false);
    grid.setFloatFormat(QStringLiteral("%.2f"));
    // Seven fixed columns, then one column per function starting at 7.
    grid.setColumnCount(7 + functions);
    // A third row lets row 1 take the function labels; cutting back to two rows drops whatever lay
    // past row 1 before the empty row and the header are added.
    grid.setRowCount(3);
    for (int f = 0; f < functions; ++f)
        grid.setText(7 + f, 1, QStringLiteral("F%1 : fonction").arg(f + 1));
    grid.setRowCount(2);
    grid.addRow();
    const int header = grid.addRow();
    grid.setText(1, header, QStringLiteral("TAF"));
    grid.setText(2, header, QStringLiteral("Coût previsionnel"));
    grid.setText(6, header, QStringLiteral("Total"));
    // The name of the last function column, 6 + functions; with 3 functions that is columnName(9).
    const QString last = columnName(6 + functions);
    QList<int> costRows;
    for (double cost : costs) {
        const int s = grid.addRow();
        grid.setText(1, s, QStringLiteral("Sous-ensemble"));
        grid.makeNode(s, 1);
        const int p = grid.insertChildRow(s, 1);
        grid.setText(1, p, QStringLiteral("  Pourcentage"));
        // The row's total percentage adds the columns from G up to the last function column.
        grid.setText(6, p, "=SUM(G" + QString::number(p) + ":" + last + QString::number(p) + ")");
        const int q = grid.insertChildRow(s, 2);
        grid.setText(1, q, QStringLiteral("  Coût"));
        grid.setNumber(2, q, cost);
        // Cost times percentage over 100: a cost of 1000 with 25 in the percentage row gives 250.
        grid.setText(6, q, QStringLiteral("=B%1*(F%2/100)").arg(q).arg(p));
        for (int c = 7; c < 7 + functions; ++c)
            grid.setText(c, q, QStringLiteral("=B%1*(%2%3/100)").arg(q).arg(columnName(c)).arg(p));
        // The sub-assembly row repeats its cost row's cost and total.
        grid.setText(2, s, QStringLiteral("=B%1").arg(q));
        grid.setText(6, s, QStringLiteral("=F%1").arg(q));
        costRows << q;
    }
    const int t = grid.addRow();
    grid.setText(1, t, QStringLiteral("Total des coûts"));
    // With no sub-assemblies each total formula is just "=", because nothing is appended and
    // nothing is chopped.
    for (int c : {2, 6}) {
        QString formula = QStringLiteral("=");
        for (int q : costRows)
            formula += columnName(c) + QString::number(q) + '+';
        if (formula.endsWith('+'))
            formula.chop(1);
        grid.setText(c, t, formula);
    }
    for (int c = 7; c < 7 + functions; ++c) {
        QStringList terms;
        for (int q : costRows)
            terms << columnName(c) + QString::number(q);
        grid.setText(c, t, '=' + terms.join('+'));
    }
    // Every formula above was written with the row numbers from before this removal.
    grid.removeRows(1, 2);
    grid.setAutoRecalculate(true);
    // Turning automatic recalculation back on is followed by one full recalculation, so every cell
    // shows its value.
    grid.recalculate();
}

} // namespace zetan::test
