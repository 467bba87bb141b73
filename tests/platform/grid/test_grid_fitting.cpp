// What the grid view draws, read on its rendered picture: titles wrap and stay whole,
// numbers are never cut, a double-click on a title's border fits the column, the scroll
// stops at the last row, a group without rows has no collapse box.
#include "GridModel.h"
#include "GridView.h"

#include <QImage>
#include <QScrollBar>
#include <QtTest>

using namespace zetan;

namespace {

bool ink(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 140;
}

// The dark pixels' box inside `rect` (empty when none) and how many text lines they make.
struct Ink {
    QRect box;
    int lines = 0;
};
Ink inkIn(const QImage& image, const QRect& rect) {
    Ink result;
    bool previous = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        bool any = false;
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (ink(image, x, y)) {
                any = true;
                result.box |= QRect(x, y, 1, 1);
            }
        if (any && !previous)
            ++result.lines;
        previous = any;
    }
    return result;
}

struct Fixture {
    GridModel grid;
    GridView view;
    Fixture() {
        grid.setColumnCount(5);
        grid.setRowCount(60);
        grid.setText(1, 0, QStringLiteral("F1 : Permettre de déplacer la charge"));
        grid.setText(2, 0, QStringLiteral("Flexibilité"));
        grid.setAlignment(2, 0, CellAlignment::Centre);
        grid.setText(3, 0, QStringLiteral("Total"));
        grid.setColumnWidth(1, 80);
        grid.setColumnWidth(2, 40);
        grid.setColumnWidth(3, 50);
        grid.setText(3, 1, QStringLiteral("16323,00"));
        grid.setAlignment(3, 1, CellAlignment::Right);
        grid.setText(3, 2, QStringLiteral("=C1*2"));
        grid.setCurrentCell(4, 20); // its frame away from the cells read
        grid.clearUndo();
        view.setModel(&grid);
        view.resize(400, 300);
        view.show();
    }
    QImage picture() { return view.viewport()->grab().toImage(); }
};

} // namespace

class TestGridFitting : public QObject {
    Q_OBJECT
private slots:
    void titlesWrapAndStayWhole();
    void numbersAreNeverCut();
    void doubleClickOnATitleBorderFitsTheColumn();
    void scrollStopsAtTheLastRow();
    void groupWithoutRowsHasNoCollapseBox();
};

void TestGridFitting::titlesWrapAndStayWhole() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QImage image = f.picture();
    const QFontMetrics metrics(f.view.font());
    // The long title: its row grew and it lies on two or three lines inside its cell.
    const QRect title = f.view.cellRect(1, 0);
    QVERIFY(title.height() >= 2 * metrics.lineSpacing());
    const Ink long_ = inkIn(image, title.adjusted(0, 0, -1, -1));
    QVERIFY2(long_.lines >= 2 && long_.lines <= 3, qPrintable(QString::number(long_.lines)));
    QVERIFY(!GridView::fitCellText(
                 f.grid.text(1, 0),
                 QFontMetrics(GridView::fittedFont(f.view.font(), f.grid.text(1, 0),
                                                   title.adjusted(3, 0, -3, 0), true)),
                 title.adjusted(3, 0, -3, 0))
                 .cut);
    // "Flexibilité" centred in a narrow column: nothing runs over its borders, so its first
    // letter is not lost under the neighbour.
    const QRect narrow = f.view.cellRect(2, 0);
    const Ink word = inkIn(image, narrow.adjusted(-2, 0, 2, -1));
    QVERIFY(!word.box.isEmpty());
    QVERIFY2(word.box.left() > narrow.left() && word.box.right() < narrow.right() - 1,
             qPrintable(QStringLiteral("%1..%2 in %3..%4")
                            .arg(word.box.left())
                            .arg(word.box.right())
                            .arg(narrow.left())
                            .arg(narrow.right())));
}

void TestGridFitting::numbersAreNeverCut() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QImage image = f.picture();
    for (int row : {1, 2}) {
        const QRect cell = f.view.cellRect(3, row);
        const QRect text = cell.adjusted(3, 0, -3, 0);
        const QString shown = f.grid.displayText(3, row);
        const QFont font = GridView::fittedFont(f.view.font(), shown, text, false);
        QVERIFY(!GridView::fitCellText(shown, QFontMetrics(font), text).cut);
        QVERIFY(GridView::fitCellText(shown, QFontMetrics(f.view.font()), text).cut);
        const Ink number = inkIn(image, cell.adjusted(-6, 0, 0, -1));
        QVERIFY(!number.box.isEmpty());
        QVERIFY2(number.box.left() > cell.left(), qPrintable(shown));
        // Every digit drawn: as wide as the whole number in the face used.
        QVERIFY(number.box.width() >= QFontMetrics(font).horizontalAdvance(shown) * 8 / 10);
    }
}

void TestGridFitting::doubleClickOnATitleBorderFitsTheColumn() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QRect cell = f.view.cellRect(3, 0);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {},
                       QPoint(cell.x() + cell.width(), cell.center().y()));
    const int fitted = f.grid.columnWidth(3);
    const QFontMetrics metrics(f.view.font());
    QVERIFY2(fitted >= metrics.horizontalAdvance(f.grid.displayText(3, 2)) + 6,
             qPrintable(QString::number(fitted)));
    QVERIFY(fitted < 200);
    // Now the numbers show in the view's own face, and the fit is one undo step.
    const QRect wide = f.view.cellRect(3, 2).adjusted(3, 0, -3, 0);
    QCOMPARE(GridView::fittedFont(f.view.font(), f.grid.displayText(3, 2), wide, false),
             f.view.font());
    QVERIFY(f.grid.undo());
    QCOMPARE(f.grid.columnWidth(3), 50);
    // A title wraps rather than widening its column to its whole length.
    const QRect first = f.view.cellRect(1, 0);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {},
                       QPoint(first.x() + first.width(), first.center().y()));
    QVERIFY(f.grid.columnWidth(1) <
            metrics.horizontalAdvance(f.grid.text(1, 0)) * 2 / 3 + 2 * 3 + 2);
}

void TestGridFitting::scrollStopsAtTheLastRow() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QScrollBar* bar = f.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    const int last = f.grid.rowCount() - 1;
    const QRect lastCell = f.view.cellRect(1, last);
    QVERIFY(lastCell.isValid());
    // The last row is at the bottom: less than one row of empty band below it.
    QVERIFY(lastCell.bottom() < f.view.viewport()->height());
    QVERIFY(f.view.viewport()->height() - lastCell.bottom() <= f.grid.rowHeight(last) + 1);
    // Going to the last cell by the keyboard never runs past the end.
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.grid.currentRow(), last);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestGridFitting::groupWithoutRowsHasNoCollapseBox() {
    Fixture f;
    f.grid.makeNode(5, 1); // no child rows
    f.grid.makeNode(7, 3);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QImage image = f.picture();
    const QRect lonely = f.view.cellRect(0, 5).adjusted(1, 1, -2, -2);
    const QRect group = f.view.cellRect(0, 7).adjusted(1, 1, -2, -2);
    QVERIFY(inkIn(image, lonely).box.isEmpty());
    QVERIFY(!inkIn(image, group).box.isEmpty());
    // Clicking where the box would be does nothing.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {},
                      QPoint(lonely.left() + 6, lonely.center().y()));
    QVERIFY(!f.grid.isCollapsed(5));
}

QTEST_MAIN(TestGridFitting)
#include "test_grid_fitting.moc"
