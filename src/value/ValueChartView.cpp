/*
 * Keeps the chart's points and paints ValueChart::render's image at the widget's current size;
 * setPoints schedules a repaint.
 */
#include "ValueChartView.h"

#include <QPainter>

namespace zetan {

ValueChartView::ValueChartView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ValueChartView::setPoints(const QList<ValueChart::ValuePoint>& points) {
    m_points = points;
    update();
}

void ValueChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, ValueChart::render(m_points, size()));
}

} // namespace zetan
