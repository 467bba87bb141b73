#include "BarChart.h"
#include "NumberFormat.h"
#include "SafeWrite.h"

#include <QFileInfo>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace zetan::chart {

namespace {

// Marks the item that holds the category labels, so that a refill replaces it.
constexpr int LayerKey = 0;
const QString LayerName = QStringLiteral("zetan-bar-labels");
constexpr int Gap = 3;            // between the plot area and the labels
constexpr int SmallestPixels = 8; // below this the labels are thinned out instead
constexpr int Spacing = 1;        // between two upright labels
// Marks the items of the layer: a category label holds its bar's index under LabelIndexKey,
// a value label also says so under ValueLabelKey.
constexpr int LabelIndexKey = 0;
constexpr int ValueLabelKey = 1;

// The labels and their settings, kept on the layer item between layouts.
struct LabelLayer {
    QGraphicsRectItem* item = nullptr;
    QStringList texts;
    QString title;
    QString chartTitle; // hanging bars: the chart's title, above the labels
    bool hanging = false;
    QFont font;
    QStringList values; // the value written on each bar, empty for none
};

QGraphicsRectItem* findLayer(const QChart& chart) {
    for (QGraphicsItem* child : chart.childItems())
        if (child->data(LayerKey).toString() == LayerName)
            return static_cast<QGraphicsRectItem*>(child);
    return nullptr;
}

LabelLayer readLayer(const QChart& chart) {
    LabelLayer layer;
    layer.item = findLayer(chart);
    if (layer.item) {
        layer.texts = layer.item->data(1).toStringList();
        layer.title = layer.item->data(2).toString();
        layer.hanging = layer.item->data(3).toBool();
        layer.font = layer.item->data(4).value<QFont>();
        layer.chartTitle = layer.item->data(5).toString();
        layer.values = layer.item->data(6).toStringList();
    }
    return layer;
}

QFont withPixels(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// Writes each bar's value at its end: inside the bar when it is long enough, outside
// otherwise; turned upright and then smaller when the values do not fit side by side, one
// out of `step` when even that is too wide. Whole texts always: the chart's own labels
// clip a value to its bar's width.
void layoutValueLabels(QChart& chart, const LabelLayer& layer, const QRectF& plot) {
    const int count = int(layer.values.size());
    const QVariantList heights = layer.item->data(7).toList();
    const double bottomValue = layer.item->data(8).toDouble();
    const double topValue = layer.item->data(9).toDouble();
    if (count == 0 || heights.size() != count || topValue <= bottomValue)
        return;
    // Where a value sits on the picture; the plot area is up to date when this runs, the
    // series' own mapping not always yet.
    auto yOf = [&](double value) {
        const double share = (value - bottomValue) / (topValue - bottomValue);
        return layer.hanging ? plot.top() + share * plot.height()
                             : plot.bottom() - share * plot.height();
    };
    const double pitch = plot.width() / count;
    auto widest = [&layer](const QFontMetricsF& fm) {
        double w = 0;
        for (const QString& t : layer.values)
            w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    const int basePixels = std::max(SmallestPixels, QFontInfo(layer.font).pixelSize());
    QFont font = withPixels(layer.font, basePixels);
    bool upright = false;
    int step = 1;
    if (widest(QFontMetricsF(font)) + Spacing > pitch) {
        upright = true;
        // Every bar has room for its value inside or past its end once a value takes less
        // than half the plot's height.
        int pixels = basePixels;
        while (pixels > SmallestPixels &&
               (QFontMetricsF(font).height() + Spacing > pitch ||
                2 * widest(QFontMetricsF(font)) + 3 * Gap > plot.height()))
            font = withPixels(layer.font, --pixels);
        step = std::max(1, int(std::ceil((QFontMetricsF(font).height() + Spacing) / pitch)));
    }
    const QFontMetricsF fm(font);
    for (int i = 0; i < count; i += step) {
        const QString& text = layer.values[i];
        if (text.isEmpty())
            continue;
        const QPointF end(0, yOf(heights[i].toDouble()));
        const QPointF base(0, yOf(0));
        const double length = std::abs(end.y() - base.y());
        const double along = upright ? fm.horizontalAdvance(text) : fm.height();
        const double across = upright ? fm.height() : fm.horizontalAdvance(text);
        // +1 when the bar grows downwards on the picture.
        const bool down = end.y() >= base.y();
        const double room = down ? plot.bottom() - end.y() : end.y() - plot.top();
        // Inside the end of a bar long enough, else past its end while the plot has room.
        const bool inside = length >= along + 2 * Gap || room < along + Gap;
        double top = down == inside ? end.y() - Gap - along : end.y() + Gap;
        top = std::clamp(top, 0.0, std::max(0.0, chart.size().height() - along));
        auto* label = new QGraphicsSimpleTextItem(text, layer.item);
        label->setFont(font);
        label->setData(LabelIndexKey, i);
        label->setData(ValueLabelKey, true);
        const double centre = plot.left() + (i + 0.5) * pitch;
        if (!upright) {
            label->setPos(centre - across / 2, top);
            continue;
        }
        label->setRotation(-90);
        // Turned, the text's top edge runs upwards at x = pos.x and its start sits at pos.y.
        label->setPos(centre - across / 2, top + along);
    }
}

// Places the category labels under (above, for hanging bars) their bars: side by side
// when they fit, else turned upright in the largest size whose text still fits the bar's
// width, else one label out of `step`. Reserves the room they need in the chart's margins.
void layoutLabels(QChart& chart) {
    const LabelLayer layer = readLayer(chart);
    if (!layer.item)
        return;
    for (QGraphicsItem* child : layer.item->childItems())
        delete child;
    const QRectF plot = chart.plotArea();
    const int count = int(layer.texts.size());
    if (count == 0 || plot.width() <= 0)
        return;
    layoutValueLabels(chart, layer, plot);
    const double pitch = plot.width() / count;

    auto widest = [&layer](const QFontMetricsF& fm) {
        double w = 0;
        for (const QString& t : layer.texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    auto tallest = [&layer](const QFontMetricsF& fm) {
        double h = 0;
        for (const QString& t : layer.texts)
            h = std::max(h, fm.tightBoundingRect(t).height());
        return h;
    };

    const int basePixels = std::max(SmallestPixels, QFontInfo(layer.font).pixelSize());
    QFont font = withPixels(layer.font, basePixels);
    bool upright = false;
    int step = 1;
    if (widest(QFontMetricsF(font)) + 2 * Gap > pitch) {
        upright = true;
        int pixels = basePixels;
        while (pixels > SmallestPixels && tallest(QFontMetricsF(font)) + Spacing > pitch)
            font = withPixels(layer.font, --pixels);
        step = std::max(1, int(std::ceil((tallest(QFontMetricsF(font)) + Spacing) / pitch)));
    }
    const QFontMetricsF fm(font);
    const double extent = upright ? widest(fm) : fm.height();

    const double edge = layer.hanging ? plot.top() - Gap : plot.bottom() + Gap;
    for (int i = 0; i < count; i += step) {
        const QString& text = layer.texts[i];
        auto* label = new QGraphicsSimpleTextItem(text, layer.item);
        label->setFont(font);
        label->setData(LabelIndexKey, i);
        const double centre = plot.left() + (i + 0.5) * pitch;
        const double advance = fm.horizontalAdvance(text);
        if (!upright) {
            const double top = layer.hanging ? edge - fm.height() : edge;
            label->setPos(centre - advance / 2, top);
            continue;
        }
        // Read from bottom to top, the end of the text next to the axis.
        label->setRotation(-90);
        const QRectF ink = fm.tightBoundingRect(text);
        // After the turn the text's baseline runs upwards at x = pos.x + ascent.
        const double x = centre - (fm.ascent() + ink.top() + ink.height() / 2);
        const double bottom = layer.hanging ? edge : edge + advance;
        label->setPos(x, bottom);
    }

    // The category axis' title goes under the labels (its own place is taken by them).
    double used = extent + Gap;
    if (!layer.title.isEmpty()) {
        QFont titleFont = layer.font;
        titleFont.setBold(true);
        auto* title = new QGraphicsSimpleTextItem(layer.title, layer.item);
        title->setFont(titleFont);
        const QFontMetricsF tfm(titleFont);
        const double y = layer.hanging ? edge - extent - Gap - tfm.height() : edge + extent + Gap;
        title->setPos(plot.center().x() - tfm.horizontalAdvance(layer.title) / 2, y);
        used += tfm.height() + Gap;
    }
    // Qt would put the title right above the plot, where these labels are.
    if (layer.hanging && !layer.chartTitle.isEmpty()) {
        auto* title = new QGraphicsSimpleTextItem(layer.chartTitle, layer.item);
        title->setFont(chart.titleFont());
        const QFontMetricsF tfm(chart.titleFont());
        title->setPos(plot.center().x() - tfm.horizontalAdvance(layer.chartTitle) / 2,
                      edge - used - tfm.height());
        used += tfm.height() + Gap;
    }
    QMargins margins = chart.margins();
    const int wanted = int(std::ceil(used)) + Gap;
    if ((layer.hanging ? margins.top() : margins.bottom()) != wanted) {
        if (layer.hanging)
            margins.setTop(wanted);
        else
            margins.setBottom(wanted);
        chart.setMargins(margins);
    }
}

void settle(QChart& chart) {
    // The chart lays itself out on posted layout requests; placing the labels may post
    // another one (new margins).
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (chart.layout())
            chart.layout()->activate();
    }
}

// A bar's value as written on it: at most two decimals.
QString valueText(double value) {
    return fr::number(fr::round(value, 2));
}

struct ValueTicks {
    double bottom = 0;
    double top = 10;
    double step = 2;
};

// Ticks at 1, 2, 2.5 or 5 times a power of ten, about five of them, covering both ends.
ValueTicks valueTicks(double lowest, double highest) {
    const double span = std::max(highest - lowest, 1e-9);
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    ValueTicks ticks;
    ticks.step = step;
    ticks.bottom = std::floor(lowest / step - 1e-9) * step;
    if (lowest >= 0)
        ticks.bottom = 0;
    ticks.top = std::ceil(highest / step - 1e-9) * step;
    return ticks;
}

QString uniqueLabel(QString label, const QStringList& taken) {
    // The category axis refuses a label twice; a trailing space keeps each bar.
    while (taken.contains(label))
        label += QLatin1Char(' ');
    return label;
}

} // namespace

void fillBarChart(QChart& chart, const QList<Bar>& bars, const BarChartStyle& style) {
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }

    QStringList categories;
    QList<QColor> colours;
    double highest = 0;
    double lowest = 0;
    for (const Bar& bar : bars) {
        categories << uniqueLabel(bar.label, categories);
        const QColor colour = bar.colour.isValid() ? bar.colour : style.colour;
        if (!colours.contains(colour))
            colours << colour;
        highest = std::max(highest, bar.value);
        lowest = std::min(lowest, bar.value);
    }
    if (colours.isEmpty())
        colours << style.colour;

    // One set per colour; with several colours each bar sits in the set of its colour
    // and the others hold 0 there, stacked so that every bar keeps its full width.
    QAbstractBarSeries* series = colours.size() == 1
                                     ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                     : new QStackedBarSeries;
    for (const QColor& colour : colours) {
        auto* set = new QBarSet(colour.name());
        set->setColor(colour);
        set->setBorderColor(colour);
        for (const Bar& bar : bars) {
            const QColor own = bar.colour.isValid() ? bar.colour : style.colour;
            *set << (own == colour ? bar.value : 0.0);
        }
        series->append(set);
    }
    // The chart writes the values itself (layoutValueLabels), in French and whole.
    series->setLabelsVisible(false);
    chart.addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    // The chart draws these labels itself (layoutLabels): the axis would cut them short.
    categoryAxis->setLabelsVisible(false);
    chart.addAxis(categoryAxis, style.hanging ? Qt::AlignTop : Qt::AlignBottom);
    series->attachAxis(categoryAxis);
    // The axis' numbers are ours, written as a French reader reads them ("4 000", "2,5").
    const ValueTicks ticks = valueTicks(lowest, std::max(highest, style.minimumTop));
    auto* valueAxis = new QCategoryAxis;
    valueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A category ending at the bottom tick gives that tick its number too.
    valueAxis->setStartValue(ticks.bottom - ticks.step / 1000);
    for (double tick = ticks.bottom; tick <= ticks.top + ticks.step / 1000; tick += ticks.step)
        valueAxis->append(fr::number(fr::round(tick, 10)), tick);
    // A small chart would cut "1 000" into "…"; the axis takes the room the numbers need.
    valueAxis->setTruncateLabels(false);
    valueAxis->setRange(ticks.bottom, ticks.top);
    valueAxis->setReverse(style.hanging);
    valueAxis->setTitleText(style.valueTitle);
    chart.addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(valueAxis);

    chart.setTitle(style.hanging ? QString() : style.title);
    chart.legend()->setVisible(style.legend);
    chart.setBackgroundBrush(Qt::white);
    chart.setBackgroundVisible(true);

    QGraphicsRectItem* layer = findLayer(chart);
    if (!layer) {
        layer = new QGraphicsRectItem(&chart);
        layer->setPen(Qt::NoPen);
        layer->setData(LayerKey, LayerName);
        layer->setZValue(10);
        QObject::connect(&chart, &QChart::plotAreaChanged, &chart,
                         [&chart] { layoutLabels(chart); });
    }
    layer->setData(1, QStringList([&] {
                       QStringList texts;
                       for (const Bar& bar : bars)
                           texts << bar.label;
                       return texts;
                   }()));
    layer->setData(2, style.categoryTitle);
    layer->setData(3, style.hanging);
    layer->setData(4, categoryAxis->labelsFont());
    layer->setData(5, style.hanging ? style.title : QString());
    QStringList values;
    QVariantList heights;
    for (const Bar& bar : bars) {
        values << (style.valueLabels && bar.value != 0 ? valueText(bar.value) : QString());
        heights << bar.value;
    }
    layer->setData(6, values);
    layer->setData(7, heights);
    layer->setData(8, ticks.bottom);
    layer->setData(9, ticks.top);
    layoutLabels(chart);
}

QImage renderBarChart(QChart& chart, const QSize& size) {
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setGeometry(QRectF(QPointF(0, 0), size));
    settle(chart);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QGraphicsScene* scene = chart.scene();
    if (!scene)
        return image;
    scene->setSceneRect(QRectF(QPointF(0, 0), size));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene->render(&painter, QRectF(QPointF(0, 0), size), scene->sceneRect());
    painter.end();
    return image;
}

QImage barChartImage(const QList<Bar>& bars, const BarChartStyle& style, const QSize& size) {
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    fillBarChart(*chart, bars, style);
    return renderBarChart(*chart, size);
}

QByteArray barChartBytes(const QList<Bar>& bars, const BarChartStyle& style, const QSize& size,
                         const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!barChartImage(bars, style, size).save(&buffer, format))
        return {};
    return bytes;
}

bool saveBarChart(const QString& fileName, const QList<Bar>& bars, const BarChartStyle& style,
                  const QSize& size, const char* format, QString* error) {
    if (!SafeWrite::checkOutputTarget(fileName, error))
        return false;
    const QByteArray bytes = barChartBytes(bars, style, size, format);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("Impossible de dessiner le graphique « %1 ».")
                         .arg(QFileInfo(fileName).fileName());
        return false;
    }
    return SafeWrite::writeFile(fileName, bytes, error);
}

namespace {
QList<ShownLabel> layerLabels(const QChart& chart, bool values) {
    QList<ShownLabel> labels;
    const QGraphicsRectItem* layer = findLayer(chart);
    if (!layer)
        return labels;
    for (QGraphicsItem* child : layer->childItems()) {
        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child);
        if (!text || !text->data(LabelIndexKey).isValid() ||
            text->data(ValueLabelKey).toBool() != values || !text->isVisible())
            continue;
        const QFontMetricsF fm(text->font());
        const QRectF ink = fm.tightBoundingRect(text->text()).translated(0, fm.ascent());
        labels.append(
            {text->text(), text->mapRectToItem(&chart, ink), text->data(LabelIndexKey).toInt()});
    }
    std::sort(labels.begin(), labels.end(),
              [](const ShownLabel& a, const ShownLabel& b) { return a.barIndex < b.barIndex; });
    return labels;
}
} // namespace

QList<ShownLabel> shownLabels(const QChart& chart) {
    return layerLabels(chart, false);
}

QList<ShownLabel> shownValueLabels(const QChart& chart) {
    return layerLabels(chart, true);
}

QStringList valueAxisLabels(const QChart& chart) {
    for (QAbstractAxis* axis : chart.axes(Qt::Vertical))
        if (auto* values = qobject_cast<QCategoryAxis*>(axis))
            return values->categoriesLabels();
    return {};
}

BarChartView::BarChartView(const BarChartStyle& style, QWidget* parent)
    : QChartView(new QChart, parent), m_style(style) {
    setRenderHint(QPainter::Antialiasing);
    fillBarChart(*chart(), m_bars, m_style);
}

void BarChartView::setBars(const QList<Bar>& bars) {
    m_bars = bars;
    fillBarChart(*chart(), m_bars, m_style);
}

QSize BarChartView::pictureSize(const QSize& fallback) const {
    const QSize shown = size();
    return shown.width() >= 200 && shown.height() >= 150 ? shown : fallback;
}

QImage BarChartView::picture(const QSize& size) const {
    return barChartImage(m_bars, m_style, size);
}

} // namespace zetan::chart
