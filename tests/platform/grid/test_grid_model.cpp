// GridModel: generated cost tables, row groups, incremental recalculation, structure
// changes, selection and search.
#include "GridTestUtil.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

// Grid calls take (column, row); a name such as B4 means column 2, row 4, and row and column 0
// also exist though no name reaches them.
class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    void cellsShowFrenchNumbers_data();
    void cellsShowFrenchNumbers();
    void numbersWrittenKeepAllOfThemselves();
    void costTableKeepsItsFormulasAfterRemovingRows();
    void costTableWithoutSubAssembly();
    void characterisationGrid();
    void childRowsGrowTheGroup();
    void plainRowChangesAroundGroups_data();
    void plainRowChangesAroundGroups();
    void collapsedGroupsHideTheirChildren();
    void removeChildRow();
    void oneCellChangeRecomputesOnlyItsDependents();
    void changedCellsAreSignalled();
    void movingARowMovesItsReferences();
    void removingPastTheEndDoesNothing();
    void shrinkingKeepsGroupsInside();
    void columnsCarryTheirWidths();
    void clearEmptiesEverything();
    void selection();
    void search_data();
    void search();
};

// The assertions pin the layout built for two amounts: A1 holds TAF, row 3 holds percentages
// summed in F3, row 4 the amounts with G4 = B4 × G3 %, B2 mirrors B4, rows 2 and 5 start groups of
// three, and row 8 adds amount rows 4 and 7.
void TestGridModel::costTableKeepsItsFormulasAfterRemovingRows() {
    GridModel grid;
    buildCostTable(grid, 3, {1000, 500});
    QCOMPARE(grid.rowCount(), 9);
    QCOMPARE(textOf(grid, "A1"), "TAF");
    QCOMPARE(textOf(grid, "G4"), "=B4*(G3/100)");
    QCOMPARE(textOf(grid, "F3"), "=SUM(G3:I3)");
    QCOMPARE(textOf(grid, "B2"), "=B4");
    QCOMPARE(textOf(grid, "B8"), "=B4+B7");
    QCOMPARE(textOf(grid, "I8"), "=I4+I7");
    // 1000 + 500, shown with a no-break space as thousands separator.
    QCOMPARE(shown(grid, "B8"), QStringLiteral("1\u00A0500,00"));
    QVERIFY(grid.isNode(2));
    QCOMPARE(grid.nodeSpan(2), 3);
    QVERIFY(grid.isNode(5));
    QCOMPARE(grid.nodeSpan(5), 3);

    // 50 + 30 + 20 = 100 %; G4 = 1000 × 50 / 100 = 500, and F4 and F2 show the full 1000.
    put(grid, "G3", "50");
    put(grid, "H3", "30");
    put(grid, "I3", "20");
    QCOMPARE(shown(grid, "F3"), "100,00");
    QCOMPARE(shown(grid, "F4"), QStringLiteral("1\u00A0000,00"));
    QCOMPARE(shown(grid, "F2"), QStringLiteral("1\u00A0000,00"));
    QCOMPARE(shown(grid, "G4"), "500,00");
    // G7 = 500 × 100 / 100 = 500, G8 = G4 + G7 = 1000, and F8 shows the whole 1500.
    put(grid, "G6", "100");
    QCOMPARE(shown(grid, "G7"), "500,00");
    QCOMPARE(shown(grid, "G8"), QStringLiteral("1\u00A0000,00"));
    QCOMPARE(shown(grid, "F8"), QStringLiteral("1\u00A0500,00"));
}

// With no amounts only three rows are built, and B2's reference is left as "=" alone, which shows
// empty without an error.
void TestGridModel::costTableWithoutSubAssembly() {
    GridModel grid;
    buildCostTable(grid, 2, {});
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(textOf(grid, "B2"), "=");
    QCOMPARE(shown(grid, "B2"), QString());
    QVERIFY(!grid.hasError(2, 2));
}

void TestGridModel::characterisationGrid() {
    // Two families of two and one criteria, three functions, built as the sheet does:
    // a family row made a node, then its criteria inserted as children.
    GridModel grid;
    grid.setAutoRecalculate(false);
    grid.setColumnCount(10);
    grid.setRowCount(3);
    // r is the next row to fill; the grid holds rows 0 to 2, so the first addRow gives row 3.
    int r = 3;
    for (int criteria : {2, 1}) {
        grid.addRow();
        grid.setText(6, r, QStringLiteral("=SUM(G%1:I%1)").arg(r));
        // The family row becomes a group of span 1, which each inserted child grows.
        grid.makeNode(r, 1);
        const int node = r++;
        for (int k = 1; k <= criteria; ++k) {
            // Child k goes right after the node's k - 1 earlier children, which is the current r:
            // rows 4 and 5 under node 3, row 7 under node 6.
            QCOMPARE(grid.insertChildRow(node, k), r);
            grid.setText(6, r, QStringLiteral("=SUM(G%1:I%1)").arg(r));
            ++r;
        }
    }
    for (int c = 7; c <= 9; ++c)
        grid.setText(c, 2, "=SUM(" + cellName(c, 3) + ":" + cellName(c, r - 1) + ")");
    // Recalculation stayed off while building, so each formula is computed once here.
    grid.setAutoRecalculate(true);
    grid.recalculate();
    QCOMPARE(grid.rowCount(), 8);
    QCOMPARE(textOf(grid, "F4"), "=SUM(G4:I4)");
    QCOMPARE(textOf(grid, "F6"), "=SUM(G6:I6)");
    QCOMPARE(textOf(grid, "H2"), "=SUM(H3:H7)");
    QCOMPARE(grid.nodeSpan(3), 3);
    QCOMPARE(grid.nodeSpan(6), 2);
    // F7 = 0,5 + 2 with the text x skipped = 2,5; G2 = 1 + 0,5 = 1,5; H2 = 2 since H7 holds text.
    fill(grid, {"G4:1", "H4:2", "I4:3", "G7:0,5", "H7:x", "I7:2"});
    QCOMPARE(shown(grid, "F4"), "6,00");
    QCOMPARE(shown(grid, "F7"), "2,50");
    QCOMPARE(shown(grid, "G2"), "1,50");
    QCOMPARE(shown(grid, "H2"), "2,00");
}

// Row 3 starts alone and gains three children; the group at 5 and the formula in A9 lie below it.
void TestGridModel::childRowsGrowTheGroup() {
    GridModel grid;
    grid.setRowCount(10);
    grid.makeNode(3, 1);
    grid.makeNode(5, 2);
    put(grid, "A9", "=SUM(A5:A6)");
    QCOMPARE(grid.insertChildRow(3, 1), 4);
    QCOMPARE(grid.nodeSpan(3), 2);
    // k counts children from the node: k = 2 lands after the one existing child, and k = 99 is
    // clamped to the row after the last child.
    QCOMPARE(grid.insertChildRow(3, 2), 5); // after the last child
    QCOMPARE(grid.nodeSpan(3), 3);
    QCOMPARE(grid.insertChildRow(3, 99), 6); // clamped to the end of the group
    QCOMPARE(grid.nodeSpan(3), 4);
    // The next group and the formulas below moved down by three rows.
    QVERIFY(!grid.isNode(5));
    // Three inserted rows move the group from 5 to 8 and the formula from A9 to A12, its range
    // A5:A6 shifting with them.
    QVERIFY(grid.isNode(8));
    QCOMPARE(grid.nodeSpan(8), 2);
    QCOMPARE(textOf(grid, "A12"), "=SUM(A8:A9)");
    // Group 3 now covers rows 3 to 6 and group 8 rows 8 to 9; row 7 lies in neither.
    QCOMPARE(grid.parentNode(6), 3);
    QCOMPARE(grid.parentNode(9), 8);
    QCOMPARE(grid.parentNode(7), -1);
    QCOMPARE(grid.insertChildRow(7, 1), -1); // not a node
}

// Each row applies one single-row insert or remove to the group at row 3 of span 3, giving where
// the node row ends up and its span; nodeRow -1 means no group may remain.
void TestGridModel::plainRowChangesAroundGroups_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("nodeRow");
    QTest::addColumn<int>("span");

    // The group is row 3 with children 4 and 5.
    QTest::newRow("insert above") << "insert" << 2 << 4 << 3;
    // Inserting at the node row pushes the whole group down, while inserting at a child row grows
    // the span.
    QTest::newRow("insert at the node") << "insert" << 3 << 4 << 3;
    QTest::newRow("insert between children") << "insert" << 5 << 3 << 4;
    QTest::newRow("insert just below") << "insert" << 6 << 3 << 3;
    QTest::newRow("remove above") << "remove" << 1 << 2 << 3;
    QTest::newRow("remove a child") << "remove" << 4 << 3 << 2;
    QTest::newRow("remove below") << "remove" << 6 << 3 << 3;
    // Removing the node row dissolves the group.
    QTest::newRow("remove the node") << "remove" << 3 << -1 << 0;
}

void TestGridModel::plainRowChangesAroundGroups() {
    QFETCH(QString, operation);
    QFETCH(int, at);
    QFETCH(int, nodeRow);
    QFETCH(int, span);
    GridModel grid;
    grid.setRowCount(10);
    grid.makeNode(3, 3);
    if (operation == "insert")
        grid.insertRows(at, 1);
    else
        grid.removeRows(at, 1);
    // With the node row gone, no row anywhere may still be a node.
    if (nodeRow < 0) {
        for (int r = 0; r < grid.rowCount(); ++r)
            QVERIFY(!grid.isNode(r));
        return;
    }
    QVERIFY(grid.isNode(nodeRow));
    QCOMPARE(grid.nodeSpan(nodeRow), span);
}

// Visible rows are numbered from 0 skipping hidden children; realRow maps a visible number to its
// row and visibleRow the reverse, each giving -1 past the end or for a hidden row.
void TestGridModel::collapsedGroupsHideTheirChildren() {
    GridModel grid;
    grid.setRowCount(10);
    grid.makeNode(2, 3); // children 3, 4
    grid.makeNode(6, 2); // child 7
    grid.setCollapsed(2, true);
    QVERIFY(grid.isCollapsed(2));
    QVERIFY(grid.isRowVisible(2));
    QVERIFY(!grid.isRowVisible(3));
    QVERIFY(!grid.isRowVisible(4));
    // Ten rows minus the hidden 3 and 4 leave 8, so visible 3 is row 5, visible 5 row 7, and
    // visible 8 is past the end.
    QCOMPARE(grid.visibleRowCount(), 8);
    QCOMPARE(grid.realRow(2), 2);
    QCOMPARE(grid.realRow(3), 5);
    QCOMPARE(grid.realRow(5), 7);
    QCOMPARE(grid.realRow(8), -1);
    QCOMPARE(grid.visibleRow(5), 3);
    QCOMPARE(grid.visibleRow(4), -1);
    // Collapsing group 6 also hides row 7: visible 4 is row 6, visible 5 row 8.
    grid.setCollapsed(6, true);
    QCOMPARE(grid.realRow(4), 6);
    QCOMPARE(grid.realRow(5), 8);
    grid.expandAll();
    QVERIFY(!grid.isCollapsed(2));
    QCOMPARE(grid.visibleRowCount(), 10);
    QCOMPARE(grid.realRow(5), 5);
}

// removeChildRow refuses a node row and a row outside any group, changing nothing.
void TestGridModel::removeChildRow() {
    GridModel grid;
    grid.setRowCount(10);
    grid.makeNode(2, 3);
    put(grid, "A4", "kept");
    QVERIFY(!grid.removeChildRow(2)); // the node itself
    QVERIFY(!grid.removeChildRow(7)); // outside any group
    QCOMPARE(grid.rowCount(), 10);
    // Removing child 3 shrinks the span to 2 and moves A4's text up to A3.
    QVERIFY(grid.removeChildRow(3));
    QCOMPARE(grid.rowCount(), 9);
    QCOMPARE(grid.nodeSpan(2), 2);
    QCOMPARE(textOf(grid, "A3"), "kept");
}

void TestGridModel::oneCellChangeRecomputesOnlyItsDependents() {
    // Every row ends in its sum, every column has a total, plus a grand total.
    GridModel grid;
    // Values are r + c; column 11 holds row sums, row 51 holds totals for columns 1 to 11, and
    // (11, 51) is the grand total over the row sums.
    const int rows = 50, cols = 10;
    grid.setColumnCount(cols + 2);
    grid.setRowCount(rows + 2);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c)
            grid.setNumber(c, r, r + c);
        grid.setText(cols + 1, r, "=SUM(" + cellName(1, r) + ":" + cellName(cols, r) + ")");
    }
    for (int c = 1; c <= cols + 1; ++c)
        grid.setText(c, rows + 1, "=SUM(" + cellName(c, 1) + ":" + cellName(c, rows) + ")");
    grid.recalculate();
    // A full recalculation evaluates each formula once: 50 row sums + 10 column totals + 1 grand
    // total = 61.
    QCOMPARE(grid.lastEvaluationCount(), rows + cols + 1);
    const double before = *grid.number(cols + 1, rows + 1);
    grid.setText(3, 7, QStringLiteral("1000"));
    // The row sum, the column total and the grand total; nothing else.
    QCOMPARE(grid.lastEvaluationCount(), 3);
    // The old value at column 3, row 7 was 7 + 3 = 10, so the grand total rises by 1000 - 10.
    QCOMPARE(*grid.number(cols + 1, rows + 1), before + 1000 - (7 + 3));
}

// cellChanged carries (column, row); a change reaches the edited cell and its dependents A2 and
// A3, not the unrelated B1.
void TestGridModel::changedCellsAreSignalled() {
    GridModel grid;
    fill(grid, {"A1:1", "A2:=A1*2", "A3:=A2+1", "B1:=7"});
    QSignalSpy spy(&grid, &GridModel::cellChanged);
    put(grid, "A1", "5");
    QSet<QPair<int, int>> cells;
    for (const QList<QVariant>& args : spy)
        cells.insert({args[0].toInt(), args[1].toInt()});
    QCOMPARE(cells, (QSet<QPair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    QSignalSpy resets(&grid, &GridModel::gridReset);
    spy.clear();
    // Between beginUpdate and endUpdate no cellChanged is sent; one gridReset stands for them, and
    // results are still updated: 6 × 2 + 1 = 13.
    grid.beginUpdate();
    put(grid, "A1", "6");
    grid.setBold(1, 1, true);
    grid.endUpdate();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(shown(grid, "A3"), "13,00");
}

void TestGridModel::movingARowMovesItsReferences() {
    GridModel grid;
    grid.setRowCount(8);
    fill(grid, {"A2:5", "A3:6", "B7:=A2*10", "C7:=SUM(A2:A3)"});
    // A2's 5 lands in A5 and A3's 6 moves up to A2; B7's reference follows to A5, so 5 × 10 = 50,
    // and C7 still adds 5 + 6.
    grid.moveRow(2, 5);
    QCOMPARE(textOf(grid, "A5"), "5");
    QCOMPARE(textOf(grid, "A2"), "6");
    QCOMPARE(textOf(grid, "B7"), "=A5*10");
    QCOMPARE(shown(grid, "B7"), "50,00");
    QCOMPARE(shown(grid, "C7"), "11,00"); // range corners followed their cells
}

// Removing at rowCount, at -1 or at columnCount, and writing outside the grid, each change
// nothing.
void TestGridModel::removingPastTheEndDoesNothing() {
    GridModel grid;
    grid.setRowCount(6);
    put(grid, "A5", "last");
    grid.removeRows(grid.rowCount(), 1);
    QCOMPARE(grid.rowCount(), 6);
    QCOMPARE(textOf(grid, "A5"), "last");
    grid.removeRows(-1, 1);
    grid.removeColumns(grid.columnCount(), 1);
    QCOMPARE(grid.rowCount(), 6);
    grid.setText(99, 99, "ignored");
    QCOMPARE(grid.text(99, 99), QString());
}

// The first group covered rows 3 to 6; with rows 0 to 4 left it keeps 3 and 4, and the group
// starting at 8 is dropped.
void TestGridModel::shrinkingKeepsGroupsInside() {
    GridModel grid;
    grid.setRowCount(10);
    grid.makeNode(3, 4);
    grid.makeNode(8, 2);
    put(grid, "A2", "=A9+1");
    grid.setRowCount(5);
    QCOMPARE(grid.nodeSpan(3), 2);
    QVERIFY(!grid.isNode(8));
    // Cells past the end read as empty; the formula is not rewritten.
    QCOMPARE(textOf(grid, "A2"), "=A9+1");
    // A9 now reads as an empty cell, so 0 + 1.
    QCOMPARE(shown(grid, "A2"), "1,00");
}

// Widths move with their columns: inserting at 1 carries 200 to column 2 and 100 to column 3, and
// the new column takes the default.
void TestGridModel::columnsCarryTheirWidths() {
    GridModel grid;
    grid.setColumnCount(4);
    grid.setColumnWidth(1, 200);
    grid.setColumnWidth(2, 100);
    grid.insertColumns(1, 1);
    QCOMPARE(grid.columnWidth(1), grid.defaultColumnWidth());
    QCOMPARE(grid.columnWidth(2), 200);
    QCOMPARE(grid.columnWidth(3), 100);
    // Removing column 2 drops the 200 width and brings 100 back to column 2.
    grid.removeColumns(2, 1);
    QCOMPARE(grid.columnWidth(2), 100);
    // Column 0 has no width of its own and follows the new default, as does a column from
    // addColumn; a row from addRow is 22 high.
    grid.setDefaultColumnWidth(34);
    QCOMPARE(grid.columnWidth(0), 34);
    QCOMPARE(grid.columnWidth(grid.addColumn()), 34);
    QCOMPARE(grid.rowHeight(grid.addRow()), 22);
}

// clear empties text, formats, groups and dependencies but keeps the grid's size.
void TestGridModel::clearEmptiesEverything() {
    GridModel grid;
    fill(grid, {"A1:1", "B1:=A1+1"});
    grid.setBackground(1, 1, QColor(255, 230, 128));
    grid.setBold(1, 1, true);
    grid.makeNode(2, 2);
    const int rows = grid.rowCount();
    grid.clear();
    QCOMPARE(grid.rowCount(), rows);
    QCOMPARE(textOf(grid, "B1"), QString());
    QVERIFY(!grid.background(1, 1).isValid());
    QVERIFY(!grid.isBold(1, 1));
    QVERIFY(!grid.isNode(2));
    put(grid, "A1", "3"); // the old formula's dependency is gone with it
    QCOMPARE(shown(grid, "B1"), QString());
}

// setCurrentCell takes (column, row), emits currentCellChanged once and leaves a one-cell
// selection.
void TestGridModel::selection() {
    GridModel grid;
    grid.setColumnCount(6);
    grid.setRowCount(6);
    QSignalSpy current(&grid, &GridModel::currentCellChanged);
    grid.setCurrentCell(2, 3);
    QCOMPARE(current.count(), 1);
    QCOMPARE(grid.currentColumn(), 2);
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(grid.selectedCellCount(), 1);
    // The selection covers columns 3 to 4 and rows 1 to 3, 6 cells listed row by row from the
    // top-left; index 6 is past the end.
    grid.setSelection({4, 3, 3, 1}); // corners in any order
    QCOMPARE(grid.selectedCellCount(), 6);
    QCOMPARE(grid.selectedCell(0), QPoint(3, 1));
    QCOMPARE(grid.selectedCell(1), QPoint(4, 1));
    QCOMPARE(grid.selectedCell(5), QPoint(4, 3));
    QCOMPARE(grid.selectedCell(6), QPoint(-1, -1));
    // Removing rows 0 and 1 moves the current row 3 to 1.
    grid.removeRows(0, 2);
    QCOMPARE(grid.currentRow(), 1); // followed its row
}

// found is (column, row) of the first match from the start, or (-1, -1); index picks the column or
// row searched, and whole requires the full cell text to match.
void TestGridModel::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("column");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QPoint>("found");
    QTest::newRow("whole in a column") << "TAF" << true << 1 << true << QPoint(1, 4);
    QTest::newRow("whole does not match a part") << "TA" << true << 1 << true << QPoint(-1, -1);
    QTest::newRow("part in a column") << "TA" << true << 1 << false << QPoint(1, 3);
    QTest::newRow("other column") << "TAF" << true << 2 << true << QPoint(-1, -1);
    // H1 holds exactly "F2 : b"; a part search for F stops earlier at G1, column 7.
    QTest::newRow("whole in a row") << "F2 : b" << false << 1 << true << QPoint(8, 1);
    QTest::newRow("part in a row") << "F" << false << 1 << false << QPoint(7, 1);
}

void TestGridModel::search() {
    QFETCH(QString, text);
    QFETCH(bool, column);
    QFETCH(int, index);
    QFETCH(bool, whole);
    QFETCH(QPoint, found);
    GridModel grid;
    grid.setColumnCount(9);
    grid.setRowCount(6);
    fill(grid, {"A3:TAFX", "A4:TAF", "G1:F1 : a", "H1:F2 : b"});
    QCOMPARE(grid.findText(text, column ? SearchIn::Column : SearchIn::Row, index, whole), found);
}

// What a formula cell shows, in the grid's "%.2f", as a French reader and the exported
// workbook show it.
void TestGridModel::cellsShowFrenchNumbers_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("expected"); // shown in B1, plain spaces for no-break ones
    // -250.5 × 1 / 100 = -2.505, shown as -2,51.
    QTest::newRow("-250.5 x 1 % rounds as spreadsheets do")
        << QStringList{"A1:-250.5", "B1:=A1*(1/100)"} << "-2,51";
    // 18000.75 keeps all its digits, with thousands grouped.
    QTest::newRow("not cut") << QStringList{"A1:18000.75", "B1:=A1"} << "18 000,75";
    QTest::newRow("never scientific") << QStringList{"A1:1234567", "B1:=A1"} << "1 234 567,00";
    // 123456789012 × 10 = 1234567890120, grouped in threes rather than written in exponent form.
    QTest::newRow("large amount") << QStringList{"A1:123456789012", "B1:=A1*10"}
                                  << "1 234 567 890 120,00";
    // Typed amounts with spaces and decimal commas read back: 1234.5 + 0.25 = 1234.75.
    QTest::newRow("French typed amount read back")
        << QStringList{"A1:1 234,5", "A2:0,25", "B1:=SUM(A1:A2)"} << "1 234,75";
    // -0.001 rounds to zero and shows no minus sign.
    QTest::newRow("negative zero") << QStringList{"A1:-0.001", "B1:=A1"} << "0,00";
}

void TestGridModel::cellsShowFrenchNumbers() {
    QFETCH(QStringList, cells);
    QFETCH(QString, expected);
    GridModel grid;
    grid.setFloatFormat(QStringLiteral("%.2f"));
    fill(grid, cells);
    // Expected texts are written with plain spaces and turned into no-break spaces before
    // comparing.
    QCOMPARE(shown(grid, "B1"), expected.replace(QLatin1Char(' '), QChar(0x00A0)));
}

// setNumber keeps the number whole in the cell's text: 12.345 keeps three decimals despite "%.2f",
// while 1000 is written as 1 000,00.
void TestGridModel::numbersWrittenKeepAllOfThemselves() {
    GridModel grid;
    grid.setFloatFormat(QStringLiteral("%.2f"));
    grid.setNumber(1, 1, 12.345);
    grid.setNumber(1, 2, 1000);
    grid.setNumber(1, 3, 1234567.89);
    QCOMPARE(textOf(grid, "A1"), "12,345");
    QCOMPARE(textOf(grid, "A2"), QStringLiteral("1\u00A0000,00"));
    QCOMPARE(textOf(grid, "A3"), QStringLiteral("1\u00A0234\u00A0567,89"));
    QCOMPARE(grid.number(1, 1), 12.345);
    QCOMPARE(grid.number(1, 3), 1234567.89);
    // The formula reads the full 12.345, giving 12345 rather than the 12350 a rounded 12,35 would
    // give.
    put(grid, "B1", "=A1*1000");
    QCOMPARE(grid.number(2, 1), 12345.0);
}

QTEST_GUILESS_MAIN(TestGridModel)
#include "test_grid_model.moc"
