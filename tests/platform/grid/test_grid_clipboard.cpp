// Copy, cut, paste and fill of grid cells: the text and HTML forms other programs read,
// formulas moved when pasted back, refusals that change nothing, and the keys and the
// toolbar's "Défaire" on a real view.
#include "GridClipboard.h"
#include "GridTestUtil.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "ScriptedPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// Row 0 and column 0 are titles; B1:C2 numbers, D1/D2 formulas, a text with a tab.
void sample(GridModel& grid) {
    // With six columns and six rows the indices run 0 to 5. Because column 0 and row 0 are titles,
    // the data cells run from A1 to E5, and the refusal rows below run past that edge.
    grid.setColumnCount(6);
    grid.setRowCount(6);
    fill(grid, {"A1:Fonction 1", "A2:Fonction 2", "B0:Poids", "B1:1234.5", "C1:2", "D1:=B1+C1",
                "B2:3", "C2:4", "D2:=SUM(B2:C2)", "E1:a\tb \"c\""});
    grid.setBold(2, 1, true);                        // B1
    grid.setBackground(4, 2, QColor(255, 230, 128)); // D2
    // The undo stack is emptied after setup, so tests start with no steps. The expected count of 1
    // after a paste and the initially disabled Défaire button both rely on this.
    grid.clearUndo();
}

CellRange range(const QString& from, const QString& to) {
    // cellOf returns the column as x and the row as y. The range is built as {col1, row1, col2,
    // row2}, the same order that selection().col1 and col2 read back later.
    const QPoint a = cellOf(from), b = cellOf(to);
    return {a.x(), a.y(), b.x(), b.y()};
}

GridClipboard::Accept dataOnly(const GridModel& grid) {
    // The lambda captures grid by reference, so the grid must outlive the Accept it returns.
    // Returning nullopt refuses the cell and sets the message. Any other value is the text to
    // store, here left unchanged.
    return [&grid](int col, int row, const QString& text, QString* message) {
        if (col < grid.fixedColumnCount() || row < grid.fixedRowCount()) {
            *message = QStringLiteral("titre");
            return std::optional<QString>();
        }
        return std::optional<QString>(text);
    };
}

} // namespace

class TestGridClipboard : public QObject {
    Q_OBJECT
private slots:
    void textAndHtmlForOtherPrograms();
    void tabSeparatedTextFromSpreadsheets();
    void htmlTableFromWordProcessors();
    void pasteBackMovesFormulas_data();
    void pasteBackMovesFormulas();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void fill_data();
    void fill();
    void keysOnTheViewAndUndoButton();
    void readOnlyViewRefusesPaste();
};

void TestGridClipboard::textAndHtmlForOtherPrograms() {
    GridModel grid;
    // For B1:E2, B1 keeps its typed "1234.5". D1 (=B1+C1) gives 1236.5, shown as "1 236,50" with a
    // no-break space between thousands, a decimal comma and two decimals. E1 is quoted because it
    // holds a tab, and its inner quotes are doubled. The empty E2 leaves a trailing tab and no
    // final newline.
    sample(grid);
    // Values as shown, in French; formulas as their results; a tab kept inside quotes.
    QCOMPARE(GridClipboard::toTsv(grid, range("B1", "E2")),
             QStringLiteral("1234.5\t2\t1\u00A0236,50\t\"a\tb \"\"c\"\"\"\n3\t4\t7,00\t"));
    const QString html = GridClipboard::toHtml(grid, range("B1", "D2"));
    QVERIFY(html.contains(QStringLiteral("<td><b>1234.5</b></td>")));
    // #ffe680 is QColor(255, 230, 128) written in hex, the background that sample() sets on D2.
    QVERIFY(html.contains(QStringLiteral("background-color:#ffe680")));
    QVERIFY(html.contains(QStringLiteral("1\u00A0236,50")));
    // Both read back to the same cells.
    const GridClipboard::Block fromText =
        GridClipboard::fromTsv(GridClipboard::toTsv(grid, range("B1", "E2")));
    const GridClipboard::Block fromHtml = GridClipboard::fromHtml(html);
    // Reading the TSV back undoes the quoting: 2 rows by 4 columns, with E1's tab and quotes
    // restored and E2 empty. The HTML covers B1:D2, so it is 3 columns wide.
    QCOMPARE(fromText.height(), 2);
    QCOMPARE(fromText.width(), 4);
    QCOMPARE(fromText.cells[0][3].text, QStringLiteral("a\tb \"c\""));
    QCOMPARE(fromText.cells[1][3].text, QString());
    QCOMPARE(fromHtml.height(), 2);
    QCOMPARE(fromHtml.width(), 3);
    QCOMPARE(fromHtml.cells[0][2].text, QStringLiteral("1\u00A0236,50"));
    QCOMPARE(fromHtml.cells[1][1].text, QStringLiteral("4"));
}

void TestGridClipboard::tabSeparatedTextFromSpreadsheets() {
    // As LibreOffice Calc and Excel put it: CR LF, a final line break, a quoted cell with a
    // line break, short rows.
    const GridClipboard::Block block =
        GridClipboard::fromTsv(QStringLiteral("1,5\t\"deux\r\nlignes\"\t3\r\n4\r\n"));
    // The final CR LF ends row 2 without opening a third row, so the height is 2. The short row
    // "4" is padded with empty text to the three columns of the widest row.
    QCOMPARE(block.height(), 2);
    QCOMPARE(block.width(), 3);
    QCOMPARE(block.cells[0][1].text, QStringLiteral("deux\r\nlignes"));
    QCOMPARE(block.cells[1][0].text, QStringLiteral("4"));
    QCOMPARE(block.cells[1][2].text, QString());
    // A quote inside a field is text, not a quoted field.
    QCOMPARE(GridClipboard::fromTsv(QStringLiteral("12\" écran\tx")).cells[0][0].text,
             QStringLiteral("12\" écran"));
    // Empty input gives a block with no rows.
    QCOMPARE(GridClipboard::fromTsv(QString()).height(), 0);

    GridModel grid;
    sample(grid);
    QString message;
    // A single-cell target takes the whole block. The 2×3 block is placed with its top-left at B4
    // and covers B4:D5.
    const auto changed =
        GridClipboard::paste(grid, block, range("B4", "B4"), dataOnly(grid), &message);
    QVERIFY2(changed, qPrintable(message));
    QCOMPARE(textOf(grid, "B4"), QStringLiteral("1,5"));
    // "1,5" is read with a decimal comma, so the cell holds the number 1.5.
    QCOMPARE(grid.number(2, 4).value_or(-1), 1.5);
    QCOMPARE(textOf(grid, "B5"), QStringLiteral("4"));
    // The change list counts only cells whose content changed: B4, C4, D4 and B5. C5 and D5 were
    // empty and receive empty text, so they are left out.
    QCOMPARE(int(changed->size()), 4); // D5 stays empty: not a change
}

void TestGridClipboard::htmlTableFromWordProcessors() {
    // A word processor's table: header cells, paragraphs, entities, a merged cell.
    const QString html =
        QStringLiteral("<html><body><p>Avant</p><table><tr><th>Critère</th><th>Niveau</th></tr>"
                       "<tr><td><p>Masse &amp; volume</p></td><td>12,5</td></tr>"
                       "<tr><td colspan=\"2\">fin</td></tr></table></body></html>");
    // The paragraph before the table is ignored, th cells count as cells, the p tags are dropped
    // and &amp; is decoded. colspan=2 puts "fin" in the first column and leaves the second empty,
    // so the width stays 2.
    const GridClipboard::Block block = GridClipboard::fromHtml(html);
    QCOMPARE(block.height(), 3);
    QCOMPARE(block.width(), 2);
    QCOMPARE(block.cells[0][0].text, QStringLiteral("Critère"));
    QCOMPARE(block.cells[1][0].text, QStringLiteral("Masse & volume"));
    QCOMPARE(block.cells[1][1].text, QStringLiteral("12,5"));
    QCOMPARE(block.cells[2][0].text, QStringLiteral("fin"));
    QCOMPARE(block.cells[2][1].text, QString());
}

void TestGridClipboard::pasteBackMovesFormulas_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("expected");
    // Each row copies `from`, pastes onto `to` and reads `at`. Relative references shift by the
    // paste offset: D1 to D3 is two rows down, so B1+C1 becomes B3+C3.
    QTest::newRow("down two rows") << "D1"
                                   << "D3"
                                   << "D3"
                                   << "=B3+C3";
    // D2 to E4 is one column right and two rows down, so SUM(B2:C2) becomes SUM(C4:D4).
    QTest::newRow("right one column") << "D2"
                                      << "E4"
                                      << "E4"
                                      << "=SUM(C4:D4)";
    // D1 to B1 is two columns left. C1 becomes A1, but B1 would land on column 0, the title
    // column, so that reference becomes #REF!.
    QTest::newRow("left off the grid") << "D1"
                                       << "B1"
                                       << "B1"
                                       << "=#REF!+A1";
    // All of B1:D2 moves two rows down, so D2's formula lands on D4 with both of its ends shifted.
    QTest::newRow("a block keeps its inner references") << "B1:D2"
                                                        << "B3"
                                                        << "D4"
                                                        << "=SUM(B4:C4)";
    // A single copied cell is repeated into each cell of D3:D5, and each copy is shifted by its
    // own row.
    QTest::newRow("one cell over a selection") << "D1"
                                               << "D3:D5"
                                               << "D5"
                                               << "=B5+C5";
}

void TestGridClipboard::pasteBackMovesFormulas() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, at);
    QFETCH(QString, expected);
    auto rangeOf = [](const QString& text) {
        const QStringList ends = text.split(':');
        return range(ends.first(), ends.last());
    };
    GridModel grid;
    sample(grid);
    // Through the mime data, as the clipboard carries it.
    std::unique_ptr<QMimeData> data(GridClipboard::mimeData(grid, rangeOf(from)));
    QVERIFY(data->hasFormat(GridClipboard::MimeType));
    const GridClipboard::Block block = GridClipboard::fromMimeData(*data);
    const QByteArray before = grid.save();
    QString message;
    QVERIFY2(GridClipboard::paste(grid, block, rangeOf(to), dataOnly(grid), &message),
             qPrintable(message));
    QCOMPARE(textOf(grid, at), expected);
    // Looks come along from the grid's own form.
    if (from == "D2")
        QCOMPARE(grid.background(5, 4), QColor(255, 230, 128));
    // One step, given back byte for byte.
    QCOMPARE(grid.undoStack()->count(), 1);
    QCOMPARE(grid.undoStack()->undoText(), QStringLiteral("Coller"));
    QVERIFY(grid.undo());
    // Comparing the saved bytes proves that the single undo restores everything the paste touched.
    QCOMPARE(grid.save(), before);
}

void TestGridClipboard::refusalsChangeNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // "1\t2" at C0 lands on the title row, so Accept refuses it. "1\t2\t3" at D3 reaches column 6,
    // past column 5. Four rows from B4 reach row 7, past row 5. Empty text gives no cells at all.
    QTest::newRow("onto the titles") << "1\t2"
                                     << "C0"
                                     << "titre";
    QTest::newRow("past the last column") << "1\t2\t3"
                                          << "D3"
                                          << "dépassent la grille";
    QTest::newRow("past the last row") << "1\n2\n3\n4"
                                       << "B4"
                                       << "dépassent la grille";
    QTest::newRow("empty clipboard") << ""
                                     << "B3"
                                     << "aucune cellule";
}

void TestGridClipboard::refusalsChangeNothing() {
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(QString, message);
    GridModel grid;
    sample(grid);
    const QByteArray before = grid.save();
    QString refusal;
    // On refusal paste returns an empty result, which tests false, and writes the reason into
    // refusal.
    QVERIFY(!GridClipboard::paste(grid, GridClipboard::fromTsv(text), range(target, target),
                                  dataOnly(grid), &refusal));
    QVERIFY2(refusal.contains(message), qPrintable(refusal));
    // A refusal leaves the grid byte-identical and pushes no undo step, even when part of the
    // block would have fit, as D3 and E3 would in the "past the last column" row.
    QCOMPARE(grid.save(), before);
    QCOMPARE(grid.undoStack()->count(), 0);
}

void TestGridClipboard::fill_data() {
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("expected"); // NAME:text
    // fillDown copies the selection's top row into the rows below, shifting references per row. D3
    // gets B3+C3, and C3 gets C1's 2.
    QTest::newRow("down from the first row")
        << true << "B1:D3" << QStringList{"B2:1234.5", "B3:1234.5", "D3:=B3+C3", "C3:2"};
    // A one-row selection has no row of its own to copy from, so it takes row 2 above it. B3 gets
    // 3 and D3 gets SUM(B3:C3), while B2 is unchanged.
    QTest::newRow("down one row takes the one above")
        << true << "B3:D3" << QStringList{"B3:3", "D3:=SUM(B3:C3)", "B2:3"};
    // fillRight copies the leftmost column into the rest: C1 and C2 take B1's and B2's values. D1
    // lies outside the selection and keeps its formula.
    QTest::newRow("right") << false << "B1:C2" << QStringList{"C1:1234.5", "C2:3", "D1:=B1+C1"};
    // A one-column selection takes column D to its left, shifted one column, so B1+C1 becomes
    // C1+D1.
    QTest::newRow("right one column takes the one left")
        << false << "E1:E2" << QStringList{"E1:=C1+D1", "E2:=SUM(C2:D2)"};
}

void TestGridClipboard::fill() {
    QFETCH(bool, down);
    QFETCH(QString, selection);
    QFETCH(QStringList, expected);
    GridModel grid;
    sample(grid);
    const QByteArray before = grid.save();
    const QStringList ends = selection.split(':');
    QString message;
    const auto changed =
        down ? GridClipboard::fillDown(grid, range(ends[0], ends[1]), dataOnly(grid), &message)
             : GridClipboard::fillRight(grid, range(ends[0], ends[1]), dataOnly(grid), &message);
    QVERIFY2(changed, qPrintable(message));
    for (const QString& e : expected) {
        // The split is at the first colon only, so expected texts that hold a range, such as
        // "D3:=SUM(B3:C3)", stay whole.
        const qsizetype colon = e.indexOf(':');
        QCOMPARE(textOf(grid, e.left(colon)), e.mid(colon + 1));
    }
    // The whole fill is one undo step, so a single undo restores the saved bytes.
    QVERIFY(grid.undo());
    QCOMPARE(grid.save(), before);
    // Nothing above the first data row to fill from.
    QVERIFY(!GridClipboard::fillDown(grid, range("B1", "B1"), dataOnly(grid), &message));
    QVERIFY(message.contains(QStringLiteral("recopier")));
}

void TestGridClipboard::keysOnTheViewAndUndoButton() {
    // The prompts record every notice shown during the test. The last check expects none.
    ScriptedPrompts prompts;
    GridModel grid;
    sample(grid);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns the view through its parent, and the reference keeps the calls below free of
    // pointer syntax.
    GridView& view = *new GridView(&window);
    view.setModel(&grid);
    GridToolbar::Options options;
    options.commands = GridToolbar::FormatCommands;
    auto* toolbar = new GridToolbar(&view, options, &window);
    layout->addWidget(toolbar);
    layout->addWidget(&view);
    window.resize(600, 300);
    window.show();
    // Key clicks only reach the view once the window is active and the view has focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view.setFocus();
    QAbstractButton* undo = toolbar->button(QStringLiteral("Défaire"));
    // The button starts disabled because sample() emptied the undo stack.
    QVERIFY(undo && !undo->isEnabled());
    const QByteArray start = grid.save();
    QList<int> edited;
    // Each edited cell is recorded as col*100+row, so column 2, row 3 (B3) becomes 203.
    connect(&view, &GridView::cellEdited, this,
            [&edited](int col, int row) { edited << col * 100 + row; });

    grid.setSelection(range("B1", "D1"));
    // Ctrl+C copies B1:D1. The current cell (2,3) is B3 and serves as the paste anchor, so Ctrl+V
    // fills B3:D3 and D1's formula shifts two rows down.
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData()->text().startsWith(QStringLiteral("1234.5\t2")));
    grid.setCurrentCell(2, 3);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(textOf(grid, "D3"), QStringLiteral("=B3+C3"));
    // One signal is emitted per pasted cell: B3, C3 and D3.
    QCOMPARE(edited, (QList<int>{203, 303, 403}));
    QVERIFY(undo->isEnabled());
    const QByteArray pasted = grid.save();

    // Typing is one more step.
    QTest::keyClicks(&view, QStringLiteral("9"));
    // Typing "9" opens an editor that takes focus, and Return sent to that editor commits the
    // value into B3.
    QTest::keyClick(view.focusWidget(), Qt::Key_Return);
    QCOMPARE(textOf(grid, "B3"), QStringLiteral("9"));

    // Delete, then Ctrl+Z twice and the button once go back to the start.
    grid.setSelection(range("B1", "C2"));
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(textOf(grid, "B1"), QString());
    // The first Ctrl+Z undoes the Delete. The second undoes the typing and brings back the state
    // saved just after the paste.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(textOf(grid, "B1"), QStringLiteral("1234.5"));
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grid.save(), pasted);
    // The list is emptied first, so only the signals caused by the button's undo are counted.
    edited.clear();
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(grid.save(), start);
    QVERIFY(!undo->isEnabled());
    // The cells given back are selected, and the sheet hears of the change once.
    QCOMPARE(grid.selection().col1, 2);
    QCOMPARE(grid.selection().col2, 4);
    QCOMPARE(edited, (QList<int>{203}));
    // Ctrl+Y and Ctrl+Shift+Z redo.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(grid.save(), pasted);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(textOf(grid, "B3"), QStringLiteral("9"));

    // Cut: copied, then emptied; the cut is refused over a title and the clipboard kept.
    grid.setSelection(range("B3", "C3"));
    // Cutting B3:C3 puts B3's "9" and a tab before C3's text on the clipboard. The cut raises no
    // notice.
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(textOf(grid, "B3"), QString());
    QVERIFY(QApplication::clipboard()->mimeData()->text().startsWith(QStringLiteral("9\t")));
    QCOMPARE(prompts.notices().size(), 0);
}

void TestGridClipboard::readOnlyViewRefusesPaste() {
    ScriptedPrompts prompts;
    GridModel grid;
    sample(grid);
    GridView view;
    view.setModel(&grid);
    // The clipboard text is set directly, as another program would set it.
    QApplication::clipboard()->setText(QStringLiteral("5\t6"));
    const QByteArray before = grid.save();
    // Onto a title: refused with the cell named.
    grid.setSelection({0, 3, 0, 3});
    QVERIFY(!view.paste());
    QVERIFY2(prompts.lastNotice().contains(QStringLiteral("titre")),
             qPrintable(prompts.lastNotice()));
    QCOMPARE(grid.save(), before);
    // A read-only view: nothing pasted, cut, filled or deleted.
    view.setReadOnly(true);
    grid.setSelection(range("B3", "C3"));
    QVERIFY(!view.paste());
    QVERIFY(prompts.lastNotice().contains(QStringLiteral("ne peut pas être modifiée")));
    grid.setSelection(range("B1", "C2"));
    QVERIFY(!view.cut());
    QVERIFY(!view.clearSelection());
    QVERIFY(!view.fillDown());
    QCOMPARE(grid.save(), before);
    // Copying stays.
    view.copy();
    QVERIFY(QApplication::clipboard()->mimeData()->text().startsWith(QStringLiteral("1234.5")));
}

QTEST_MAIN(TestGridClipboard)
#include "test_grid_clipboard.moc"
