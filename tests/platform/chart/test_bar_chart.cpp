// Bar charts rendered without a window: bar colours and heights read back from the
// pixels, and category labels that stay whole however many bars there are.
#include "BarChart.h"
#include "NumberFormat.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>

using namespace zetan::chart;

namespace {

// A French text as the routine writes it: the spaces between thousands do not break.
QString fr(QString text) {
    // The text is taken by value, so the caller's string is left as it was; every ordinary space
    // becomes zetan::fr::Space, so the expected strings compare equal to what the number routine
    // writes.
    return text.replace(' ', zetan::fr::Space);
}

// The tests look for this exact colour on bars that have no colour of their own and use a default
// style. Green and Orange are only ever set explicitly.
const QColor Blue(130, 155, 254);
const QColor Green(97, 204, 91);
const QColor Orange(255, 102, 0);

// Builds bars F1..Fcount with an empty colour. Each value is value + i % 7, so heights vary: with
// the default 5, F1 is 6, F6 is 11, F7 is 5 and F8 is 6 again.
QList<Bar> codes(int count, double value = 5) {
    QList<Bar> bars;
    for (int i = 1; i <= count; ++i)
        bars.append({QStringLiteral("F%1").arg(i), value + i % 7, {}});
    return bars;
}

// Columns of the picture holding that exact colour: first x, and the tallest run.
struct Ink {
    // Stays -1 when the colour appears nowhere in the picture.
    int firstX = -1;
    int tallest = 0;
    // The smallest y of any matching pixel over all columns, or -1 when none matches.
    int topmost = -1;
};
// Counts matching pixels in each column, without needing them to be contiguous, and keeps the
// largest count. For a solid bar this is its height in pixels. Only an exact RGB match counts, so
// anti-aliased edges are left out.
Ink ink(const QImage& image, const QColor& colour) {
    Ink found;
    for (int x = 0; x < image.width(); ++x) {
        int height = 0;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                ++height;
                if (found.topmost < 0 || y < found.topmost)
                    found.topmost = y;
            }
        if (height > 0 && found.firstX < 0)
            found.firstX = x;
        found.tallest = std::max(found.tallest, height);
    }
    return found;
}

// Lightness below 200 out of 255 counts as ink. This lets the grey anti-aliased pixels of text
// pass as well as black.
bool dark(const QColor& c) {
    return c.lightness() < 200;
}

// A chart in a scene of its own, kept so that its labels can be read after rendering.
struct Rendered {
    // Declared before the chart pointer. After addItem the scene owns the chart, and the scene
    // deletes it with its other items, so nothing else deletes it.
    QGraphicsScene scene;
    QChart* chart = new QChart;
    QImage image;
    // The chart is put in the scene, then filled, then rendered. The picture and the chart's label
    // items can both be inspected afterwards.
    Rendered(const QList<Bar>& bars, const BarChartStyle& style, const QSize& size) {
        scene.addItem(chart);
        fillBarChart(*chart, bars, style);
        image = renderBarChart(*chart, size);
    }
};

} // namespace

class TestBarChart : public QObject {
    Q_OBJECT
private slots:
    void barsHaveTheirColoursAndHeights() {
        // Two bars, 30 and 70, in a 400 by 300 picture. The corner and the right edge must stay
        // white background.
        const QImage image = barChartImage({{"F1", 30, {}}, {"F2", 70, {}}}, {}, QSize(400, 300));
        QCOMPARE(image.size(), QSize(400, 300));
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(image.pixelColor(398, 150), QColor(Qt::white));
        const Ink bars = ink(image, Blue);
        // The 70 bar alone must be over 100 of the 300 pixel rows.
        QVERIFY(bars.tallest > 100);
        // Nothing drawn for a zero bar.
        QCOMPARE(ink(barChartImage({{"F1", 0, {}}}, {}, QSize(400, 300)), Blue).tallest, 0);
        // Rendering must not create any top-level widget, since the chart is drawn without a
        // window.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void eachBarItsOwnColour() {
        // Left to right: orange, green, default blue; heights 20, 80, 40.
        const QList<Bar> bars{{"F1", 20, Orange}, {"F2", 80, Green}, {"F3", 40, {}}};
        const QImage image = barChartImage(bars, {}, QSize(500, 300));
        const Ink o = ink(image, Orange), g = ink(image, Green), b = ink(image, Blue);
        // The leftmost column of each colour gives the order of the bars. A firstX above 0 also
        // shows that the orange bar is not pressed against the left edge.
        QVERIFY(o.firstX > 0 && o.firstX < g.firstX && g.firstX < b.firstX);
        // Pixel heights in the same ratio as the values, 80/20 = 4 and 40/20 = 2, show the bars
        // are measured from zero.
        QVERIFY(qAbs(double(g.tallest) / o.tallest - 4.0) < 0.3);
        QVERIFY(qAbs(double(b.tallest) / o.tallest - 2.0) < 0.2);
    }

    void hangingBarsStartAtTheTop() {
        BarChartStyle style;
        style.colour = Green;
        style.hanging = true;
        style.title = QStringLiteral("Coûts en €");
        Rendered r({{"F1", 50, {}}, {"F2", 100, {}}}, style, QSize(400, 300));
        const QRectF plot = r.chart->plotArea();
        const Ink bars = ink(r.image, Green);
        // Hanging bars hang from the plot's top edge: the highest green pixel is within 2 pixels
        // of it.
        QVERIFY(qAbs(bars.topmost - plot.top()) <= 2);
        const auto labels = shownLabels(*r.chart);
        QCOMPARE(labels.size(), 2);
        // With hanging bars, the category labels go above the plot instead of below it.
        QVERIFY(labels[0].rect.bottom() < plot.top());
        // The title sits above the labels, not over them.
        style.title.clear();
        Rendered untitled({{"F1", 50, {}}, {"F2", 100, {}}}, style, QSize(400, 300));
        // Counts the rows above y that hold at least one dark pixel. It stops at int(y) - 1 so
        // that the label's own anti-aliased top edge is not counted.
        auto darkRowsAbove = [](const QImage& image, double y) {
            int rows = 0;
            for (int row = 0; row < int(y) - 1; ++row)
                for (int x = 0; x < image.width(); ++x)
                    if (dark(image.pixelColor(x, row))) {
                        ++rows;
                        break;
                    }
            return rows;
        };
        // The title gives at least 6 inked rows above the labels. Without a title there must be
        // none, so nothing else is drawn there.
        QVERIFY(darkRowsAbove(r.image, labels[0].rect.top()) >= 6);
        QCOMPARE(darkRowsAbove(untitled.image, shownLabels(*untitled.chart)[0].rect.top()), 0);
    }

    void picturesInBothFormats() {
        const QList<Bar> bars = codes(3);
        const QByteArray bmp = barChartBytes(bars, {}, QSize(320, 200), "BMP");
        // "BM" is the standard BMP file signature.
        QVERIFY(bmp.startsWith("BM"));
        QCOMPARE(QImage::fromData(bmp, "BMP").size(), QSize(320, 200));
        const QByteArray png = barChartBytes(bars, {}, QSize(320, 200), "PNG");
        // The PNG signature starts with byte 0x89 followed by "PNG".
        QVERIFY(png.startsWith("\x89PNG"));
        QVERIFY(ink(QImage::fromData(png, "PNG"), Blue).tallest > 0);
        QTemporaryDir dir;
        QVERIFY(saveBarChart(dir.filePath("h.png"), bars, {}, QSize(320, 200), "PNG"));
        // Saving into a directory that does not exist returns false; the directory is not created.
        QVERIFY(!saveBarChart(dir.filePath("absent/h.png"), bars, {}, QSize(320, 200), "PNG"));
    }

    // Every label shown is whole, under its own bar, apart from its neighbours, and
    // really drawn: the picture holds dark text pixels along most of its length.
    void labelsStayLegible_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("upright");
        QTest::addColumn<bool>("everyLabel");
        // Each row gives the bar count, the picture size, whether labels must be upright, and
        // whether every bar keeps its label.
        QTest::newRow("5 side by side") << 5 << QSize(600, 360) << false << true;
        QTest::newRow("20 upright") << 20 << QSize(600, 360) << true << true;
        QTest::newRow("60 upright") << 60 << QSize(600, 360) << true << true;
        QTest::newRow("60 in a report picture") << 60 << QSize(900, 400) << true << true;
        // At 150 bars in 500 pixels only some labels are shown; the test below requires at least a
        // quarter of them.
        QTest::newRow("150 thinned") << 150 << QSize(500, 300) << true << false;
    }
    void labelsStayLegible() {
        QFETCH(int, count);
        QFETCH(QSize, size);
        QFETCH(bool, upright);
        QFETCH(bool, everyLabel);
        Rendered r(codes(count), {}, size);
        // Setting ZETAN_CHART_DUMP saves each picture under /tmp so it can be looked at by eye.
        if (qEnvironmentVariableIsSet("ZETAN_CHART_DUMP"))
            r.image.save(QStringLiteral("/tmp/chart-%1-%2.png").arg(count).arg(size.width()));
        const QRectF plot = r.chart->plotArea();
        const auto labels = shownLabels(*r.chart);
        if (everyLabel)
            QCOMPARE(labels.size(), count);
        else
            QVERIFY(labels.size() >= count / 4 && labels.size() < count);
        // Width of the plot given to each bar. For example, a 500 pixel plot with 20 bars gives
        // 25, and bar 3's label must then centre within 12.5 of plot.left() + 87.5.
        const double pitch = plot.width() / count;
        for (int i = 0; i < labels.size(); ++i) {
            const ShownLabel& l = labels[i];
            // The label must carry its own bar's code, the name that codes() gave it.
            QCOMPARE(l.text, QStringLiteral("F%1").arg(l.barIndex + 1));
            // An upright label's box is taller than it is wide.
            QCOMPARE(l.rect.height() > l.rect.width(), upright);
            const double centre = plot.left() + (l.barIndex + 0.5) * pitch;
            QVERIFY2(qAbs(l.rect.center().x() - centre) <= pitch / 2, qPrintable(l.text));
            QVERIFY(QRectF(QPointF(0, 0), size).contains(l.rect));
            // Category labels sit below the plot, never over the standing bars.
            QVERIFY(l.rect.top() >= plot.bottom());
            // The labels are expected left to right, each one starting at or after the right edge
            // of the one before.
            if (i > 0)
                QVERIFY2(l.rect.left() >= labels[i - 1].rect.right(), qPrintable(l.text));
            // Dark pixels along the label's length: an elided "..." would cover a third.
            const QRect box = l.rect.toAlignedRect();
            // Walks along the label's reading direction. Each step counts as inked when any pixel
            // across the box is dark.
            const bool alongY = upright;
            const int length = alongY ? box.height() : box.width();
            int inked = 0;
            for (int a = 0; a < length; ++a) {
                bool any = false;
                for (int b = 0; b < (alongY ? box.width() : box.height()) && !any; ++b) {
                    const QPoint p = alongY ? QPoint(box.left() + b, box.top() + a)
                                            : QPoint(box.left() + a, box.top() + b);
                    // The contains check stops pixelColor from reading outside the picture when a
                    // box reaches the edge.
                    any = r.image.rect().contains(p) && dark(r.image.pixelColor(p));
                }
                inked += any;
            }
            // At least 60% of positions must be inked. For example, an upright 12 by 40 box needs
            // 24 of its 40 rows.
            QVERIFY2(inked >= length * 0.6,
                     qPrintable(l.text + QString(" %1/%2 ").arg(inked).arg(length) +
                                QString("%1,%2 %3x%4")
                                    .arg(l.rect.x())
                                    .arg(l.rect.y())
                                    .arg(l.rect.width())
                                    .arg(l.rect.height())));
        }
        // The bars keep their codes as categories.
        const auto axes = r.chart->axes(Qt::Horizontal);
        // The first horizontal axis is cast to a category axis. It keeps one category per bar even
        // when labels are thinned.
        QCOMPARE(static_cast<QBarCategoryAxis*>(axes[0])->count(), count);
    }

    // Values written on the bars and the axis' numbers: French, whole, on their own bar
    // and really drawn (a label clipped to its bar showed "75" for 5755).
    void valueLabelsAreWholeAndFrench_data() {
        QTest::addColumn<bool>("hanging");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expected");
        // The costs each show a thousands separator in French: 5 755, 2 500, 1 250.
        const QList<double> costs{5755, 2500, 1250};
        const QStringList costTexts{fr("5 755"), fr("2 500"), fr("1 250")};
        // Every case runs once with hanging bars and once with standing bars.
        for (bool hanging : {true, false}) {
            const char* kind = hanging ? "hanging" : "standing";
            // A small 200 by 140 picture, where wide values are most likely to be cut.
            QTest::addRow("%s, thousands in a small tab", kind)
                << hanging << costs << QSize(200, 140) << costTexts;
            QTest::addRow("%s, thousands in a picture", kind)
                << hanging << costs << QSize(600, 360) << costTexts;
            // At most two decimals, with trailing zeros dropped: 19597.6005 gives 19 597,6,
            // 33.3333333 gives 33,33, and 0.5 gives 0,5.
            QTest::addRow("%s, decimals", kind)
                << hanging << QList<double>{19597.6005, 33.3333333, 0.5} << QSize(600, 360)
                << QStringList{fr("19 597,6"), "33,33", "0,5"};
            // An empty expected text means the zero bar must show no value label at all.
            QTest::addRow("%s, a zero bar has no value", kind)
                << hanging << QList<double>{1234567.891, 0, 12} << QSize(600, 360)
                << QStringList{fr("1 234 567,89"), QString(), "12"};
            // At 250 there is no thousands separator; the minus sign and the decimal comma remain.
            QTest::addRow("%s, a negative amount", kind)
                << hanging << QList<double>{-250.5, 800} << QSize(600, 360)
                << QStringList{"-250,5", "800"};
            // Twenty bars, 19597.6 to 19616.6. Side by side, their texts would be wider than each
            // bar's share of 600 pixels.
            QList<double> many;
            QStringList manyTexts;
            for (int i = 0; i < 20; ++i) {
                many << 19597.6 + i;
                manyTexts << fr(QStringLiteral("19 %1,6").arg(597 + i));
            }
            QTest::addRow("%s, upright when side by side is too wide", kind)
                << hanging << many << QSize(600, 360) << manyTexts;
        }
    }
    void valueLabelsAreWholeAndFrench() {
        QFETCH(bool, hanging);
        QFETCH(QList<double>, values);
        QFETCH(QSize, size);
        QFETCH(QStringList, expected);
        BarChartStyle style;
        style.hanging = hanging;
        style.title = QStringLiteral("Coûts en €");
        // Turns on the values written on the bars. The category labels are handled by the test
        // above.
        style.valueLabels = true;
        QList<Bar> bars;
        for (int i = 0; i < values.size(); ++i)
            bars.append({QStringLiteral("F%1").arg(i + 1), values[i], {}});
        Rendered r(bars, style, size);
        if (qEnvironmentVariableIsSet("ZETAN_CHART_DUMP"))
            r.image.save(QStringLiteral("/tmp/values-%1-%2-%3.png")
                             .arg(hanging)
                             .arg(values.size())
                             .arg(size.width()));

        // One empty slot per bar. A bar that has no label keeps its empty text, which is what the
        // zero case expects.
        QStringList shown(values.size());
        const auto labels = shownValueLabels(*r.chart);
        const QRectF plot = r.chart->plotArea();
        const double pitch = plot.width() / values.size();
        for (int i = 0; i < labels.size(); ++i) {
            const ShownLabel& l = labels[i];
            shown[l.barIndex] = l.text;
            QVERIFY2(QRectF(QPointF(0, 0), size).contains(l.rect), qPrintable(l.text));
            const double centre = plot.left() + (l.barIndex + 0.5) * pitch;
            QVERIFY2(qAbs(l.rect.center().x() - centre) <= pitch / 2, qPrintable(l.text));
            // A value label stays inside the plot, allowing 1 pixel either way for rounding.
            QVERIFY2(l.rect.top() >= plot.top() - 1 && l.rect.bottom() <= plot.bottom() + 1,
                     qPrintable(l.text));
            if (i > 0)
                QVERIFY2(l.rect.left() >= labels[i - 1].rect.right(), qPrintable(l.text));
            // Dark text along the label, on the bar or beside it, up to both its ends: a
            // label clipped to its bar leaves one end of its box without ink.
            const QRect box = l.rect.toAlignedRect();
            // The direction is read from each label's box, since labels in the same chart are not
            // all known in advance to be upright.
            const bool upright = l.rect.height() > l.rect.width();
            const int length = upright ? box.height() : box.width();
            QList<bool> inked;
            for (int a = 0; a < length; ++a) {
                bool any = false;
                for (int b = 0; b < (upright ? box.width() : box.height()) && !any; ++b) {
                    const QPoint p = upright ? QPoint(box.left() + b, box.top() + a)
                                             : QPoint(box.left() + a, box.top() + b);
                    // A stricter threshold than dark(). Blue's lightness is (254 + 130) / 2 = 192,
                    // so dark() would count bare bar fill as text.
                    any = r.image.rect().contains(p) && r.image.pixelColor(p).lightness() < 160;
                }
                inked << any;
            }
            // For example, a 40 pixel long label gives 10, and both its first 10 and its last 10
            // positions must hold ink. The value 1 is a floor for very short boxes.
            const int quarter = std::max(1, length / 4);
            QVERIFY2(inked.count(true) >= length / 2, qPrintable(l.text));
            QVERIFY2(inked.first(quarter).contains(true), qPrintable(l.text));
            QVERIFY2(inked.last(quarter).contains(true), qPrintable(l.text));
        }
        // Every bar's text is compared at once, by bar index, including the empty ones.
        QCOMPARE(shown, expected);

        // The axis' numbers: French, every one drawn whole, the bars within them.
        const QStringList axis = valueAxisLabels(*r.chart);
        // The value axis must show at least three numbers.
        QVERIFY(axis.size() >= 3);
        // The lowest double, so the first axis number always passes the increasing check.
        double previous = -1e300;
        for (const QString& number : axis) {
            // A '.' or an 'e' would mean English or scientific notation rather than French.
            QVERIFY2(!number.contains('.') && !number.contains('e'), qPrintable(number));
            // A number that does not parse fails the check before it is used as the next lower
            // bound.
            const auto read = zetan::fr::parseNumber(number);
            QVERIFY2(read && *read > previous, qPrintable(number));
            previous = *read;
        }
        // The axis must span every value, which includes going below zero for the -250.5 case.
        QVERIFY(zetan::fr::parseNumber(axis.first()).value() <=
                *std::min_element(values.begin(), values.end()));
        QVERIFY(zetan::fr::parseNumber(axis.last()).value() >=
                *std::max_element(values.begin(), values.end()));
        // Visible text items are gathered from the scene, with spaces turned into fr::Space so
        // they compare with the axis numbers.
        QStringList drawn;
        for (QGraphicsItem* item : r.scene.items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                drawn << text->toPlainText().replace(' ', zetan::fr::Space);
        for (const QString& number : axis)
            QVERIFY2(drawn.contains(number), qPrintable(number + " | " + drawn.join(" | ")));
        // Qt's own bar labels ("@value", English and clipped) stay off.
        for (double value : values)
            QVERIFY(!drawn.contains(QString::number(value)) || value == 0);
    }
};

// Builds the application object and runs each private slot in turn.
QTEST_MAIN(TestBarChart)
#include "test_bar_chart.moc"
