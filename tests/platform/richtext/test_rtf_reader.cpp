/*
 * Tests RtfReader by handing it RTF as text or bytes and inspecting the QTextDocument it fills:
 * character and paragraph formats, decoded text, hyperlinks, pictures, tables, code pages, fixture
 * files and damaged or random input. Most data-driven cases wrap a short body in kHeader through
 * readBody, so font 0 is Arial, font 1 Courier New, and colours 1 and 2 are red and blue. Helpers
 * in the anonymous namespace find text with QTextDocument::find and read back its formats, images
 * or table cells; test slots only read the document. Damaged and random input also goes through
 * RtfWriter to check that what was read can be written and read again.
 */
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <memory>

using zetan::RtfReader;

namespace {

// Opens the document group without closing it; readBody appends the closing brace. The colour
// table starts with an empty entry, so \cf0 is the automatic colour and indices 1 and 2 are red
// and blue.
const QString kHeader = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier "
    "New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n");

// QTextDocument is a QObject and cannot be returned by value, so it is built on the heap; this
// overload of read takes a QString, whereas readFixture and other cases pass raw bytes.
std::unique_ptr<QTextDocument> readBody(const QString& body) {
    auto doc = std::make_unique<QTextDocument>();
    RtfReader::read(kHeader + body + QLatin1Char('}'), doc.get());
    return doc;
}

// A missing fixture aborts the whole run through qFatal rather than failing a single check.
std::unique_ptr<QTextDocument> readFixture(const QString& name) {
    QFile file(QStringLiteral(ZETAN_TEST_DATA "/richtext/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    auto doc = std::make_unique<QTextDocument>();
    RtfReader::read(file.readAll(), doc.get());
    return doc;
}

// Every block's text (tables included), one line each, line separators kept.
QString blockTexts(const QTextDocument& doc) {
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

// Format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    // When the text is absent this returns a format with no properties set, which fontOf then
    // turns into the document's default font.
    const QTextCursor found = doc.find(text);
    if (found.isNull())
        return QTextCharFormat();
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // A cursor's charFormat describes the character before its position, so one past the match
    // start gives the first character's format: a match of "gras" starting at 2 reads the format
    // at position 3, that of 'g'.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Uses the block holding the first match; callers check beforehand that the text is found.
QTextBlockFormat blockFormatOf(const QTextDocument& doc, const QString& text) {
    return doc.find(text).block().blockFormat();
}

// Properties the character format leaves unset are filled from the document's default font, so
// unformatted text reports the default size and family.
QFont fontOf(const QTextDocument& doc, const QString& text) {
    return formatOf(doc, text).font().resolve(doc.defaultFont());
}

// An empty result means no brush was set, which the data rows write as ""; name() yields "#rrggbb"
// in lower case, matching the red and blue constants.
QString colourName(const QTextCharFormat& f, QTextFormat::Property p) {
    return f.hasProperty(p) ? f.brushProperty(p).color().name() : QString();
}

// Encodes the image into memory; callers hex-encode the bytes for a \pict body or embed them raw
// after \bin.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Walks every fragment of every block, table cells included, and looks each image up by the name
// of its image format; an image whose resource is missing is still counted, as a null QImage.
QList<QImage> imagesOf(const QTextDocument& doc) {
    QList<QImage> images;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QVariant v =
                    doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
                images << v.value<QImage>();
            }
        }
    }
    return images;
}

// Scans only the frames directly under the root frame and returns the first table in document
// order, or null when there is none.
QTextTable* firstTable(const QTextDocument& doc) {
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
            return table;
    }
    return nullptr;
}

// Selects from the cell's first to its last cursor position; paragraph separators become '\n', so
// a cell of two paragraphs compares as "A2\ndeux".
QString cellText(QTextTable* table, int row, int column) {
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    c.setPosition(table->cellAt(row, column).lastCursorPosition().position(),
                  QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void text_data();
    void text();
    void hyperlinks_data();
    void hyperlinks();
    void pictures_data();
    void pictures();
    void binaryPicture();
    void tables();
    void tableWithMoreCellsThanDefined();
    void pictureInATableCell();
    void rowBeyondSixtyThreeCells();
    void tableCellsOfADocumentAreBounded();
    void tableCellsAreBoundedByTheText();
    void pictureThatInflatesIsSkipped();
    void otherCodePages_data();
    void otherCodePages();
    void plainTextIsNotRtf();
    void libreOfficeDocument();
    void wordStyleDocument();
    void damagedInput_data();
    void damagedInput();
    void randomNoise();
};

void TestRtfReader::characterFormats_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("background");

    const QString red = QStringLiteral("#ff0000");
    const QString blue = QStringLiteral("#0000ff");
    // clang-format off
    QTest::newRow("bold") << "a {\\b gras} b" << "gras" << true << false << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("bold switched off") << "\\b a \\b0 maigre" << "maigre" << false << false << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("italic") << "{\\i pench\\'e9}" << "pench" << false << true << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("underline") << "{\\ul sous}" << "sous" << false << false << true << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("dotted underline") << "{\\uld sous}" << "sous" << false << false << true << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("ulnone") << "\\ul a\\ulnone  plus" << "plus" << false << false << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("strike") << "{\\strike barre}" << "barre" << false << false << false << true << 12.0 << "Arial" << "" << "";
    QTest::newRow("size") << "{\\fs36 grand}" << "grand" << false << false << false << false << 18.0 << "Arial" << "" << "";
    QTest::newRow("odd half points") << "{\\fs21 petit}" << "petit" << false << false << false << false << 10.5 << "Arial" << "" << "";
    QTest::newRow("font") << "{\\f1 code}" << "code" << false << false << false << false << 12.0 << "Courier New" << "" << "";
    QTest::newRow("colour") << "{\\cf1 rouge}" << "rouge" << false << false << false << false << 12.0 << "Arial" << red << "";
    QTest::newRow("automatic colour") << "\\cf1 a\\cf0 auto" << "auto" << false << false << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("highlight") << "{\\highlight2 fond}" << "fond" << false << false << false << false << 12.0 << "Arial" << "" << blue;
    QTest::newRow("cb") << "{\\cb1 fond}" << "fond" << false << false << false << false << 12.0 << "Arial" << "" << red;
    QTest::newRow("chcbpat") << "{\\chcbpat2 fond}" << "fond" << false << false << false << false << 12.0 << "Arial" << "" << blue;
    // Neither \plain nor the closing of a group may let earlier formatting reach the probed text.
    QTest::newRow("plain resets") << "\\b\\i\\ul\\fs40\\f1\\cf1 x\\plain simple" << "simple" << false << false << false << false << 12.0 << "Arial" << "" << "";
    QTest::newRow("group restores") << "{\\b\\cf2\\fs30 a} apres" << "apres" << false << false << false << false << 12.0 << "Arial" << "" << "";
    // \cf2 sets the foreground to blue and \highlight1 the background to red, so the two brushes
    // come from different colour indices.
    QTest::newRow("all at once") << "{\\b\\i\\ul\\strike\\fs20\\f1\\cf2\\highlight1 tout}" << "tout" << true << true << true << true << 10.0 << "Courier New" << blue << red;
    // An index past the colour table leaves the text without a foreground rather than failing the
    // read.
    QTest::newRow("colour index out of range") << "{\\cf9 x}" << "x" << false << false << false << false << 12.0 << "Arial" << "" << "";
    // clang-format on
}

// If the probe is not found, the message lists every block the reader produced.
void TestRtfReader::characterFormats() {
    QFETCH(QString, body);
    QFETCH(QString, probe);
    const auto doc = readBody(body);
    QVERIFY2(!doc->find(probe).isNull(), qPrintable(blockTexts(*doc)));
    const QTextCharFormat f = formatOf(*doc, probe);
    const QFont font = fontOf(*doc, probe);
    QTEST(font.bold(), "bold");
    QTEST(font.italic(), "italic");
    QTEST(font.underline(), "underline");
    QTEST(font.strikeOut(), "strike");
    QTEST(font.pointSizeF(), "points");
    QTEST(font.family(), "family");
    QTEST(colourName(f, QTextFormat::ForegroundBrush), "foreground");
    QTEST(colourName(f, QTextFormat::BackgroundBrush), "background");
}

// Lengths in these bodies are in twips and the expected values are the twips divided by 15:
// \li1440 gives 96, \ri720 48, \fi-360 -24, \sb240 16 and \sa120 8.
void TestRtfReader::paragraphFormats_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");

    const int l = Qt::AlignLeft, c = Qt::AlignHCenter, r = Qt::AlignRight, j = Qt::AlignJustify;
    // clang-format off
    QTest::newRow("left") << "\\ql gauche\\par" << "gauche" << l << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("centre") << "\\qc milieu\\par" << "milieu" << c << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("right") << "\\qr droite\\par" << "droite" << r << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("justify") << "\\qj plein\\par" << "plein" << j << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("indents and spacing") << "\\li1440\\ri720\\fi-360\\sb240\\sa120 retrait\\par" << "retrait" << l << 96.0 << 48.0 << -24.0 << 16.0 << 8.0;
    // Paragraph properties carry over to the following paragraph until \pard resets them.
    QTest::newRow("kept by the next paragraph") << "\\qc a\\par suivant\\par" << "suivant" << c << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("pard resets") << "\\qc\\li720 a\\par\\pard remis\\par" << "remis" << l << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // A paragraph property applies to its whole paragraph even when set after the text or when the
    // last paragraph has no \par.
    QTest::newRow("last paragraph without par") << "a\\par\\qr fin" << "fin" << r << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("set after the text") << "texte\\qc\\par" << "texte" << c << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // clang-format on
}

void TestRtfReader::paragraphFormats() {
    QFETCH(QString, body);
    QFETCH(QString, probe);
    const auto doc = readBody(body);
    QVERIFY(!doc->find(probe).isNull());
    const QTextBlockFormat f = blockFormatOf(*doc, probe);
    // Only the horizontal bits are compared, so any other alignment flags the reader sets do not
    // matter.
    QTEST(int(f.alignment() & Qt::AlignHorizontal_Mask), "alignment");
    QTEST(f.leftMargin(), "left");
    QTEST(f.rightMargin(), "right");
    QTEST(f.textIndent(), "first");
    QTEST(f.topMargin(), "before");
    QTEST(f.bottomMargin(), "after");
}

// Expectations are blockTexts output, so '\n' separates blocks and a line break inside a block
// stays U+2028.
void TestRtfReader::text_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows-1252 escapes")
        << "caf\\'e9 \\'e0 \\'80 \\'9c\\'c7 \\'ab\\'bb" << QStringLiteral("café à € œÇ «»");
    // The part of Windows-1252 that differs from Latin-1; undefined bytes stay as they are.
    QTest::newRow("Windows-1252 0x80-0x9F")
        << QStringLiteral(
               "\\'80\\'81\\'82\\'83\\'84\\'85\\'86\\'87\\'88\\'89\\'8a\\'8b\\'8c\\'8d\\'8e\\'8f\\'"
               "90\\'91\\'92\\'93\\'94\\'95\\'96\\'97\\'98\\'99\\'9a\\'9b\\'9c\\'9d\\'9e\\'9f")
        << QStringLiteral("\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                          "\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                          "\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178");
    // Characters above 0x7F written directly in the body, not escaped, are taken as Windows-1252
    // bytes, so U+0080 comes out as the euro sign.
    QTest::newRow("Windows-1252 bytes read as Latin-1")
        << QStringLiteral("raw \u00e9 \u0080 \u009c") << QStringLiteral("raw é € œ");
    QTest::newRow("unicode with fallback") << "\\u233e \\u8364?" << QStringLiteral("é €");
    QTest::newRow("unicode with two fallback bytes")
        << "{\\uc2\\u20013\\'d6\\'d0}x" << QStringLiteral("中x");
    QTest::newRow("no fallback") << "\\uc0\\u233 e" << QStringLiteral("ée");
    QTest::newRow("fallback skip ends with the group")
        << "{\\uc3\\u233 a}bcd" << QStringLiteral("ébcd");
    // Negative values are signed 16-bit units: -10179 + 65536 is 0xD83D and -8704 + 65536 is
    // 0xDE00, a surrogate pair that must combine into one character.
    QTest::newRow("surrogate pair") << "\\u-10179?\\u-8704?" << QStringLiteral("😀");
    QTest::newRow("escaped characters") << "\\{a\\} \\\\ b" << QStringLiteral("{a} \\ b");
    QTest::newRow("typographic words")
        << "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote a\\~b"
        << QStringLiteral("—–•‘’“”a\u00A0b");
    QTest::newRow("tab and line") << "a\\tab b\\line c" << QStringLiteral("a\tb\u2028c");
    QTest::newRow("paragraphs") << "un\\par deux\\par" << QStringLiteral("un\ndeux");
    QTest::newRow("empty paragraph kept") << "un\\par\\par deux" << QStringLiteral("un\n\ndeux");
    QTest::newRow("page and section breaks")
        << "un\\page deux\\sect trois" << QStringLiteral("un\ndeux\ntrois");
    // No text from any of these groups may reach the document; only "visible" does.
    QTest::newRow("hidden destinations")
        << "{\\*\\generator Writer;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 "
           "Normal;}}{\\header h\\par}{\\footer f\\par}{\\footnote n}{\\*\\inconnu zz}"
           "visible{\\*\\bkmkstart s}"
        << QStringLiteral("visible");
    // Unknown words are dropped with their numeric parameter and their delimiter space.
    QTest::newRow("unknown control words")
        << "\\foo12 \\bar a\\baz-3 b\\qux" << QStringLiteral("ab");
    QTest::newRow("list markers") << "{\\listtext \\'b7\\tab}point\\par{\\pntext 1.\\tab}un"
                                  << QStringLiteral("·\tpoint\n1.\tun");
    QTest::newRow("field result") << "page {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} fin"
                                  << QStringLiteral("page 3 fin");
    // The four bytes after "\bin4 " are "}{\}" and are skipped as data, so the braces in them do
    // not change the group nesting.
    QTest::newRow("binary data skipped") << "a{\\*\\donnees\\bin4 }{\\}}b" << QStringLiteral("ab");
    QTest::newRow("line breaks of the file ignored") << "a\r\nb\nc" << QStringLiteral("abc");
    // Only the first space after a control word is its delimiter; the second is text.
    QTest::newRow("delimiter space consumed once") << "\\b  deux" << QStringLiteral(" deux");
    QTest::newRow("control symbols") << "a\\-b\\_c" << QStringLiteral("a\u00ADb\u2011c");
    // Anything after the brace that closes the document is ignored.
    QTest::newRow("text after the document") << "fin}parasite" << QStringLiteral("fin");
}

void TestRtfReader::text() {
    QFETCH(QString, body);
    const auto doc = readBody(body);
    QTEST(blockTexts(*doc), "expected");
}

// The template puts the field instruction in %1; in this C++ source "\\\\o" becomes "\\o" in the
// RTF, an escaped backslash, and an empty href means the probe must not be a link.
void TestRtfReader::hyperlinks_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("href");

    const QString link =
        QStringLiteral("voir {\\field{\\*\\fldinst %1}{\\fldrslt {\\ul\\cf2 lien}}} apres");
    QTest::newRow("quoted address")
        << link.arg("HYPERLINK \"https://www.example.org/a?b=1&c=2\"") << "lien"
        << "https://www.example.org/a?b=1&c=2";
    QTest::newRow("unquoted address") << link.arg("HYPERLINK http://example.fr ") << "lien"
                                      << "http://example.fr";
    QTest::newRow("tooltip switch")
        << link.arg("HYPERLINK \"http://a.fr\" \\\\o \"Bulle\"") << "lien"
        << "http://a.fr";
    QTest::newRow("switch first") << link.arg("HYPERLINK \\\\o \"Bulle\" \"http://b.fr\"") << "lien"
                                  << "http://b.fr";
    QTest::newRow("bookmark") << link.arg("HYPERLINK \\\\l \"signet\"") << "lien"
                              << "#signet";
    QTest::newRow("instruction in nested groups")
        << link.arg("{\\rtlch HYPERLINK }{\"mailto:a@b.fr\"}") << "lien"
        << "mailto:a@b.fr";
    QTest::newRow("text after the field") << link.arg("HYPERLINK \"http://a.fr\"") << "apres"
                                          << "";
    QTest::newRow("other field") << link.arg("PAGE") << "lien"
                                 << "";
    // The probe " b" comes after the inner PAGE field, so the outer link must still apply once the
    // inner field ends.
    QTest::newRow("nested field")
        << "{\\field{\\*\\fldinst HYPERLINK \"http://out.fr\"}{\\fldrslt a{\\field{\\*\\fldinst "
           "PAGE}{\\fldrslt 3}} b}} c"
        << " b"
        << "http://out.fr";
}

// A character counts as an anchor exactly when it carries a non-empty href.
void TestRtfReader::hyperlinks() {
    QFETCH(QString, body);
    QFETCH(QString, probe);
    const auto doc = readBody(body);
    QVERIFY(!doc->find(probe).isNull());
    const QTextCharFormat f = formatOf(*doc, probe);
    QTEST(f.anchorHref(), "href");
    QCOMPARE(f.isAnchor(), !f.anchorHref().isEmpty());
}

// Width and height are the image format's sizes; the image itself is 20 by 10 pixels. Goals are
// twips divided by 15, so 600 and 300 give 40 and 20; \picscalex50 and \picscaley200 then make
// them 20 and 40.
void TestRtfReader::pictures_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    const QString png = QString::fromLatin1(pngBytes(image).toHex());
    QByteArray jpegBytes;
    {
        QBuffer buffer(&jpegBytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    const QString jpeg = QString::fromLatin1(jpegBytes.toHex());

    QTest::newRow("png at its own size") << "a{\\pict\\pngblip " + png + "}b" << 1 << 20.0 << 10.0;
    QTest::newRow("png with a goal size")
        << "{\\pict\\pngblip\\picw20\\pich10\\picwgoal600\\pichgoal300\n" + png + "}" << 1 << 40.0
        << 20.0;
    QTest::newRow("scaled")
        << "{\\pict\\pngblip\\picwgoal600\\pichgoal300\\picscalex50\\picscaley200 " + png + "}" << 1
        << 20.0 << 40.0;
    QTest::newRow("jpeg") << "{\\pict\\jpegblip " + jpeg + "}" << 1 << 20.0 << 10.0;
    // A metafile is not shown, and PNG data cut after its signature must produce no image.
    QTest::newRow("metafile skipped") << "{\\pict\\wmetafile8 0100090000}" << 0 << 0.0 << 0.0;
    QTest::newRow("shppict shown, nonshppict not")
        << "{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\pngblip " + png + "}}"
        << 1 << 20.0 << 10.0;
    QTest::newRow("damaged data") << "{\\pict\\pngblip 89504e470d0a1a0aff}" << 0 << 0.0 << 0.0;
}

// When no image is expected, no object replacement character may remain in the text either; the
// pixel check shows the image data was really decoded.
void TestRtfReader::pictures() {
    QFETCH(QString, body);
    QFETCH(int, count);
    const auto doc = readBody(body);
    const QList<QImage> images = imagesOf(*doc);
    QCOMPARE(images.size(), count);
    if (count == 0) {
        QVERIFY(!doc->toPlainText().contains(QChar::ObjectReplacementCharacter));
        return;
    }
    QCOMPARE(images[0].size(), QSize(20, 10));
    QCOMPARE(QColor(images[0].pixel(5, 5)).blue(), 255);
    QTextCursor c = doc->find(QString(QChar::ObjectReplacementCharacter));
    QTextCursor at(doc.get());
    // The end of the match is just after the replacement character, so charFormat reports that
    // character's image format.
    at.setPosition(c.selectionEnd());
    const QTextImageFormat f = at.charFormat().toImageFormat();
    QTEST(f.width(), "width");
    QTEST(f.height(), "height");
}

// The reader must skip exactly png.size() raw bytes after \bin and resume reading, which the
// decoded "après" after the picture confirms.
void TestRtfReader::binaryPicture() {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray png = pngBytes(image);
    // Raw bytes after \bin may hold braces, backslashes and bytes above 0x7F.
    QByteArray rtf = "{\\rtf1\\ansi avant {\\pict\\pngblip\\bin" + QByteArray::number(png.size()) +
                     " " + png + "} apr\\'e8s}";
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    const QList<QImage> images = imagesOf(doc);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].pixel(1, 1), QColor(Qt::red).rgb());
    QVERIFY(doc.toPlainText().endsWith(QStringLiteral(" après")));
}

// The second row's "\par" inside a cell gives that cell two paragraphs; the expected column widths
// come from the \cellx right edges in twips, 1500 / 15 = 100 and (4500 - 1500) / 15 = 200.
void TestRtfReader::tables() {
    const auto doc = readBody(
        "avant\\par\\trowd\\cellx1500\\clcbpat2\\cellx4500 \\pard\\intbl A1\\cell \\pard\\intbl "
        "B1\\cell\\row\\trowd\\clcbpat1\\cellx1500\\cellx4500\\pard\\intbl A2\\par "
        "deux\\cell\\pard\\intbl "
        "{\\b B2}\\cell\\row\\pard apr\\'e8s\\par");
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("A1"));
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("B1"));
    QCOMPARE(cellText(table, 1, 0), QStringLiteral("A2\ndeux"));
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("B2"));
    QVERIFY(fontOf(*doc, "B2").bold());
    // Cell shading belongs to its own row definition.
    QCOMPARE(table->cellAt(0, 1).format().background().color(), QColor(0, 0, 255));
    QCOMPARE(table->cellAt(1, 0).format().background().color(), QColor(255, 0, 0));
    QCOMPARE(table->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    QCOMPARE(table->cellAt(1, 1).format().background().style(), Qt::NoBrush);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 2);
    QCOMPARE(widths[0].rawValue(), 100.0);
    QCOMPARE(widths[1].rawValue(), 200.0);
    // Text before and after the table stays in its own blocks outside it.
    QCOMPARE(doc->firstBlock().text(), QStringLiteral("avant"));
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("après"));
    QVERIFY(!doc->lastBlock().previous().text().contains(QStringLiteral("après")));
}

// Only one \cellx is declared but three cells are written, so the table grows to three columns.
void TestRtfReader::tableWithMoreCellsThanDefined() {
    const auto doc = readBody("\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row");
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 1);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("c"));
}

// A picture inside a cell stays in that cell, and the paragraph after \row is still placed after
// the table.
void TestRtfReader::pictureInATableCell() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString hex = QString::fromLatin1(pngBytes(image).toHex());
    const auto doc = readBody("\\trowd\\cellx1000\\cellx2000\\intbl a\\cell {\\pict\\pngblip " +
                              hex + "} b\\cell\\row\\pard fin");
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(cellText(table, 0, 1), QString(QChar::ObjectReplacementCharacter) + " b");
    QCOMPARE(imagesOf(*doc).size(), 1);
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("fin"));
}

void TestRtfReader::rowBeyondSixtyThreeCells() {
    // Word processors stop at 63 cells a row; the others keep their text after the table.
    QString body = "\\trowd";
    for (int c = 1; c <= 70; ++c)
        body += QStringLiteral("\\cellx%1").arg(c * 100);
    body += "\\pard\\intbl ";
    for (int c = 0; c < 70; ++c)
        body += QStringLiteral("c%1\\cell ").arg(c);
    body += "\\row\\pard suite";
    const auto doc = readBody(body);
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 1);
    QCOMPARE(table->columns(), 63);
    QCOMPARE(table->format().columnWidthConstraints().size(), 63);
    QCOMPARE(cellText(table, 0, 62), QStringLiteral("c62"));
    // Moving to the next block from the table's last position leaves the table frame, so rest
    // lists the blocks that follow it.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    QStringList rest;
    for (QTextBlock b = after.block(); b.isValid(); b = b.next())
        rest << b.text();
    QCOMPARE(rest, (QStringList{"c63", "c64", "c65", "c66", "c67", "c68", "c69", "suite"}));
}

// At most 63 columns and 50,000 cells may be kept, and no row's text may be lost.
void TestRtfReader::tableCellsOfADocumentAreBounded() {
    // 1,000 declared cells and 800 rows: 800,000 cells if taken as written.
    QString body = "\\trowd";
    for (int c = 1; c <= 1000; ++c)
        body += QStringLiteral("\\cellx%1").arg(c * 10);
    for (int r = 0; r < 800; ++r)
        body += QStringLiteral("\\intbl r%1\\cell\\row ").arg(r);
    body += "\\pard fin";
    const auto doc = readBody(body);
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->columns(), 63);
    QVERIFY(qint64(table->rows()) * table->columns() <= 50000);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("r0"));
    // Rows past the limit keep their text as paragraphs, in order.
    const QString text = doc->toPlainText();
    QVERIFY(text.contains(QStringLiteral("r798\nr799\nfin")));
    const QStringList blocks = text.split('\n');
    // Every row's text must appear once the text is split into blocks, whether it stayed in the
    // table or after it.
    const QSet<QString> kept(blocks.cbegin(), blocks.cend());
    for (int r = 0; r < 800; ++r)
        QVERIFY2(kept.contains(QStringLiteral("r%1").arg(r)), qPrintable(QString::number(r)));
}

// Sixty-three cell boundaries, the per-row maximum the reader keeps.
void TestRtfReader::tableCellsAreBoundedByTheText() {
    QString definition = "\\trowd";
    for (int c = 1; c <= 63; ++c)
        definition += QStringLiteral("\\cellx%1").arg(c * 100);

    // Every cell written: 200 rows of 63 cells are all kept in the table.
    QString written = definition;
    for (int r = 0; r < 200; ++r) {
        written += "\\intbl ";
        for (int c = 0; c < 63; ++c)
            written += QStringLiteral("%1\\cell ").arg(c % 10);
        written += "\\row ";
    }
    const auto full = readBody(written + "\\pard fin");
    QTextTable* table = firstTable(*full);
    QVERIFY(table);
    // 200 rows of 63 cells is 12,600 cells, all written in the text, so all of them are kept.
    QCOMPARE(table->rows(), 200);
    QCOMPARE(table->columns(), 63);

    // One cell written a row and one definition for all: a few characters a row would make
    // 63 cells. The table stops within the text's length; the rest stays as paragraphs.
    QString sparse = definition;
    // Each row is about 20 characters, so 2,000 rows make about 40,000 characters yet declare
    // 126,000 cells; the table must stay within a fifth of the body's length, about 8,000 cells.
    for (int r = 0; r < 2000; ++r)
        sparse += QStringLiteral("\\intbl r%1\\cell\\row ").arg(r);
    const auto doc = readBody(sparse + "\\pard fin");
    table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("r0"));
    QVERIFY2(qint64(table->rows()) * table->columns() <= sparse.size() / 5,
             qPrintable(QString::number(table->rows())));
    const QString text = doc->toPlainText();
    QVERIFY(text.contains(QStringLiteral("r1998\nr1999\nfin")));
}

// The plain text keeps the spaces on both sides of the dropped picture, hence two spaces between
// "avant" and "après".
void TestRtfReader::pictureThatInflatesIsSkipped() {
    // A few kilobytes of PNG that decode to 16 million pixels.
    QImage huge(4000, 4000, QImage::Format_Mono);
    huge.fill(0);
    const QByteArray png = pngBytes(huge);
    QVERIFY(png.size() < 20000);
    const auto doc =
        readBody("avant {\\pict\\pngblip " + QString::fromLatin1(png.toHex()) + "} apr\\'e8s");
    QVERIFY(imagesOf(*doc).isEmpty());
    QCOMPARE(doc->toPlainText(), QStringLiteral("avant  après"));
}

// The code page comes from \ansicpg; with 932 the two escaped bytes combine into one character,
// and an unknown page still decodes \'e9 as é.
void TestRtfReader::otherCodePages_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Cyrillic") << QByteArray(
                                     "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
                              << QStringLiteral("Привет");
    QTest::newRow("Central European")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'b9\\'9c\\'e6}") << QStringLiteral("ąść");
    // Raw bytes above 0x7F are decoded with the declared code page too, not only \' escapes.
    QTest::newRow("raw bytes") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0}")
                               << QStringLiteral("Пр");
    QTest::newRow("double-byte") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}")
                                 << QStringLiteral("あ");
    QTest::newRow("unknown code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg99999 caf\\'e9}") << QStringLiteral("café");
}

void TestRtfReader::otherCodePages() {
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    QTEST(doc.toPlainText(), "expected");
}

// Input that does not start with an RTF header is taken as plain text. The same document is read
// three times, and the empty read must leave it empty, so each read replaces the previous content;
// isRtf skips leading whitespace and rejects a header that is cut short.
void TestRtfReader::plainTextIsNotRtf() {
    QTextDocument doc;
    RtfReader::read(QStringLiteral("Texte ancien {non rtf}\nligne 2"), &doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Texte ancien {non rtf}\nligne 2"));
    // Bytes that are not RTF are decoded the way Windows-1252 would decode them: 0xE9 becomes é
    // and 0x80 the euro sign.
    RtfReader::read(QByteArray("caf\xe9 \x80"), &doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("café €"));
    RtfReader::read(QString(), &doc);
    QVERIFY(doc.isEmpty());
    QVERIFY(RtfReader::isRtf(QStringLiteral("  \r\n{\\rtf1 x}")));
    QVERIFY(!RtfReader::isRtf(QByteArray("{\\rt")));
}

void TestRtfReader::libreOfficeDocument() {
    // Written by LibreOffice from libreoffice_sample.html.
    const auto doc = readFixture(QStringLiteral("libreoffice_sample.rtf"));
    const QString text = doc->toPlainText();
    // Style, page style, generator and font names from the file's tables must not appear as text.
    for (const char* hidden : {"Heading", "Default Page Style", "Normal", "LibreOffice", "Symbol"})
        QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    QVERIFY(text.startsWith(QStringLiteral("Texte gras, italique, souligné, barré et grand.\n")));
    QVERIFY(fontOf(*doc, "gras").bold());
    QVERIFY(!fontOf(*doc, "Texte").bold());
    QVERIFY(fontOf(*doc, "italique").italic());
    QVERIFY(fontOf(*doc, "souligné").underline());
    QVERIFY(fontOf(*doc, "barré").strikeOut());
    QCOMPARE(fontOf(*doc, "grand").pointSizeF(), 18.0);
    QCOMPARE(formatOf(*doc, "Centré rouge").foreground().color(), QColor(255, 0, 0));
    QCOMPARE(blockFormatOf(*doc, "Centré rouge").alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(blockFormatOf(*doc, "À droite").alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QVERIFY(text.contains(QStringLiteral("À droite : été, cœur, « guillemets » €")));
    // 2 cm is about 0.787 inch, times 96 is about 75.6, which rounds to 76.
    QCOMPARE(qRound(blockFormatOf(*doc, "Retrait").leftMargin()), 76); // 2 cm
    QCOMPARE(formatOf(*doc, "lien web").anchorHref(),
             QStringLiteral("https://www.example.org/page"));
    // Text after the link's field is not an anchor.
    QVERIFY(!formatOf(*doc, " ici").isAnchor());
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("B2 é"));
    const QList<QImage> images = imagesOf(*doc);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].size(), QSize(8, 6));
    QVERIFY(text.contains(QStringLiteral("•\tPremier point\n•\tSecond point")));
    QVERIFY(text.endsWith(QStringLiteral("Fin du texte")));
}

// In the expected text U+FFFC is the picture, the empty line before "Un" is a block before the
// table, and each cell's paragraph is its own line.
void TestRtfReader::wordStyleDocument() {
    const auto doc = readFixture(QStringLiteral("word_style.rtf"));
    const QString expected =
        QStringLiteral("Titre centré\n"
                       "Paragraphe justifié avec italique, rouge et souligné normal.\n"
                       "•\tPremier élément\n"
                       "•\tDeuxième élément\n"
                       "Lien : exemple fin.\n"
                       "Page 3 sur 3\n"
                       "Note ici.\n"
                       "Signet\n"
                       "Unicode : € et 中 chinois.\n"
                       "Image \uFFFC fin.\n"
                       "\nUn\nDeux\nTrois\nQuatre\nsuite\n"
                       "Après le tableau.");
    QCOMPARE(blockTexts(*doc), expected);
    QCOMPARE(fontOf(*doc, "Titre").pointSizeF(), 14.0);
    QVERIFY(fontOf(*doc, "Titre").bold());
    QCOMPARE(blockFormatOf(*doc, "Titre").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat justified = blockFormatOf(*doc, "Paragraphe");
    QCOMPARE(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(justified.leftMargin(), 48.0);
    QCOMPARE(justified.textIndent(), -24.0);
    QCOMPARE(fontOf(*doc, "Paragraphe").family(), QStringLiteral("Times New Roman"));
    QCOMPARE(fontOf(*doc, "Titre").family(), QStringLiteral("Arial"));
    QCOMPARE(formatOf(*doc, "rouge").foreground().color(), QColor(255, 0, 0));
    QVERIFY(!fontOf(*doc, " normal").underline());
    // The Symbol font's bullet is a Unicode bullet in an ordinary font.
    QCOMPARE(fontOf(*doc, "•").family(), QStringLiteral("Times New Roman"));
    QCOMPARE(formatOf(*doc, "exemple").anchorHref(), QStringLiteral("https://example.com/a?b=1"));
    QCOMPARE(imagesOf(*doc).size(), 1);
    QTextTable* table = firstTable(*doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("Quatre\nsuite"));
}

// Each row must read without failing; expected is whatever text survives the damage.
void TestRtfReader::damagedInput_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}b") << "a";
    QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 {\\b gras {\\i it") << "gras it";
    QTest::newRow("cut in a hex escape") << QByteArray("{\\rtf1 abc\\par de\\'e") << "abc\nde";
    QTest::newRow("cut in a control word") << QByteArray("{\\rtf1 x\\u23") << "x";
    QTest::newRow("cut after a backslash") << QByteArray("{\\rtf1 x\\") << "x";
    QTest::newRow("cut in a picture") << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47") << "a";
    QTest::newRow("cut in a font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Ari") << "";
    QTest::newRow("cut in a field")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x") << "a";
    // A \bin length beyond the input stops at its end, so "b" is lost.
    QTest::newRow("huge binary length") << QByteArray("{\\rtf1 a\\bin999999999 b}") << "a";
    // A negative \bin length skips nothing, so "b" is still read.
    QTest::newRow("negative binary length") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("huge numbers")
        << QByteArray("{\\rtf1 \\fs99999999999999 \\li-99999999999\\cf99999\\u99999999 "
                      "\\uc999999999 x\\f-3 y}")
        << "xy";
    // The expected text has an empty line before and after the cells "a" and "b".
    QTest::newRow("table never closed")
        << QByteArray("{\\rtf1 \\trowd\\cellx1000\\intbl a\\cell b") << "\na\nb\n";
    QTest::newRow("cell outside a table")
        << QByteArray("{\\rtf1 a\\cell b\\row c\\par}") << "a\n\nbc";
    QTest::newRow("row without cells") << QByteArray("{\\rtf1 \\row\\cell\\row x}") << "\n\nx";
    // The explicit length keeps the bytes after the embedded NUL, which would otherwise end the
    // literal.
    QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\x01}", 12) << "ab";
    // 200,000 groups are opened and never closed; the text inside must still be read.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "profond"
                                  << "profond";
    QTest::newRow("deep nesting closed") << QByteArray("{\\rtf1 a") + QByteArray(5000, '{') +
                                                "\\b b" + QByteArray(5000, '}') + " c\\par d}"
                                         << "ab c\nd";
}

// Each damaged document must also be accepted by the writer, whose output starts with an RTF
// header.
void TestRtfReader::damagedInput() {
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    QTEST(blockTexts(doc), "expected");
    // What was read can be written again.
    QVERIFY(zetan::RtfWriter::write(&doc).startsWith(QLatin1String("{\\rtf1")));
}

// The fixed seed makes every round reproducible. Each of 200 rounds builds up to 2,999 characters
// after a header, taking one in four as an arbitrary byte and the rest from an alphabet rich in
// RTF syntax; the reader's document is written, read again, and both plain texts must match.
void TestRtfReader::randomNoise() {
    QRandomGenerator random(20261213);
    const QByteArray alphabet = "{}\\'*abcdefghijklmnopqrstuvwxyz0123456789- ;\"\x80\xe9\n";
    for (int round = 0; round < 200; ++round) {
        QByteArray rtf = "{\\rtf1\\ansi ";
        const int size = random.bounded(1, 3000);
        for (int i = 0; i < size; ++i) {
            rtf += random.bounded(4) == 0 ? char(random.bounded(256))
                                          : alphabet[random.bounded(int(alphabet.size()))];
        }
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        QTextDocument again;
        RtfReader::read(zetan::RtfWriter::write(&doc), &again);
        const QString want = doc.toPlainText();
        const QString got = again.toPlainText();
        // Finds the first index where the two texts differ, so a failure message shows both texts
        // around that point.
        int at = 0;
        while (at < want.size() && at < got.size() && want[at] == got[at])
            ++at;
        QVERIFY2(got == want, qPrintable(QStringLiteral("round %1 differs at %2: [%3] / [%4]")
                                             .arg(round)
                                             .arg(at)
                                             .arg(want.mid(at - 5, 20), got.mid(at - 5, 20))));
    }
}

QTEST_MAIN(TestRtfReader)
#include "test_rtf_reader.moc"
