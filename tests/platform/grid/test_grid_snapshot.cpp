// Grid pictures: sizes, the transparent strip, what is drawn, the 30-character cut,
// PNG data whatever the extension.
#include "GridSnapshot.h"
#include "GridTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;

namespace {

// Sets the column and row counts from the list lengths before setting any size, so that every
// index the loops pass lies inside the grid.
void sizeGrid(GridModel& grid, const QList<int>& widths, const QList<int>& heights) {
    grid.setColumnCount(int(widths.size()));
    grid.setRowCount(int(heights.size()));
    for (int c = 0; c < widths.size(); ++c)
        grid.setColumnWidth(c, widths[c]);
    for (int r = 0; r < heights.size(); ++r)
        grid.setRowHeight(r, heights[r]);
}

} // namespace

class TestGridSnapshot : public QObject {
    Q_OBJECT
private slots:
    void pictureSize_data();
    void pictureSize();
    void spreadGridLeavesATransparentStrip();
    void spreadGridDrawsValuesAndColours();
    void plainGridCutsLongTexts_data();
    void plainGridCutsLongTexts();
    void plainGridDrawsBoldOnGrey();
    void writesPngWhateverTheExtension();
    void unwritableFile();
};

// Each row gives column widths, row heights and a scale, and the size both picture kinds must
// have.
void TestGridSnapshot::pictureSize_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    // Each expected size is the sum of the scaled widths or heights plus one pixel: 30+200+64+64 =
    // 358 gives 359 and 22+50+22+22 = 116 gives 117; in the next row 68+22+38 = 128 gives 129 and
    // 33+38 = 71 gives 72.
    QTest::newRow("scale 1") << QList<int>{30, 200, 64, 64} << QList<int>{22, 50, 22, 22} << 1.0
                             << QSize(359, 117);
    // 67.5 -> 68, 22.5 -> 22, 37.5 -> 38: halves go to the even neighbour.
    QTest::newRow("halves to even")
        << QList<int>{45, 15, 25} << QList<int>{22, 25} << 1.5 << QSize(129, 72);
    // The smallest case: one 10 by 10 cell still gets the extra pixel, giving 11 by 11.
    QTest::newRow("one cell") << QList<int>{10} << QList<int>{10} << 1.0 << QSize(11, 11);
}

// The same grid and scale go to both picture kinds, which must agree on size.
void TestGridSnapshot::pictureSize() {
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, heights);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    GridModel grid;
    sizeGrid(grid, widths, heights);
    QCOMPARE(spreadGridImage(grid, scale).size(), size);
    QCOMPARE(plainGridImage(grid, scale).size(), size);
    // Only the spread picture is checked for alpha, because its unused strip must be able to stay
    // transparent.
    QVERIFY(spreadGridImage(grid, scale).hasAlphaChannel());
}

// The spread picture leaves out column 0 and row 0 but keeps the full size, so their 30 pixels of
// width and 22 of height end up as empty space on the right and at the bottom.
void TestGridSnapshot::spreadGridLeavesATransparentStrip() {
    GridModel grid;
    sizeGrid(grid, {30, 100, 60}, {22, 40, 22, 22});
    const QImage image = spreadGridImage(grid, 1);
    // 30+100+60 = 190 plus one gives 191; 22+40+22+22 = 106 plus one gives 107.
    QCOMPARE(image.size(), QSize(191, 107));
    // Drawn: columns 1 and 2 from x = 0 to 160, rows 1 to 3 from y = 0 to 84.
    QCOMPARE(qAlpha(image.pixel(160, 50)), 255); // the last outline
    // One pixel past the last outline, the picture is already fully transparent.
    QCOMPARE(qAlpha(image.pixel(161, 50)), 0);
    // The bottom-right corner lies in both the right strip and the bottom strip.
    QCOMPARE(qAlpha(image.pixel(190, 106)), 0);
    QCOMPARE(qAlpha(image.pixel(50, 84)), 255);
    // Row 3 ends at y = 84, so y = 85 starts the transparent bottom strip.
    QCOMPARE(qAlpha(image.pixel(50, 85)), 0);
}

// Draws a grid once with formulas and once with their results typed in as text, and expects
// identical pictures.
void TestGridSnapshot::spreadGridDrawsValuesAndColours() {
    GridModel grid;
    sizeGrid(grid, {30, 100, 60}, {22, 40, 22, 22});
    // A2*3 gives 6 and 1/0 fails, which the typed grid below writes as "6,00" and "Error".
    fill(grid, {"A1:Titre", "A2:2", "B2:=A2*3", "B3:=1/0"});
    // Column 1, row 2 is A2, which the spread picture draws at x 0 to 100 and y 40 to 62.
    grid.setBackground(1, 2, QColor(255, 230, 128));
    const QImage image = spreadGridImage(grid, 1);
    // Point (3, 3) falls in A1, the first row the spread picture draws.
    QCOMPARE(image.pixel(3, 3), QColor(211, 211, 211).rgb()); // title row
    QCOMPARE(image.pixel(3, 43), QColor(255, 230, 128).rgb());
    // x = 103 is in column B of the same row, which has no colour of its own and is drawn white.
    QCOMPARE(image.pixel(103, 43), QColor(Qt::white).rgb());
    QCOMPARE(image.pixel(0, 43), QColor(Qt::black).rgb()); // outline

    // The computed value is drawn, not the formula: same picture as the typed value.
    GridModel typed;
    sizeGrid(typed, {30, 100, 60}, {22, 40, 22, 22});
    fill(typed, {"A1:Titre", "A2:2", "B2:6,00", "B3:Error"});
    typed.setBackground(1, 2, QColor(255, 230, 128));
    // QImage equality compares every pixel, so any difference in the drawn text, for example the
    // formula instead of "6,00", would fail this.
    QCOMPARE(spreadGridImage(typed, 1), image);
}

// 30 characters is the longest text drawn whole; one character more must be cut.
void TestGridSnapshot::plainGridCutsLongTexts_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    QTest::newRow("30 characters drawn whole") << 30 << false;
    QTest::newRow("31 characters cut") << 31 << true;
}

// The 500-pixel column is wide enough for all the Ms, so any cut comes from the character count
// and not from the width.
void TestGridSnapshot::plainGridCutsLongTexts() {
    QFETCH(int, length);
    QFETCH(bool, cut);
    auto picture = [](const QString& text) {
        GridModel grid;
        sizeGrid(grid, {500}, {22});
        grid.setText(0, 0, text);
        return plainGridImage(grid, 1);
    };
    const QString text(length, 'M');
    // The reference picture is the first 30 characters followed by "...".
    const QImage expected = picture(QString(30, 'M') + "...");
    // A 31-character text must give exactly the reference picture, while a 30-character text must
    // give a different one.
    QCOMPARE(picture(text) == expected, cut);
    if (!cut)
        QCOMPARE(picture(text), picture(QString(30, 'M')));
}

// In the plain picture a bold cell is drawn grey whatever background it has; other cells keep
// their own colour or white.
void TestGridSnapshot::plainGridDrawsBoldOnGrey() {
    GridModel grid;
    sizeGrid(grid, {50, 50}, {22, 22});
    grid.setBold(0, 0, true);
    grid.setBackground(0, 0, QColor(255, 0, 0)); // bold wins: grey
    grid.setBackground(1, 1, QColor(0, 0, 255));
    const QImage image = plainGridImage(grid, 1);
    // The plain picture starts at column 0, row 0, so (2, 2) falls inside cell (0, 0).
    QCOMPARE(image.pixel(2, 2), QColor(211, 211, 211).rgb());
    // Cell (1, 0) was given no colour.
    QCOMPARE(image.pixel(52, 2), QColor(Qt::white).rgb());
    QCOMPARE(image.pixel(52, 24), QColor(0, 0, 255).rgb());
}

// Both writers must produce PNG data even for a ".bmp" name or a name with no extension.
void TestGridSnapshot::writesPngWhateverTheExtension() {
    QTemporaryDir dir;
    GridModel grid;
    fill(grid, {"A1:Code", "A2:F1"});
    // The three names share one folder, and each name is written twice, once by each writer.
    for (const QString name : {"grille.bmp", "grille.png", "grille"}) {
        const QString path = dir.filePath(name);
        QVERIFY(SpreadGridSnapshot(path, grid, 1));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These are the eight signature bytes every PNG file starts with.
        QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
        file.close();
        // The format is passed explicitly, so reading back does not depend on the file's
        // extension.
        QImage back(path, "PNG");
        QCOMPARE(back.size(), spreadGridImage(grid, 1).size());
        // The plain writer replaces the spread picture in the same file, and the size read back
        // shows which picture was written last.
        QVERIFY(GridSnapshot(path, grid, 1));
        QCOMPARE(QImage(path, "PNG").size(), plainGridImage(grid, 1).size());
    }
}

// The parent folders do not exist, so both writers must report failure rather than create them.
void TestGridSnapshot::unwritableFile() {
    QTemporaryDir dir;
    GridModel grid;
    QVERIFY(!SpreadGridSnapshot(dir.filePath("missing/folder/grille.png"), grid, 1));
    QVERIFY(!GridSnapshot(dir.filePath("missing/folder/grille.png"), grid, 1));
}

QTEST_MAIN(TestGridSnapshot)
#include "test_grid_snapshot.moc"
