// The grid widget driven offscreen as a user would: clicks, typing, borders, groups.
#include "GridTestUtil.h"
#include "GridView.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// One model and one view sharing it; the defaults of 8 columns and 40 rows give more rows than a
// 400 by 300 view shows, and the tests treat column 0 and row 0 as the headers.
struct Fixture {
    GridModel grid;
    GridView view;
    Fixture(int cols = 8, int rows = 40) {
        grid.setColumnCount(cols);
        grid.setRowCount(rows);
        view.setModel(&grid);
        view.resize(400, 300);
        view.show();
    }
    QWidget* port() { return view.viewport(); }
    // Cell centres are in viewport coordinates, where the mouse events are sent.
    QPoint centre(int col, int row) { return view.cellRect(col, row).center(); }
    // The view keeps its line edit as a child even when not editing, which is why
    // controlsHaveNames can reach it before any typing.
    QLineEdit* editor() { return view.findChild<QLineEdit*>(); }
    // The first key opens the editor; the rest go to it, as the focus would send them.
    void type(const QString& text) {
        QTest::keyClicks(&view, text.left(1));
        QTest::keyClicks(editor(), text.mid(1));
    }
    void click(int col, int row, Qt::KeyboardModifiers mods = {}) {
        // Clicks go to the viewport, not to the view itself, because the cells are drawn and
        // hit-tested there.
        QTest::mouseClick(port(), Qt::LeftButton, mods, centre(col, row));
    }
};

} // namespace

class TestGridView : public QObject {
    Q_OBJECT
private slots:
    void fixedRowsAndColumnsStayInPlace();
    void editsInPlace();
    void escapeCancelsEditing();
    void selectsARange();
    void deleteClearsTheSelection();
    void collapsesAGroup();
    void resizesAColumnWithTheMouse();
    void movesARowByItsHeader();
    void controlsHaveNames();
    void keysMoveLikeASpreadsheet_data();
    void keysMoveLikeASpreadsheet();
    void tabStaysInTheGrid();
    void longTextsWrapOrAreCut_data();
    void longTextsWrapOrAreCut();
    void inputCheckRefusesOrRewrites();
    void remarkedCellIsRedWithItsTip();
};

// A column title "NIVEAU souhaité" in a 64-pixel column was drawn centred and cut at both
// ends ("IVEAU souhait"): a tall row wraps it, a short one ends it with "…".
void TestGridView::longTextsWrapOrAreCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("cut");
    // Heights of 22 and 50 pixels stand for a one-line row and a row tall enough for a few lines;
    // every row uses the same width, set in the test body.
    QTest::newRow("fits") << "12" << 22 << false << false;
    QTest::newRow("title in a tall row") << "NIVEAU souhaité" << 50 << true << false;
    QTest::newRow("too long even wrapped")
        << "F1 : Permettre à l'utilisateur de choisir une boisson chaude ou froide" << 50 << true
        << true;
    // A short row gets no wrap, so the long text must be shortened with an ellipsis instead.
    QTest::newRow("short row") << "Nombre de boissons proposées" << 22 << false << true;
}

void TestGridView::longTextsWrapOrAreCut() {
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(bool, wrapped);
    QFETCH(bool, cut);
    // Uses the application font, so the width computed below and the measuring done by fitCellText
    // agree.
    const QFontMetrics metrics(QApplication::font());
    // As wide as the title's longest word, narrower than the title.
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("NIVEAU")),
                               metrics.horizontalAdvance(QStringLiteral("souhaité"))) +
                      4;
    const QRect rect(0, 0, width, height);
    const GridView::ShownText shown = GridView::fitCellText(text, metrics, rect);
    QCOMPARE(bool(shown.flags & Qt::TextWordWrap), wrapped);
    QCOMPARE(shown.cut, cut);
    // Only the unwrapped cut case rewrites the text, which must end in U+2026 and fit the rect's
    // width; a wrapped text comes back whole even when it overflows, and the flags and cut mark
    // say how it is drawn.
    if (!wrapped && cut) {
        QVERIFY(shown.text.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(shown.text) <= rect.width());
    } else {
        QCOMPARE(shown.text, text);
    }
}

void TestGridView::fixedRowsAndColumnsStayInPlace() {
    // 30 columns and 60 rows give both scroll bars range; rows are 22 pixels high here, so two
    // fixed rows end at y 44.
    Fixture f(30, 60);
    f.grid.setFixedRowCount(2);
    QCOMPARE(f.view.cellRect(3, 2).top(), 2 * 22);
    // Scroll values count rows and columns: after 10 and 5, the first scrolled row is 2 + 10 = 12
    // and the first scrolled column is 1 + 5 = 6, since only column 0 stays fixed.
    f.view.verticalScrollBar()->setValue(10);
    f.view.horizontalScrollBar()->setValue(5);
    QCOMPARE(f.view.cellRect(0, 0).topLeft(), QPoint(0, 0));
    QCOMPARE(f.view.cellRect(0, 1).top(), 22);
    QVERIFY(f.view.cellRect(3, 2).isEmpty()); // scrolled away
    // The first scrolled row sits right under the fixed ones, the first scrolled column
    // right after column 0.
    QCOMPARE(f.view.cellRect(6, 12).topLeft(), QPoint(f.grid.columnWidth(0), 2 * 22));
    // A point inside the top-left corner maps back to header cell (0, 0).
    QCOMPARE(f.view.cellAt(QPoint(1, 1)), QPoint(0, 0));

    // The keyboard brings the current cell into view, both ways.
    f.click(6, 12);
    // From row 12, thirty Down keys reach row 42, far below the area first shown, and the view
    // must scroll so that the cell lies whole in the viewport.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&f.view, Qt::Key_Down);
    QCOMPARE(f.grid.currentRow(), 42);
    QVERIFY(f.view.viewport()->rect().contains(f.view.cellRect(6, 42)));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&f.view, Qt::Key_Right);
    QVERIFY(f.view.viewport()->rect().contains(f.view.cellRect(26, 42)));
    // Forty Up keys from row 42 end on row 2, the first row under the fixed ones, which must be
    // scrolled back into view.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&f.view, Qt::Key_Up);
    QCOMPARE(f.grid.currentRow(), 2);
    QVERIFY(f.view.viewport()->rect().contains(f.view.cellRect(26, 2)));
}

void TestGridView::editsInPlace() {
    Fixture f;
    fill(f.grid, {"A1:4"});
    QSignalSpy selected(&f.view, &GridView::cellSelected);
    QSignalSpy edited(&f.view, &GridView::cellEdited);
    // Columns count from 1 for A, so (2, 3) is B3; cellSelected sends the column, then the row.
    f.click(2, 3);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last(), (QList<QVariant>{2, 3}));
    QCOMPARE(f.grid.currentColumn(), 2);
    QCOMPARE(f.grid.currentRow(), 3);
    // The formula reads A1, which holds 4, so B3 shows 8,00 in the grid's number format.
    f.type("=A1*2");
    QVERIFY(f.view.isEditing());
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QVERIFY(!f.view.isEditing());
    QCOMPARE(textOf(f.grid, "B3"), "=A1*2");
    QCOMPARE(shown(f.grid, "B3"), "8,00");
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last(), (QList<QVariant>{2, 3}));
    QCOMPARE(f.grid.currentRow(), 4); // Enter moves down

    // Editing an existing formula starts from its text, not its result.
    f.click(2, 3);
    // F2 opens the editor on the current cell's text without typing over it.
    QTest::keyClick(&f.view, Qt::Key_F2);
    QCOMPARE(f.editor()->text(), "=A1*2");
}

void TestGridView::escapeCancelsEditing() {
    Fixture f;
    fill(f.grid, {"B2:avant"});
    QSignalSpy edited(&f.view, &GridView::cellEdited);
    f.click(2, 2);
    f.type("nouveau");
    // Escape closes the editor and drops the typed text: B2 keeps its old text and cellEdited is
    // not emitted.
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QVERIFY(!f.view.isEditing());
    QCOMPARE(textOf(f.grid, "B2"), "avant");
    QCOMPARE(edited.count(), 0);
}

void TestGridView::selectsARange() {
    Fixture f;
    f.click(1, 2);
    // A shift-click spans from the first click: columns 1 to 3 by rows 2 to 4 give 3 × 3 = 9
    // cells, listed from the anchor corner (1, 2) to the far one (3, 4).
    f.click(3, 4, Qt::ShiftModifier);
    QCOMPARE(f.grid.selectedCellCount(), 9);
    QCOMPARE(f.grid.selectedCell(0), QPoint(1, 2));
    QCOMPARE(f.grid.selectedCell(8), QPoint(3, 4));
    // Shift+Right widens the range to column 4, so 4 columns by 3 rows give 12; a plain click then
    // shrinks it to one cell.
    QTest::keyClick(&f.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(f.grid.selectedCellCount(), 12);
    f.click(2, 2);
    QCOMPARE(f.grid.selectedCellCount(), 1);
}

void TestGridView::deleteClearsTheSelection() {
    Fixture f;
    fill(f.grid, {"A1:1", "B1:2", "C1:3", "D1:=SUM(A1:C1)"});
    QSignalSpy edited(&f.view, &GridView::cellEdited);
    f.click(1, 1);
    f.click(2, 1, Qt::ShiftModifier);
    // Only A1 and B1 are selected, so D1 then sums the 3 left in C1, and cellEdited fires once for
    // each cleared cell.
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QCOMPARE(textOf(f.grid, "A1"), QString());
    QCOMPARE(textOf(f.grid, "B1"), QString());
    QCOMPARE(shown(f.grid, "D1"), "3,00");
    QCOMPARE(edited.count(), 2);
}

void TestGridView::collapsesAGroup() {
    Fixture f;
    // Makes row 3 a node; the checks below show that its children are rows 4 and 5, with row 6
    // right after them.
    f.grid.makeNode(3, 3);
    fill(f.grid, {"A6:after"});
    const QRect node = f.view.cellRect(0, 3);
    QVERIFY(!f.view.cellRect(1, 4).isEmpty());
    // The box sits at the left of column 0.
    QTest::mouseClick(f.port(), Qt::LeftButton, {}, QPoint(node.left() + 7, node.center().y()));
    QVERIFY(f.grid.isCollapsed(3));
    QVERIFY(f.view.cellRect(1, 4).isEmpty());
    QVERIFY(f.view.cellRect(1, 5).isEmpty());
    // With the children hidden, row 6 moves up to start on the pixel below the node row.
    QCOMPARE(f.view.cellRect(1, 6).top(), node.bottom() + 1);
    // The keyboard skips the hidden children.
    f.click(1, 3);
    QTest::keyClick(&f.view, Qt::Key_Down);
    QCOMPARE(f.grid.currentRow(), 6);
    // A second click on the same box expands the node again.
    QTest::mouseClick(f.port(), Qt::LeftButton, {}, QPoint(node.left() + 7, node.center().y()));
    QVERIFY(!f.grid.isCollapsed(3));
}

void TestGridView::resizesAColumnWithTheMouse() {
    Fixture f;
    const int before = f.grid.columnWidth(2);
    const QRect header = f.view.cellRect(2, 0);
    // One pixel right of the header's last pixel is the border between columns 2 and 3, where a
    // press starts a resize instead of a selection.
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mousePress(f.port(), Qt::LeftButton, {}, border);
    QTest::mouseMove(f.port(), border + QPoint(40, 0));
    QTest::mouseRelease(f.port(), Qt::LeftButton, {}, border + QPoint(40, 0));
    QCOMPARE(f.grid.columnWidth(2), before + 40);

    const QRect rowHeader = f.view.cellRect(0, 3);
    const QPoint rowBorder(rowHeader.center().x(), rowHeader.bottom() + 1);
    QTest::mousePress(f.port(), Qt::LeftButton, {}, rowBorder);
    QTest::mouseMove(f.port(), rowBorder + QPoint(0, 10));
    QTest::mouseRelease(f.port(), Qt::LeftButton, {}, rowBorder + QPoint(0, 10));
    // The row border is dragged 10 pixels down from the 22-pixel default, giving 32.
    QCOMPARE(f.grid.rowHeight(3), 32);
}

void TestGridView::movesARowByItsHeader() {
    Fixture f;
    fill(f.grid, {"A2:deux", "A5:cinq", "B7:=A2"});
    const QPoint from = f.centre(0, 2);
    const QPoint to = f.centre(0, 5);
    QTest::mousePress(f.port(), Qt::LeftButton, {}, from);
    QTest::mouseMove(f.port(), to);
    // Dragging row 2's header onto row 5 moves the row there; rows 3 to 5 shift up one, so A5's
    // text lands in A4, and the formula in B7 follows its row from A2 to A5.
    QTest::mouseRelease(f.port(), Qt::LeftButton, {}, to);
    QCOMPARE(textOf(f.grid, "A5"), "deux");
    QCOMPARE(textOf(f.grid, "A4"), "cinq");
    QCOMPARE(textOf(f.grid, "B7"), "=A5");
}

void TestGridView::controlsHaveNames() {
    Fixture f;
    // Both the grid and its cell editor must carry an accessible name for assistive tools.
    QVERIFY(!f.view.accessibleName().isEmpty());
    QVERIFY(!f.editor()->accessibleName().isEmpty());
}

// A grid of 6 columns and 10 rows, one fixed row and column; rows 7 and 8 are the
// children of a collapsed node on row 6, so the last visible row is 9.
void TestGridView::keysMoveLikeASpreadsheet_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");
    // Key and modifiers are stored as plain ints and cast back in the test body.
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("tab") << "B2" << int(Qt::Key_Tab) << none << "C2";
    QTest::newRow("tab at the row's end") << "E2" << int(Qt::Key_Tab) << none << "A3";
    // From E6, the last data column, Tab goes to the next visible row; rows 7 and 8 are hidden
    // under the collapsed node, so it lands on A9.
    QTest::newRow("tab skips collapsed rows") << "E6" << int(Qt::Key_Tab) << none << "A9";
    // At the last visible cell Tab stays put rather than wrapping or leaving the grid.
    QTest::newRow("tab at the last cell") << "E9" << int(Qt::Key_Tab) << none << "E9";
    QTest::newRow("shift+tab") << "C2" << int(Qt::Key_Tab) << shift << "B2";
    // Qt usually delivers Shift+Tab as Key_Backtab, so both forms are checked.
    QTest::newRow("backtab") << "C2" << int(Qt::Key_Backtab) << shift << "B2";
    QTest::newRow("shift+tab at the row's start") << "A3" << int(Qt::Key_Backtab) << shift << "E2";
    QTest::newRow("shift+tab at the first cell") << "A1" << int(Qt::Key_Backtab) << shift << "A1";
    QTest::newRow("home") << "D4" << int(Qt::Key_Home) << none << "A4";
    QTest::newRow("end") << "B4" << int(Qt::Key_End) << none << "E4";
    QTest::newRow("ctrl+home") << "D4" << int(Qt::Key_Home) << ctrl << "A1";
    // Ctrl+End goes to the last visible cell, E9, and not into the hidden rows.
    QTest::newRow("ctrl+end") << "B2" << int(Qt::Key_End) << ctrl << "E9";
}

void TestGridView::keysMoveLikeASpreadsheet() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    // 6 columns and 10 rows give data columns A to E and rows 1 to 9 beside the headers in column
    // 0 and row 0.
    Fixture f(6, 10);
    f.grid.makeNode(6, 3);
    f.grid.setCollapsed(6, true);
    const QPoint start = cellOf(from);
    f.click(start.x(), start.y());
    QCOMPARE(QPoint(f.grid.currentColumn(), f.grid.currentRow()), start);
    QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QPoint(f.grid.currentColumn(), f.grid.currentRow()), cellOf(to));
    // Moving by key leaves a single selected cell, even when Shift is held for Shift+Tab.
    QCOMPARE(f.grid.selectedCellCount(), 1);
}

void TestGridView::tabStaysInTheGrid() {
    // A real window with a line edit after the view, so Tab would have another widget to send
    // focus to if the view let it go.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new GridView(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    GridModel grid;
    grid.setColumnCount(4);
    grid.setRowCount(4);
    view->setModel(&grid);
    window.resize(400, 300);
    window.show();
    // focusWidget is only meaningful in the active window, so the test waits until the window is
    // active before checking it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    grid.setCurrentCell(1, 1);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(grid.currentColumn(), 2);

    // Tab in the cell editor stores the text and goes on to the next cell.
    QTest::keyClicks(view, "7");
    auto* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid.text(2, 1), QString("7"));
    QCOMPARE(grid.currentColumn(), 3);
    // The second key goes to the view again and reopens the same editor child fetched above.
    QTest::keyClicks(view, "8");
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(grid.text(3, 1), QString("8"));
    QCOMPARE(grid.currentColumn(), 2);
    // Neither Tab nor Backtab moved focus to the line edit after the grid.
    QVERIFY(!next->hasFocus());
}

void TestGridView::inputCheckRefusesOrRewrites() {
    Fixture f;
    // Column B takes numbers only and stores them as 2-decimal texts.
    f.view.setInputCheck([](int col, int, const QString& typed, QString* message) {
        // The check gets column, row, typed text and a message pointer; an empty optional refuses
        // the text with the message set, and a value is stored in place of the typed text.
        if (col != 2)
            return std::optional<QString>(typed);
        bool ok = false;
        // A comma is read as the decimal point, so "7,5" parses as 7.5 and is stored as "7.50".
        const double v = QString(typed).replace(',', '.').toDouble(&ok);
        if (!ok) {
            *message = QStringLiteral("« %1 » refusé").arg(typed);
            return std::optional<QString>();
        }
        return std::optional<QString>(QString::number(v, 'f', 2));
    });
    QSignalSpy refused(&f.view, &GridView::inputRefused);
    QSignalSpy edited(&f.view, &GridView::cellEdited);
    fill(f.grid, {"B2:5"});

    // Enter on a refused text keeps the editor open on it; the cell keeps its text.
    f.click(2, 2);
    f.type("abc");
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QVERIFY(f.view.isEditing());
    QCOMPARE(f.editor()->text(), "abc");
    QCOMPARE(textOf(f.grid, "B2"), "5");
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.last().first().toString(), QStringLiteral("« abc » refusé"));
    // A refused Enter does not move down the way an accepted one does.
    QCOMPARE(f.grid.currentRow(), 2);
    QCOMPARE(edited.count(), 0);

    // Corrected, it is stored as the check rewrote it.
    f.editor()->setText("7,5");
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QVERIFY(!f.view.isEditing());
    QCOMPARE(textOf(f.grid, "B2"), "7.50");
    QCOMPARE(edited.count(), 1);

    // Leaving by a click elsewhere drops a refused text.
    f.click(2, 2);
    f.type("xyz");
    f.click(4, 6);
    QVERIFY(!f.view.isEditing());
    QCOMPARE(textOf(f.grid, "B2"), "7.50");
    // Leaving runs the check again, so the refusal is counted a second time.
    QCOMPARE(refused.count(), 2);

    // Other columns take anything.
    f.click(3, 2);
    f.type("libre");
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCOMPARE(textOf(f.grid, "C2"), "libre");
}

void TestGridView::remarkedCellIsRedWithItsTip() {
    Fixture f;
    fill(f.grid, {"B2:110", "C2:100"});
    f.view.setCellRemark([&f](int col, int row) {
        return col == 2 && row == 2 ? QStringLiteral("B2 ne fait pas 100") : QString();
    });
    // cellRemark returns the callback's text; an empty string means the cell has no remark.
    QCOMPARE(f.view.cellRemark(2, 2), QStringLiteral("B2 ne fait pas 100"));
    QVERIFY(f.view.cellRemark(3, 2).isEmpty());
    // The viewport is grabbed to an image and sampled 4 pixels inside each cell, away from the
    // grid lines.
    const QImage shot = f.view.viewport()->grab().toImage();
    const QRect remarked = f.view.cellRect(2, 2);
    const QRect plain = f.view.cellRect(3, 2);
    // Red dominates inside the remarked cell, not in its neighbour.
    const QColor inside = shot.pixelColor(remarked.left() + 4, remarked.top() + 4);
    const QColor beside = shot.pixelColor(plain.left() + 4, plain.top() + 4);
    QVERIFY2(inside.red() > 200 && inside.green() < 230 && inside.blue() < 230,
             qPrintable(inside.name()));
    // Equal red and green in the neighbour rule out any red tint there.
    QCOMPARE(beside.red(), beside.green());
}

QTEST_MAIN(TestGridView)
#include "test_grid_view.moc"
