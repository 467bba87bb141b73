/*
 * Turns the model's controls into geometry and paint: line paths built from end points and sides,
 * bounds, hit tests and text heights. Text is measured and sized against a fixed 96-dpi grid, so
 * the screen, images, SVG and PDF lay it out alike. paintDiagram walks the model's back-to-front
 * order and hands each control to paintControl, which draws blocks through paintBlock and lines
 * through linePath plus a label box. Each export first takes contentBounds, then sets a painter
 * transform (centred, trimmed or fitted to a page) before calling paintDiagram. writePdf and
 * savePicture open an OutputFile first and commit it only once the writing has succeeded.
 */
#include "DiagramPainter.h"

#include "SafeWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextOption>
#include <cmath>

namespace zetan::diagram {

namespace {

// Shadows are the block's shape moved this far right and down; controlBounds and contentBounds
// widen by the same amount, so the painted shadow stays inside the measured area.
constexpr double shadowOffset = 4;
// Gap between a block's edge, plus half its pen when outlined, and its text; heightForText uses
// the same inset as paintBlock, so the two must change together.
constexpr double textPadding = 3;
// Half the arm length of the cross drawn on each link point; controlBounds counts it so the
// markers fall inside the block's area, while contentBounds leaves it out.
constexpr double linkMarker = 3;
// Lines carry their label in a box this wide around their middle.
constexpr double labelWidth = 160;
// How close the control points of a curve may come to the top and left edges.
constexpr double curveMargin = 12;

// Unit vector leaving a side, in y-down coordinates, so Up is negative y; the final return only
// covers values outside the enum.
QPointF direction(LinkSide side) {
    switch (side) {
    case LinkSide::Up:
        return {0, -1};
    case LinkSide::Down:
        return {0, 1};
    case LinkSide::Left:
        return {-1, 0};
    case LinkSide::Right:
        return {1, 0};
    }
    return {0, -1};
}

bool horizontal(LinkSide side) {
    return side == LinkSide::Left || side == LinkSide::Right;
}

// The side a free end points to: towards the other end, along the larger distance.
LinkSide sideTowards(const QPointF& from, const QPointF& to) {
    // Ties go horizontal: from (0,0) to (30,-40), |30| < |40| so y decides and -40 gives Up; to
    // (40,40) it gives Right.
    const QPointF d = to - from;
    if (std::abs(d.x()) >= std::abs(d.y()))
        return d.x() >= 0 ? LinkSide::Right : LinkSide::Left;
    return d.y() >= 0 ? LinkSide::Down : LinkSide::Up;
}

// Drawings are measured in screen pixels, 96 per inch.
constexpr double drawingDpi = 96;

// Font sizes are points on the drawing's 96-dpi grid. A painter turns points into its
// device's dots and then applies its own scale, so the size is given relative to the
// device: a label then covers the same drawing pixels on screen, in pictures and on paper.
QFont qfont(const DiagramFont& f, const QPaintDevice* device) {
    // Sizes below 1 become 1; with no device or a zero dpi the size is used as is. A 10-point
    // label on a 600-dpi device gets 1.6 points, that is 13.3 dots, the same 13.3 units it covers
    // at 96 dpi, before the painter's own scale applies.
    QFont font(f.name);
    const int dpi = device ? device->logicalDpiY() : 0;
    font.setPointSizeF(std::max(1, f.size) * (dpi > 0 ? drawingDpi / dpi : 1.0));
    font.setBold(f.bold);
    font.setStrikeOut(f.strikeOut);
    // No ligatures: a PDF reader would read "ti" drawn as one glyph as nothing.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A device at the drawing's own resolution, for measuring text.
const QPaintDevice* drawingGrid() {
    // Built once: 96 / 0.0254 rounds to 3780 dots per metre, which reads back as 96 dpi, so qfont
    // leaves sizes unchanged when measuring against it.
    static const QImage grid = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(drawingDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &grid;
}

QPen qpen(const DiagramPen& p) {
    // A width of zero or less means no outline; miter joins keep rectangle corners square rather
    // than rounded.
    if (p.width <= 0)
        return Qt::NoPen;
    QPen pen(p.colour, p.width, p.dashed ? Qt::DashLine : Qt::SolidLine);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

Qt::BrushStyle qtStyle(BrushStyle b) {
    switch (b) {
    case BrushStyle::Solid:
        return Qt::SolidPattern;
    case BrushStyle::Clear:
        return Qt::NoBrush;
    case BrushStyle::Horizontal:
        return Qt::HorPattern;
    case BrushStyle::Vertical:
        return Qt::VerPattern;
    case BrushStyle::Cross:
        return Qt::CrossPattern;
    case BrushStyle::Diagonal:
        return Qt::BDiagPattern;
    case BrushStyle::DiagonalCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

QBrush fillBrush(const DiagramControl& c) {
    QColor colour = c.fill;
    // Transparency runs from 0 to 100 and scales the colour's own alpha: 30 on an opaque fill
    // gives alpha 0.7; values outside the range are clamped first.
    colour.setAlphaF(colour.alphaF() * (100 - std::clamp(c.transparency, 0, 100)) / 100.0);
    // Patterned brushes ignore the gradient setting.
    if (c.brush != BrushStyle::Solid)
        return QBrush(colour, qtStyle(c.brush));
    if (c.gradient == Gradient::None)
        return QBrush(colour);
    // The gradient starts at the top-left and runs to the top-right by default, the bottom-left
    // when vertical, or the bottom-right when diagonal, fading from the fill to white at the same
    // alpha.
    const QRectF r = c.rect;
    QPointF end = r.topRight();
    if (c.gradient == Gradient::Vertical)
        end = r.bottomLeft();
    else if (c.gradient == Gradient::Diagonal)
        end = r.bottomRight();
    QLinearGradient g(r.topLeft(), end);
    QColor light(Qt::white);
    light.setAlpha(colour.alpha());
    g.setColorAt(0, colour);
    g.setColorAt(1, light);
    return QBrush(g);
}

void addShape(QPainterPath& path, BlockShape shape, const QRectF& r) {
    if (shape == BlockShape::Ellipse)
        path.addEllipse(r);
    else
        path.addRect(r);
}

// Empty text draws nothing; paintControl relies on this for lines without a label.
void drawText(QPainter& p, const DiagramControl& c, const QRectF& box) {
    if (c.text.text.isEmpty())
        return;
    Qt::Alignment align;
    align |= c.text.hAlign == HAlign::Left    ? Qt::AlignLeft
             : c.text.hAlign == HAlign::Right ? Qt::AlignRight
                                              : Qt::AlignHCenter;
    align |= c.text.vAlign == VAlign::Top      ? Qt::AlignTop
             : c.text.vAlign == VAlign::Bottom ? Qt::AlignBottom
                                               : Qt::AlignVCenter;
    QTextOption option(align);
    option.setWrapMode(c.text.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    // Sized against the painter's own device, so the text keeps its drawing size on any output.
    p.setFont(qfont(c.font, p.device()));
    p.setPen(c.font.colour);
    p.drawText(box, c.text.text, option);
}

// The label of a line sits on its middle, wrapped within labelWidth.
QRectF labelBox(const DiagramModel& model, const DiagramControl& line) {
    // The middle is taken halfway along the path's length. Measured on the drawing grid at most
    // labelWidth wide with unlimited height: text measuring 100×14 gives a 104×16 box centred on
    // that point.
    const QPointF middle = linePath(model, line).pointAtPercent(0.5);
    const QFontMetricsF metrics(qfont(line.font, drawingGrid()), drawingGrid());
    const QRectF text = metrics.boundingRect(QRectF(0, 0, labelWidth, 1e6),
                                             Qt::TextWordWrap | Qt::AlignHCenter, line.text.text);
    const QSizeF size(text.width() + 4, text.height() + 2);
    return QRectF(middle - QPointF(size.width() / 2, size.height() / 2), size);
}

void paintBlock(QPainter& p, const DiagramControl& c, bool showLinkPoints) {
    const QRectF r = c.rect;
    // A shape of None draws neither outline nor fill, only text; the shadow appears only when
    // something else is drawn.
    const bool outlined = c.shape != BlockShape::None && c.pen.width > 0;
    const bool filled = c.brush != BrushStyle::Clear && c.shape != BlockShape::None;
    if (c.shadow && (outlined || filled)) {
        QPainterPath shadow;
        addShape(shadow, c.shape, r.translated(shadowOffset, shadowOffset));
        p.fillPath(shadow, QColor(0, 0, 0, 70));
    }
    if (outlined || filled) {
        QPainterPath shape;
        addShape(shape, c.shape, r);
        p.setPen(outlined ? qpen(c.pen) : QPen(Qt::NoPen));
        p.setBrush(filled ? fillBrush(c) : QBrush(Qt::NoBrush));
        p.drawPath(shape);
    }
    // With a pen of width 2, the text sits 4 pixels inside the rectangle on each side.
    const double inset = textPadding + (outlined ? c.pen.width / 2.0 : 0);
    drawText(p, c, r.adjusted(inset, inset, -inset, -inset));
    if (showLinkPoints) {
        p.setPen(QPen(QColor(0, 0, 255), 1));
        for (const LinkPoint& lp : c.linkPoints) {
            // Link point positions are fractions of the rectangle: (1, 0.5) is the middle of the
            // right edge. Each marker is two crossing diagonals.
            const QPointF at(r.left() + lp.position.x() * r.width(),
                             r.top() + lp.position.y() * r.height());
            p.drawLine(at - QPointF(linkMarker, linkMarker), at + QPointF(linkMarker, linkMarker));
            p.drawLine(at - QPointF(linkMarker, -linkMarker),
                       at + QPointF(linkMarker, -linkMarker));
        }
    }
}

} // namespace

// Lines and empty text keep their height. Otherwise this repeats paintBlock's inset and font: for
// a 100-wide block with a pen of 2 the inset is 4 and the width 92; two text lines of 15 give
// ceil(30 + 8 + 2) = 40. The result never shrinks the block.
double heightForText(const DiagramControl& c) {
    if (!isBlockKind(c.kind) || c.text.text.isEmpty())
        return c.rect.height();
    const bool outlined = c.shape != BlockShape::None && c.pen.width > 0;
    const double inset = textPadding + (outlined ? c.pen.width / 2.0 : 0);
    const QFontMetricsF metrics(qfont(c.font, drawingGrid()), drawingGrid());
    const double width = std::max(1.0, c.rect.width() - 2 * inset);
    const QRectF text = metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                             c.text.wordWrap ? Qt::TextWordWrap : 0, c.text.text);
    // A little spare keeps the last line clear of the outline.
    return std::max(c.rect.height(), std::ceil(text.height() + 2 * inset + 2));
}

QPainterPath linePath(const DiagramModel& model, const DiagramControl& line) {
    const QPointF s = model.endPoint(line.source);
    const QPointF t = model.endPoint(line.target);
    // Anchored ends take the block's side; free ends face the other end.
    const LinkSide ss = model.endSide(line.source).value_or(sideTowards(s, t));
    const LinkSide ts = model.endSide(line.target).value_or(sideTowards(t, s));
    QPainterPath path(s);
    switch (line.kind) {
    case ControlKind::Curve: {
        // A curve stays within its control points: keeping them off the top and left
        // edges keeps the curve and its label on the page.
        const double reach = std::max(40.0, QLineF(s, t).length() / 3);
        auto onPage = [](const QPointF& p) {
            return QPointF(std::max(p.x(), curveMargin), std::max(p.y(), curveMargin));
        };
        path.cubicTo(onPage(s + direction(ss) * reach), onPage(t + direction(ts) * reach), t);
        break;
    }
    case ControlKind::RightAngleLine:
        // Two horizontal sides give a vertical jog at mid-x, mixed sides a single corner, and two
        // vertical sides a horizontal jog at mid-y. From (0,0) leaving Right to (100,50) entering
        // Left, the path runs through (50,0) and (50,50).
        if (horizontal(ss)) {
            if (horizontal(ts)) {
                const double midX = (s.x() + t.x()) / 2;
                path.lineTo(midX, s.y());
                path.lineTo(midX, t.y());
            } else {
                path.lineTo(t.x(), s.y());
            }
        } else {
            if (horizontal(ts)) {
                path.lineTo(s.x(), t.y());
            } else {
                const double midY = (s.y() + t.y()) / 2;
                path.lineTo(s.x(), midY);
                path.lineTo(t.x(), midY);
            }
        }
        path.lineTo(t);
        break;
    // Any other kind is drawn as a straight segment.
    default:
        path.lineTo(t);
        break;
    }
    return path;
}

QRectF controlBounds(const DiagramModel& model, const DiagramControl& c) {
    if (isBlockKind(c.kind)) {
        // Blocks count half their pen and the link markers even when these are not shown, so the
        // area always covers what the editor may paint.
        const double half = c.pen.width / 2.0 + linkMarker;
        QRectF r = c.rect.adjusted(-half, -half, half, half);
        if (c.shadow)
            r = r.united(r.translated(shadowOffset, shadowOffset));
        return r;
    }
    // One extra pixel around a line's half pen, plus its label box when there is text.
    const double half = c.pen.width / 2.0 + 1;
    QRectF r = linePath(model, c).boundingRect().adjusted(-half, -half, half, half);
    if (!c.text.text.isEmpty())
        r = r.united(labelBox(model, c));
    return r;
}

QRectF contentBounds(const DiagramModel& model) {
    QRectF r;
    // Starts from a null rectangle, so the first control sets it; an empty model returns that null
    // rectangle, which every renderer below checks.
    for (int id : model.order()) {
        const DiagramControl* c = model.control(id);
        // Link point markers are not content: measure blocks by their outline.
        QRectF b = controlBounds(model, *c);
        if (isBlockKind(c->kind)) {
            const double half = c->pen.width / 2.0;
            b = c->rect.adjusted(-half, -half, half, half);
            if (c->shadow)
                b = b.united(b.translated(shadowOffset, shadowOffset));
        }
        r = r.isNull() ? b : r.united(b);
    }
    return r;
}

bool hits(const DiagramModel& model, const DiagramControl& c, const QPointF& point) {
    if (isBlockKind(c.kind)) {
        // Ellipses test against their true outline; every other shape, None included, uses the
        // rectangle.
        if (c.shape == BlockShape::Ellipse) {
            QPainterPath path;
            path.addEllipse(c.rect);
            return path.contains(point);
        }
        return c.rect.contains(point);
    }
    QPainterPathStroker stroker;
    // A band at least 8 pixels wide, or the pen plus 4: a pen of 6 gives 10, five on each side of
    // the path.
    stroker.setWidth(std::max(8, c.pen.width + 4));
    if (stroker.createStroke(linePath(model, c)).contains(point))
        return true;
    return !c.text.text.isEmpty() && labelBox(model, c).contains(point);
}

void paintControl(QPainter& p, const DiagramModel& model, const DiagramControl& c,
                  bool showLinkPoints) {
    // save and restore keep the pen, brush and font set here from reaching the next control.
    p.save();
    if (isBlockKind(c.kind)) {
        paintBlock(p, c, showLinkPoints);
    } else {
        p.setPen(qpen(c.pen));
        p.setBrush(Qt::NoBrush);
        p.drawPath(linePath(model, c));
        // A white ground keeps the label readable over its own line.
        if (!c.text.text.isEmpty())
            p.fillRect(labelBox(model, c), Qt::white);
        // The label is always drawn centred whatever the line's own alignment; the copy leaves the
        // model's control untouched.
        DiagramControl label = c;
        label.text.hAlign = HAlign::Centre;
        label.text.vAlign = VAlign::Centre;
        drawText(p, label, labelBox(model, c));
    }
    p.restore();
}

void paintDiagram(QPainter& p, const DiagramModel& model) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int id : model.order())
        paintControl(p, model, *model.control(id));
}

double fitScale(const DiagramModel& model, const QSizeF& area, int margin) {
    const QRectF b = contentBounds(model);
    if (b.isEmpty())
        return 1.0;
    // Content 400×200 in a 500×300 area with margin 10 gives min(480/400, 280/200) = 1.2, then
    // clamped to 0.05–10.
    const double w = std::max(1.0, area.width() - 2.0 * margin);
    const double h = std::max(1.0, area.height() - 2.0 * margin);
    return std::clamp(std::min(w / b.width(), h / b.height()), 0.05, 10.0);
}

QImage renderCentred(const DiagramModel& model, const QSize& size, double scale) {
    // expandedTo keeps the image at least 1×1; an empty model returns it plain white.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRectF b = contentBounds(model);
    if (b.isNull())
        return image;
    QPainter p(&image);
    // Moves the content's centre to the image's centre, scaling about that point.
    p.translate(image.width() / 2.0, image.height() / 2.0);
    p.scale(scale, scale);
    p.translate(-b.center());
    paintDiagram(p, model);
    return image;
}

QImage renderTrimmed(const DiagramModel& model, int margin, double scale) {
    margin = std::max(0, margin);
    const QRectF b = contentBounds(model);
    // Content 200.5 wide at scale 2 gives ceil(401) = 401 plus both margins; negative margins were
    // clamped to 0 above.
    const QSize size(int(std::ceil(b.width() * scale)) + 2 * margin,
                     int(std::ceil(b.height() * scale)) + 2 * margin);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (b.isNull())
        return image;
    QPainter p(&image);
    p.translate(margin, margin);
    p.scale(scale, scale);
    p.translate(-b.topLeft());
    paintDiagram(p, model);
    return image;
}

QByteArray renderTrimmedSvg(const DiagramModel& model, int margin, double scale) {
    margin = std::max(0, margin);
    const QRectF b = contentBounds(model);
    const QSize size(int(std::ceil(b.width() * scale)) + 2 * margin,
                     int(std::ceil(b.height() * scale)) + 2 * margin);
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The drawing's own grid: fonts are sized against it as on screen, and the page size
    // the SVG states is the picture's at 96 dpi.
    generator.setResolution(int(drawingDpi));
    generator.setSize(size.expandedTo(QSize(1, 1)));
    generator.setViewBox(QRect(QPoint(0, 0), size.expandedTo(QSize(1, 1))));
    {
        QPainter p(&generator);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        if (!b.isNull()) {
            p.translate(margin, margin);
            p.scale(scale, scale);
            p.translate(-b.topLeft());
            paintDiagram(p, model);
        }
    }
    return svg;
}

QTransform pageTransform(const DiagramModel& model, const QRectF& page, double dpi) {
    const QRectF b = contentBounds(model);
    if (b.isEmpty())
        return {};
    // Device dots per drawing pixel: 600 dpi gives 6.25. Taking the smaller of this and the fit
    // ratios means a drawing is shrunk to fit but never drawn larger than true size.
    const double trueSize = dpi > 0 ? dpi / drawingDpi : 1.0;
    const double scale =
        std::min(trueSize, std::min(page.width() / b.width(), page.height() / b.height()));
    QTransform t;
    t.translate(page.left() + (page.width() - b.width() * scale) / 2, page.top());
    t.scale(scale, scale);
    t.translate(-b.left(), -b.top());
    return t;
}

void renderPage(QPainter& p, const QRectF& page, const DiagramModel& model) {
    if (contentBounds(model).isEmpty())
        return;
    p.save();
    // Combined with the painter's existing transform rather than replacing it.
    p.setTransform(pageTransform(model, page, p.device()->logicalDpiX()), true);
    paintDiagram(p, model);
    p.restore();
}

QPageLayout a4PageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

namespace {
bool refuse(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}
} // namespace

bool writePdf(const DiagramModel& model, const QString& path, const QString& title,
              QString* error) {
    // The file opens before the writer exists; the painter ends inside the block, and written
    // stays false when it could not start or end. The file is committed only when written is true.
    SafeWrite::OutputFile file(path);
    if (!file.open(error))
        return false;
    bool written = false;
    {
        QPdfWriter pdf(file.device());
        pdf.setCreator(QStringLiteral("Zetan"));
        pdf.setTitle(title);
        pdf.setPageLayout(a4PageLayout());
        QPainter p(&pdf);
        written = p.isActive();
        if (written) {
            const QRectF page(QPointF(0, 0),
                              pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
            renderPage(p, page, model);
            written = p.end();
        }
    }
    if (!written)
        return refuse(error, file.failure(QStringLiteral("Impossible d'enregistrer le document "
                                                         "« %1 ».")
                                              .arg(QFileInfo(path).fileName())));
    return file.commit(error);
}

// Same order as writePdf: open, write through the file's device, and commit only after save
// succeeded.
bool savePicture(const QImage& image, const QString& path, const char* format, QString* error) {
    SafeWrite::OutputFile file(path);
    if (!file.open(error))
        return false;
    if (!image.save(file.device(), format))
        return refuse(error, file.failure(QStringLiteral("Impossible d'enregistrer l'image « %1 ».")
                                              .arg(QFileInfo(path).fileName())));
    return file.commit(error);
}

} // namespace zetan::diagram
