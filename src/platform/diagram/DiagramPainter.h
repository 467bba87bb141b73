#pragma once

#include "DiagramModel.h"

#include <QImage>
#include <QPageLayout>
#include <QPainterPath>
#include <QTransform>

class QPainter;

namespace zetan {

// Geometry and drawing of controls, shared by the screen items and the pictures, so
// that what is exported is what is shown. Coordinates are pixels at zoom 100 %.
namespace diagram {

// The path a line follows between its two ends.
QPainterPath linePath(const DiagramModel& model, const DiagramControl& line);
// The area a control paints (pen, shadow and line label included).
QRectF controlBounds(const DiagramModel& model, const DiagramControl& control);
// The area every control paints; empty for an empty drawing.
QRectF contentBounds(const DiagramModel& model);
// True when `point` touches the control (inside a block, near a line).
bool hits(const DiagramModel& model, const DiagramControl& control, const QPointF& point);

// The height block `c` needs to show its whole text at its present width (never less than
// its present height), measured as the text is drawn.
double heightForText(const DiagramControl& c);

// Paints one control. Link points are markers for the editor, never part of pictures.
void paintControl(QPainter& painter, const DiagramModel& model, const DiagramControl& control,
                  bool showLinkPoints = false);
// Paints every control, back to front, in model coordinates.
void paintDiagram(QPainter& painter, const DiagramModel& model);

// The zoom that makes the content fit `area` with `margin` pixels on each side
// (between 0.05 and 10; 1 for an empty drawing).
double fitScale(const DiagramModel& model, const QSizeF& area, int margin);

// A white picture of `size` with the content drawn at `scale` and centred.
QImage renderCentred(const DiagramModel& model, const QSize& size, double scale = 1.0);
// A picture trimmed to the content, drawn at `scale`, with `margin` pixels around it.
QImage renderTrimmed(const DiagramModel& model, int margin, double scale = 1.0);
// The same picture as an SVG drawing (labels as text, shapes as paths), `scale` pixels of
// the picture to one of the drawing; its size is that of renderTrimmed(). Identical
// drawings give identical bytes.
QByteArray renderTrimmedSvg(const DiagramModel& model, int margin, double scale = 1.0);
// Where a page puts the drawing: from drawing pixels to the coordinates of `page` on a
// device of `dpi` dots per inch. True size when it fits, else shrunk to fit; centred
// horizontally, at the top. Identity for an empty drawing.
QTransform pageTransform(const DiagramModel& model, const QRectF& page, double dpi);
// Draws the content on one page as pageTransform() places it, fonts included, so that the
// page is the picture the screen shows. `page` is in the painter's device coordinates.
void renderPage(QPainter& painter, const QRectF& page, const DiagramModel& model);
// The page every drawing prints on: A4 portrait, 10 mm margins (printing itself is on
// the widget side, DiagramPrint.h).
QPageLayout a4PageLayout();
// Writes the drawing as a one-page A4 PDF (10 mm margins) whose labels are real text;
// false, with a French message in `error`, when the file cannot be written.
bool writePdf(const DiagramModel& model, const QString& path, const QString& title = {},
              QString* error = nullptr);

// Writes a picture ("BMP" or "PNG") through the safe-write routine; false, with a French
// message in `error`, when the file cannot be written.
bool savePicture(const QImage& image, const QString& path, const char* format,
                 QString* error = nullptr);

} // namespace diagram
} // namespace zetan
