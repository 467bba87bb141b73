/*
 * Tests RtfWriter by writing QTextDocuments to RTF and reading the result back with RtfReader,
 * then comparing text, character formats, paragraph formats, links, images, tables and list
 * markers against the source document. The helpers in the anonymous namespace do the round trip,
 * find the format at the first character of a searched string, and join block texts so that whole
 * documents compare as one string. Each slot ending in _data feeds rows to the slot of the same
 * name without it, which QtTest runs once per row. Two slots pass the output through LibreOffice
 * and skip themselves when it is not installed.
 */
#include "LibreOffice.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <memory>

using zetan::RtfReader;
using zetan::RtfWriter;

namespace {

// Writes the document to an RTF string, then parses that string into a fresh document, so each
// check covers the writer and the reader together.
std::unique_ptr<QTextDocument> roundTrip(const QTextDocument& doc) {
    auto back = std::make_unique<QTextDocument>();
    RtfReader::read(RtfWriter::write(&doc), back.get());
    return back;
}

QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    const QTextCursor found = doc.find(text);
    // QTextCursor takes a non-const document pointer, so the const is cast away; this cursor only
    // reads.
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // The format a cursor reports is that of the character before its position, so
    // selectionStart() + 1 gives the first character of the match; "formaté" found at 6 is read at
    // 7. A missing string falls back to position 0 instead of failing here.
    at.setPosition(found.isNull() ? 0 : found.selectionStart() + 1);
    return at.charFormat();
}

QFont fontOf(const QTextDocument& doc, const QString& text) {
    // resolve() fills every property the format leaves unset from the document's default font, so
    // an unformatted run still compares its family and size against real values.
    return formatOf(doc, text).font().resolve(doc.defaultFont());
}

QString blockTexts(const QTextDocument& doc) {
    QStringList lines;
    // Block iteration visits every block in document order, table cells included, so cell text is
    // part of the joined string.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

QTextTable* firstTable(const QTextDocument& doc) {
    // Only direct children of the root frame are searched, so a table nested inside another frame
    // is not found.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        // currentFrame() is null when the iterator stands on a block, and qobject_cast of null
        // yields null, so blocks are skipped.
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
            return table;
    }
    return nullptr;
}

// A document holding every format the writer knows, on French text.
std::unique_ptr<QTextDocument> sampleDocument() {
    auto doc = std::make_unique<QTextDocument>();
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(11);
    // The default font is part of the checks: RtfWriter must carry DejaVu Sans 11 pt through as
    // the base.
    doc->setDefaultFont(base);
    QTextCursor c(doc.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(16);
    // The first block is centred and its only run is bold 16 pt.
    c.insertText(QStringLiteral("Analyse fonctionnelle"), title);
    QTextBlockFormat plain;
    plain.setAlignment(Qt::AlignJustify);
    plain.setLeftMargin(48);
    // A negative text indent with a left margin of 48 gives a hanging first line at 24.
    plain.setTextIndent(-24);
    plain.setTopMargin(8);
    plain.setBottomMargin(4);
    // An empty QTextCharFormat keeps the title's bold 16 pt from spilling into the next paragraph.
    c.insertBlock(plain, QTextCharFormat());
    c.insertText(QStringLiteral("Le besoin : « élaborer » un cœur à 12 € "));
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText(QStringLiteral("penché"), italic);
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    red.setBackground(QColor(255, 255, 0));
    red.setFontUnderline(true);
    c.insertText(QStringLiteral(" rouge souligné"), red);
    QTextCharFormat mono;
    mono.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    mono.setFontStrikeOut(true);
    c.insertText(QStringLiteral(" barré"), mono);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, QTextCharFormat());
    c.insertText(QStringLiteral("Voir "));
    QTextCharFormat link;
    link.setAnchor(true);
    // The quotes and ampersand in the URL test escaping inside the link field; the reader returns
    // the quotes as %22.
    link.setAnchorHref(QStringLiteral("https://www.example.org/valeur?x=1&y=\"2\""));
    link.setFontUnderline(true);
    c.insertText(QStringLiteral("le site"), link);
    c.insertText(QStringLiteral(".\tTab{accolades}\\barre"), QTextCharFormat());
    return doc;
}

// Converts `path` with LibreOffice; returns the converted file or an empty string.
QString convertedFile(const QString& path, const QString& filter, const QString& ext,
                      const QString& outDir) {
    zetan::testing::convertWithLibreOffice({path}, filter, outDir);
    const QString out = zetan::testing::convertedPath(path, ext, outDir);
    // An empty string tells the caller the conversion produced nothing.
    return QFile::exists(out) ? out : QString();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestRtfWriter : public QObject {
    Q_OBJECT
private slots:
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void text_data();
    void text();
    void sampleDocumentRoundTrip();
    void outputIsAsciiAndStable();
    void unicodeFallback();
    void hyperlink();
    void image();
    void table();
    void listMarkersBecomeText();
    void libreOfficeReadsTheText();
    void libreOfficeReadsTheFormats();
};

void TestRtfWriter::characterFormats_data() {
    // Each row sets one property on a reset format, except the last, which combines several.
    QTest::addColumn<QTextCharFormat>("format");

    QTextCharFormat f;
    QTest::newRow("none") << f;
    f = {};
    f.setFontWeight(QFont::Bold);
    QTest::newRow("bold") << f;
    f = {};
    f.setFontItalic(true);
    QTest::newRow("italic") << f;
    f = {};
    f.setFontUnderline(true);
    QTest::newRow("underline") << f;
    f = {};
    f.setFontStrikeOut(true);
    QTest::newRow("strike") << f;
    f = {};
    f.setFontPointSize(7.5);
    QTest::newRow("small size") << f;
    f = {};
    f.setFontPointSize(36);
    QTest::newRow("large size") << f;
    f = {};
    f.setFontFamilies({QStringLiteral("Carlito")});
    QTest::newRow("family") << f;
    f = {};
    // Accents and braces in a family name exercise escaping in the font table.
    f.setFontFamilies({QStringLiteral("Famille accentuée {x}")});
    QTest::newRow("family with accents and braces") << f;
    f = {};
    f.setForeground(QColor(12, 34, 56));
    QTest::newRow("colour") << f;
    f = {};
    f.setBackground(QColor(255, 230, 128));
    QTest::newRow("background") << f;
    f = {};
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTest::newRow("superscript") << f;
    f = {};
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(true);
    f.setFontUnderline(true);
    f.setFontPointSize(14);
    f.setForeground(QColor(Qt::blue));
    f.setFontFamilies({QStringLiteral("DejaVu Serif")});
    QTest::newRow("combined") << f;
}

void TestRtfWriter::characterFormats() {
    QFETCH(QTextCharFormat, format);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("avant "));
    // Plain text on both sides checks that the format begins and ends exactly with the formatted
    // run.
    c.insertText(QStringLiteral("formaté"), format);
    c.insertText(QStringLiteral(" après"), QTextCharFormat());
    const auto back = roundTrip(doc);
    QCOMPARE(back->toPlainText(), doc.toPlainText());
    const QFont want = fontOf(doc, "formaté");
    const QFont got = fontOf(*back, "formaté");
    // Fonts are compared after resolving against each document's default, so a format that sets
    // nothing still compares equal when both sides inherit the same base.
    QCOMPARE(got.family(), want.family());
    QCOMPARE(got.pointSizeF(), want.pointSizeF());
    QCOMPARE(got.bold(), want.bold());
    QCOMPARE(got.italic(), want.italic());
    QCOMPARE(got.underline(), want.underline());
    QCOMPARE(got.strikeOut(), want.strikeOut());
    const QTextCharFormat g = formatOf(*back, "formaté");
    QCOMPARE(g.foreground().color(), format.foreground().color());
    QCOMPARE(g.background().color(), format.background().color());
    QCOMPARE(g.verticalAlignment(), format.verticalAlignment());
    // The format stops where the text does.
    const QFont after = fontOf(*back, " après");
    QCOMPARE(after.bold(), false);
    QCOMPARE(after.family(), fontOf(doc, " après").family());
    // The run after the formatted text must carry no foreground property at all, not just a black
    // one.
    QVERIFY(!formatOf(*back, " après").hasProperty(QTextFormat::ForegroundBrush));
}

void TestRtfWriter::paragraphFormats_data() {
    // alignment is passed as int because Qt::Alignment is a flag type; the margins are doubles so
    // they can be compared with QCOMPARE directly.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");

    QTest::newRow("left") << int(Qt::AlignLeft) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("centre") << int(Qt::AlignHCenter) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("right") << int(Qt::AlignRight) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("justify") << int(Qt::AlignJustify) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("indents") << int(Qt::AlignLeft) << 40.0 << 20.0 << -12.0 << 0.0 << 0.0;
    QTest::newRow("spacing") << int(Qt::AlignRight) << 0.0 << 0.0 << 0.0 << 10.0 << 6.0;
}

void TestRtfWriter::paragraphFormats() {
    QFETCH(int, alignment);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, first);
    QFETCH(double, before);
    QFETCH(double, after);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("premier"));
    QTextBlockFormat f;
    f.setAlignment(Qt::Alignment(alignment));
    f.setLeftMargin(left);
    f.setRightMargin(right);
    f.setTextIndent(first);
    f.setTopMargin(before);
    f.setBottomMargin(after);
    // Only the middle block gets the format; the third block uses a default format to check that
    // paragraph properties are reset between paragraphs.
    c.insertBlock(f);
    c.insertText(QStringLiteral("second"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("troisième"));
    const auto back = roundTrip(doc);
    QCOMPARE(back->blockCount(), 3);
    const QTextBlockFormat g = back->findBlockByNumber(1).blockFormat();
    // Masking keeps only the horizontal bits, so other alignment flags the reader may set do not
    // break the comparison.
    QCOMPARE(int(g.alignment() & Qt::AlignHorizontal_Mask), alignment);
    QCOMPARE(g.leftMargin(), left);
    QCOMPARE(g.rightMargin(), right);
    QCOMPARE(g.textIndent(), first);
    QCOMPARE(g.topMargin(), before);
    QCOMPARE(g.bottomMargin(), after);
    const QTextBlockFormat third = back->findBlockByNumber(2).blockFormat();
    QCOMPARE(int(third.alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignLeft));
    QCOMPARE(third.leftMargin(), 0.0);
}

void TestRtfWriter::text_data() {
    QTest::addColumn<QString>("text");
    // Every character in these first two rows has its own code in Windows-1252.
    QTest::newRow("accents") << QStringLiteral("àâäéèêëîïôöùûüÿçœæ ÀÂÉÈÊËÎÏÔÙÛÜŸÇŒÆ");
    QTest::newRow("typography") << QStringLiteral("« guillemets » — tiret – 12 € ‘a’ “b” … •");
    // The last character lies outside the Basic Multilingual Plane and is a surrogate pair in
    // QString.
    QTest::newRow("outside Windows-1252") << QStringLiteral("中文 Ω ≤ 😀");
    QTest::newRow("RTF characters") << QStringLiteral("{a} \\b \\par {\\rtf1}");
    // U+2028 is Qt's line break inside a block; the row also holds no-break space, soft hyphen and
    // non-breaking hyphen.
    QTest::newRow("tab, line break, no-break space")
        << QStringLiteral("a\tb\u2028c\u00A0d\u00ADe\u2011f");
    QTest::newRow("spaces kept") << QStringLiteral("  deux espaces  ");
    // Empty blocks at the start and end must survive, not just those between text.
    QTest::newRow("empty paragraphs") << QStringLiteral("\n\nmilieu\n\n");
    // A digit right after an escaped character must not be read as part of that escape's number.
    QTest::newRow("digits after accents") << QStringLiteral("é1 ²3 €4");
    // An empty string still gives one empty block, so the writer must handle a document with no
    // text.
    QTest::newRow("empty") << QString();
}

void TestRtfWriter::text() {
    QFETCH(QString, text);
    QTextDocument doc;
    // setPlainText makes one block per '\n', so block texts compare paragraph by paragraph.
    doc.setPlainText(text);
    const auto back = roundTrip(doc);
    QCOMPARE(blockTexts(*back), blockTexts(doc));
}

void TestRtfWriter::sampleDocumentRoundTrip() {
    const auto doc = sampleDocument();
    const auto back = roundTrip(*doc);
    QCOMPARE(blockTexts(*back), blockTexts(*doc));
    QCOMPARE(back->defaultFont().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(fontOf(*back, "Analyse").pointSizeF(), 16.0);
    QCOMPARE(fontOf(*back, "Le besoin").pointSizeF(), 11.0);
    QVERIFY(fontOf(*back, "Analyse").bold());
    QVERIFY(fontOf(*back, "penché").italic());
    QCOMPARE(fontOf(*back, " barré").family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(formatOf(*back, " rouge").foreground().color(), QColor(200, 0, 0));
    QCOMPARE(formatOf(*back, " rouge").background().color(), QColor(255, 255, 0));
    QCOMPARE(back->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(back->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void TestRtfWriter::outputIsAsciiAndStable() {
    const auto doc = sampleDocument();
    const QString rtf = RtfWriter::write(doc.get());
    // QVERIFY2 prints the offending character when a non-ASCII one slips through.
    for (QChar c : rtf)
        QVERIFY2(c.unicode() < 0x80, qPrintable(QString(c)));
    // The header must declare the ANSI Windows-1252 code page; everything outside ASCII is then
    // escaped.
    QVERIFY(rtf.startsWith(QLatin1String("{\\rtf1\\ansi\\ansicpg1252")));
    QVERIFY(rtf.trimmed().endsWith(QLatin1Char('}')));
    // Reading and writing again changes nothing.
    const auto back = roundTrip(*doc);
    // Writing the reread document must give the identical string, so the writer's font and colour
    // tables and control words must come out in the same order for equal input.
    QCOMPARE(RtfWriter::write(back.get()), rtf);
}

void TestRtfWriter::unicodeFallback() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("é€Œ中"));
    const QString rtf = RtfWriter::write(&doc);
    QVERIFY(rtf.contains(QLatin1String("\\u233e\\u8364?\\u338?\\u20013?")));
}

void TestRtfWriter::hyperlink() {
    const auto doc = sampleDocument();
    const auto back = roundTrip(*doc);
    const QTextCharFormat f = formatOf(*back, "le site");
    QVERIFY(f.isAnchor());
    // The double quotes come back percent-encoded as %22, while the ampersand stays as it is.
    QCOMPARE(f.anchorHref(), QStringLiteral("https://www.example.org/valeur?x=1&y=%222%22"));
    // The link must end with its text; the run after it is not an anchor.
    QVERIFY(!formatOf(*back, ".\tTab").isAnchor());
}

void TestRtfWriter::image() {
    QTextDocument doc;
    // The image is 30 by 20 pixels but shown at 60 by 40, so both the display size and the stored
    // pixels are checked.
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), picture);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("avant "));
    QTextImageFormat f;
    f.setName(QStringLiteral("pic"));
    f.setWidth(60);
    f.setHeight(40);
    c.insertImage(f);
    c.insertText(QStringLiteral(" après"));
    const auto back = roundTrip(doc);
    QCOMPARE(back->toPlainText(), doc.toPlainText());
    QTextCursor at(back.get());
    // "avant " fills positions 0 to 5 and the image sits at 6; the format at 7 is that of the
    // character before it, the image.
    at.setPosition(7);
    const QTextImageFormat g = at.charFormat().toImageFormat();
    QVERIFY(g.isValid());
    QCOMPARE(g.width(), 60.0);
    QCOMPARE(g.height(), 40.0);
    const QImage read =
        back->resource(QTextDocument::ImageResource, QUrl(g.name())).value<QImage>();
    QCOMPARE(read.size(), picture.size());
    // One pixel is enough to check the colour because the whole image was filled with one opaque
    // colour.
    QCOMPARE(read.pixel(3, 3), picture.pixel(3, 3));
}

void TestRtfWriter::table() {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Avant"));
    c.insertBlock();
    QTextTableFormat tf;
    tf.setBorder(1);
    // Three fixed widths, 100, 50 and 150, must come back unchanged in the table format.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                  QTextLength(QTextLength::FixedLength, 50),
                                  QTextLength(QTextLength::FixedLength, 150)});
    QTextTable* table = c.insertTable(2, 3, tf);
    for (int r = 0; r < 2; ++r) {
        for (int col = 0; col < 3; ++col) {
            QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
            cell.insertText(QStringLiteral("L%1C%2 é").arg(r).arg(col));
        }
    }
    QTextTableCellFormat yellow;
    yellow.setBackground(QColor(255, 230, 128));
    table->cellAt(1, 0).setFormat(yellow);
    QTextCursor cell = table->cellAt(1, 2).lastCursorPosition();
    // A second paragraph in cell (1, 2) checks that a cell can hold more than one block.
    cell.insertBlock();
    cell.insertText(QStringLiteral("deuxième ligne"));
    c = table->lastCursorPosition();
    // Qt keeps a block after every table; the cursor moves into it so "Après" lands after the
    // table, not in its last cell.
    c.movePosition(QTextCursor::NextBlock);
    c.insertText(QStringLiteral("Après"));

    const auto back = roundTrip(doc);
    QCOMPARE(blockTexts(*back), blockTexts(doc));
    QTextTable* read = firstTable(*back);
    QVERIFY(read);
    QCOMPARE(read->rows(), 2);
    QCOMPARE(read->columns(), 3);
    QCOMPARE(read->format().columnWidthConstraints(), tf.columnWidthConstraints());
    QCOMPARE(read->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("L1C2 é"));
    QCOMPARE(read->cellAt(1, 2).lastCursorPosition().block().text(),
             QStringLiteral("deuxième ligne"));
    QCOMPARE(read->cellAt(1, 0).format().background().color(), QColor(255, 230, 128));
    // Only cell (1, 0) was coloured; its neighbour and the first cell must have no background
    // brush, so shading does not leak from one cell to the next.
    QCOMPARE(read->cellAt(1, 1).format().background().style(), Qt::NoBrush);
    QCOMPARE(read->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    // Twice through the writer: the table and the text around it do not move.
    const auto twice = roundTrip(*back);
    QCOMPARE(blockTexts(*twice), blockTexts(doc));
}

void TestRtfWriter::listMarkersBecomeText() {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.createList(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("premier"));
    c.insertBlock();
    c.insertText(QStringLiteral("second"));
    const auto back = roundTrip(doc);
    // The list structure is not kept: each marker, "1." and "2.", becomes literal text followed by
    // a tab.
    QCOMPARE(blockTexts(*back), QStringLiteral("1.\tpremier\n2.\tsecond"));
    // The list indentation survives as a left margin on the block.
    QVERIFY(back->firstBlock().blockFormat().leftMargin() > 0);
}

void TestRtfWriter::libreOfficeReadsTheText() {
    if (!zetan::testing::hasLibreOffice())
        QSKIP("LibreOffice is not installed");
    QTemporaryDir dir;
    const auto doc = sampleDocument();
    QTextCursor c(doc.get());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    // The added last line mixes characters inside and outside Windows-1252, so the other reader
    // must handle both kinds of escape.
    c.insertText(QStringLiteral("Ligne finale : ÀÉÈÇ œ € 中 — fin"));
    const QString path = dir.filePath(QStringLiteral("ecrit.rtf"));
    // toLatin1 leaves the output unchanged because the writer produces only ASCII, as
    // outputIsAsciiAndStable checks.
    QVERIFY(writeFile(path, RtfWriter::write(doc.get()).toLatin1()));
    const QString txt = convertedFile(path, QStringLiteral("txt:Text (encoded):UTF8"),
                                      QStringLiteral("txt"), dir.path());
    QVERIFY2(!txt.isEmpty(), "LibreOffice did not convert the file");
    QFile file(txt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // LibreOffice's UTF-8 text export may start with a byte-order mark, which would otherwise end
    // up in the first line.
    text.remove(QChar(0xFEFF));
    // Line ends may be CRLF or LF, depending on the platform.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QCOMPARE(lines, doc->toPlainText().split(QLatin1Char('\n')));
}

void TestRtfWriter::libreOfficeReadsTheFormats() {
    if (!zetan::testing::hasLibreOffice())
        QSKIP("LibreOffice is not installed");
    // Ours, re-saved as RTF by LibreOffice, read by ours: same text and formats.
    QTemporaryDir dir;
    const auto doc = sampleDocument();
    QTextCursor c(doc.get());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QTextTable* table = c.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("case un"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("case deux"));
    QTextTableCellFormat yellow;
    yellow.setBackground(QColor(255, 230, 128));
    table->cellAt(0, 1).setFormat(yellow);
    // The output goes to a separate directory because the converted file has the same name and
    // extension as the input and would replace it.
    QDir(dir.path()).mkdir(QStringLiteral("lo"));
    const QString path = dir.filePath(QStringLiteral("formats.rtf"));
    QVERIFY(writeFile(path, RtfWriter::write(doc.get()).toLatin1()));
    const QString again = convertedFile(path, QStringLiteral("rtf:Rich Text Format"),
                                        QStringLiteral("rtf"), dir.filePath(QStringLiteral("lo")));
    QVERIFY2(!again.isEmpty(), "LibreOffice did not convert the file");
    QFile file(again);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument back;
    // The file LibreOffice wrote is read back with our reader, so these checks cover what
    // LibreOffice understood in our output, not our writer alone.
    RtfReader::read(file.readAll(), &back);

    QVERIFY(back.toPlainText().startsWith(QStringLiteral("Analyse fonctionnelle\nLe besoin")));
    QVERIFY(back.toPlainText().contains(QStringLiteral("« élaborer » un cœur à 12 €")));
    QVERIFY(fontOf(back, "Analyse").bold());
    QCOMPARE(fontOf(back, "Analyse").pointSizeF(), 16.0);
    QCOMPARE(fontOf(back, "Le besoin").pointSizeF(), 11.0);
    QCOMPARE(fontOf(back, "Le besoin").family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(fontOf(back, "penché").italic());
    QVERIFY(fontOf(back, " rouge").underline());
    QCOMPARE(formatOf(back, " rouge").foreground().color(), QColor(200, 0, 0));
    QCOMPARE(formatOf(back, " rouge").background().color(), QColor(255, 255, 0));
    QVERIFY(fontOf(back, " barré").strikeOut());
    QCOMPARE(fontOf(back, " barré").family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(back.find(QStringLiteral("Analyse")).block().blockFormat().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    const QTextBlockFormat justified = back.find(QStringLiteral("Le besoin")).block().blockFormat();
    QCOMPARE(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // The hanging indent from sampleDocument, margin 48 and first line -24, must survive
    // LibreOffice's rewrite.
    QCOMPARE(justified.leftMargin(), 48.0);
    QCOMPARE(justified.textIndent(), -24.0);
    QCOMPARE(back.find(QStringLiteral("Voir")).block().blockFormat().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(formatOf(back, "le site").anchorHref(),
             QStringLiteral("https://www.example.org/valeur?x=1&y=%222%22"));
    QTextTable* read = firstTable(back);
    QVERIFY(read);
    QCOMPARE(read->columns(), 2);
    QCOMPARE(read->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("case deux"));
    // Cell shading must survive too, not just the cell text.
    QCOMPARE(read->cellAt(0, 1).format().background().color(), QColor(255, 230, 128));
}

QTEST_MAIN(TestRtfWriter)
#include "test_rtf_writer.moc"
