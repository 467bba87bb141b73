/*
 * Prints a drawing on one page of a printer: a QPainter is opened on the printer and the model is
 * rendered into a rectangle that starts at the origin and has the size of the area inside the page
 * margins, in printer pixels.
 */
#include "DiagramPrint.h"

#include "DiagramPainter.h"

#include <QPainter>
#include <QPrinter>

namespace zetan::diagram {

void setA4Page(QPrinter& printer) {
    printer.setPageLayout(a4PageLayout());
}

void printDiagram(QPrinter& printer, const DiagramModel& model) {
    QPainter p(&printer);
    if (!p.isActive())
        return;
    const QRectF page(QPointF(0, 0),
                      printer.pageLayout().paintRectPixels(printer.resolution()).size());
    renderPage(p, page, model);
}

} // namespace zetan::diagram
