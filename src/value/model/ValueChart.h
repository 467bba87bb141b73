#pragma once

#include "StudyQueries.h"

#include <QImage>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

namespace zetan {

class GridModel;

// The value chart of a function-cost table: each function's share of the cost set against
// its importance from the cross-sort. Model code, so that the sheet and the report draw
// the same picture without a window.
namespace ValueChart {

// A function's value index (importance % / cost %) is within the band when it lies in
// [BandLow, BandHigh]: ±30 % around the index 1 of a function that costs what it is worth.
constexpr double BandLow = 0.7;
constexpr double BandHigh = 1.3;

struct ValuePoint {
    QString code;                // "F1"
    double cost = 0;             // share of the functions' total cost, in %
    double importance = 0;       // "% corrigé" of the cross-sort, 0 when the function has none
    std::optional<double> index; // importance / cost; none without cost
    bool inside = false;         // index within the band
};

bool insideBand(double index);

// One point per function column of the TAF grid (columns 7 on), in the grid's order. The
// cost is the column's value in the last row ("Total des coûts"); the code comes from the
// column's label in row 1 ("F3 : ..."). Weights are matched by code; a function the
// cross-sort does not know has importance 0.
QList<ValuePoint> points(const GridModel& taf, const QList<StudyQueries::CrossSortWeight>& weights);

// The weights as a loaded result grid holds them (rows 1 to count - 2).
QList<StudyQueries::CrossSortWeight> weightsOf(const GridModel& crossSortResult);

// From the lowest index up; the functions without an index last, in their order.
QList<ValuePoint> sortedByIndex(QList<ValuePoint> points);

// "66,67" and "0,50" in the locale; "—" for a point without index.
QString percentText(double value, const QLocale& locale = QLocale());
QString indexText(const ValuePoint& point, const QLocale& locale = QLocale());

// Where the picture puts things: the plot area and the value at its top and right ends.
struct Frame {
    QRectF plot;
    double maximum = 100;
    QPointF map(double cost, double importance) const;
};
Frame frame(const QList<ValuePoint>& points, QSize size);

// What the picture says when no function has any importance.
QString noWeightNote();

inline const QColor InsideColour{40, 90, 200};
inline const QColor OutsideColour{212, 0, 0};
inline const QColor NoIndexColour{128, 128, 128};

// Axes from 0 with ticks and titles, the diagonal of index 1, the band shaded, each point
// with its code, red outside the band (grey without index).
QImage render(const QList<ValuePoint>& points, QSize size);

} // namespace ValueChart

} // namespace zetan
