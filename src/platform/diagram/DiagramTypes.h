#pragma once

// Plain values that describe one drawing: controls, their looks and their anchors.
// Nothing here knows about widgets or graphics items.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace zetan {

enum class ControlKind { Block, TextBlock, Line, Curve, RightAngleLine };
enum class BlockShape { Rectangle, Ellipse, None };
enum class LinkSide { Up, Down, Left, Right };
enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Bottom };
enum class Gradient { None, Horizontal, Vertical, Diagonal };
// Fill patterns offered to the user (a subset of Qt's brush styles).
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, Cross, Diagonal, DiagonalCross };

inline bool isBlockKind(ControlKind k) {
    return k == ControlKind::Block || k == ControlKind::TextBlock;
}
inline bool isLineKind(ControlKind k) {
    return !isBlockKind(k);
}

struct DiagramPen {
    QColor colour = Qt::black;
    int width = 1;
    bool dashed = false;
    bool operator==(const DiagramPen&) const = default;
};

struct DiagramFont {
    QString name = QStringLiteral("Carlito");
    int size = 10;
    QColor colour = Qt::black;
    bool bold = false;
    bool strikeOut = false;
    bool operator==(const DiagramFont&) const = default;
};

struct TextCell {
    QString text;
    HAlign hAlign = HAlign::Centre;
    VAlign vAlign = VAlign::Centre;
    bool wordWrap = true;
    bool operator==(const TextCell&) const = default;
};

// A place where a line may be attached. The position is a fraction of the block's
// width and height (0 to 1), so link points follow a resize.
struct LinkPoint {
    LinkSide side = LinkSide::Up;
    QPointF position{0.5, 0.5};
    bool operator==(const LinkPoint&) const = default;
};

// One end of a line: anchored to link point `linkIndex` of block `blockId`, or free at
// `point` when blockId is 0.
struct LineEnd {
    int blockId = 0;
    int linkIndex = 0;
    QPointF point;
    bool anchored() const { return blockId != 0; }
    bool operator==(const LineEnd&) const = default;
};

// One control of a drawing. Block fields are ignored for lines and line fields for
// blocks; a single value type keeps copies for undo simple.
struct DiagramControl {
    int id = 0; // given by the model, unique within the drawing, never reused
    ControlKind kind = ControlKind::Block;
    QString name; // empty or unique within the drawing
    // What the control stands for outside the drawing (a sheet's own key, e.g. a row's
    // counter), kept with the drawing; empty when it stands for nothing.
    QString ref;
    // Shown when the pointer rests on the control; empty for none.
    QString hint;
    DiagramPen pen;
    DiagramFont font;
    TextCell text;

    // Blocks and text blocks: geometry in pixels at zoom 100 %.
    QRectF rect;
    BlockShape shape = BlockShape::Rectangle;
    QColor fill = Qt::white;
    Gradient gradient = Gradient::None;
    BrushStyle brush = BrushStyle::Solid;
    bool shadow = false;
    int transparency = 0; // percent, 0 = opaque
    QList<LinkPoint> linkPoints;

    // Lines, curves and right-angled lines.
    bool requiresConnection = false;
    LineEnd source;
    LineEnd target;

    bool operator==(const DiagramControl&) const = default;

    // A block with the default look and the four default link points (middle of each
    // side: up, down, left, right).
    static DiagramControl block(const QRectF& rect, BlockShape shape = BlockShape::Rectangle);
    // A borderless block holding one text cell, transparent, no link points.
    static DiagramControl textBlock(const QRectF& rect, const QString& text = {});
    // A line of the given line kind between two ends.
    static DiagramControl line(ControlKind kind, const LineEnd& source, const LineEnd& target);
    // The four link points every new block gets.
    static QList<LinkPoint> defaultLinkPoints();
};

} // namespace zetan
