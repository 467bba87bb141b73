#pragma once

#include "BarData.h"

#include <QByteArray>
#include <QChartView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QChart;

namespace zetan::chart {

// Replaces the chart's content with these bars: white background, no animation, the
// category labels drawn by the chart itself so that they stay whole as bars grow
// (turned upright when they do not fit side by side, smaller and then thinned out
// when even that is too wide). The labels follow the chart's size.
void fillBarChart(QChart& chart, const QList<Bar>& bars, const BarChartStyle& style = {});

// Lays a chart that sits in a scene of its own out at that size and draws it.
QImage renderBarChart(QChart& chart, const QSize& size);

// The chart drawn without a window at that size, and its bytes in a picture format
// ("PNG", "BMP").
QImage barChartImage(const QList<Bar>& bars, const BarChartStyle& style, const QSize& size);
QByteArray barChartBytes(const QList<Bar>& bars, const BarChartStyle& style, const QSize& size,
                         const char* format);
// Writes the picture; false, with a French message in *error, when the file cannot be
// written (the previous file is then left as it was).
bool saveBarChart(const QString& fileName, const QList<Bar>& bars, const BarChartStyle& style,
                  const QSize& size, const char* format, QString* error = nullptr);

// The category labels the chart shows now (for tests and reports): texts and where
// they are drawn, in chart coordinates.
struct ShownLabel {
    QString text;
    QRectF rect;
    int barIndex = 0;
};
QList<ShownLabel> shownLabels(const QChart& chart);
// The values written on the bars, in French ("5 755", "-250,5"), and where they are drawn.
QList<ShownLabel> shownValueLabels(const QChart& chart);
// The numbers of the value axis, bottom to top.
QStringList valueAxisLabels(const QChart& chart);

// A chart view over bars: the sheets keep their bars here and take pictures at any size.
class BarChartView : public QChartView {
    Q_OBJECT
public:
    explicit BarChartView(const BarChartStyle& style = {}, QWidget* parent = nullptr);

    void setBars(const QList<Bar>& bars);
    const QList<Bar>& bars() const { return m_bars; }
    const BarChartStyle& style() const { return m_style; }
    // The chart at the size it is shown, or `fallback` while it is too small to read.
    QSize pictureSize(const QSize& fallback = QSize(600, 360)) const;
    QImage picture(const QSize& size) const;

private:
    BarChartStyle m_style;
    QList<Bar> m_bars;
};

} // namespace zetan::chart
