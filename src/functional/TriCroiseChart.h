#pragma once

#include "TriCroiseCalcul.h"

#include <QImage>
#include <QSize>

class QChart;

namespace zetan::TriCroise {

// Replaces the chart's content with these bars (no animation).
void fillChart(QChart& chart, const QList<Bar>& bars);
// The bar chart drawn off screen at that size.
QImage chartImage(const QList<Bar>& bars, const QSize& size);

} // namespace zetan::TriCroise
