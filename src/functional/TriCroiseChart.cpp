/*
 * Converts cross-sort bars with chartBarsOf and hands them, with chartStyle, to the shared
 * bar-chart helpers, either into a live chart or an off-screen image.
 */
#include "TriCroiseChart.h"

#include "BarChart.h"

namespace zetan::TriCroise {

void fillChart(QChart& chart, const QList<Bar>& bars) {
    chart::fillBarChart(chart, chartBarsOf(bars), chartStyle());
}

QImage chartImage(const QList<Bar>& bars, const QSize& size) {
    return chart::barChartImage(chartBarsOf(bars), chartStyle(), size);
}

} // namespace zetan::TriCroise
