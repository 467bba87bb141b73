#pragma once

#include "DiagramModel.h"

#include <QHash>

namespace zetan::diagram {

// Where to put blocks so that they do not cover each other. Geometry only: the caller
// applies the result (DiagramDocument::spreadAround makes it one undo step).

// The first place, from `start` on, where a block of start's size keeps `gap` pixels
// away from every block of the drawing (`exceptId` ignored): down the column in steps of
// `step`, then the next column to the right (columns restart at start's top) once the
// block would pass `columnBottom`. The start itself is kept when it is free.
QRectF freePlace(const DiagramModel& model, const QRectF& start, double columnBottom,
                 double step = 10, double gap = 10, int exceptId = 0);

// New rectangles that spread the blocks `ids` evenly on an ellipse around block
// `centreId`, in the order they already have around it (clockwise from the top), with at
// least `gap` pixels between any two of them and the centre. When the ring would leave
// the top or left edge (less than `margin`), the centre moves with it. Unknown ids, lines
// and the centre itself in `ids` are left out; an unknown centre gives nothing.
QHash<int, QRectF> spreadAround(const DiagramModel& model, int centreId, const QList<int>& ids,
                                double gap = 20, double margin = 10);

struct TreeSpacing {
    double across = 60; // between a parent's column and its children's
    double down = 20;   // between two blocks of one column
    QPointF origin{10, 10};
};

// The drawing laid out as a tree read from its links (lines anchored at both ends): the
// root `rootId` at `origin`, its children in the next column to the right, and so on;
// siblings keep their order from top to bottom; a parent is centred on its children, so
// that an only child's link is straight. Each block of a column takes the column's left and
// no two blocks overlap. Blocks linked to nothing reachable from the root form trees of
// their own, whose roots (their leftmost block) join the root's children, after them,
// without a link; with no root, those trees are stacked under each other. Tree links are
// re-anchored from the parent's right link point to the child's left one (when the blocks
// have such points); other links keep their points. Text blocks that end up covered move
// to a free place. Returns the new values of the controls that change.
QList<DiagramControl> treeLayout(const DiagramModel& model, int rootId,
                                 const TreeSpacing& spacing = {});

// `count` places of `size`, row by row, `columns` to a row, `gap` pixels apart, the first
// at `origin`.
QList<QRectF> gridPlaces(int count, const QSizeF& size, int columns,
                         const QPointF& origin = {10, 10}, double gap = 20);

} // namespace zetan::diagram
