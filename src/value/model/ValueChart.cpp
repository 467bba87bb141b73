/*
 * Turns a function-cost grid and cross-sort weights into one point per function, then paints them
 * into an image on axes that share one scale. `points` reads each function's total from the grid's
 * last row and turns it into a share of all the functions' costs. It looks up each function's
 * importance by code and divides importance by share to get the index. `frame` picks a square
 * scale from the largest share or importance, and `render` draws the band, grid, diagonal and
 * points through `Frame::map`, so labels, band and points all land on the same scale.
 */
#include "ValueChart.h"

#include "GridModel.h"
#include "NumberFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace zetan::ValueChart {

namespace {

constexpr int FirstFunctionColumn = 7;
constexpr int LabelRow = 1;
// Room for the tick labels and the axis titles.
constexpr int LeftMargin = 64;
constexpr int BottomMargin = 52;
constexpr int TopMargin = 20;
constexpr int RightMargin = 24;

// "% corrigé" as shown: a whole number in automatic mode, maybe a decimal typed by hand.
double readPercent(const QString& text) {
    // A text that does not parse as a percentage counts as 0 %, the same as a function the
    // cross-sort does not know.
    return fr::parsePercent(text).value_or(0.0);
}

QString codeOf(const GridModel& taf, int column) {
    const QString label = taf.text(column, LabelRow);
    // "F3 : Chauffer l'eau" gives "F3"; a label without ':' is taken whole, so "Moteur" gives
    // "Moteur", which then fails the test below.
    const QString code = label.section(QLatin1Char(':'), 0, 0).trimmed();
    // A column typed by hand may carry anything: its position names it, as the cost chart does.
    if (code.startsWith(QLatin1Char('F')) && code.size() > 1)
        return code;
    // The position decides the code: the column 9 with an unusable label gives "F3", as 9 - 7 + 1
    // = 3.
    return QStringLiteral("F%1").arg(column - FirstFunctionColumn + 1);
}

// A tick every 5, 10, 20 or 25 %, at most ten of them.
double tickStep(double maximum) {
    // The first step that gives ten ticks or fewer wins: 100 gives 10 (100 / 5 = 20, 100 / 10 =
    // 10), and 240 gives 25.
    for (double step : {5.0, 10.0, 20.0, 25.0, 50.0})
        if (maximum / step <= 10)
            return step;
    // Past 500, the step is a whole hundred: 600 gives ceil(0.6) × 100 = 100, six ticks.
    return std::ceil(maximum / 1000) * 100;
}

} // namespace

bool insideBand(double index) {
    // The tiny tolerance keeps an index that differs from 0.7 or 1.3 only by floating rounding
    // inside the band.
    return index >= BandLow - 1e-9 && index <= BandHigh + 1e-9;
}

QList<ValuePoint> points(const GridModel& taf,
                         const QList<StudyQueries::CrossSortWeight>& weights) {
    QList<ValuePoint> list;
    const int last = taf.rowCount() - 1;
    double total = 0;
    QList<double> costs;
    for (int col = FirstFunctionColumn; col < taf.columnCount(); ++col) {
        // A grid of one row or none has no total row, so every cost is 0.
        const double cost = last > 0 ? taf.number(col, last).value_or(0) : 0;
        costs << cost;
        total += cost;
    }
    for (int i = 0; i < costs.size(); ++i) {
        ValuePoint p;
        p.code = codeOf(taf, FirstFunctionColumn + i);
        for (const StudyQueries::CrossSortWeight& w : weights)
            if (w.code.trimmed() == p.code) {
                p.importance = readPercent(w.corrige);
                break;
            }
        // A total of zero or less shares nothing: no function gets an index.
        p.cost = total > 0 ? costs[i] / total * 100 : 0;
        if (p.cost > 0) {
            p.index = p.importance / p.cost;
            p.inside = insideBand(*p.index);
        }
        list << p;
    }
    return list;
}

QList<StudyQueries::CrossSortWeight> weightsOf(const GridModel& crossSortResult) {
    QList<StudyQueries::CrossSortWeight> weights;
    // Row 0 and the last row are skipped. Column 0 gives the code, column 1 the second field, and
    // column 4's shown value the "% corrigé" that `points` reads.
    for (int row = 1; row < crossSortResult.rowCount() - 1; ++row)
        weights.append({crossSortResult.text(0, row), crossSortResult.text(1, row),
                        crossSortResult.valueText(4, row)});
    return weights;
}

QList<ValuePoint> sortedByIndex(QList<ValuePoint> points) {
    std::stable_sort(points.begin(), points.end(), [](const ValuePoint& a, const ValuePoint& b) {
        // A point with an index sorts before one without, and two without compare equal, so
        // `stable_sort` keeps their grid order.
        if (!a.index || !b.index)
            return a.index.has_value() && !b.index.has_value();
        return *a.index < *b.index;
    });
    return points;
}

// In French whatever the locale, as every number the program shows.
QString percentText(double value, const QLocale&) {
    return fr::number(value, 2);
}

QString indexText(const ValuePoint& point, const QLocale&) {
    return point.index ? fr::number(*point.index, 2) : QStringLiteral("—");
}

QPointF Frame::map(double cost, double importance) const {
    return {plot.left() + plot.width() * cost / maximum,
            plot.bottom() - plot.height() * importance / maximum};
}

Frame frame(const QList<ValuePoint>& points, QSize size) {
    Frame f;
    // Each side keeps at least 10 pixels, so a tiny image still gets a plot with a width and
    // height above zero.
    f.plot = QRectF(LeftMargin, TopMargin, std::max(10, size.width() - LeftMargin - RightMargin),
                    std::max(10, size.height() - TopMargin - BottomMargin));
    // The scale never goes below 10 %, even when every share and importance is smaller.
    double highest = 10;
    for (const ValuePoint& p : points)
        highest = std::max({highest, p.cost, p.importance});
    const double step = tickStep(highest);
    // The top is rounded up to a whole step: a highest of 75 gives step 10 and maximum 80. The
    // -1e-9 keeps an exact 80 at 80 rather than 90.
    f.maximum = std::ceil(highest / step - 1e-9) * step;
    return f;
}

QString noWeightNote() {
    return QStringLiteral("Aucun poids du tri croisé : toutes les importances sont nulles.");
}

QImage render(const QList<ValuePoint>& points, QSize size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Frame f = frame(points, image.size());
    const QRectF& plot = f.plot;
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // The band between the indexes 0.7 and 1.3, cut to the plot.
    const double m = f.maximum;
    // The band lies between the lines importance = 0.7 × cost, which meets the right edge, and
    // importance = 1.3 × cost, which meets the top at cost m / 1.3. The polygon is that wedge cut
    // to the square plot.
    const QPolygonF band{f.map(0, 0), f.map(m, m * BandLow), f.map(m, m), f.map(m / BandHigh, m)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(218, 245, 205));
    painter.drawPolygon(band);

    // Grid lines and ticks.
    const double step = tickStep(m);
    // The tolerance lets the last tick at exactly the maximum be drawn despite the repeated
    // additions.
    for (double v = 0; v <= m + 1e-9; v += step) {
        const QPointF x = f.map(v, 0);
        const QPointF y = f.map(0, v);
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        // At 0 the axes themselves stand in for the grid lines, which are drawn afterwards.
        if (v > 0) {
            painter.drawLine(QPointF(x.x(), plot.top()), QPointF(x.x(), plot.bottom()));
            painter.drawLine(QPointF(plot.left(), y.y()), QPointF(plot.right(), y.y()));
        }
        painter.setPen(Qt::black);
        painter.drawLine(x, x + QPointF(0, 4));
        painter.drawLine(y, y - QPointF(4, 0));
        const QString label = fr::number(v, 0);
        painter.drawText(QRectF(x.x() - 30, plot.bottom() + 5, 60, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, label);
        painter.drawText(
            QRectF(plot.left() - 40, y.y() - metrics.height() / 2.0, 34, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    // The index 1: what a function costs is what it is worth.
    painter.setPen(QPen(QColor(51, 128, 0), 1.5, Qt::DashLine));
    painter.drawLine(f.map(0, 0), f.map(m, m));

    // Axis titles.
    painter.setPen(Qt::black);
    QFont title = font;
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 8 + metrics.height(), plot.width(),
                            metrics.height() + 6),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Part du coût (%)"));
    painter.save();
    painter.translate(14, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -metrics.height() / 2.0 - 2, plot.height(),
                            metrics.height() + 4),
                     Qt::AlignCenter, QStringLiteral("Importance (%)"));
    painter.restore();
    painter.setFont(font);

    // An empty list gets no note, since all_of would be true on it.
    const bool noWeight =
        !points.isEmpty() && std::all_of(points.begin(), points.end(),
                                         [](const ValuePoint& p) { return p.importance == 0; });
    if (noWeight)
        painter.drawText(plot.adjusted(8, 6, -8, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, noWeightNote());

    // Points and their codes; a function without cost sits on the importance axis, grey.
    for (const ValuePoint& p : points) {
        const QColor colour = !p.index ? NoIndexColour : p.inside ? InsideColour : OutsideColour;
        const QPointF at = f.map(p.cost, p.importance);
        painter.setPen(QPen(colour.darker(130), 1));
        painter.setBrush(colour);
        painter.drawEllipse(at, 5, 5);
        painter.setPen(colour);
        // Near the right edge the code goes to the left of its point.
        const int width = metrics.horizontalAdvance(p.code);
        // When the code would pass within 2 pixels of the image's right edge, it is drawn to the
        // left of the point.
        const double x = at.x() + 7 + width > image.width() - 2 ? at.x() - 7 - width : at.x() + 7;
        painter.drawText(QPointF(x, at.y() - 6), p.code);
    }
    painter.end();
    return image;
}

} // namespace zetan::ValueChart
