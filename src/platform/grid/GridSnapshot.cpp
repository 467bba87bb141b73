/*
 * Draws a grid model into a transparent image, column by column and top to bottom in each, and
 * saves it as PNG. blankPicture sizes the image from all scaled column widths and row heights, and
 * drawCell paints one cell's fill, black border and text. The two public pairs differ only in
 * which cells they draw and where each cell's text, fill and alignment come from. Each saving
 * function hands its picture to writePng.
 */
#include "GridSnapshot.h"

#include "GridModel.h"

#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <cmath>

namespace zetan {

namespace {

const QColor LightGrey(211, 211, 211);
constexpr int MaxChars = 30;
constexpr int TextInset = 2;

// Halves to even, as the picture sizes require (std::nearbyint in the default mode).
int scaled(int size, double scale) {
    // With scale 0.5, sizes 5 and 7 give 2 and 4; the picture's size and its cells use this same
    // rounding, so they agree.
    return int(std::nearbyint(size * scale));
}

// Tahoma is not a free font: use it when the Wine copy is installed, else the nearest.
QFont snapshotFont(bool bold) {
    // Runs once, on the first picture; without the font file Qt matches the font asked for below
    // to the nearest installed one.
    static const bool registered = [] {
        const QString wine = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        if (QFile::exists(wine))
            QFontDatabase::addApplicationFont(wine);
        return true;
    }();
    Q_UNUSED(registered);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

QImage blankPicture(const GridModel& grid, double scale) {
    // The extra pixel each way below holds the right and bottom border lines of the last cells.
    int width = 0, height = 0;
    for (int c = 0; c < grid.columnCount(); ++c)
        width += scaled(grid.columnWidth(c), scale);
    for (int r = 0; r < grid.rowCount(); ++r)
        height += scaled(grid.rowHeight(r), scale);
    // Premultiplied: the format QPainter draws in without converting each operation.
    QImage image(width + 1, height + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The two fonts of a picture, made once for all its cells.
struct SnapshotFonts {
    QFont regular = snapshotFont(false);
    QFont bold = snapshotFont(true);
};

void drawCell(QPainter& p, const SnapshotFonts& fonts, const QRect& rect, const QColor& fill,
              const QString& text, bool bold, Qt::Alignment align) {
    // A one-pixel outline falls on x + width, where the next cell's left line is drawn: a cell at
    // x 0 of width 64 puts its right line on x 64.
    p.fillRect(rect, fill);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
    if (text.isEmpty()) // most cells of a large grid
        return;
    p.setFont(bold ? fonts.bold : fonts.regular);
    const QRect inside = rect.adjusted(TextInset, 0, -TextInset, 0);
    // A title too wide for its column goes on several lines when its row has the room.
    const QFontMetrics metrics = p.fontMetrics();
    // With a 13-pixel line spacing, say, a 22-pixel row keeps one line while a 26-pixel row may
    // wrap.
    const bool wrap = inside.height() >= 2 * metrics.lineSpacing() &&
                      metrics.horizontalAdvance(text) > inside.width();
    p.drawText(inside, align | Qt::AlignVCenter | (wrap ? Qt::TextWordWrap : 0), text);
}

bool writePng(const QImage& image, const QString& fileName, QString* error) {
    SafeWrite::OutputFile file(fileName);
    // open and commit are both given error so that they report their own failures.
    if (!file.open(error))
        return false;
    if (!image.save(file.device(), "PNG")) {
        if (error)
            *error = file.failure(QStringLiteral("Impossible d'enregistrer l'image « %1 ».")
                                      .arg(QDir::toNativeSeparators(fileName)));
        return false; // the temporary goes with `file`
    }
    return file.commit(error);
}

} // namespace

// Column 1 starts at x 0, so the drawn columns are packed from the left; every cell is centred
// whatever its stored alignment, and one without a background is white.
QImage spreadGridImage(const GridModel& grid, double scale) {
    QImage image = blankPicture(grid, scale);
    QPainter p(&image);
    const SnapshotFonts fonts;
    int x = 0;
    for (int c = 1; c < grid.columnCount(); ++c) {
        const int w = scaled(grid.columnWidth(c), scale);
        int y = 0;
        if (grid.rowCount() > 1) {
            const int h = scaled(grid.rowHeight(1), scale);
            drawCell(p, fonts, QRect(x, y, w, h), LightGrey, grid.text(c, 1), true,
                     Qt::AlignHCenter);
            y += h;
        }
        for (int r = 2; r < grid.rowCount(); ++r) {
            const int h = scaled(grid.rowHeight(r), scale);
            const QString text = grid.valueText(c, r);
            const QColor bg = grid.background(c, r);
            drawCell(p, fonts, QRect(x, y, w, h), bg.isValid() ? bg : QColor(Qt::white), text,
                     grid.isBold(c, r), Qt::AlignHCenter);
            y += h;
        }
        x += w;
    }
    return image;
}

bool SpreadGridSnapshot(const QString& fileName, const GridModel& grid, double scale,
                        QString* error) {
    return writePng(spreadGridImage(grid, scale), fileName, error);
}

QImage plainGridImage(const GridModel& grid, double scale) {
    QImage image = blankPicture(grid, scale);
    QPainter p(&image);
    const SnapshotFonts fonts;
    int x = 0;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const int w = scaled(grid.columnWidth(c), scale);
        int y = 0;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const int h = scaled(grid.rowHeight(r), scale);
            QString text = grid.displayText(c, r);
            // A 35-character text becomes its first 30 and three dots, 33 in all; one of exactly
            // 30 stays whole.
            if (text.size() > MaxChars)
                text = text.left(MaxChars) + QStringLiteral("...");
            const bool bold = grid.isBold(c, r);
            // A bold cell is always on light grey, its own background ignored.
            QColor fill = bold ? LightGrey : grid.background(c, r);
            if (!fill.isValid())
                fill = Qt::white;
            drawCell(p, fonts, QRect(x, y, w, h), fill, text, bold,
                     toQtAlignment(grid.alignment(c, r)));
            y += h;
        }
        x += w;
    }
    return image;
}

bool GridSnapshot(const QString& fileName, const GridModel& grid, double scale, QString* error) {
    return writePng(plainGridImage(grid, scale), fileName, error);
}

} // namespace zetan
