#pragma once

#include <QByteArray>
#include <QGraphicsView>

class QGraphicsPixmapItem;

namespace zetan {

// A product picture: fitted to the view, zoomed with the mouse wheel. Shows encoded
// picture bytes (PNG, JPEG, BMP...) as stored in a picture field.
class PictureView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // Empty or unreadable bytes show nothing; false when they could not be read.
    bool setPicture(const QByteArray& bytes);
    bool hasPicture() const;
    // The zoom over the fitted size (1 = fitted).
    double zoom() const { return m_zoom; }
    void zoomBy(double factor);
    void fit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QGraphicsPixmapItem* m_item = nullptr;
    double m_zoom = 1;
};

} // namespace zetan
