/*
 * Supplies the program's pictures: theme icons for actions and notices, the logo with its drawn Z
 * mark and title, and a window icon whose engine paints the same mark at whatever size is asked
 * for. Every theme lookup first runs chooseIconTheme, so a platform that names no theme, or only
 * hicolor, still gets Adwaita when a search folder holds it. drawMark is shared by the logo and
 * the icon engine.
 */
#include "AppIcons.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>

namespace zetan {

namespace {
// The flag is set before the search, so the body runs once per program, and a search that finds no
// Adwaita is not retried later. A theme already named, other than hicolor, is kept.
void chooseIconTheme() {
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    // Some platforms (offscreen, minimal desktops) search no system folder at all.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& path :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(path))
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    // The first search path holding an Adwaita folder selects that theme; with none, the theme
    // name stays as it was.
    for (const QString& path : paths)
        if (QDir(path + "/Adwaita").exists()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

// The "Z" mark of the logo, drawn in `box`.
void drawMark(QPainter& p, const QRectF& box) {
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(40, 110, 190));
    fill.setColorAt(1, QColor(20, 60, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.width() * 0.18, box.width() * 0.18);

    // Example with a 100-pixel box: corners round by 18, the Z fills the 52-pixel square from 24
    // to 76 (top edge, diagonal to the bottom left, bottom edge), stroked 11 wide with round ends.
    const qreal m = box.width() * 0.24;
    const QRectF in = box.adjusted(m, m, -m, -m);
    QPainterPath z;
    z.moveTo(in.topLeft());
    z.lineTo(in.topRight());
    z.lineTo(in.bottomLeft());
    z.lineTo(in.bottomRight());
    QPen pen(QColor(255, 214, 90), box.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
}
} // namespace

QIcon themeIcon(const QString& name) {
    chooseIconTheme();
    // Falls back to the style's plain file icon when the theme has no icon of that name, so a
    // button always gets some picture.
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        return icon;
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

// Renders the icon into an in-memory PNG; when nothing can be saved the array stays empty.
QByteArray iconPng(const QString& name, int size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    themeIcon(name).pixmap(size, size).save(&buffer, "PNG");
    return bytes;
}

QPixmap zetanLogo(int width) {
    // Height is three eighths of the width in whole pixels: width 400 gives 150, a 135-pixel mark
    // inset by 7.5, a 63-pixel title in a box from x 172.5 ending 93 down, and a 14-pixel subtitle
    // from y 99, never below 8 pixels.
    const int height = width * 3 / 8;
    QPixmap logo(width, height);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = height * 0.9;
    drawMark(p, QRectF(height * 0.05, height * 0.05, side, side));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(int(height * 0.42));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(30, 70, 130));
    const QRectF textBox(side + height * 0.25, 0, width - side - height * 0.25, height * 0.62);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Zetan"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(qMax(8, int(height * 0.095)));
    p.setFont(subtitle);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(textBox.left(), height * 0.66, textBox.width(), height * 0.3),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Analyse fonctionnelle et analyse de la valeur"));
    return logo;
}

namespace {
// The window icon draws its mark at the size asked for, when it is asked for: the start
// does not wait for pictures that only a window manager or the task bar may show.
class MarkIconEngine : public QIconEngine {
public:
    QIconEngine* clone() const override { return new MarkIconEngine; }
    QString key() const override { return QStringLiteral("zetan-mark"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {32, 32}, {64, 64}, {128, 128}};
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = qMin(rect.width(), rect.height());
        // Centres the largest square in the rect: a 48×32 rect gets a 32-pixel mark starting 8
        // pixels in.
        const QRectF box(rect.x() + (rect.width() - side) / 2.0,
                         rect.y() + (rect.height() - side) / 2.0, side, side);
        // Saved and restored so that the render hint, pen and brush set here and in drawMark do
        // not stay on the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawMark(*painter, box);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty())
            return {};
        QPixmap mark(actual);
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        paint(&p, QRect(QPoint(0, 0), actual), mode, state);
        p.end();
        // Normal and active modes return the mark as drawn; disabled and selected ones are derived
        // by the application's style, so without an application object the plain mark is returned.
        if (mode == QIcon::Normal || mode == QIcon::Active || !qApp)
            return mark;
        // Greyed or highlighted as the style does it for any other icon.
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, mark, &option);
    }
};
} // namespace

QIcon zetanIcon() {
    return QIcon(new MarkIconEngine);
}

} // namespace zetan
