#pragma once

#include <QColor>
#include <QList>
#include <QString>

// What a bar chart shows, apart from how it is drawn: the stage computations make their
// bars without any widget, the chart piece draws them.
namespace zetan::chart {

// One bar: its label (a function code) and its height; an invalid colour takes the
// chart's colour.
struct Bar {
    QString label;
    double value = 0;
    QColor colour;
};

struct BarChartStyle {
    QColor colour{130, 155, 254};
    QString title; // none when empty
    QString categoryTitle;
    QString valueTitle;
    bool valueLabels = false; // the value written on each bar (none on a zero bar)
    bool legend = false;
    // Bars hang from a category axis at the top (the cost charts).
    bool hanging = false;
    // The value axis reaches at least this height.
    double minimumTop = 10;
};

} // namespace zetan::chart
