// Pictures of a drawing: fit, centred and trimmed exports, page rendering, the CLI.
#include "DiagramDocument.h"
#include "DiagramPainter.h"
#include "DiagramPrint.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zetan;

namespace {

// The box around every pixel that is not white.
QRect inkBounds(const QImage& image) {
    // Starts as a null rect, and uniting with a null rect yields the other one, so an all-white
    // image returns a null rect; the blank-picture tests rely on that. The match must be exact, so
    // any grey edge pixel counts as ink, and so does a transparent pixel in a format with alpha.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

// A black filled block without text: its ink is exactly its rectangle plus half the pen.
void addSolidBlock(DiagramDocument& doc, const QRectF& rect) {
    DiagramControl c = DiagramControl::block(rect);
    c.fill = Qt::black;
    // A pen of width 2 adds one pixel on each side, so a 100-wide block gives about 102 pixels of
    // ink, the figure the tests below compare against.
    c.pen = {Qt::black, 2, false};
    doc.insert(c);
}

// Points at the command-line tool in the build tree; the CLI tests start it as a separate process
// and read its exit code and output streams.
QString cli() {
    return QStringLiteral(ZETAN_BUILD_DIR "/zetan-cli");
}

// The interaction diagram of a coffee maker as the function sheet draws it: the object's
// ellipse, six element ellipses spread around it, four curves between elements and two
// lines to the object, each labelled with its function code.
const QStringList elements{"Environnement",      "Utilisateur", "Énergie électrique",
                           "Normes de sécurité", "Cuisine",     "Eau"};

// Builds the drawing that both the page-label test and the CLI PDF test check; label texts must
// stay in step with `elements`, "Cafetière" and F1..F6, which cliPdfHoldsEveryLabelWhole looks
// for.
void drawFunctions(DiagramDocument& doc) {
    DiagramControl objet = DiagramControl::block(QRectF(275, 130, 250, 100), BlockShape::Ellipse);
    objet.name = "ObjetEtude";
    objet.pen = {QColor(0, 128, 0), 3, false};
    objet.font.size = 12;
    objet.font.colour = Qt::blue;
    objet.text.text = "Cafetière";
    objet.linkPoints = {{LinkSide::Up, {0.5, 0.5}}};
    // The object's id is kept because the last two lines end on it.
    const int objetId = *doc.insert(objet);
    QList<int> ids;
    for (int i = 0; i < elements.size(); ++i) {
        DiagramControl e =
            DiagramControl::block(QRectF(10, 10 + 10 * i, 150, 80), BlockShape::Ellipse);
        // Names run from Mi1 to Mi6, one per entry of `elements`.
        e.name = "Mi" + QString::number(i + 1);
        e.pen = {QColor(128, 128, 128), 2, false};
        e.text.text = elements[i];
        e.linkPoints.append({LinkSide::Up, {0.5, 0.5}});
        ids << *doc.insert(e);
    }
    doc.spreadAround(objetId, ids);
    // F1 to F4 are curves joining neighbouring elements: F1 joins element 0 to element 1 and F4
    // joins element 3 to element 4. f % 6 equals f for these four, so it never wraps to element 0
    // here. F5 and F6 are straight lines from elements 4 and 5 to the object.
    for (int f = 1; f <= 6; ++f) {
        const bool curve = f <= 4;
        DiagramControl line = DiagramControl::line(
            curve ? ControlKind::Curve : ControlKind::Line, {ids[f - 1], 4, {}},
            curve ? LineEnd{ids[f % 6], 4, {}} : LineEnd{objetId, 0, {}});
        line.name = "F" + QString::number(f);
        line.requiresConnection = true;
        line.pen = curve ? DiagramPen{Qt::blue, 4, true} : DiagramPen{QColor(0, 128, 0), 4, false};
        line.font = {"Carlito", 8, QColor(0, 128, 0), true};
        // Each label is the line's own name, so the PDF text must hold F1 to F6 as whole words.
        line.text.text = line.name;
        doc.insert(line); // in front, so that every label shows
    }
}

// The printable area of an A4 page at `dpi`, inside 10 mm margins.
QRectF a4Inside(int dpi) {
    // Pixels per millimetre: at 96 dpi that is 3.78, giving about (37.8, 37.8, 718.1, 1047.0). The
    // 190 and 277 are the A4 sides less two 10 mm margins.
    const double mm = dpi / 25.4;
    return QRectF(10 * mm, 10 * mm, 190 * mm, 277 * mm);
}

QImage a4Page(const DiagramModel& model, int dpi) {
    // Rounded A4 size in pixels: 794 x 1123 at 96 dpi, 2480 x 3508 at 300 dpi.
    QImage page(QSize(qRound(210 * dpi / 25.4), qRound(297 * dpi / 25.4)), QImage::Format_RGB32);
    // Qt takes the image's resolution from dots per metre, so text sized in points is resolved at
    // this dpi; 96 dpi gives 3780.
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    // An RGB32 image starts uninitialised; the white ground is what inkBounds and changedPixels
    // compare against.
    page.fill(Qt::white);
    QPainter p(&page);
    diagram::renderPage(p, a4Inside(dpi), model);
    return page;
}

// The box around the pixels that differ between two pictures of the same size.
QRect changedPixels(const QImage& a, const QImage& b) {
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        // Each row is read as 32-bit QRgb values. Both images must therefore be 32-bit and at
        // least as large as `a`, because `b` is indexed with `a`'s sizes.
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] == lb[x])
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A QRect built from two points includes both corners, so a single differing pixel gives a 1 x
    // 1 rect.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The same drawing with the text of control `id` painted in a clear colour: everything
// else, label grounds included, stays where it was.
void hideText(DiagramModel& model, int id) {
    // Edits a copy of the control list and puts it back with reset. Only the font colour changes,
    // so the layout is kept and a pixel diff against the original shows just the glyphs of that
    // control.
    QList<DiagramControl> controls = model.controls();
    for (DiagramControl& c : controls)
        if (c.id == id)
            c.font.colour = QColor(0, 0, 0, 0);
    model.reset(controls);
}

} // namespace

// QTEST_MAIN runs each private slot as a test; each `_data` slot feeds rows to the slot with the
// same name.
class TestDiagramPicture : public QObject {
    Q_OBJECT
private slots:
    void centredPictureHasContentInTheMiddle();
    void trimmedPictureKeepsTheMargin_data();
    void trimmedPictureKeepsTheMargin();
    void fitScaleUsesTheMargin();
    void emptyDrawingGivesBlankPictures();
    void looksShowInThePicture_data();
    void looksShowInThePicture();
    void textFollowsItsAlignment_data();
    void textFollowsItsAlignment();
    void bmpAndPngReadBack_data();
    void bmpAndPngReadBack();
    void unwritablePictureIsAFrenchError();
    void pageShrinksLargeDrawingsOnly();
    void printsToPdf();
    void pageLabelsMatchTheScreen_data();
    void pageLabelsMatchTheScreen();
    void cliPdfHoldsEveryLabelWhole();
    void cliWritesTheFittedPicture();
    void cliRefusesDamagedTextsAndBadArguments_data();
    void cliRefusesDamagedTextsAndBadArguments();
};

void TestDiagramPicture::centredPictureHasContentInTheMiddle() {
    DiagramDocument doc;
    // The block sits far from the origin, so a centred ink box shows that renderCentred centres
    // the content and not the drawing's (0, 0).
    addSolidBlock(doc, QRectF(500, 700, 100, 50));
    const QImage image = diagram::renderCentred(doc.model(), QSize(400, 300), 1.0);
    QCOMPARE(image.size(), QSize(400, 300));
    const QRect ink = inkBounds(image);
    QVERIFY2(
        std::abs(ink.center().x() - 200) <= 1 && std::abs(ink.center().y() - 150) <= 1,
        qPrintable(QStringLiteral("ink at %1,%2").arg(ink.center().x()).arg(ink.center().y())));
    // 102 is the 100-pixel block plus one pen pixel on each side.
    QVERIFY(std::abs(ink.width() - 102) <= 2); // block + pen, at scale 1

    // Twice the scale, twice the ink, still centred.
    const QRect zoomed = inkBounds(diagram::renderCentred(doc.model(), QSize(400, 300), 2.0));
    QVERIFY(std::abs(zoomed.width() - 204) <= 3);
    QVERIFY(std::abs(zoomed.center().x() - 200) <= 1);
}

void TestDiagramPicture::trimmedPictureKeepsTheMargin_data() {
    QTest::addColumn<int>("margin");
    QTest::newRow("no margin") << 0;
    QTest::newRow("tree export") << 3;
    QTest::newRow("wide") << 20;
}

// Two blocks far apart check that trimming follows the union of all content, not a single control.
void TestDiagramPicture::trimmedPictureKeepsTheMargin() {
    QFETCH(int, margin);
    DiagramDocument doc;
    addSolidBlock(doc, QRectF(300, 200, 100, 50));
    addSolidBlock(doc, QRectF(600, 400, 50, 50));
    const QImage image = diagram::renderTrimmed(doc.model(), margin);
    // Content spans 299..651 by 199..451 (pen of 2 around the blocks).
    QCOMPARE(image.size(), QSize(352 + 2 * margin, 252 + 2 * margin));
    const QRect ink = inkBounds(image);
    QVERIFY(std::abs(ink.left() - margin) <= 1);
    QVERIFY(std::abs(ink.top() - margin) <= 1);
    // This is the right-hand margin. With margin 3 the picture is 358 wide and its last column is
    // 357; the ink ends at 3 + 352 - 1 = 354, leaving 3 columns.
    QVERIFY(std::abs(image.width() - 1 - ink.right() - margin) <= 1);
}

void TestDiagramPicture::fitScaleUsesTheMargin() {
    DiagramDocument doc;
    addSolidBlock(doc, QRectF(0, 0, 998, 198)); // 1000 x 200 with the pen
    // The margin is taken off both sides before dividing. Width gives (504 - 4) / 1000 = 0.5 and
    // height gives (600 - 4) / 200 = 2.98; the smaller ratio, 0.5, wins.
    QCOMPARE(diagram::fitScale(doc.model(), QSizeF(504, 600), 2), 0.5);
    // Here height limits: (404 - 4) / 200 = 2.0, while width would allow 4.0.
    QCOMPARE(diagram::fitScale(doc.model(), QSizeF(4004, 404), 2), 2.0);
    // Fitted then centred: the content touches the margin on its long side.
    const double scale = diagram::fitScale(doc.model(), QSizeF(504, 300), 2);
    const QRect ink = inkBounds(diagram::renderCentred(doc.model(), QSize(504, 300), scale));
    QVERIFY(std::abs(ink.left() - 2) <= 1);
    QVERIFY(std::abs(ink.right() - 501) <= 1);
}

void TestDiagramPicture::emptyDrawingGivesBlankPictures() {
    DiagramDocument doc;
    // A drawing with no content gets scale 1.0, not a ratio computed from a zero size.
    QCOMPARE(diagram::fitScale(doc.model(), QSizeF(500, 500), 2), 1.0);
    QVERIFY(inkBounds(diagram::renderCentred(doc.model(), QSize(50, 40))).isNull());
    // inkBounds is null both for a blank picture and for an image with no pixels, so either result
    // passes.
    QVERIFY(inkBounds(diagram::renderTrimmed(doc.model(), 3)).isNull());
}

void TestDiagramPicture::looksShowInThePicture_data() {
    // A 100 x 100 block at (50, 50) with the look; then the colour at its centre and at a
    // point of the shadow (just past its bottom-right corner).
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("brush");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<bool>("shadowShows");
    const QColor red(255, 0, 0);
    // Enums are stored as int so the table columns use a type QMetaType already knows.
    QTest::newRow("solid") << 0 << int(BrushStyle::Solid) << false << red << false;
    QTest::newRow("half transparent")
        << 50 << int(BrushStyle::Solid) << false << QColor(255, 127, 127) << false;
    QTest::newRow("clear brush") << 0 << int(BrushStyle::Clear) << false << QColor(Qt::white)
                                 << false;
    QTest::newRow("shadow") << 0 << int(BrushStyle::Solid) << true << red << true;
}

void TestDiagramPicture::looksShowInThePicture() {
    QFETCH(int, transparency);
    QFETCH(int, brush);
    QFETCH(bool, shadow);
    QFETCH(QColor, centre);
    QFETCH(bool, shadowShows);
    DiagramDocument doc;
    DiagramControl c = DiagramControl::block(QRectF(50, 50, 100, 100));
    c.fill = Qt::red;
    c.transparency = transparency;
    c.brush = BrushStyle(brush);
    c.shadow = shadow;
    doc.insert(c);
    // Two invisible blocks pin the picture to (0, 0) - (300, 300).
    for (const QPointF& at : {QPointF(0, 0), QPointF(298, 298)}) {
        DiagramControl corner = DiagramControl::block(QRectF(at, QSizeF(2, 2)));
        corner.pen.width = 0;
        corner.brush = BrushStyle::Clear;
        doc.insert(corner);
    }
    const QImage image = diagram::renderTrimmed(doc.model(), 0);
    const QColor middle = image.pixelColor(100, 100);
    QVERIFY2(std::abs(middle.red() - centre.red()) <= 2 &&
                 std::abs(middle.green() - centre.green()) <= 2 &&
                 std::abs(middle.blue() - centre.blue()) <= 2,
             qPrintable(middle.name()));
    // (152, 152) lies outside the block's 50..150 square, so it is expected to be non-white only
    // in the shadow row.
    QCOMPARE(image.pixelColor(152, 152) != QColor(Qt::white), shadowShows);
}

void TestDiagramPicture::textFollowsItsAlignment_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<QPoint>("inkCentre"); // expected -1 (low side), 0 (middle), 1 (high side)
    QTest::newRow("left top") << int(HAlign::Left) << int(VAlign::Top) << QPoint(-1, -1);
    QTest::newRow("centre middle") << int(HAlign::Centre) << int(VAlign::Centre) << QPoint(0, 0);
    QTest::newRow("right bottom") << int(HAlign::Right) << int(VAlign::Bottom) << QPoint(1, 1);
}

void TestDiagramPicture::textFollowsItsAlignment() {
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(QPoint, inkCentre);
    DiagramDocument doc;
    DiagramControl c = DiagramControl::block(QRectF(0, 0, 300, 150));
    // With no pen, the only ink in the picture is the text.
    c.pen.width = 0;
    c.text = {QStringLiteral("F1"), HAlign(h), VAlign(v), true};
    doc.insert(c);
    const QRect ink = inkBounds(diagram::renderTrimmed(doc.model(), 0));
    QVERIFY(!ink.isNull());
    // Splits a length into thirds with integer division: on 300, centres below 100 give -1 and
    // above 200 give 1; on 150, the limits are 50 and 100.
    auto side = [](int at, int length) {
        return at < length / 3 ? -1 : at > 2 * length / 3 ? 1 : 0;
    };
    QCOMPARE(QPoint(side(ink.center().x(), 300), side(ink.center().y(), 150)), inkCentre);
}

void TestDiagramPicture::bmpAndPngReadBack_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << QByteArray("BMP");
    QTest::newRow("png") << QByteArray("PNG");
}

void TestDiagramPicture::bmpAndPngReadBack() {
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    DiagramDocument doc;
    DiagramControl c = DiagramControl::block(QRectF(10, 10, 250, 100));
    c.text.text = QStringLiteral("QUI\nSaisissez votre texte...");
    c.fill = QColor(255, 230, 128);
    doc.insert(c);
    // The extension is the lower-cased format, e.g. Idee_Depart.bmp.
    const QString path = dir.filePath(QStringLiteral("Idee_Depart.") + format.toLower());
    const QImage image = diagram::renderCentred(doc.model(), QSize(320, 200), 1.0);
    QVERIFY(diagram::savePicture(image, path, format.constData()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    // These are the files' standard signatures: BMP starts with "BM" and PNG with byte 0x89 then
    // "PNG".
    QVERIFY(format == "BMP" ? head.startsWith("BM") : head.startsWith("\x89PNG"));
    QImage back(path);
    QCOMPARE(back.size(), QSize(320, 200));
    // Both formats are lossless, so the exact fill colour must come back at the picture's centre.
    QCOMPARE(back.pixelColor(160, 100), QColor(255, 230, 128)); // the block's fill
}

void TestDiagramPicture::unwritablePictureIsAFrenchError() {
    QTemporaryDir dir;
    DiagramDocument doc;
    // The "absent" folder is never created, so the save must fail.
    const QString path = dir.filePath(QStringLiteral("absent/Diagramme.bmp"));
    QString error;
    QVERIFY2(!diagram::savePicture(QImage(10, 10, QImage::Format_RGB32), path, "BMP", &error),
             "no error");
    // The message names the missing folder by its full path but the file by its name alone.
    QCOMPARE(error, QStringLiteral("Le dossier « %1 » n'existe pas : le fichier « Diagramme.bmp » "
                                   "n'a pas pu être écrit.")
                        .arg(dir.filePath(QStringLiteral("absent"))));
    // A failed save must leave no partial file behind.
    QVERIFY(!QFile::exists(path));
}

void TestDiagramPicture::pageShrinksLargeDrawingsOnly() {
    // An A4 page at 96 dpi inside 10 mm margins.
    QImage page(794, 1123, QImage::Format_RGB32);
    const QRectF inside(38, 38, 718, 1047);

    DiagramDocument small;
    // With its pen the block is 200 x 100, well inside the 718 x 1047 area, so the page keeps it
    // at true size.
    addSolidBlock(small, QRectF(400, 400, 198, 98));
    page.fill(Qt::white);
    {
        // The painter lives in its own scope so painting ends before the page is read.
        QPainter p(&page);
        diagram::renderPage(p, inside, small.model());
    }
    QRect ink = inkBounds(page);
    QVERIFY(std::abs(ink.width() - 200) <= 2); // true size
    // The block lies at y = 400 in the drawing but lands at the top of the printable area, so the
    // page places content by its bounds, not by its coordinates.
    QVERIFY(std::abs(ink.top() - 38) <= 1);    // at the top of the page
    // 397 is the centre of the area, 38 + 718 / 2, so small drawings are centred across the page.
    QVERIFY(std::abs(ink.center().x() - 397) <= 1);

    DiagramDocument large;
    // At 3000 pixels wide the drawing must shrink, to roughly 718 / 3000 of its size.
    addSolidBlock(large, QRectF(0, 0, 2998, 498));
    page.fill(Qt::white);
    {
        QPainter p(&page);
        diagram::renderPage(p, inside, large.model());
    }
    ink = inkBounds(page);
    // The area is widened by one pixel because ink pixels are rounded.
    QVERIFY(inside.adjusted(-1, -1, 1, 1).contains(QRectF(ink)));
    // Filling at least 716 of 718 pixels shows the drawing is shrunk just enough to fit the width.
    QVERIFY(ink.width() >= 716);
}

void TestDiagramPicture::printsToPdf() {
    QTemporaryDir dir;
    DiagramDocument doc;
    addSolidBlock(doc, QRectF(0, 0, 300, 100));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("dessin.pdf")));
    diagram::printDiagram(printer, doc.model());
    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with "%PDF-".
    QVERIFY(pdf.read(5) == "%PDF-");
}

void TestDiagramPicture::pageLabelsMatchTheScreen_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("screen") << 96;
    QTest::newRow("150 dpi") << 150;
    QTest::newRow("300 dpi") << 300; // a printer's resolution: points must not grow with it
}

void TestDiagramPicture::pageLabelsMatchTheScreen() {
    QFETCH(int, dpi);
    DiagramDocument doc;
    drawFunctions(doc);
    const DiagramModel& model = doc.model();
    const QImage page = a4Page(model, dpi);
    // pageTransform maps drawing units to page pixels; m11 is its horizontal scale.
    const QTransform toPage = diagram::pageTransform(model, a4Inside(dpi), dpi);
    const double scale = toPage.m11();
    // The page may shrink a drawing but may not enlarge it beyond its screen size scaled by dpi /
    // 96: at most 1 at 96 dpi and 3.125 at 300 dpi.
    QVERIFY(scale > 0 && scale <= dpi / 96.0 + 1e-9);
    const QImage screen = diagram::renderTrimmed(model, 0);
    const QPointF screenOrigin = diagram::contentBounds(model).topLeft();

    for (const DiagramControl& c : model.controls()) {
        // Each control gets a fresh copy of the full drawing with only its own text hidden, so the
        // pixel diff holds just that control's label.
        DiagramModel bare;
        bare.reset(model.controls());
        hideText(bare, c.id);
        const QRect ink = changedPixels(page, a4Page(bare, dpi));
        // An empty diff means the label never reached the page.
        QVERIFY2(!ink.isEmpty(), qPrintable(c.text.text + " missing"));
        // On screen (zoom 100 %), the same label in drawing pixels.
        const QRectF onScreen =
            QRectF(changedPixels(screen, diagram::renderTrimmed(bare, 0))).translated(screenOrigin);
        // Page pixels go back into drawing units through the inverse transform, so page and screen
        // sizes are compared in the same units.
        const QRectF inDrawing = toPage.inverted().mapRect(QRectF(ink));
        const QString what = QStringLiteral("%1: page %2x%3 at %4,%5, screen %6x%7")
                                 .arg(c.text.text)
                                 .arg(inDrawing.width())
                                 .arg(inDrawing.height())
                                 .arg(inDrawing.left())
                                 .arg(inDrawing.top())
                                 .arg(onScreen.width())
                                 .arg(onScreen.height());
        // A block's label must stay inside its rectangle; a line's label must stay inside the
        // bounds the drawing reports for that line.
        const QRectF home = isBlockKind(c.kind) ? c.rect : diagram::controlBounds(model, c);
        // The label box is shrunk by one unit on each side before the check, to allow for pixel
        // rounding.
        QVERIFY2(home.contains(inDrawing.adjusted(1, 1, -1, -1)), qPrintable(what));
        // The same size and place as on screen, within a pixel or two of rounding.
        const double slack = 2 + 2 / scale;
        // Sizes may differ by 15 % plus the slack.
        QVERIFY2(std::abs(inDrawing.width() - onScreen.width()) <= 0.15 * onScreen.width() + slack,
                 qPrintable(what));
        QVERIFY2(std::abs(inDrawing.height() - onScreen.height()) <=
                     0.15 * onScreen.height() + slack,
                 qPrintable(what));
        // The label centres on page and on screen must lie within 3 + slack drawing units of each
        // other.
        QVERIFY2(QLineF(inDrawing.center(), onScreen.center()).length() <= 3 + slack,
                 qPrintable(what));
    }
}

void TestDiagramPicture::cliPdfHoldsEveryLabelWhole() {
    // Both tools are looked up on PATH; if either is absent the test fails rather than being
    // skipped.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    QVERIFY2(!pdftotext.isEmpty() && !pdfinfo.isEmpty(),
             "pdftotext and pdfinfo (poppler-utils) are installed by scripts/setup.sh");
    QTemporaryDir dir;
    DiagramDocument doc;
    drawFunctions(doc);
    QFile in(dir.filePath("Fonctions.txt"));
    QVERIFY(in.open(QIODevice::WriteOnly));
    // The CLI reads the drawing from this saved text, written as UTF-8.
    in.write(doc.saveText().toUtf8());
    in.close();
    const QString out = dir.filePath("Fonctions.pdf");

    QProcess run;
    run.start(cli(), {"diagram", "pdf", in.fileName(), out});
    // waitForFinished returns false after 30 seconds, which fails the test instead of letting it
    // hang.
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);

    QProcess info;
    info.start(pdfinfo, {out});
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    // "\b" stops a count such as 10 from matching, so the file must have exactly one page.
    QVERIFY2(infoText.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(infoText));
    // pdfinfo adds "(A4)" to the page size line when the size matches A4.
    QVERIFY2(infoText.contains("(A4)"), qPrintable(infoText));

    QProcess text;
    // "-" sends the extracted text to standard output.
    text.start(pdftotext, {"-raw", out, "-"});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    // simplified turns every run of whitespace, line breaks included, into a single space. A label
    // split over two lines still matches as long as it breaks only between words.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    QStringList labels = elements;
    labels << "Cafetière";
    for (int f = 1; f <= 6; ++f)
        labels << "F" + QString::number(f);
    // Each label must stand as whole space-separated words; escape makes characters such as é
    // match literally.
    for (const QString& label : labels)
        QVERIFY2(QRegularExpression("(^| )" + QRegularExpression::escape(label) + "( |$)")
                     .match(words)
                     .hasMatch(),
                 qPrintable(label + " not in: " + words));
}

void TestDiagramPicture::cliWritesTheFittedPicture() {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Pieuvre.png"));
    QProcess run;
    run.start(cli(), {QStringLiteral("diagram"), QStringLiteral("png"),
                      QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"), out});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QImage image(out);
    QCOMPARE(image.size(), QSize(1024, 768));
    // The PNG may load with an alpha channel; converting to RGB32 lets inkBounds compare against
    // opaque white.
    const QRect ink = inkBounds(image.convertToFormat(QImage::Format_RGB32));
    // Fitted with a margin of 2: the drawing fills one direction of the picture.
    QVERIFY(ink.left() <= 4 || ink.top() <= 4);
    QVERIFY(std::abs(ink.center().x() - 512) <= 2);
}

void TestDiagramPicture::cliRefusesDamagedTextsAndBadArguments_data() {
    // The leading "diagram" word is added in the test body. Exit code 1 marks unreadable input or
    // an unwritable output; 2 marks a usage error.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral(ZETAN_TEST_DATA "/diagram/tronque.txt");
    QTest::newRow("damaged") << QStringList{"png", damaged, "out.png"} << 1 << "illisible";
    QTest::newRow("missing") << QStringList{"png", "absent.txt", "out.png"} << 1
                             << "Impossible de lire";
    QTest::newRow("no output") << QStringList{"png", damaged} << 2 << "Usage";
    QTest::newRow("unknown verb") << QStringList{"svg", damaged, "out.svg"} << 2 << "Usage";
    QTest::newRow("bad size") << QStringList{"png", damaged, "out.png", "0", "x"} << 2 << "Usage";
    QTest::newRow("pdf damaged") << QStringList{"pdf", damaged, "out.png"} << 1 << "illisible";
    QTest::newRow("pdf with a size")
        << QStringList{"pdf", damaged, "out.png", "10", "10"} << 2 << "Usage";
    QTest::newRow("pdf unwritable")
        << QStringList{"pdf", QStringLiteral(ZETAN_TEST_DATA "/diagram/interaction.txt"),
                       "absent/out.pdf"}
        << 1 << "n'existe pas : le fichier « out.pdf » n'a pas pu être écrit.";
}

void TestDiagramPicture::cliRefusesDamagedTextsAndBadArguments() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess run;
    // With the temporary folder as working directory, relative names such as out.png and
    // absent/out.pdf resolve there, and nothing lands in the build tree.
    run.setWorkingDirectory(dir.path());
    run.start(cli(), QStringList{QStringLiteral("diagram")} + args);
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), exitCode);
    // Error and usage messages are expected on standard error.
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains(message));
    // No refused command may leave an out.png behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
}

// QTEST_MAIN supplies main() and runs the private slots in the order they are declared.
QTEST_MAIN(TestDiagramPicture)
#include "test_diagram_picture.moc"
