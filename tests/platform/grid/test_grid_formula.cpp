// Formula engine: what a formula shows, and how references follow inserted and removed
// rows and columns.
#include "GridTestUtil.h"

#include <QtTest>

using namespace zetan;
using namespace zetan::test;

// Slots with a _data twin run once per row that twin adds; QFETCH reads the current row's values
// by column name, and a failing QCOMPARE ends only that row.
class TestGridFormula : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void columnNames_data();
    void columnNames();
    void rewritesReferences_data();
    void rewritesReferences();
    void recalculationCanBeTurnedOff();
    void showFormulas();
    void numberOfAnyCell();
};

// Each row gives cells as "address:text" strings for fill, the cell to read, and the text shown
// there: numbers appear with a decimal comma and two decimals, an empty string means the cell
// shows nothing, and "Error" marks a failed evaluation.
void TestGridFormula::evaluates_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mul before add") << QStringList{"B2:=2+3*4"} << "B2"
                                    << "14,00";
    QTest::newRow("parentheses") << QStringList{"B2:=(2+3)*4"} << "B2"
                                 << "20,00";
    QTest::newRow("left to right") << QStringList{"B2:=10-4-3"} << "B2"
                                   << "3,00";
    QTest::newRow("division chain") << QStringList{"B2:=100/4/5"} << "B2"
                                    << "5,00";
    QTest::newRow("unary minus") << QStringList{"B2:=-3*-2"} << "B2"
                                 << "6,00";
    QTest::newRow("minus group") << QStringList{"B2:=-(1+2)"} << "B2"
                                 << "-3,00";
    // 1.5 × 2.25 = 3.375, which is shown rounded to two decimals as 3,38.
    QTest::newRow("decimal number") << QStringList{"B2:=1.5*2.25"} << "B2"
                                    << "3,38";
    // Spaces anywhere inside the formula are skipped: 2 × (3 + 1) = 8, even though the formula is
    // written before A1 gets its value.
    QTest::newRow("spaces") << QStringList{"B2:= 2 * ( A1 + 1 )", "A1:3"} << "B2"
                            << "8,00";
    // References and function names are accepted in lower case: sum(a1:a1) is 2, times a1 gives 4.
    QTest::newRow("lower case") << QStringList{"A1:2", "B2:=sum(a1:a1)*a1"} << "B2"
                                << "4,00";
    // The same shape as a cost-table line: 1000 × (50 / 100) = 500.
    QTest::newRow("cost row") << QStringList{"B4:1000.00", "G3:50", "G4:=B4*(G3/100)"} << "G4"
                              << "500,00";
    QTest::newRow("sum of a column")
        << QStringList{"G3:1", "G4:2", "G5:3.5", "G2:=SUM(G3:G5)"} << "G2"
        << "6,50";
    QTest::newRow("sum of a row") << QStringList{"G4:1", "H4:2", "I4:3", "F4:=SUM(G4:I4)"} << "F4"
                                  << "6,00";
    QTest::newRow("sum of a rectangle")
        << QStringList{"A1:1", "B1:2", "A2:3", "B2:4", "C3:=SUM(A1:B2)"} << "C3"
        << "10,00";
    // A range whose corners are given bottom first covers the same cells: 1 + 2 = 3.
    QTest::newRow("reversed range") << QStringList{"A1:1", "A2:2", "C3:=SUM(A2:A1)"} << "C3"
                                    << "3,00";
    // Arguments are separated by semicolons and may mix ranges, references, constants and
    // expressions: 1 + 2 + 10 + 1 × 5 = 18.
    QTest::newRow("sum of several arguments")
        << QStringList{"A1:1", "A2:2", "C3:=SUM(A1;A2;10;A1*5)"} << "C3"
        << "18,00";
    // A result read from empty cells only shows nothing; one typed zero is a value.
    QTest::newRow("empty sum") << QStringList{"C3:=SUM()"} << "C3"
                               << "";
    QTest::newRow("sum of empty cells") << QStringList{"B1:=SUM(A1:A3)"} << "B1"
                                        << "";
    QTest::newRow("sum of a typed zero") << QStringList{"A2:0", "B1:=SUM(A1:A3)"} << "B1"
                                         << "0,00";
    // Typed values that cancel still give 0,00; an empty result depends on nothing being read, not
    // on the sum being zero.
    QTest::newRow("sum of zeros that cancel")
        << QStringList{"A1:2", "A2:-2", "B1:=SUM(A1:A3)"} << "B1"
        << "0,00";
    // An empty result feeding another formula keeps it empty: B1 and A1 are both empty, so C1
    // shows nothing rather than 0,00.
    QTest::newRow("empty result read on") << QStringList{"B1:=SUM(A1:A3)", "C1:=B1-A1"} << "C1"
                                          << "";
    QTest::newRow("reference to an empty cell") << QStringList{"B1:=A1"} << "B1"
                                                << "";
    // Z1:AB1 crosses from one-letter to two-letter columns: 1 + 2 + 3 = 6, plus AA1 = 2 gives 8.
    QTest::newRow("multi-letter columns")
        << QStringList{"Z1:1", "AA1:2", "AB1:3", "AC1:=SUM(Z1:AB1)+AA1"} << "AC1"
        << "8,00";
    // G4:AA4 spans columns 7 to 27, twenty-one columns across the Z/AA boundary; only three hold
    // values: 1 + 2 + 4 = 7.
    QTest::newRow("twenty-one functions")
        << QStringList{"G4:1", "Z4:2", "AA4:4", "F4:=SUM(G4:AA4)"} << "F4"
        << "7,00";
    // Typed cell text accepts a decimal comma: 2,5 × 2 = 5.
    QTest::newRow("decimal comma in a cell") << QStringList{"A1:2,5", "B1:=A1*2"} << "B1"
                                             << "5,00";
    QTest::newRow("spaces around a number") << QStringList{"A1:  7 ", "B1:=A1+1"} << "B1"
                                            << "8,00";
    // Next to a constant, an empty reference counts as 0: 0 + 1 shows 1,00, unlike the all-empty
    // cases above.
    QTest::newRow("empty cell counts 0") << QStringList{"B1:=A1+1"} << "B1"
                                         << "1,00";
    // ZZ999 lies outside the 40 × 310 grid built in evaluates and reads as an empty cell, so the
    // result is 0 + 1.
    QTest::newRow("reference past the grid") << QStringList{"B1:=ZZ999+1"} << "B1"
                                             << "1,00";
    QTest::newRow("sum skips texts")
        << QStringList{"A1:1", "A2:abc", "A3:2", "B1:=SUM(A1:A3)"} << "B1"
        << "3,00";
    // A range holding only text gives 0,00 rather than the empty result of an all-empty range.
    QTest::newRow("sum skips a text argument") << QStringList{"A1:abc", "B1:=SUM(A1)"} << "B1"
                                               << "0,00";
    // Outside SUM, a text cell is not skipped: using it in arithmetic or returning it alone both
    // give Error.
    QTest::newRow("text in arithmetic") << QStringList{"A1:abc", "B1:=A1+1"} << "B1"
                                        << "Error";
    QTest::newRow("text alone") << QStringList{"A1:abc", "B1:=A1"} << "B1"
                                << "Error";
    QTest::newRow("division by zero") << QStringList{"B1:=1/0"} << "B1"
                                      << "Error";
    // The empty A1 counts as 0, so this is a division by zero.
    QTest::newRow("division by an empty cell") << QStringList{"B1:=1/A1"} << "B1"
                                               << "Error";
    // Once a cell is in error, every formula reading it, directly or inside a SUM range, shows
    // Error too.
    QTest::newRow("error spreads") << QStringList{"A1:=1/0", "B1:=A1+1"} << "B1"
                                   << "Error";
    QTest::newRow("error spreads through sum") << QStringList{"A1:=1/0", "B1:=SUM(A1:A3)"} << "B1"
                                               << "Error";
    QTest::newRow("syntax: missing operand") << QStringList{"B1:=1+"} << "B1"
                                             << "Error";
    QTest::newRow("syntax: open parenthesis") << QStringList{"B1:=(1+2"} << "B1"
                                              << "Error";
    // MAX is not accepted, so the whole formula is refused.
    QTest::newRow("syntax: unknown function") << QStringList{"B1:=MAX(A1:A2)"} << "B1"
                                              << "Error";
    QTest::newRow("syntax: range outside sum") << QStringList{"B1:=A1:A2"} << "B1"
                                               << "Error";
    // Row numbers in references start at 1; A0 is a syntax error.
    QTest::newRow("syntax: row zero") << QStringList{"B1:=A0+1"} << "B1"
                                      << "Error";
    // #REF! is the token rewritesReferences expects in place of a reference to a removed row or
    // column; a formula containing it evaluates to Error.
    QTest::newRow("syntax: removed reference") << QStringList{"B1:=#REF!+1"} << "B1"
                                               << "Error";
    // 100000 nested parentheses, like the 100000 chained minus signs below, are refused with
    // Error, while the 50 levels of the next row still evaluate.
    QTest::newRow("deep nesting refused")
        << QStringList{"B1:=" + QString(100000, '(') + "1" + QString(100000, ')')} << "B1"
        << "Error";
    QTest::newRow("long sign chain refused")
        << QStringList{"B1:=" + QString(100000, '-') + "1"} << "B1"
        << "Error";
    // 50 parentheses around 2, then 2 × -(-3) = 6.
    QTest::newRow("moderate nesting")
        << QStringList{"B1:=" + QString(50, '(') + "2" + QString(50, ')') + "*-(-3)"} << "B1"
        << "6,00";
    // "=" alone has nothing to compute and shows empty, not Error.
    QTest::newRow("equals alone") << QStringList{"B1:="} << "B1"
                                  << "";
    // Read by a formula that adds the constant 2, the empty B1 counts as 0: 0 + 2 = 2.
    QTest::newRow("equals alone counts 0") << QStringList{"B1:=", "C1:=B1+2"} << "C1"
                                           << "2,00";
    // A cell depending on itself, directly or through another cell, gives Error on every cell of
    // the cycle.
    QTest::newRow("self reference") << QStringList{"B1:=B1+1"} << "B1"
                                    << "Error";
    QTest::newRow("cycle of two, first") << QStringList{"A1:=B1+1", "B1:=A1+1"} << "A1"
                                         << "Error";
    QTest::newRow("cycle of two, second") << QStringList{"A1:=B1+1", "B1:=A1+1"} << "B1"
                                          << "Error";
    // The cycle can pass through a range: A1 sums A2:A3, and A3 reads A1.
    QTest::newRow("cycle through a range") << QStringList{"A1:=SUM(A2:A3)", "A3:=A1*2"} << "A3"
                                           << "Error";
    // A cycle elsewhere in the grid does not affect cells outside it.
    QTest::newRow("outside a cycle, unrelated")
        << QStringList{"A1:=B1", "B1:=A1", "C1:=2*3"} << "C1"
        << "6,00";
    // Builds A2 to A300, each adding 1 to the row above, a chain 299 dependencies deep: A300 = 1 +
    // 299 = 300.
    QTest::newRow("long chain") <<
        [] {
            QStringList cells{"A1:1"};
            for (int r = 2; r <= 300; ++r)
                cells << QStringLiteral("A%1:=A%2+1").arg(r).arg(r - 1);
            return cells;
        }() << "A300"
                                << "300,00";
}

// Each row fills a fresh grid and checks the target twice: once after the edits alone, once after
// a full recalculate.
void TestGridFormula::evaluates() {
    QFETCH(QStringList, cells);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    GridModel grid;
    // 40 columns reach AC (column 29) and 310 rows reach A300, so among the data only ZZ999 falls
    // outside.
    grid.setColumnCount(40);
    grid.setRowCount(310);
    fill(grid, cells);
    QCOMPARE(shown(grid, target), expected);
    // A full recalculation agrees with the incremental one.
    grid.recalculate();
    QCOMPARE(shown(grid, target), expected);
}

// Column names count in base 26 with digits A to Z and no zero: 27 is AA, 52 is AZ (2 × 26), 702
// is ZZ (26 × 26 + 26), and 703 is the first three-letter name.
void TestGridFormula::columnNames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("A") << 1 << "A";
    QTest::newRow("F") << 6 << "F";
    QTest::newRow("Z") << 26 << "Z";
    QTest::newRow("AA") << 27 << "AA";
    QTest::newRow("AZ") << 52 << "AZ";
    QTest::newRow("BA") << 53 << "BA";
    QTest::newRow("ZZ") << 702 << "ZZ";
    QTest::newRow("AAA") << 703 << "AAA";
}

// Checks both directions, and that columnIndex ignores case.
void TestGridFormula::columnNames() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QCOMPARE(columnName(index), name);
    QCOMPARE(columnIndex(name), index);
    QCOMPARE(columnIndex(name.toLower()), index);
}

// at uses the same numbering as references, so row 5 is B5's row and column 2 is B; inserting at n
// shifts every reference at n or beyond, and removing n to n + count - 1 turns references inside
// that span into #REF!.
void TestGridFormula::rewritesReferences_data() {
    QTest::addColumn<QString>("operation"); // insertRows, removeRows, insertColumns, removeColumns
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("insert rows before a reference") << "insertRows" << 2 << 2 << "=B5+1"
                                                    << "=B7+1";
    QTest::newRow("insert rows after a reference") << "insertRows" << 6 << 2 << "=B5+1"
                                                   << "=B5+1";
    QTest::newRow("insert at a range's first row") << "insertRows" << 3 << 1 << "=SUM(G3:G7)"
                                                   << "=SUM(G4:G8)";
    QTest::newRow("insert inside a range") << "insertRows" << 5 << 2 << "=SUM(G3:G7)"
                                           << "=SUM(G3:G9)";
    QTest::newRow("insert after a range") << "insertRows" << 8 << 1 << "=SUM(G3:G7)"
                                          << "=SUM(G3:G7)";
    // Rows 1 and 2 go, so row 4 becomes 2 and row 3 becomes 1.
    QTest::newRow("remove rows before") << "removeRows" << 1 << 2 << "=B4*(G3/100)"
                                        << "=B2*(G1/100)";
    QTest::newRow("remove a referenced row") << "removeRows" << 5 << 1 << "=B5+B6"
                                             << "=#REF!+B5";
    QTest::newRow("remove inside a range") << "removeRows" << 4 << 2 << "=SUM(G3:G7)"
                                           << "=SUM(G3:G5)";
    // Removing rows 2 to 4 takes the range's first rows; it then starts at the first surviving
    // row, old row 5 now row 2, and old row 7 becomes 4.
    QTest::newRow("remove a range's first rows") << "removeRows" << 2 << 3 << "=SUM(G3:G7)"
                                                 << "=SUM(G2:G4)";
    // Rows 6 to 8 remove the range's end, so it stops at the last surviving row, 5.
    QTest::newRow("remove a range's last rows") << "removeRows" << 6 << 3 << "=SUM(G3:G7)"
                                                << "=SUM(G3:G5)";
    // With every cell of the range removed, the whole range becomes a single #REF!.
    QTest::newRow("remove a whole range") << "removeRows" << 3 << 5 << "=SUM(G3:G7)+1"
                                          << "=SUM(#REF!)+1";
    QTest::newRow("remove after a range") << "removeRows" << 8 << 2 << "=SUM(G3:G7)"
                                          << "=SUM(G3:G7)";
    // Rows 0 and 1 go: A3 moves to row 1, but A2 would move to row 0, which no reference can name,
    // so it becomes #REF!.
    QTest::newRow("remove down to row 0") << "removeRows" << 0 << 2 << "=A2+A3"
                                          << "=#REF!+A1";
    // With row 1 removed, G3:G2 becomes G2:G1, its corners still bottom first.
    QTest::newRow("reversed range keeps its order") << "removeRows" << 1 << 1 << "=SUM(G3:G2)"
                                                    << "=SUM(G2:G1)";
    QTest::newRow("insert a column before") << "insertColumns" << 7 << 1 << "=SUM(G4:I4)"
                                            << "=SUM(H4:J4)";
    QTest::newRow("insert a column inside") << "insertColumns" << 8 << 1 << "=SUM(G4:I4)"
                                            << "=SUM(G4:J4)";
    // Two columns inserted at column 1 carry Z (26) to AB (28) and Y (25) to AA (27).
    QTest::newRow("insert past Z") << "insertColumns" << 1 << 2 << "=Z1+Y1"
                                   << "=AB1+AA1";
    QTest::newRow("remove a column inside") << "removeColumns" << 8 << 1 << "=SUM(G4:I4)"
                                            << "=SUM(G4:H4)";
    // Removing column B turns B4 into #REF! and moves G3 one column left to F3.
    QTest::newRow("remove a referenced column") << "removeColumns" << 2 << 1 << "=B4*(G3/100)"
                                                << "=#REF!*(F3/100)";
    // Only the references are rewritten, upper-cased; spacing and the lower-case function name
    // stay as typed.
    QTest::newRow("text kept as typed") << "insertRows" << 1 << 1 << "=sum( g3 : g4 ) + 2"
                                        << "=sum( G4 : G5 ) + 2";
}

// The formula goes into the corner cell (29, 29) of a 30 × 30 grid; every at in the data is below
// 29.
void TestGridFormula::rewritesReferences() {
    QFETCH(QString, operation);
    QFETCH(int, at);
    QFETCH(int, count);
    QFETCH(QString, before);
    QFETCH(QString, after);
    GridModel grid;
    grid.setColumnCount(30);
    grid.setRowCount(30);
    // The formula sits far right and low so that it never moves with the change.
    grid.setText(29, 29, before);
    if (operation == "insertRows")
        grid.insertRows(at, count);
    else if (operation == "removeRows")
        grid.removeRows(at, count);
    else if (operation == "insertColumns")
        grid.insertColumns(at, count);
    else
        grid.removeColumns(at, count);
    // Since every change point lies before the formula's cell, that cell shifts by the full count
    // along the changed axis: insertRows of 2 reads it back from (29, 31), removeColumns of 1 from
    // (28, 29).
    const bool rows = operation.endsWith("Rows");
    const int shift = operation.startsWith("insert") ? count : -count;
    const int col = rows ? 29 : 29 + shift, row = rows ? 29 + shift : 29;
    QCOMPARE(grid.text(col, row), after);
}

// With automatic recalculation off, edits change no shown result until recalculate runs.
void TestGridFormula::recalculationCanBeTurnedOff() {
    GridModel grid;
    grid.setAutoRecalculate(false);
    put(grid, "A1", "2");
    put(grid, "B1", "=A1*10");
    QCOMPARE(shown(grid, "B1"), QString()); // not computed yet
    grid.recalculate();
    QCOMPARE(shown(grid, "B1"), "20,00");
    put(grid, "A1", "3");
    // A1 is now 3, but B1 keeps the 2 × 10 computed by the last recalculate.
    QCOMPARE(shown(grid, "B1"), "20,00");
    grid.setAutoRecalculate(true);
    grid.recalculate();
    QCOMPARE(shown(grid, "B1"), "30,00");
    // Turned back on, an edit propagates at once: 4 × 10 = 40.
    put(grid, "A1", "4");
    QCOMPARE(shown(grid, "B1"), "40,00");
}

// Cells are addressed as (column, row): B1 is (2, 1).
void TestGridFormula::showFormulas() {
    GridModel grid;
    put(grid, "A1", "2");
    put(grid, "B1", "=A1/4");
    QVERIFY(grid.isFormula(2, 1));
    QVERIFY(!grid.isFormula(1, 1));
    QCOMPARE(shown(grid, "B1"), "0,50");
    // Showing formulas makes shown return the formula text, while valueText still gives the
    // computed value.
    grid.setShowFormulas(true);
    QCOMPARE(shown(grid, "B1"), "=A1/4");
    QCOMPARE(grid.valueText(2, 1), "0,50");
    // A1 becomes 3 while formulas are shown, so B1 = 3 / 4 = 0.75, which the "%.0f" format shows
    // as 1.
    put(grid, "A1", "3");
    grid.setFloatFormat("%.0f");
    grid.setShowFormulas(false);
    QCOMPARE(shown(grid, "B1"), "1");
    grid.setFloatFormat("%s%s"); // never handed to printf: falls back to two decimals
    QCOMPARE(shown(grid, "B1"), "0,75");
    // A number written into a cell keeps all of itself; only what is shown is rounded.
    grid.setNumber(1, 2, -0.001);
    QCOMPARE(grid.text(1, 2), "-0,001");
    QCOMPARE(grid.number(1, 2), -0.001);
}

// number gives any cell's numeric value as an optional: typed text trimmed and read with a decimal
// comma, a formula's result, nothing for text or a formula in error, and 0 for an empty cell.
void TestGridFormula::numberOfAnyCell() {
    GridModel grid;
    put(grid, "A1", " 3,5 ");
    put(grid, "A2", "abc");
    put(grid, "A3", "=A1*2");
    put(grid, "A4", "=A2*2");
    QCOMPARE(grid.number(1, 1), std::optional<double>(3.5));
    QCOMPARE(grid.number(1, 2), std::nullopt);
    QCOMPARE(grid.number(1, 3), std::optional<double>(7.0));
    QCOMPARE(grid.number(1, 4), std::nullopt);
    QVERIFY(grid.hasError(1, 4));
    QCOMPARE(grid.number(2, 2), std::optional<double>(0.0)); // empty
}

QTEST_GUILESS_MAIN(TestGridFormula)
#include "test_grid_formula.moc"
