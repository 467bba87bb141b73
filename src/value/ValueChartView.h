#pragma once

#include "ValueChart.h"

#include <QWidget>

namespace zetan {

// Shows the value chart's picture at the widget's own size, drawn again when resized.
class ValueChartView : public QWidget {
    Q_OBJECT
public:
    explicit ValueChartView(QWidget* parent = nullptr);

    void setPoints(const QList<ValueChart::ValuePoint>& points);
    const QList<ValueChart::ValuePoint>& points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ValueChart::ValuePoint> m_points;
};

} // namespace zetan
