// GridModel undo: each kind of change, undone, gives back the saved stream byte for byte
// and redone gives the changed one; groups make one step; changes outside a group forget
// the history; the clean mark follows saving and undoing.
#include "GridTestUtil.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>
#include <functional>

using namespace zetan;
using namespace zetan::test;

using Operation = std::function<void(GridModel&)>;
// Registers the std::function type with Qt's meta-type system, so QTest::addColumn<Operation> and
// QFETCH can carry each row's lambda through a QVariant.
Q_DECLARE_METATYPE(Operation)

namespace {

// A small cost table with formulas, a row group, looks and sizes: what the sheets hold.
void buildSample(GridModel& grid) {
    buildCostTable(grid, 3, {1000, 500});
    // Recalculating before the fill leaves formula results current, so the values the tests later
    // read are computed ones.
    grid.setAutoRecalculate(true);
    grid.recalculate();
    // Entries are "cell:text"; G3:I3 feed F3, as the F3 checks in the tests show.
    fill(grid, {"G3:50", "H3:30", "I3:20", "G6:100"});
    grid.setBold(1, 1, true);
    grid.setBackground(2, 2, QColor(255, 230, 128));
    grid.setColumnWidth(3, 90);
}

} // namespace

// Every test starts from an empty history, either through clearUndo or a fresh model, so stack
// counts and canUndo see only the steps the test makes.
class TestGridUndo : public QObject {
    Q_OBJECT
private slots:
    void eachChangeUndoesByteForByte_data();
    void eachChangeUndoesByteForByte();
    void groupsMakeOneStep();
    void unrecordedChangesForgetTheHistory();
    void cleanMarkFollowsSavingAndUndo();
    void undoRecomputesDependents();
    void freezesStayAfterUndo();
    void undoRefusedInsideAGroup();
};

// Each row is one kind of change that the test body wraps in a single group named "Essai"; the
// last two rows check that a mixed batch and a whole reload still fold into one step.
void TestGridUndo::eachChangeUndoesByteForByte_data() {
    QTest::addColumn<Operation>("operation");
    QTest::newRow("typing a number") << Operation([](GridModel& g) { put(g, "G3", "45"); });
    QTest::newRow("typing a formula") << Operation([](GridModel& g) { put(g, "C3", "=G3*2"); });
    // Empties F3, which holds a formula in the sample, so undo must give back the formula text and
    // not just its last value.
    QTest::newRow("clearing a formula") << Operation([](GridModel& g) { put(g, "F3", ""); });
    QTest::newRow("bold") << Operation([](GridModel& g) { g.setBold(4, 3, true); });
    QTest::newRow("colour") << Operation([](GridModel& g) { g.setBackground(2, 2, QColor()); });
    QTest::newRow("alignment") << Operation(
        [](GridModel& g) { g.setAlignment(6, 3, CellAlignment::Right); });
    QTest::newRow("row colour") << Operation(
        [](GridModel& g) { g.setRowBackground(4, QColor(212, 0, 0)); });
    QTest::newRow("column width") << Operation([](GridModel& g) { g.setColumnWidth(3, 140); });
    QTest::newRow("row height") << Operation([](GridModel& g) { g.setRowHeight(2, 40); });
    QTest::newRow("float format") << Operation(
        [](GridModel& g) { g.setFloatFormat(QStringLiteral("%.0f")); });
    QTest::newRow("insert column") << Operation([](GridModel& g) { g.insertColumns(7); });
    QTest::newRow("remove column") << Operation([](GridModel& g) { g.removeColumns(7); });
    QTest::newRow("insert row in a group") << Operation([](GridModel& g) { g.insertRows(3); });
    // Removing row 3 deletes cells that formulas elsewhere point at, so undo has to restore those
    // references as well.
    QTest::newRow("remove row with references") << Operation([](GridModel& g) { g.removeRows(3); });
    QTest::newRow("move row") << Operation([](GridModel& g) { g.moveRow(4, 2); });
    QTest::newRow("child row") << Operation([](GridModel& g) { g.insertChildRow(2, 1); });
    QTest::newRow("new node") << Operation([](GridModel& g) { g.makeNode(8, 1); });
    QTest::newRow("clear") << Operation([](GridModel& g) { g.clear(); });
    QTest::newRow("default width") << Operation([](GridModel& g) { g.setDefaultColumnWidth(70); });
    QTest::newRow("typing then a column, in one group") << Operation([](GridModel& g) {
        put(g, "H3", "10");
        g.setColumnWidth(2, 33);
        g.setShowFormulas(true);
        g.insertColumns(2);
        put(g, "C3", "new");
    });
    // load replaces the whole content from another model's stream, so undo must bring back every
    // cell, look and size of the sample.
    QTest::newRow("reload within a group") << Operation([](GridModel& g) {
        GridModel other;
        put(other, "B2", "autre");
        QVERIFY(g.load(other.save()));
    });
}

void TestGridUndo::eachChangeUndoesByteForByte() {
    QFETCH(Operation, operation);
    GridModel grid;
    buildSample(grid);
    // Drops the steps of the sample's setup, so the count of 1 below counts the group alone.
    grid.clearUndo();
    const QByteArray before = grid.save();

    grid.beginUndoGroup(QStringLiteral("Essai"));
    operation(grid);
    grid.endUndoGroup();
    const QByteArray after = grid.save();
    // Keeps a row from passing trivially: an operation that changed nothing would make the undo
    // comparison meaningless.
    QVERIFY(after != before);
    QCOMPARE(grid.undoStack()->count(), 1);
    QCOMPARE(grid.undoStack()->undoText(), QStringLiteral("Essai"));

    // Undo, redo, undo again: the second undo proves that a redone step can itself be undone to
    // the same bytes.
    QVERIFY(grid.undo());
    QCOMPARE(grid.save(), before);
    QVERIFY(grid.redo());
    QCOMPARE(grid.save(), after);
    QVERIFY(grid.undo());
    QCOMPARE(grid.save(), before);
    // The values follow the texts given back.
    QCOMPARE(shown(grid, "F3"), "100,00");
    QCOMPARE(shown(grid, "B8"), QStringLiteral("1\u00A0500,00"));
}

void TestGridUndo::groupsMakeOneStep() {
    GridModel grid;
    buildSample(grid);
    grid.clearUndo();
    const QByteArray start = grid.save();
    {
        // A GridUndoGroup opens a group on construction and closes it when it leaves scope; the
        // inner one closes while the outer is still open, so it pushes nothing of its own.
        GridUndoGroup outer(grid, QStringLiteral("Mettre à jour"));
        put(grid, "G3", "1");
        {
            GridUndoGroup inner(grid, QStringLiteral("Intérieur"));
            grid.insertRows(4, 2);
            put(grid, "B4", "x");
        }
        QCOMPARE(grid.undoStack()->count(), 0); // nothing pushed before the outer end
    }
    // Only the outermost end pushes, and the step takes the outer label, not "Intérieur".
    QCOMPARE(grid.undoStack()->count(), 1);
    QCOMPARE(grid.undoStack()->undoText(), QStringLiteral("Mettre à jour"));
    const QByteArray changed = grid.save();
    // Two more steps, then all undone in order.
    grid.beginUndoGroup(QStringLiteral("a"));
    put(grid, "H3", "2");
    grid.endUndoGroup();
    grid.beginUndoGroup(QStringLiteral("vide"));
    put(grid, "H3", "2"); // same text: no change, no step
    grid.endUndoGroup();
    // The "vide" group recorded nothing, so two steps remain: the outer group and "a".
    QCOMPARE(grid.undoStack()->count(), 2);
    QVERIFY(grid.undo());
    QCOMPARE(grid.save(), changed);
    QVERIFY(grid.undo());
    QCOMPARE(grid.save(), start);
    // With the stack back at its start, undo returns false and does nothing.
    QVERIFY(!grid.undo());
}

void TestGridUndo::unrecordedChangesForgetTheHistory() {
    GridModel grid;
    buildSample(grid);
    grid.clearUndo();
    grid.beginUndoGroup(QStringLiteral("a"));
    put(grid, "G3", "1");
    grid.endUndoGroup();
    QVERIFY(grid.canUndo());
    // Neither the view's state nor a freeze is a change of the grid's content.
    grid.setCurrentCell(3, 3);
    grid.setCollapsed(2, true);
    grid.expandAll();
    grid.setFixedColumnCount(2);
    grid.recalculate();
    QVERIFY(grid.canUndo());
    // A sheet rebuilding rows without a group: the steps' rows may have moved.
    grid.insertRows(3);
    // An ungrouped change to the content clears the stack and leaves the model unclean, since it
    // now differs from any saved state.
    QVERIFY(!grid.canUndo());
    QVERIFY(!grid.isClean());
}

void TestGridUndo::cleanMarkFollowsSavingAndUndo() {
    GridModel grid;
    QVERIFY(grid.isClean());
    buildSample(grid); // built outside any group: the user's to save
    QVERIFY(!grid.isClean());
    QVERIFY(!grid.canUndo());
    GridModel stored;
    // A model loaded from a stream starts clean: its content is exactly what was saved.
    QVERIFY(stored.load(grid.save()));
    QVERIFY(stored.isClean());

    QSignalSpy cleanChanged(stored.undoStack(), &QUndoStack::cleanChanged);
    stored.beginUndoGroup(QStringLiteral("a"));
    put(stored, "G3", "7");
    stored.endUndoGroup();
    QVERIFY(!stored.isClean());
    stored.setClean(); // saved
    QVERIFY(stored.isClean());
    QVERIFY(stored.undo());
    QVERIFY(!stored.isClean());
    QVERIFY(stored.redo());
    QVERIFY(stored.isClean());
    // The edit, setClean, the undo and the redo each flip the clean state, so four changes are
    // expected; the check asks for at least three.
    QVERIFY(cleanChanged.count() >= 3);
    // Loading again (reopening) forgets the steps and is clean.
    QVERIFY(stored.load(grid.save()));
    QVERIFY(!stored.canUndo());
    QVERIFY(stored.isClean());
}

void TestGridUndo::undoRecomputesDependents() {
    GridModel grid;
    buildSample(grid);
    grid.clearUndo();
    // The spy is set before the group, so the single emission from undo is counted.
    QSignalSpy applied(&grid, &GridModel::undoApplied);
    grid.beginUndoGroup(QStringLiteral("Coller"));
    fill(grid, {"G3:10", "H3:10", "I3:10"});
    grid.endUndoGroup();
    QCOMPARE(shown(grid, "F3"), "30,00");
    QVERIFY(grid.undo());
    QCOMPARE(applied.count(), 1);
    QCOMPARE(shown(grid, "F3"), "100,00");
    QCOMPARE(shown(grid, "G4"), "500,00");
    // The cells given back are what a view selects.
    QCOMPARE(grid.lastUndoRange().col1, 7); // G
    QCOMPARE(grid.lastUndoRange().col2, 9);
    QCOMPARE(grid.lastUndoRange().row1, 3);
    // The model's selection is set to the same range, so a view showing it selects the restored
    // cells.
    QCOMPARE(grid.selection().col2, 9);
}

void TestGridUndo::freezesStayAfterUndo() {
    GridModel grid;
    buildSample(grid);
    grid.clearUndo();
    grid.beginUndoGroup(QStringLiteral("Insère"));
    grid.insertColumns(3);
    grid.endUndoGroup();
    // The freeze is set after the group closed and outside any group, so it is no part of the step
    // and survives the undo.
    grid.setFixedColumnCount(3);
    QVERIFY(grid.undo());
    QCOMPARE(grid.fixedColumnCount(), 3);
    // Undoing the inserted column brings the count back to the sample's 10.
    QCOMPARE(grid.columnCount(), 10);
}

void TestGridUndo::undoRefusedInsideAGroup() {
    GridModel grid;
    grid.beginUndoGroup(QStringLiteral("a"));
    put(grid, "B1", "x");
    grid.endUndoGroup();
    grid.beginUndoGroup(QStringLiteral("b"));
    // While a group is open, undo is refused, so a half-built step is never mixed with the one
    // below it.
    QVERIFY(!grid.canUndo());
    QVERIFY(!grid.undo());
    grid.endUndoGroup();
    QVERIFY(grid.undo());
    QCOMPARE(grid.text(1, 1), QString());
}

QTEST_MAIN(TestGridUndo)
#include "test_grid_undo.moc"
