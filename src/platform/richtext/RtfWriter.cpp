#include "RtfWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>

namespace zetan {

namespace {

// The document's pixels (1/96 inch) to twips (1/1440 inch).
constexpr double kTwipsPerPixel = 15.0;
// Width given to tables whose columns have no fixed width: an A4 page's text width.
constexpr int kTableWidthTwips = 9638;

// Rounds to the nearest twip: 10 px gives 150, and 0.5 px gives 7.5, which lround makes 8.
int twips(double pixels) {
    return int(std::lround(pixels * kTwipsPerPixel));
}

// The closest ASCII letter of a character (é gives e), or '?'.
char asciiFallback(QChar c) {
    // NFD splits a precomposed letter into its base and combining marks, so é becomes e followed
    // by U+0301 and the first unit is the base. A character with no ASCII letter base, such as €,
    // gives '?'.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = decomposed.isEmpty() ? QChar() : decomposed.front();
    if (base.unicode() < 0x80 && base.isLetter())
        return char(base.unicode());
    return '?';
}

// One-shot serializer: the positions in fonts and colours become RTF table indices, and body holds
// everything after the header.
class Writer {
public:
    // Registering the default family first makes it index 0, which the header's \deff0 names as
    // the default font.
    explicit Writer(const QTextDocument* document) : doc(document) {
        fontIndex(doc->defaultFont().family());
    }

    QString run();

private:
    void writeFrame(const QTextFrame* frame);
    void writeTable(const QTextTable* table);
    void writeBlock(const QTextBlock& block, bool inTable, const char* end);
    void writeFragment(const QTextFragment& fragment);
    void writeImage(const QTextImageFormat& format);
    QString charControls(const QTextCharFormat& format);
    void writeText(QStringView text) { appendText(body, text); }
    static void appendText(QString& out, QStringView text);
    int fontIndex(const QString& family);
    int colourIndex(const QColor& colour);

    const QTextDocument* doc;
    QStringList fonts;
    // Entry i is written as \cf or \clcbpat i+1, because colour-table slot 0 is the empty entry.
    QList<QColor> colours;
    QString body;
};

QString Writer::run() {
    body.reserve(doc->characterCount() * 2 + 1024);
    writeFrame(doc->rootFrame());

    QString out;
    out.reserve(body.size() + 1024);
    out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(i);
        // A semicolon would end the name early.
        appendText(out, QString(fonts[i]).replace(QLatin1Char(';'), QLatin1Char(' ')));
        out += QLatin1String(";}");
    }
    // The semicolon right after \colortbl is the empty slot 0, which is why colourIndex counts
    // from 1.
    out += QLatin1String("}\n{\\colortbl;");
    for (const QColor& c : colours)
        out +=
            QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1String("}\n");
    out += body;
    out += QLatin1String("}\n");
    return out;
}

// Nested frames that are not tables add no markup of their own: their blocks join the parent's
// paragraph stream.
void Writer::writeFrame(const QTextFrame* frame) {
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // Qt keeps an empty block before every table; it is no paragraph of the text.
        QTextFrame::iterator next = it;
        ++next;
        // Length 1 means the block holds only its separator. It is skipped only when a frame
        // follows, so an empty paragraph followed by text is still written.
        if (block.length() == 1 && !next.atEnd() && next.currentFrame())
            continue;
        writeBlock(block, false, "\\par\n");
    }
}

void Writer::writeTable(const QTextTable* table) {
    const QTextTableFormat format = table->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const int columns = table->columns();
    QList<int> rights;
    int right = 0;
    for (int c = 0; c < columns; ++c) {
        // When no usable constraint exists, the columns share the default width equally: with 4
        // columns each gets 2409, giving right edges 2409, 4818, 7227 and 9636.
        int width = kTableWidthTwips / qMax(1, columns);
        // Fixed widths convert from pixels, and percentages take a share of kTableWidthTwips (50%
        // gives 4819). Variable or non-positive constraints keep the equal share.
        if (c < constraints.size()) {
            const QTextLength& length = constraints[c];
            if (length.type() == QTextLength::FixedLength && length.rawValue() > 0)
                width = twips(length.rawValue());
            else if (length.type() == QTextLength::PercentageLength && length.rawValue() > 0)
                width = int(kTableWidthTwips * length.rawValue() / 100.0);
        }
        right += width;
        rights << right;
    }
    // Any border width above zero becomes the same 10-twip single line on all four sides of every
    // cell.
    const bool borders = format.border() > 0;
    // RTF repeats the cell definitions on every row, so the right edges computed above are written
    // again for each row.
    for (int r = 0; r < table->rows(); ++r) {
        body += QLatin1String("\\trowd\\trgaph70");
        for (int c = 0; c < columns; ++c) {
            const QTextCharFormat cellFormat = table->cellAt(r, c).format();
            if (cellFormat.hasProperty(QTextFormat::BackgroundBrush) &&
                cellFormat.background().style() != Qt::NoBrush)
                body +=
                    QStringLiteral("\\clcbpat%1").arg(colourIndex(cellFormat.background().color()));
            if (borders)
                body += QLatin1String("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                      "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
            body += QStringLiteral("\\cellx%1").arg(rights[c]);
        }
        body += QLatin1Char('\n');
        // Every column writes exactly one \cell, so each row's cell count matches its \cellx
        // count.
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // For a covered position, cellAt returns the spanning cell, whose origin differs.
            // Spans are not expressed, so the covered position becomes an empty cell.
            if (cell.row() != r || cell.column() != c) {
                // Covered by a merged cell: its text is written once, at the merge's origin.
                body += QLatin1String("\\pard\\intbl\\cell\n");
                continue;
            }
            QList<QTextBlock> blocks;
            // Frames nested inside a cell are skipped, so only the cell's own paragraphs are
            // written.
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                if (!it.currentFrame())
                    blocks << it.currentBlock();
            }
            if (blocks.isEmpty()) {
                body += QLatin1String("\\pard\\intbl\\cell\n");
                continue;
            }
            // The last block ends with \cell instead of \par, so the cell does not gain a trailing
            // empty paragraph.
            for (int b = 0; b < blocks.size(); ++b)
                writeBlock(blocks[b], true, b + 1 < blocks.size() ? "\\par\n" : "\\cell\n");
        }
        body += QLatin1String("\\row\n");
    }
    // Resets paragraph properties so the next paragraph is not read as still being inside the
    // table.
    body += QLatin1String("\\pard\n");
}

void Writer::writeBlock(const QTextBlock& block, bool inTable, const char* end) {
    const QTextBlockFormat f = block.blockFormat();
    // \pard clears the previous paragraph's properties, so each paragraph states all of its own.
    body += QLatin1String("\\pard");
    if (inTable)
        body += QLatin1String("\\intbl");
    const Qt::Alignment align = f.alignment();
    if (align & Qt::AlignHCenter)
        body += QLatin1String("\\qc");
    else if (align & Qt::AlignRight)
        body += QLatin1String("\\qr");
    else if (align & Qt::AlignJustify)
        body += QLatin1String("\\qj");
    else
        body += QLatin1String("\\ql");
    // Adds the margin, the block's indent levels and the list's indent levels. With indentWidth
    // 40, block indent 1 and list indent 1, the result is 80 px, which is 1200 twips.
    double left = f.leftMargin() + f.indent() * doc->indentWidth();
    const QTextList* list = block.textList();
    if (list)
        left += list->format().indent() * doc->indentWidth();
    if (left != 0)
        body += QStringLiteral("\\li%1").arg(twips(left));
    if (f.rightMargin() != 0)
        body += QStringLiteral("\\ri%1").arg(twips(f.rightMargin()));
    if (f.textIndent() != 0)
        body += QStringLiteral("\\fi%1").arg(twips(f.textIndent()));
    if (f.topMargin() != 0)
        body += QStringLiteral("\\sb%1").arg(twips(f.topMargin()));
    if (f.bottomMargin() != 0)
        body += QStringLiteral("\\sa%1").arg(twips(f.bottomMargin()));
    // The space ends the last control word, so text that starts with a letter or digit is not read
    // as part of it.
    body += QLatin1Char(' ');
    // The marker, such as "1.", goes in its own group in the block's character format, followed by
    // a tab before the item text.
    if (list) {
        // The marker becomes text: no list table is written.
        body += QLatin1Char('{') + charControls(block.charFormat()) + QLatin1Char(' ');
        writeText(list->itemText(block));
        body += QLatin1String("\\tab}");
    }
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            writeFragment(fragment);
    }
    body += QLatin1String(end);
}

void Writer::writeFragment(const QTextFragment& fragment) {
    const QTextCharFormat format = fragment.charFormat();
    const QString text = fragment.text();
    // Each object replacement character is one occurrence of the image, so a fragment that repeats
    // the same image writes several pictures.
    if (format.isImageFormat()) {
        for (QChar c : text) {
            if (c == QChar::ObjectReplacementCharacter)
                writeImage(format.toImageFormat());
        }
        return;
    }
    // Only anchors with an href become fields. Named anchors without a target are written as plain
    // text.
    const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
    if (link) {
        body += QLatin1String("{\\field{\\*\\fldinst{HYPERLINK \"");
        QString href = format.anchorHref();
        // A quote inside the URL would end the quoted field argument early.
        href.replace(QLatin1Char('"'), QLatin1String("%22"));
        writeText(href);
        body += QLatin1String("\"}}{\\fldrslt");
    }
    // Each run gets its own group, so its formatting ends with the run and does not leak into the
    // next one.
    body += QLatin1Char('{') + charControls(format) + QLatin1Char(' ');
    writeText(text);
    body += QLatin1Char('}');
    if (link)
        body += QLatin1String("}}");
}

void Writer::writeImage(const QTextImageFormat& format) {
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image;
    // Only QImage, QPixmap or encoded bytes are accepted. Any other resource leaves the image
    // null, and nothing is written for it.
    if (resource.canConvert<QImage>() && resource.metaType().id() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.metaType().id() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.metaType().id() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Every picture is re-encoded as PNG whatever its source format, so \pngblip is the only
    // picture type written.
    if (!image.save(&buffer, "PNG"))
        return;
    // The display size comes from the format in pixels, or else from the image itself. A 200×100
    // image with no set size gives goals of 3000 and 1500 twips.
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    body += QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                .arg(image.width())
                .arg(image.height())
                .arg(twips(width))
                .arg(twips(height));
    const QByteArray hex = png.toHex();
    // The hex data is split into 128-character lines. Line breaks inside the picture data do not
    // change it.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        body += QLatin1String(hex.constData() + i, qMin<qsizetype>(128, hex.size() - i));
        body += QLatin1Char('\n');
    }
    body += QLatin1Char('}');
}

QString Writer::charControls(const QTextCharFormat& format) {
    // resolve fills attributes the format leaves unset from the document font, so every run states
    // its font and size in full.
    const QFont font = format.font().resolve(doc->defaultFont());
    QString controls;
    controls += QStringLiteral("\\f%1").arg(fontIndex(font.family()));
    double points = font.pointSizeF();
    // A font sized in pixels has no point size, so 12 pt is assumed. \fs counts half-points: 10.5
    // pt gives \fs21.
    if (points <= 0)
        points = 12;
    controls += QStringLiteral("\\fs%1").arg(int(std::lround(points * 2)));
    if (font.bold())
        controls += QLatin1String("\\b");
    if (font.italic())
        controls += QLatin1String("\\i");
    // Also checks the format's own underline property, not only the font's underline flag.
    if (font.underline() || format.fontUnderline())
        controls += QLatin1String("\\ul");
    if (font.strikeOut())
        controls += QLatin1String("\\strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        controls += QLatin1String("\\super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        controls += QLatin1String("\\sub");
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        controls += QStringLiteral("\\cf%1").arg(colourIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        controls += QStringLiteral("\\chcbpat%1").arg(colourIndex(format.background().color()));
    return controls;
}

void Writer::appendText(QString& out, QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\':
        case '{':
        case '}':
            out += QLatin1Char('\\');
            out += c;
            continue;
        case '\t':
            out += QLatin1String("\\tab ");
            continue;
        case 0x2028: // line separator
            out += QLatin1String("\\line ");
            continue;
        case 0x00A0:
            out += QLatin1String("\\~");
            continue;
        case 0x00AD:
            out += QLatin1String("\\-");
            continue;
        case 0x2011:
            out += QLatin1String("\\_");
            continue;
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        // Remaining control characters, such as newline and carriage return, are dropped:
        // paragraph breaks come from blocks instead.
        if (u < 0x20)
            continue;
        if (u < 0x80) {
            out += c;
            continue;
        }
        out += QStringLiteral("\\u%1").arg(int(short(u)));
        out += QLatin1Char(asciiFallback(c));
    }
}

int Writer::fontIndex(const QString& family) {
    // The search is exact and case-sensitive, so identical families share one index while
    // differently cased names get separate entries.
    int index = int(fonts.indexOf(family));
    if (index < 0) {
        index = int(fonts.size());
        fonts << family;
    }
    return index;
}

int Writer::colourIndex(const QColor& colour) {
    // Converting to RGB first lets the same colour given in another spec, such as HSV, reuse an
    // existing entry.
    const QColor rgb = colour.toRgb();
    for (int i = 0; i < colours.size(); ++i) {
        if (colours[i].rgb() == rgb.rgb())
            return i + 1;
    }
    colours << rgb;
    return int(colours.size());
}

} // namespace

QString RtfWriter::write(const QTextDocument* document) {
    // A fresh Writer per call means font and colour tables never carry over from one document to
    // the next.
    return Writer(document).run();
}

} // namespace zetan
