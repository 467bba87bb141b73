/*
 * Shows one picture as a pixmap item in a scene of its own. fit() clears the transform and scales
 * the picture to the view; zoomBy multiplies that fitted scale, and m_zoom records the factor.
 * Every resize fits the picture again, which drops any zoom.
 */
#include "PictureView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zetan {

PictureView::PictureView(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    m_item = scene()->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::SmoothTransformation);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setAlignment(Qt::AlignCenter);
}

bool PictureView::setPicture(const QByteArray& bytes) {
    QImage image;
    // Empty bytes are not decoded; they clear the picture and still count as success.
    const bool read = !bytes.isEmpty() && image.loadFromData(bytes);
    m_item->setPixmap(read ? QPixmap::fromImage(image) : QPixmap());
    scene()->setSceneRect(m_item->boundingRect());
    fit();
    return read || bytes.isEmpty();
}

bool PictureView::hasPicture() const {
    return !m_item->pixmap().isNull();
}

void PictureView::fit() {
    m_zoom = 1;
    resetTransform();
    if (hasPicture())
        fitInView(m_item, Qt::KeepAspectRatio);
}

void PictureView::zoomBy(double factor) {
    if (!hasPicture())
        return;
    // Bounded so that the wheel can always bring the picture back.
    const double next = std::clamp(m_zoom * factor, 0.1, 20.0);
    // scale() is relative, so only the ratio is applied: from 2 with factor 1.25 the next zoom is
    // 2.5 and the view scales by 1.25; at the 20 limit it scales by 1.
    scale(next / m_zoom, next / m_zoom);
    m_zoom = next;
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fit();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // One standard wheel notch is 120 units; smaller deltas give 0 steps and fall back to the
    // default scrolling.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return QGraphicsView::wheelEvent(event);
    zoomBy(std::pow(1.25, steps));
    event->accept();
}

} // namespace zetan
