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

} // namespace zetan::diagram
