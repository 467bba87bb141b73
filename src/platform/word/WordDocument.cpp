#include "WordDocument.h"

#include "RtfReader.h"
#include "SafeWrite.h"
#include "WordTableXml.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <zip.h>

namespace zetan {

namespace {

const char* const kDocumentPart = "word/document.xml";
const char* const kRelsPart = "word/_rels/document.xml.rels";
const char* const kTypesPart = "[Content_Types].xml";
const char* const kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// A drawing's SVG form rides in an extension of the PNG's blip: a word processor that
// knows it shows the vector form, any other the PNG.
const char* const kSvgBlipUri = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}";
const char* const kSvgNamespace = "http://schemas.microsoft.com/office/drawing/2016/SVG/main";

// The selection lives in the XML as an element of our own, so that it follows the
// content when paragraphs are split or merged. It never reaches the saved file.
const char* const kCaret = "zetan:caret";

// English Metric Units: 914400 per inch, 635 per twip.
constexpr qint64 kEmuPerInch = 914400;
constexpr qint64 kEmuPerTwip = 635;
// A4 with 2.5 cm margins, for a document that states no page size.
constexpr qint64 kDefaultTextWidthTwips = 11906 - 2 * 1417;
constexpr qint64 kDefaultTextHeightTwips = 16838 - 2 * 1417;

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// A template's XML parts are read whole and parsed; a part larger than this once
// unpacked is no report template (a real one is well under 1 MB), and refusing it from
// the zip's declared size costs nothing, where parsing it would take minutes and
// gigabytes.
constexpr zip_uint64_t kMaxPartSize = 20 * 1024 * 1024;
// The template is kept in memory until the document is saved.
constexpr qint64 kMaxTemplateSize = 100 * 1024 * 1024;

enum class EntryRead { Read, Missing, TooLarge };

EntryRead readEntry(zip_t* archive, const char* name, QByteArray* data) {
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return EntryRead::Missing;
    if (st.size > kMaxPartSize)
        return EntryRead::TooLarge;
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return EntryRead::Missing;
    data->resize(qsizetype(st.size));
    const zip_int64_t read = zip_fread(file, data->data(), st.size);
    zip_fclose(file);
    if (read != zip_int64_t(st.size))
        return EntryRead::Missing;
    return EntryRead::Read;
}

// A picture's size in pixels and its resolution in dots per metre (0 when unstated).
struct PictureGeometry {
    qint64 width = 0, height = 0;
    qint64 dotsPerMeterX = 0, dotsPerMeterY = 0;
};

quint32 bigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

bool isPng(const QByteArray& bytes) {
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

// The size of a PNG from its header and its resolution from its pHYs chunk, without
// decoding the pixels: a large grid's picture is far beyond what a decoder accepts. The
// chunks are walked up to IEND, so that a cut file is told from a whole one.
std::optional<PictureGeometry> pngGeometry(const QByteArray& bytes) {
    constexpr qsizetype kSignature = 8;
    PictureGeometry geometry;
    bool header = false, data = false;
    qsizetype at = kSignature;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes.constData() + at);
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        if (length > quint32(bytes.size() - at - 12))
            return std::nullopt;
        const char* content = bytes.constData() + at + 8;
        if (!header) {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            geometry.width = bigEndian32(content);
            geometry.height = bigEndian32(content + 4);
            if (geometry.width == 0 || geometry.height == 0 || geometry.width > 0x7FFFFFFF ||
                geometry.height > 0x7FFFFFFF)
                return std::nullopt;
            header = true;
        } else if (type == "pHYs" && length == 9 && !data) {
            if (uchar(content[8]) == 1) { // the unit is the metre
                geometry.dotsPerMeterX = bigEndian32(content);
                geometry.dotsPerMeterY = bigEndian32(content + 4);
            }
        } else if (type == "IDAT") {
            data = true;
        } else if (type == "IEND") {
            return data ? std::optional(geometry) : std::nullopt;
        }
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

// Why `bytes` cannot go in a document as a picture, or an empty text with its geometry
// and PNG bytes: a PNG goes in as it is, other pictures (BMP, JPEG) are converted.
QString readPicture(const QByteArray& bytes, PictureGeometry* geometry, QByteArray* png) {
    if (bytes.isEmpty())
        return QStringLiteral("l'image est vide");
    if (isPng(bytes)) {
        const std::optional<PictureGeometry> read = pngGeometry(bytes);
        if (!read)
            return QStringLiteral("l'image PNG est incomplète ou abîmée");
        *geometry = *read;
        *png = bytes;
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QStringLiteral("ce n'est pas une image lisible (PNG, BMP ou JPEG)");
    const QSize size = reader.size();
    const QImage image = reader.read();
    if (image.isNull()) {
        if (size.isValid() && qint64(size.width()) * size.height() * 4 >
                                  qint64(QImageReader::allocationLimit()) * 1024 * 1024)
            return QStringLiteral("l'image est trop grande pour être convertie (%1 × %2 points)")
                .arg(size.width())
                .arg(size.height());
        return QStringLiteral("l'image est incomplète ou abîmée");
    }
    QBuffer out(png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return QStringLiteral("l'image ne peut pas être convertie en PNG");
    *geometry = {image.width(), image.height(), image.dotsPerMeterX(), image.dotsPerMeterY()};
    return {};
}

// The text of a paragraph's runs.
QString paragraphText(pugi::xml_node paragraph);

bool parseXml(pugi::xml_document& doc, const QByteArray& data) {
    return doc.load_buffer(data.constData(), size_t(data.size()), kParseOptions,
                           pugi::encoding_utf8);
}

// Why `svg` cannot go in a document as a drawing's vector form, or an empty text.
QString svgProblem(const QByteArray& svg) {
    if (svg.isEmpty())
        return QStringLiteral("le dessin vectoriel est vide");
    pugi::xml_document doc;
    if (!parseXml(doc, svg) || std::strcmp(doc.document_element().name(), "svg") != 0)
        return QStringLiteral("le dessin vectoriel (SVG) est abîmé");
    return {};
}

// Straight into the bytes the package takes: a large document's part is written once.
class ByteWriter : public pugi::xml_writer {
public:
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

QByteArray serialize(const pugi::xml_document& doc) {
    ByteWriter out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return wordxml::withTablesInline(std::move(out.bytes));
}

bool isElement(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The run properties of a run, of a paragraph mark, or an empty node.
pugi::xml_node runPropertiesOf(pugi::xml_node run) {
    return run.child("w:rPr");
}

// Splits text into lines at CR LF, lone CR or lone LF.
QStringList splitLines(const QString& text) {
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

// Paragraph property children that must come after the alignment in a w:pPr.
bool comesAfterAlignment(pugi::xml_node child) {
    static const char* const after[] = {"w:textDirection", "w:textAlignment", "w:textboxTightWrap",
                                        "w:outlineLvl",    "w:divId",         "w:cnfStyle",
                                        "w:rPr",           "w:sectPr",        "w:pPrChange"};
    for (const char* name : after)
        if (isElement(child, name))
            return true;
    return false;
}

QString hexColour(const QColor& colour) {
    return QString::asprintf("%02X%02X%02X", colour.red(), colour.green(), colour.blue());
}

} // namespace

struct WordDocument::Private {
    QString templateName;
    QString workPath;
    // The template as read: the package saved is built from it, in memory.
    QByteArray templateBytes;
    bool open = false;
    pugi::xml_document document;
    pugi::xml_document rels;
    pugi::xml_document types;
    QSet<QString> entries;
    // Pictures added since the template was opened; every save writes them all.
    QMap<QString, QByteArray> newMedia;
    // The relationship of each picture added, by its content's hash: a picture met again
    // points at the part already stored instead of storing its bytes once more.
    QHash<QByteArray, QString> mediaByContent;
    // Bookmark whose range the next insertion replaces; empty once replaced.
    QString pendingBookmark;
    // Where the running operation's failure goes; set only while it runs.
    QString* failure = nullptr;

    bool fail(const QString& message) {
        if (failure)
            *failure = message;
        return false;
    }

    // Points fail() at the caller's `error` for the length of one operation.
    class Reporting {
    public:
        Reporting(Private& d, QString* error) : d(d) { d.failure = error; }
        ~Reporting() { d.failure = nullptr; }
        Reporting(const Reporting&) = delete;
        Reporting& operator=(const Reporting&) = delete;

    private:
        Private& d;
    };

    bool requireOpen() {
        if (open)
            return true;
        return fail(QStringLiteral("Aucun document n'est ouvert."));
    }

    QString missingBookmark(const QString& name) const {
        return QStringLiteral("Le signet \"%1\" est introuvable dans le modèle \"%2\".")
            .arg(name, templateName);
    }

    QString malformed(const QString& name) const {
        return QStringLiteral("Le signet \"%1\" du modèle \"%2\" est mal formé.")
            .arg(name, templateName);
    }

    pugi::xml_node body() const { return document.child("w:document").child("w:body"); }

    // The start of a bookmark. A template saved by LibreOffice may repeat a start under
    // the same name without an end: the one that has an end is the bookmark.
    pugi::xml_node findStart(const QString& name) const {
        pugi::xml_node first;
        for (pugi::xpath_node found : document.select_nodes("//w:bookmarkStart")) {
            const QString candidate = QString::fromUtf8(found.node().attribute("w:name").value());
            if (candidate.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (findEnd(found.node()))
                return found.node();
            if (!first)
                first = found.node();
        }
        return first;
    }

    pugi::xml_node findEnd(pugi::xml_node start) const {
        const pugi::char_t* id = start.attribute("w:id").value();
        for (pugi::xpath_node found : document.select_nodes("//w:bookmarkEnd"))
            if (std::strcmp(found.node().attribute("w:id").value(), id) == 0)
                return found.node();
        return {};
    }

    pugi::xml_node caret() const { return document.select_node("//zetan:caret").node(); }

    void removeCaret() {
        while (pugi::xml_node node = caret())
            node.parent().remove_child(node);
    }

    // Brings a bookmark marker to be a direct child of a paragraph: a marker between
    // paragraphs moves into the neighbouring one, a marker inside a hyperlink or a
    // field group moves out beside it.
    bool placeInParagraph(pugi::xml_node marker, bool isStart) {
        pugi::xml_node parent = marker.parent();
        if (isElement(parent, "w:p"))
            return true;
        for (pugi::xml_node up = parent; up && !isElement(up, "w:body"); up = up.parent()) {
            if (isElement(up.parent(), "w:p")) {
                if (isStart)
                    up.parent().insert_move_before(marker, up);
                else
                    up.parent().insert_move_after(marker, up);
                return true;
            }
        }
        // Between paragraphs: a start goes to the next paragraph, an end to the previous.
        pugi::xml_node neighbour = isStart ? marker.next_sibling() : marker.previous_sibling();
        while (neighbour && neighbour.type() != pugi::node_element)
            neighbour = isStart ? neighbour.next_sibling() : neighbour.previous_sibling();
        if (!isElement(neighbour, "w:p"))
            return false;
        if (isStart) {
            pugi::xml_node properties = neighbour.child("w:pPr");
            if (properties)
                neighbour.insert_move_after(marker, properties);
            else
                neighbour.prepend_move(marker);
        } else {
            neighbour.append_move(marker);
        }
        return true;
    }

    // Empties a bookmark's range, keeping the formatting of its first run, and leaves the
    // caret just before its end. Other bookmarks' markers met on the way are kept.
    bool clearBookmark(const QString& name) {
        pugi::xml_node start = findStart(name);
        if (!start)
            return fail(missingBookmark(name));
        pugi::xml_node end = findEnd(start);
        if (!end || !placeInParagraph(start, true) || !placeInParagraph(end, false))
            return fail(malformed(name));
        removeCaret();
        pugi::xml_node first = start.parent();
        pugi::xml_node last = end.parent();
        if (first != last && first.parent() != last.parent())
            return fail(QStringLiteral("Le signet \"%1\" du modèle \"%2\" chevauche un tableau.")
                            .arg(name, templateName));
        if (first != last) {
            pugi::xml_node n = first.next_sibling();
            while (n && n != last)
                n = n.next_sibling();
            if (!n) // the end comes before the start
                return fail(malformed(name));
        }

        pugi::xml_document keptFormat;
        auto keepFormat = [&keptFormat](pugi::xml_node node) {
            if (!keptFormat.first_child()) {
                pugi::xml_node run =
                    isElement(node, "w:r")
                        ? node
                        : node.find_node([](pugi::xml_node n) { return isElement(n, "w:r"); });
                if (pugi::xml_node properties = runPropertiesOf(run))
                    keptFormat.append_copy(properties);
            }
        };
        auto isMarker = [](pugi::xml_node node) {
            return isElement(node, "w:bookmarkStart") || isElement(node, "w:bookmarkEnd") ||
                   isElement(node, "zetan:parked");
        };
        // Removes a node of the range. Other bookmarks' markers are kept where they are,
        // so that the bookmarks keep their order; those inside the node move out beside it.
        auto drop = [&](pugi::xml_node node) {
            keepFormat(node);
            if (isMarker(node))
                return;
            QList<pugi::xml_node> markers;
            for (pugi::xpath_node inner : node.select_nodes(".//w:bookmarkStart|.//w:bookmarkEnd"))
                markers << inner.node();
            for (pugi::xml_node marker : markers)
                node.parent().insert_move_before(marker, node);
            node.parent().remove_child(node);
        };
        auto siblingsBetween = [](pugi::xml_node from, pugi::xml_node to) {
            QList<pugi::xml_node> nodes;
            for (pugi::xml_node n = from; n && n != to; n = n.next_sibling())
                nodes << n;
            return nodes;
        };

        if (first == last) {
            bool before = false;
            for (pugi::xml_node n = first.first_child(); n && n != end; n = n.next_sibling())
                if (n == start)
                    before = true;
            if (!before)
                return fail(malformed(name));
            for (pugi::xml_node n : siblingsBetween(start.next_sibling(), end))
                drop(n);
        } else {
            for (pugi::xml_node n : siblingsBetween(start.next_sibling(), pugi::xml_node()))
                drop(n);
            for (pugi::xml_node between : siblingsBetween(first.next_sibling(), last)) {
                keepFormat(between);
                QList<pugi::xml_node> markers;
                for (pugi::xpath_node inner :
                     between.select_nodes(".//w:bookmarkStart|.//w:bookmarkEnd"))
                    markers << inner.node();
                for (pugi::xml_node marker : markers)
                    first.append_move(marker);
                between.parent().remove_child(between);
            }
            for (pugi::xml_node n : siblingsBetween(last.first_child(), end))
                if (!isElement(n, "w:pPr"))
                    drop(n);
            // The end's paragraph joins the start's; what followed the end stays after it.
            // The last paragraph's properties carry a section break, when it has one.
            if (pugi::xml_node section = last.child("w:pPr").child("w:sectPr")) {
                pugi::xml_node properties = first.child("w:pPr");
                if (!properties)
                    properties = first.prepend_child("w:pPr");
                properties.remove_child("w:sectPr");
                properties.append_copy(section);
            }
            for (pugi::xml_node n = last.first_child(); n;) {
                pugi::xml_node next = n.next_sibling();
                if (!isElement(n, "w:pPr"))
                    first.append_move(n);
                n = next;
            }
            last.parent().remove_child(last);
        }

        pugi::xml_node caretNode = first.insert_child_before(kCaret, end);
        pugi::xml_node format = keptFormat.first_child();
        if (!format)
            format = first.child("w:pPr").child("w:rPr");
        if (format) {
            pugi::xml_node copy = caretNode.append_copy(format);
            copy.remove_child("w:rStyle"); // a paragraph mark's style is no run style
            copy.set_name("w:rPr");
        }
        return true;
    }

    // The caret, after replacing the pending bookmark's range when there is one.
    pugi::xml_node insertionPoint() {
        if (!pendingBookmark.isEmpty()) {
            const QString name = pendingBookmark;
            if (!clearBookmark(name))
                return {};
            pendingBookmark.clear();
        }
        pugi::xml_node node = caret();
        if (!node)
            fail(QStringLiteral("Aucun signet n'est sélectionné."));
        return node;
    }

    // Ends the caret's paragraph there: what follows goes to a new paragraph with the
    // same properties (the section break, if any, stays with the later one; a page break
    // before the paragraph stays with the first).
    void breakParagraph(pugi::xml_node caretNode) {
        pugi::xml_node paragraph = caretNode.parent();
        pugi::xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
        if (pugi::xml_node properties = paragraph.child("w:pPr")) {
            next.append_copy(properties).remove_child("w:pageBreakBefore");
            properties.remove_child("w:sectPr");
        }
        for (pugi::xml_node n = caretNode; n;) {
            pugi::xml_node following = n.next_sibling();
            next.append_move(n);
            n = following;
        }
    }

    // A run of plain text before the caret: tabs and line separators become their
    // elements, the text keeps its spaces.
    void addRun(pugi::xml_node caretNode, const QString& text, pugi::xml_node properties) {
        if (text.isEmpty())
            return;
        pugi::xml_node run = caretNode.parent().insert_child_before("w:r", caretNode);
        if (properties)
            run.append_copy(properties).set_name("w:rPr");
        QString pending;
        auto flush = [&]() {
            if (pending.isEmpty())
                return;
            pugi::xml_node t = run.append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.text().set(pending.toUtf8().constData());
            pending.clear();
        };
        for (QChar c : text) {
            if (c == QLatin1Char('\t')) {
                flush();
                run.append_child("w:tab");
            } else if (c == QChar::LineSeparator || c == QChar(0x0B)) {
                flush();
                run.append_child("w:br");
            } else if (c.unicode() >= 0x20 && c.unicode() < 0xFFFE) {
                pending += c; // control characters have no place in XML
            }
        }
        flush();
    }

    // Types lines at the caret; each line after the first starts a new paragraph.
    void typeLines(const QString& text) {
        pugi::xml_node caretNode = caret();
        const QStringList lines = splitLines(text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                breakParagraph(caretNode);
            addRun(caretNode, lines[i], caretNode.child("w:rPr"));
        }
    }

    void setAlignment(pugi::xml_node paragraph, const char* value) {
        pugi::xml_node properties = paragraph.child("w:pPr");
        if (!properties)
            properties = paragraph.prepend_child("w:pPr");
        properties.remove_child("w:jc");
        pugi::xml_node before;
        for (pugi::xml_node child = properties.first_child(); child; child = child.next_sibling())
            if (comesAfterAlignment(child)) {
                before = child;
                break;
            }
        pugi::xml_node jc = before ? properties.insert_child_before("w:jc", before)
                                   : properties.append_child("w:jc");
        jc.append_attribute("w:val") = value;
    }

    // Highest number used by the drawing objects, so that a new one gets a fresh id.
    unsigned highestDrawingId() const {
        unsigned highest = 0;
        for (pugi::xpath_node found : document.select_nodes("//wp:docPr|//pic:cNvPr"))
            highest = std::max(highest, found.node().attribute("id").as_uint());
        return highest;
    }

    QString freshRelationshipId() const {
        QSet<QString> used;
        for (pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
            used.insert(QString::fromUtf8(rel.attribute("Id").value()));
        for (int n = used.size() + 1;; ++n) {
            const QString id = QStringLiteral("rId%1").arg(n);
            if (!used.contains(id))
                return id;
        }
    }

    QString freshMediaName(const char* extension) const {
        for (int n = 1;; ++n) {
            const QString name =
                QStringLiteral("word/media/zetan%1.%2").arg(n).arg(QLatin1String(extension));
            if (!entries.contains(name) && !newMedia.contains(name))
                return name;
        }
    }

    // The text area of the page, in EMU: A4 with 2.5 cm margins when the document
    // states no page.
    std::pair<qint64, qint64> textAreaEmu() const {
        pugi::xml_node section = body().child("w:sectPr");
        pugi::xml_node page = section.child("w:pgSz");
        pugi::xml_node margins = section.child("w:pgMar");
        const qint64 width = page.attribute("w:w").as_llong(0) -
                             margins.attribute("w:left").as_llong(0) -
                             margins.attribute("w:right").as_llong(0);
        const qint64 height = page.attribute("w:h").as_llong(0) -
                              margins.attribute("w:top").as_llong(0) -
                              margins.attribute("w:bottom").as_llong(0);
        return {(width > 0 ? width : kDefaultTextWidthTwips) * kEmuPerTwip,
                (height > 0 ? height : kDefaultTextHeightTwips) * kEmuPerTwip};
    }

    // The page size and margins of a section, A4 with 2.5 cm margins when unstated.
    static std::pair<qint64, qint64> pageOf(pugi::xml_node section) {
        pugi::xml_node page = section.child("w:pgSz");
        const qint64 width = page.attribute("w:w").as_llong(0);
        const qint64 height = page.attribute("w:h").as_llong(0);
        return {width > 0 ? width : 11906, height > 0 ? height : 16838};
    }

    WordTextWidths textWidths() const {
        pugi::xml_node section = body().child("w:sectPr");
        const auto [width, height] = pageOf(section);
        pugi::xml_node margins = section.child("w:pgMar");
        const qint64 sides = margins ? margins.attribute("w:left").as_llong(0) +
                                           margins.attribute("w:right").as_llong(0)
                                     : 2 * 1417;
        const qint64 narrow = std::min(width, height) - sides;
        const qint64 wide = std::max(width, height) - sides;
        return {int(std::max<qint64>(narrow, 1440)), int(std::max<qint64>(wide, 1440))};
    }

    // The section properties that govern `node`, a child of the body: those of the first
    // paragraph from it on that ends a section, else the body's own (made when missing).
    pugi::xml_node governingSection(pugi::xml_node node) {
        for (pugi::xml_node n = node; n; n = n.next_sibling())
            if (isElement(n, "w:p"))
                if (pugi::xml_node section = n.child("w:pPr").child("w:sectPr"))
                    return section;
        pugi::xml_node section = body().child("w:sectPr");
        if (!section) {
            section = body().append_child("w:sectPr");
            pugi::xml_node page = section.append_child("w:pgSz");
            page.append_attribute("w:w") = 11906;
            page.append_attribute("w:h") = 16838;
            pugi::xml_node margins = section.append_child("w:pgMar");
            for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"})
                margins.append_attribute(side) = 1417;
            for (const char* side : {"w:header", "w:footer"})
                margins.append_attribute(side) = 708;
            margins.append_attribute("w:gutter") = 0;
        }
        return section;
    }

    // A section that no longer starts the document has no title page of its own and goes
    // on with the page numbers.
    static void continuing(pugi::xml_node section) {
        section.remove_child("w:titlePg");
        section.child("w:pgNumType").remove_attribute("w:start");
        section.remove_child("w:type");
    }

    static bool isLandscape(pugi::xml_node section) {
        return std::strcmp(section.child("w:pgSz").attribute("w:orient").value(), "landscape") == 0;
    }

    static bool holdsNothing(pugi::xml_node paragraph) {
        return isElement(paragraph, "w:p") &&
               !paragraph
                    .select_node(".//w:t[string-length(.) > 0]|.//w:drawing|.//w:tab|.//w:br|"
                                 ".//w:object|.//w:pict")
                    .node();
    }

    // The landscape section that ends just before `paragraph`, with nothing but empty
    // paragraphs between: the next landscape table joins it instead of opening another.
    static pugi::xml_node landscapeJustBefore(pugi::xml_node paragraph) {
        if (!holdsNothing(paragraph))
            return {};
        for (pugi::xml_node n = paragraph.previous_sibling(); n; n = n.previous_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (!holdsNothing(n))
                return {};
            if (pugi::xml_node section = n.child("w:pPr").child("w:sectPr"))
                return isLandscape(section) ? section : pugi::xml_node();
        }
        return {};
    }

    // A document that ends with a landscape section followed by an upright one holding
    // nothing but empty paragraphs ends landscape: the upright one would print a blank
    // page. The bookmarks of the paragraphs dropped stay, in the paragraph that ended the
    // landscape section.
    static void endWithoutBlankPage(pugi::xml_node body) {
        pugi::xml_node final = body.child("w:sectPr");
        if (!final || isLandscape(final))
            return;
        QList<pugi::xml_node> empties;
        pugi::xml_node ending;
        for (pugi::xml_node n = final.previous_sibling(); n; n = n.previous_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (pugi::xml_node section = n.child("w:pPr").child("w:sectPr")) {
                if (!isLandscape(section))
                    return;
                ending = n;
                break;
            }
            if (!holdsNothing(n))
                return;
            empties << n;
        }
        if (!ending)
            return;
        for (pugi::xml_node empty : empties) {
            for (pugi::xpath_node marker :
                 empty.select_nodes(".//w:bookmarkStart|.//w:bookmarkEnd"))
                ending.append_move(marker.node());
            body.remove_child(empty);
        }
        pugi::xml_node landscape = ending.child("w:pPr").child("w:sectPr");
        body.insert_copy_before(landscape, final);
        body.remove_child(final);
        landscape.parent().remove_child(landscape);
    }

    // The landscape section that ends above `node`, with nothing but empty paragraphs
    // between.
    static pugi::xml_node landscapeEndingAbove(pugi::xml_node node) {
        for (pugi::xml_node n = node.previous_sibling(); n; n = n.previous_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (pugi::xml_node section = n.child("w:pPr").child("w:sectPr"))
                return isLandscape(section) ? section : pugi::xml_node();
            if (!holdsNothing(n))
                return {};
        }
        return {};
    }

    // A section's properties as the last paragraph of `paragraph`'s section carries them.
    static pugi::xml_node endSection(pugi::xml_node paragraph, pugi::xml_node properties) {
        pugi::xml_node pPr = paragraph.child("w:pPr");
        if (!pPr)
            pPr = paragraph.prepend_child("w:pPr");
        pPr.remove_child("w:sectPr");
        if (pugi::xml_node change = pPr.child("w:pPrChange"))
            return pPr.insert_copy_before(properties, change);
        return pPr.append_copy(properties);
    }

    bool insertTable(const WordTable& table) {
        if (table.columnWidths.isEmpty() || table.rows.isEmpty())
            return fail(QStringLiteral("Le tableau à insérer est vide."));
        pugi::xml_node caretNode = insertionPoint();
        if (!caretNode)
            return false;
        pugi::xml_node before = caretNode.parent();
        breakParagraph(caretNode);
        pugi::xml_node after = caretNode.parent();
        pugi::xml_node container = before.parent();
        // Sections divide the body only: a table in a cell keeps its page.
        if (table.landscape && isElement(container, "w:body")) {
            inLandscape(before, after, [&](pugi::xml_node at) {
                if (!table.title.isEmpty()) {
                    at = container.insert_child_after("w:p", at);
                    wordxml::fillTitle(at, table);
                }
                pugi::xml_node tbl = container.insert_child_after("w:tbl", at);
                wordxml::fillTable(tbl, table);
                return tbl;
            });
            return true;
        }
        pugi::xml_node at = before;
        if (!table.title.isEmpty()) {
            at = container.insert_child_after("w:p", at);
            wordxml::fillTitle(at, table);
        }
        wordxml::fillTable(container.insert_child_after("w:tbl", at), table);
        return true;
    }

    // A heading, or a paragraph kept with the next one (an introduction).
    static bool keptWithNext(pugi::xml_node paragraph) {
        return isElement(paragraph, "w:p") &&
               (paragraph.child("w:pPr").child("w:keepNext") ||
                QByteArray(paragraph.child("w:pPr").child("w:pStyle").attribute("w:val").value())
                    .startsWith("Heading")) &&
               !paragraph.child("w:pPr").child("w:sectPr");
    }

    // Content put by `fill` (after the node it is given; it returns the last node it put)
    // in a landscape section of its own, between `before` and `after`, the two halves of
    // the paragraph the caret was in. Landscape contents met one after the other share
    // one section; the headings and introductions just above content that starts its
    // paragraph go with it, so that none is left alone at the foot of the upright page.
    void inLandscape(pugi::xml_node before, pugi::xml_node after,
                     const std::function<pugi::xml_node(pugi::xml_node)>& fill) {
        pugi::xml_node container = before.parent();
        pugi::xml_node governing = governingSection(after);
        pugi::xml_document copy;
        pugi::xml_node turned = copy.append_copy(governing);
        continuing(turned);
        const auto [width, height] = pageOf(governing);
        pugi::xml_node page = turned.child("w:pgSz");
        if (!page)
            page = turned.insert_child_before("w:pgSz", turned.child("w:pgMar"));
        for (const char* name : {"w:w", "w:h", "w:orient"})
            page.remove_attribute(name);
        page.append_attribute("w:w") = std::max(width, height);
        page.append_attribute("w:h") = std::min(width, height);
        page.append_attribute("w:orient") = "landscape";
        if (pugi::xml_node previous = landscapeJustBefore(before)) {
            previous.parent().remove_child(previous);
        } else {
            pugi::xml_node firstHeading;
            if (holdsNothing(before))
                for (pugi::xml_node n = before.previous_sibling(); keptWithNext(n);
                     n = n.previous_sibling())
                    firstHeading = n;
            // The upright section ends on a paragraph of its own above the headings, unless
            // a landscape section ends there already: an upright one between them would
            // hold nothing and still print a blank page.
            pugi::xml_node top = firstHeading ? firstHeading : before;
            if (!landscapeEndingAbove(top)) {
                pugi::xml_node ending =
                    firstHeading ? container.insert_child_before("w:p", firstHeading) : before;
                endSection(ending, governing);
                continuing(governing);
            }
        }
        endSection(container.insert_child_after("w:p", fill(before)), turned);
    }

    // The height a paragraph takes, as the shipped templates set text (11 pt, lines at
    // 1.1, 6 pt after a paragraph; headings of level 2), on a landscape page.
    static double paragraphTwips(pugi::xml_node paragraph) {
        constexpr double lineTwips = 300, spacingTwips = 120, headingTwips = 720;
        constexpr int charactersALine = 110;
        if (keptWithNext(paragraph) && !holdsNothing(paragraph))
            return headingTwips;
        const qsizetype characters = paragraphText(paragraph).size();
        return lineTwips * double(std::max<qsizetype>(1, (characters + charactersALine - 1) /
                                                             charactersALine)) +
               spacingTwips;
    }

    // Moves the end of the landscape section just above `name` (nothing but headings and
    // empty paragraphs between) to after the bookmark's last paragraph, when they fit in
    // `roomTwips`; otherwise, or without such a section, nothing changes.
    bool extendLandscapeOver(const QString& name, double roomTwips) {
        pugi::xml_node start = findStart(name);
        if (!start)
            return fail(missingBookmark(name));
        pugi::xml_node end = findEnd(start);
        if (!end || !placeInParagraph(start, true) || !placeInParagraph(end, false))
            return fail(malformed(name));
        pugi::xml_node first = start.parent();
        pugi::xml_node last = end.parent();
        if (!isElement(first.parent(), "w:body") || last.parent() != first.parent())
            return true; // a bookmark in a table keeps its page
        pugi::xml_node ending;
        double needed = 0;
        for (pugi::xml_node n = first.previous_sibling(); n; n = n.previous_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (pugi::xml_node section = n.child("w:pPr").child("w:sectPr")) {
                if (isLandscape(section))
                    ending = n;
                break;
            }
            if (!keptWithNext(n) && !holdsNothing(n))
                break;
            needed += paragraphTwips(n);
        }
        if (!ending)
            return true;
        // At the end of the document the last section turns, and the empty paragraphs that
        // end it go: an upright section left with nothing in it, or a landscape page with
        // nothing but them, would still print a blank page.
        bool atEnd = true;
        for (pugi::xml_node n = last.next_sibling(); n && atEnd; n = n.next_sibling())
            atEnd = isElement(n, "w:sectPr") || n.type() != pugi::node_element ||
                    (holdsNothing(n) && !n.child("w:pPr").child("w:sectPr"));
        pugi::xml_node lastFull = last;
        if (atEnd)
            while (lastFull != first && holdsNothing(lastFull))
                lastFull = lastFull.previous_sibling("w:p");
        for (pugi::xml_node n = first;; n = n.next_sibling()) {
            if (isElement(n, "w:p") || isElement(n, "w:tbl"))
                needed += paragraphTwips(n);
            if (n == lastFull)
                break;
        }
        if (!atEnd && !holdsNothing(last))
            needed += paragraphTwips(last); // the paragraph that ends the section
        if (needed > roomTwips)
            return true;

        pugi::xml_node landscape = ending.child("w:pPr").child("w:sectPr");
        if (pugi::xml_node final = body().child("w:sectPr"); atEnd && final) {
            // Markers of the paragraphs dropped stay, in the last one kept.
            for (pugi::xml_node n = lastFull.next_sibling(); n && n != final;) {
                pugi::xml_node next = n.next_sibling();
                if (isElement(n, "w:p")) {
                    for (pugi::xpath_node marker :
                         n.select_nodes(".//w:bookmarkStart|.//w:bookmarkEnd|.//zetan:caret"))
                        lastFull.append_move(marker.node());
                    body().remove_child(n);
                }
                n = next;
            }
            body().insert_copy_before(landscape, final);
            body().remove_child(final);
        } else if (holdsNothing(last)) {
            endSection(last, landscape);
        } else {
            endSection(first.parent().insert_child_after("w:p", last), landscape);
        }
        ending.child("w:pPr").remove_child("w:sectPr");
        if (holdsNothing(ending) &&
            !ending.select_node(".//w:bookmarkStart|.//w:bookmarkEnd|.//zetan:caret").node())
            ending.parent().remove_child(ending);
        return true;
    }

    void ensureType(const char* extension, const char* contentType) {
        pugi::xml_node root = types.child("Types");
        for (pugi::xml_node def : root.children("Default"))
            if (QString::fromUtf8(def.attribute("Extension").value())
                    .compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
                return;
        pugi::xml_node def = root.prepend_child("Default");
        def.append_attribute("Extension") = extension;
        def.append_attribute("ContentType") = contentType;
    }

    // The relationship of a picture part holding `bytes`: the part already stored with
    // the same bytes, or a new one.
    QString mediaRelationship(const QByteArray& bytes, const char* extension) {
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        QString relId = mediaByContent.value(hash);
        if (!relId.isEmpty())
            return relId;
        const QString media = freshMediaName(extension);
        relId = freshRelationshipId();
        pugi::xml_node rel = rels.child("Relationships").append_child("Relationship");
        rel.append_attribute("Id") = relId.toUtf8().constData();
        rel.append_attribute("Type") = kImageRelType;
        rel.append_attribute("Target") = media.mid(5).toUtf8().constData(); // after "word/"
        newMedia.insert(media, bytes);
        mediaByContent.insert(hash, relId);
        return relId;
    }

    void ensureNamespace(const char* prefix, const char* uri) {
        pugi::xml_node root = document.child("w:document");
        if (!root.attribute(prefix))
            root.append_attribute(prefix) = uri;
    }

    // A picture's size in EMU at its own resolution (96 dpi when it states none; the
    // resolution is stored in dots per metre, 3780 being 96 dpi rounded), narrowed to
    // `maxWidth`, then to `maxHeight`, keeping its proportions.
    static std::pair<qint64, qint64> pictureExtent(const PictureGeometry& picture, qint64 maxWidth,
                                                   qint64 maxHeight) {
        auto dpi = [](qint64 dotsPerMeter) {
            const qint64 rounded = qRound64(double(dotsPerMeter) * 0.0254);
            return rounded > 0 ? rounded : 96;
        };
        qint64 cx = picture.width * kEmuPerInch / dpi(picture.dotsPerMeterX);
        qint64 cy = picture.height * kEmuPerInch / dpi(picture.dotsPerMeterY);
        if (cx > maxWidth) {
            cy = qint64(double(cy) * double(maxWidth) / double(cx));
            cx = maxWidth;
        }
        if (cy > maxHeight) {
            cx = qint64(double(cx) * double(maxHeight) / double(cy));
            cy = maxHeight;
        }
        return {std::max<qint64>(cx, 1), std::max<qint64>(cy, 1)};
    }

    // The picture's parts and relationships (those of the same bytes when they were added
    // already), and the run that shows it at `extent`: the PNG, and when given the SVG
    // form of the same drawing as its blip's extension.
    pugi::xml_document pictureRun(const QByteArray& png, std::pair<qint64, qint64> extent,
                                  const QByteArray& svg = {}) {
        const QString relId = mediaRelationship(png, "png");
        const pugi::xml_node rel =
            rels.child("Relationships")
                .find_child_by_attribute("Relationship", "Id", relId.toUtf8().constData());
        const QString media =
            QStringLiteral("word/") + QString::fromUtf8(rel.attribute("Target").value());
        ensureType("png", "image/png");
        QString vector;
        if (!svg.isEmpty()) {
            ensureType("svg", "image/svg+xml");
            vector = QStringLiteral("<a:extLst><a:ext uri=\"%1\"><asvg:svgBlip xmlns:asvg=\"%2\" "
                                    "r:embed=\"%3\"/></a:ext></a:extLst>")
                         .arg(QLatin1String(kSvgBlipUri), QLatin1String(kSvgNamespace),
                              mediaRelationship(svg, "svg"));
        }
        ensureNamespace("xmlns:wp",
                        "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
        ensureNamespace("xmlns:r",
                        "http://schemas.openxmlformats.org/officeDocument/2006/relationships");

        const unsigned id = highestDrawingId() + 1;
        const QString fileName = QFileInfo(media).fileName();
        const QString xml =
            QStringLiteral(
                "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
                "<wp:docPr id=\"%3\" name=\"Image %3\"/><wp:cNvGraphicFramePr>"
                "<a:graphicFrameLocks "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"%4\"/><pic:cNvPicPr/></pic:nvPicPr>"
                "<pic:blipFill><a:blip r:embed=\"%5\">%6</a:blip>"
                "<a:stretch><a:fillRect/></a:stretch>"
                "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                "<a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
                "</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>"
                "</w:drawing></w:r>")
                .arg(extent.first)
                .arg(extent.second)
                .arg(id)
                .arg(fileName, relId, vector);
        pugi::xml_document fragment;
        const QByteArray bytes = xml.toUtf8();
        fragment.load_buffer(bytes.constData(), size_t(bytes.size()));
        return fragment;
    }

    bool addPicture(const PictureGeometry& picture, const QByteArray& png,
                    const QByteArray& svg = {}) {
        pugi::xml_node caretNode = insertionPoint();
        if (!caretNode)
            return false;
        const auto [maxWidth, maxHeight] = textAreaEmu();
        const pugi::xml_document run =
            pictureRun(png, pictureExtent(picture, maxWidth, maxHeight), svg);
        caretNode.parent().insert_copy_before(run.first_child(), caretNode);
        return true;
    }

    // The picture centred in a landscape section of its own, with `captions` under it,
    // each a paragraph; the caret follows the section.
    bool addLandscapePicture(const PictureGeometry& picture, const QByteArray& png,
                             const QStringList& captions, const QByteArray& svg = {}) {
        pugi::xml_node caretNode = insertionPoint();
        if (!caretNode)
            return false;
        pugi::xml_node before = caretNode.parent();
        if (!isElement(before.parent(), "w:body"))
            return addPicture(picture, png, svg); // a cell keeps its page
        breakParagraph(caretNode);
        pugi::xml_node after = caretNode.parent();
        const auto [width, height] = textAreaEmu();
        // Room left under the picture for its captions and the heading kept with it.
        const qint64 lines = 2 + captions.size();
        const qint64 lineEmu = 400 * kEmuPerTwip;
        const pugi::xml_document run =
            pictureRun(png,
                       pictureExtent(picture, std::max(width, height),
                                     std::max<qint64>(std::min(width, height) - lines * lineEmu,
                                                      std::min(width, height) / 2)),
                       svg);
        inLandscape(before, after, [&](pugi::xml_node at) {
            pugi::xml_node container = at.parent();
            pugi::xml_node paragraph = container.insert_child_after("w:p", at);
            pugi::xml_node properties = paragraph.append_child("w:pPr");
            properties.append_child("w:keepNext");
            properties.append_child("w:jc").append_attribute("w:val") = "center";
            paragraph.append_copy(run.first_child());
            for (const QString& caption : captions) {
                pugi::xml_node line = container.insert_child_after("w:p", paragraph);
                line.append_child("w:pPr").append_child("w:jc").append_attribute("w:val") =
                    "center";
                pugi::xml_node t = line.append_child("w:r").append_child("w:t");
                t.append_attribute("xml:space") = "preserve";
                t.text().set(caption.toUtf8().constData());
                paragraph = line;
            }
            return paragraph;
        });
        return true;
    }
};

WordDocument::WordDocument() : d(std::make_unique<Private>()) {}

WordDocument::~WordDocument() = default;

bool WordDocument::open(const QString& templatePath, const QString& outputPath, QString* error) {
    d = std::make_unique<Private>();
    const Private::Reporting reporting(*d, error);
    d->templateName = QFileInfo(templatePath).fileName();
    d->workPath = outputPath;
    if (!QFileInfo(templatePath).isFile())
        return d->fail(QStringLiteral("Le fichier %1 est absent, impossible d'éditer le document !")
                           .arg(templatePath));
    if (QFileInfo(templatePath).canonicalFilePath() == QFileInfo(outputPath).canonicalFilePath())
        return d->fail(QStringLiteral("Le document ne peut pas être enregistré sur son propre "
                                      "modèle \"%1\".")
                           .arg(d->templateName));
    if (QString refused; !SafeWrite::checkOutputTarget(outputPath, &refused))
        return d->fail(refused);

    const QString unreadable =
        QStringLiteral("Le modèle \"%1\" n'est pas un document Word lisible.").arg(d->templateName);
    QFile file(templatePath);
    if (file.size() > kMaxTemplateSize)
        return d->fail(QStringLiteral("Le modèle « %1 » est refusé : il pèse %2 Mo, plus que les "
                                      "%3 Mo qu'un modèle de document peut peser.")
                           .arg(d->templateName)
                           .arg(file.size() / (1024 * 1024))
                           .arg(kMaxTemplateSize / (1024 * 1024)));
    if (!file.open(QIODevice::ReadOnly))
        return d->fail(
            QStringLiteral("Le modèle « %1 » ne peut pas être lu.").arg(d->templateName));
    d->templateBytes = file.read(kMaxTemplateSize + 1);
    if (file.error() != QFileDevice::NoError)
        return d->fail(
            QStringLiteral("Le modèle « %1 » ne peut pas être lu.").arg(d->templateName));

    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(
        d->templateBytes.constData(), zip_uint64_t(d->templateBytes.size()), 0, &zipError);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!archive) {
        if (source)
            zip_source_free(source);
        return d->fail(unreadable);
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), 0))
            d->entries.insert(QString::fromUtf8(name));
    QByteArray document, rels, types;
    const EntryRead documentRead = readEntry(archive, kDocumentPart, &document);
    const EntryRead relsRead = readEntry(archive, kRelsPart, &rels);
    const EntryRead typesRead = readEntry(archive, kTypesPart, &types);
    zip_discard(archive); // frees the source too
    for (const auto& [read, part] :
         {std::pair{documentRead, kDocumentPart}, std::pair{relsRead, kRelsPart},
          std::pair{typesRead, kTypesPart}})
        if (read == EntryRead::TooLarge)
            return d->fail(QStringLiteral("Le modèle « %1 » est refusé : sa partie « %2 » dépasse "
                                          "%3 Mo une fois décompressée, bien plus qu'un modèle de "
                                          "document n'en contient.")
                               .arg(d->templateName, QString::fromLatin1(part))
                               .arg(kMaxPartSize / (1024 * 1024)));
    if (documentRead != EntryRead::Read || typesRead != EntryRead::Read ||
        !parseXml(d->document, document) || !parseXml(d->types, types) || !d->body())
        return d->fail(unreadable);
    if (relsRead != EntryRead::Read || !parseXml(d->rels, rels)) {
        // A document without pictures nor links may come without relationships.
        d->rels.reset();
        pugi::xml_node root = d->rels.append_child("Relationships");
        root.append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    d->open = true;
    return true;
}

bool WordDocument::isOpen() const {
    return d->open;
}

QString WordDocument::outputPath() const {
    return d->workPath;
}

QStringList WordDocument::bookmarkNames() const {
    QStringList names;
    for (pugi::xpath_node found : d->document.select_nodes("//w:bookmarkStart")) {
        const QString name = QString::fromUtf8(found.node().attribute("w:name").value());
        if (!name.startsWith(QLatin1Char('_')) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

bool WordDocument::hasBookmark(const QString& name) const {
    return d->open && d->findStart(name);
}

bool WordDocument::selectBookmark(const QString& name, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    if (!d->findStart(name))
        return d->fail(d->missingBookmark(name));
    d->removeCaret();
    d->pendingBookmark = name;
    return true;
}

bool WordDocument::setBookmarkText(const QString& name, const QString& text, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    // A selection on this very bookmark moves after the new text, so that what is
    // typed next adds to it instead of replacing it.
    if (d->pendingBookmark.compare(name, Qt::CaseInsensitive) == 0) {
        if (!d->clearBookmark(name))
            return false;
        d->pendingBookmark.clear();
        d->typeLines(text);
        return true;
    }
    // Another selection is parked on a marker of its own while the range is rewritten.
    if (pugi::xml_node oldCaret = d->caret())
        oldCaret.set_name("zetan:parked");
    const bool cleared = d->clearBookmark(name);
    if (cleared)
        d->typeLines(text);
    d->removeCaret();
    if (pugi::xml_node parked = d->document.select_node("//zetan:parked").node())
        parked.set_name(kCaret);
    return cleared;
}

QString WordDocument::pictureProblem(const QByteArray& bytes) {
    PictureGeometry geometry;
    QByteArray png;
    return readPicture(bytes, &geometry, &png);
}

bool WordDocument::insertPicture(const QString& picturePath, const QString& what, QString* error) {
    return insertVectorPicture(picturePath, {}, what, error);
}

bool WordDocument::insertVectorPicture(const QString& picturePath, const QByteArray& svg,
                                       const QString& what, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    const QString named =
        what.isEmpty() ? QStringLiteral("l'image « %1 »").arg(QFileInfo(picturePath).fileName())
                       : what;
    auto cannot = [&](const QString& cause) {
        return d->fail(
            QStringLiteral("Impossible d'insérer %1 dans le document : %2.").arg(named, cause));
    };
    QFile file(picturePath);
    if (!QFileInfo(picturePath).isFile())
        return cannot(QStringLiteral("le fichier de l'image est absent"));
    if (!file.open(QIODevice::ReadOnly))
        return cannot(QStringLiteral("le fichier de l'image ne peut pas être lu"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return cannot(QStringLiteral("le fichier de l'image ne peut pas être lu"));
    PictureGeometry geometry;
    QByteArray png;
    if (const QString problem = readPicture(bytes, &geometry, &png); !problem.isEmpty())
        return cannot(problem);
    if (!svg.isEmpty())
        if (const QString problem = svgProblem(svg); !problem.isEmpty())
            return cannot(problem);
    return d->addPicture(geometry, png, svg);
}

bool WordDocument::insertLandscapePicture(const QString& picturePath, const QString& what,
                                          const QStringList& captions, QString* error,
                                          const QByteArray& svg) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    QFile file(picturePath);
    PictureGeometry geometry;
    QByteArray png;
    QString problem = !file.open(QIODevice::ReadOnly)
                          ? QStringLiteral("le fichier de l'image ne peut pas être lu")
                          : readPicture(file.readAll(), &geometry, &png);
    if (problem.isEmpty() && !svg.isEmpty())
        problem = svgProblem(svg);
    if (!problem.isEmpty())
        return d->fail(
            QStringLiteral("Impossible d'insérer %1 dans le document : %2.")
                .arg(what.isEmpty() ? QFileInfo(picturePath).fileName() : what, problem));
    return d->addLandscapePicture(geometry, png, captions, svg);
}

bool WordDocument::insertImage(const QImage& picture, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    if (picture.isNull())
        return d->fail(QStringLiteral("L'image à insérer est vide."));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return d->fail(QStringLiteral("L'image à insérer ne peut pas être convertie en PNG."));
    return d->addPicture(
        {picture.width(), picture.height(), picture.dotsPerMeterX(), picture.dotsPerMeterY()}, png);
}

bool WordDocument::typeText(const QString& text, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen() || !d->insertionPoint())
        return false;
    d->typeLines(text);
    return true;
}

bool WordDocument::insertRtf(const QString& rtfPath, QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    QFile file(rtfPath);
    if (!file.open(QIODevice::ReadOnly))
        return d->fail(QStringLiteral("Le fichier \"%1\" ne peut pas être lu.")
                           .arg(QFileInfo(rtfPath).fileName()));
    const QByteArray bytes = file.readAll();
    QTextDocument text;
    RtfReader::read(bytes, &text);
    // RTF states its own default font and size; plain text takes the selection's format.
    const bool rtf = RtfReader::isRtf(bytes);
    const QFont defaultFont = text.defaultFont();
    pugi::xml_node caretNode = d->insertionPoint();
    if (!caretNode)
        return false;

    // The paragraph that goes on after the inserted ones keeps its own properties.
    pugi::xml_document original;
    if (pugi::xml_node properties = caretNode.parent().child("w:pPr"))
        original.append_copy(properties);

    QList<QTextBlock> blocks;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        blocks << block;
    // The reader gives an empty block after the last paragraph mark.
    while (!blocks.isEmpty() && blocks.last().text().isEmpty())
        blocks.removeLast();

    for (const QTextBlock& block : blocks) {
        const Qt::Alignment align = block.blockFormat().alignment();
        const char* jc = align & Qt::AlignHCenter   ? "center"
                         : align & Qt::AlignJustify ? "both"
                         : align & Qt::AlignRight   ? "right"
                                                    : "left";
        d->setAlignment(caretNode.parent(), jc);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            pugi::xml_document holder;
            pugi::xml_node rPr = holder.append_child("w:rPr");
            QStringList families = format.fontFamilies().toStringList();
            if (families.isEmpty() && rtf)
                families = defaultFont.families();
            if (!families.isEmpty()) {
                pugi::xml_node fonts = rPr.append_child("w:rFonts");
                const QByteArray family = families.first().toUtf8();
                fonts.append_attribute("w:ascii") = family.constData();
                fonts.append_attribute("w:hAnsi") = family.constData();
                fonts.append_attribute("w:cs") = family.constData();
            }
            if (format.fontWeight() >= QFont::Bold)
                rPr.append_child("w:b");
            if (format.fontItalic())
                rPr.append_child("w:i");
            if (format.foreground().style() != Qt::NoBrush)
                rPr.append_child("w:color").append_attribute("w:val") =
                    hexColour(format.foreground().color()).toUtf8().constData();
            const double points = format.hasProperty(QTextFormat::FontPointSize)
                                      ? format.fontPointSize()
                                  : rtf ? defaultFont.pointSizeF()
                                        : 0.0;
            if (points > 0) {
                const int halfPoints = qRound(points * 2);
                rPr.append_child("w:sz").append_attribute("w:val") = halfPoints;
                rPr.append_child("w:szCs").append_attribute("w:val") = halfPoints;
            }
            if (format.fontUnderline())
                rPr.append_child("w:u").append_attribute("w:val") = "single";
            d->addRun(caretNode, fragment.text(), rtf ? rPr : caretNode.child("w:rPr"));
        }
        d->breakParagraph(caretNode);
    }
    pugi::xml_node paragraph = caretNode.parent();
    paragraph.remove_child("w:pPr");
    if (original.first_child()) {
        pugi::xml_node restored = paragraph.prepend_copy(original.first_child());
        if (!blocks.isEmpty())
            restored.remove_child("w:pageBreakBefore");
    }
    return true;
}

bool WordDocument::extendLandscapeOver(const QString& bookmark, int roomTwips, QString* error) {
    const Private::Reporting reporting(*d, error);
    return d->requireOpen() && d->extendLandscapeOver(bookmark, roomTwips);
}

bool WordDocument::insertTable(const WordTable& table, QString* error) {
    const Private::Reporting reporting(*d, error);
    return d->requireOpen() && d->insertTable(table);
}

namespace {

// The text of a paragraph's runs.
QString paragraphText(pugi::xml_node paragraph) {
    QString text;
    for (pugi::xpath_node t : paragraph.select_nodes(".//w:t"))
        text += QString::fromUtf8(t.node().text().get());
    return text;
}

// The contents level of a heading paragraph (1 or 2), 0 for any other.
int headingLevel(pugi::xml_node paragraph) {
    const char* style = paragraph.child("w:pPr").child("w:pStyle").attribute("w:val").value();
    if (std::strcmp(style, "Heading1") == 0)
        return 1;
    if (std::strcmp(style, "Heading2") == 0)
        return 2;
    return 0;
}

void setParagraphStyle(pugi::xml_node paragraph, const char* style) {
    pugi::xml_node pPr = paragraph.child("w:pPr");
    if (!pPr)
        pPr = paragraph.prepend_child("w:pPr");
    pugi::xml_node pStyle = pPr.child("w:pStyle");
    if (!pStyle) {
        pStyle = pPr.prepend_child("w:pStyle");
        pStyle.append_attribute("w:val");
    }
    pStyle.attribute("w:val") = style;
}

pugi::xml_node textRun(pugi::xml_node parent, pugi::xml_node before, const QString& text) {
    pugi::xml_node run =
        before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    pugi::xml_node t = run.append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = text.toUtf8().constData();
    return run;
}

} // namespace

void WordDocument::fillTableOfContents() {
    if (!d->open)
        return;
    pugi::xml_node instruction;
    for (pugi::xpath_node found : d->document.select_nodes("//w:instrText"))
        if (QString::fromUtf8(found.node().text().get())
                .trimmed()
                .startsWith(QLatin1String("TOC"))) {
            instruction = found.node();
            break;
        }
    if (!instruction)
        return;
    pugi::xml_node first = instruction.parent().parent();
    if (!isElement(first, "w:p") || !isElement(first.parent(), "w:body"))
        return;
    // The field's separator and end, in document order after the instruction.
    pugi::xml_node separate, end;
    int depth = 0;
    for (pugi::xml_node p = first; p && !end; p = p.next_sibling()) {
        if (!isElement(p, "w:p"))
            continue;
        for (pugi::xml_node run = p == first ? instruction.parent().next_sibling()
                                             : p.first_child();
             run; run = run.next_sibling()) {
            const char* type = run.child("w:fldChar").attribute("w:fldCharType").value();
            if (std::strcmp(type, "begin") == 0) {
                ++depth;
            } else if (std::strcmp(type, "separate") == 0 && depth == 0) {
                separate = run;
            } else if (std::strcmp(type, "end") == 0) {
                if (depth-- == 0) {
                    end = run;
                    break;
                }
            }
        }
    }
    if (!separate || !end || separate.parent() != first)
        return;
    // Headings after the field, in order.
    QList<std::pair<int, QString>> headings;
    for (pugi::xml_node p = end.parent().next_sibling(); p; p = p.next_sibling())
        if (const int level = headingLevel(p); level > 0)
            if (const QString text = paragraphText(p).trimmed(); !text.isEmpty())
                headings.append({level, text});
    if (headings.isEmpty())
        return;
    // Down to one paragraph holding [begin][instruction][separate][end].
    pugi::xml_node last = end.parent();
    while (separate.next_sibling() && separate.next_sibling() != end)
        first.remove_child(separate.next_sibling());
    if (last != first) {
        while (first.next_sibling() != last)
            first.parent().remove_child(first.next_sibling());
        first.append_move(end);
        if (!last.select_node(".//w:r|.//w:bookmarkStart|.//w:bookmarkEnd").node())
            last.parent().remove_child(last);
    }
    // One paragraph a heading; the field ends with the last one.
    pugi::xml_node paragraph = first;
    for (int i = 0; i < headings.size(); ++i) {
        const auto& [level, text] = headings[i];
        if (i > 0) {
            pugi::xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
            next.append_move(end);
            paragraph = next;
        }
        setParagraphStyle(paragraph, level == 1 ? "TOC1" : "TOC2");
        textRun(paragraph, end, text);
    }
}

WordTextWidths WordDocument::textWidths() const {
    return d->textWidths();
}

QByteArray WordDocument::withSvgPictures(const QByteArray& docx) {
    if (docx.isEmpty())
        return {};
    // libzip keeps the unchanged start of the package when it writes the new one, and
    // frees it with the buffer: the buffer is its own.
    void* bytes = std::malloc(size_t(docx.size()));
    if (!bytes)
        return {};
    std::memcpy(bytes, docx.constData(), size_t(docx.size()));
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(bytes, zip_uint64_t(docx.size()), 1, &zipError);
    if (!source)
        std::free(bytes);
    zip_t* archive = source ? zip_open_from_source(source, 0, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!archive) {
        if (source)
            zip_source_free(source);
        return {};
    }
    zip_source_keep(source);
    QByteArray data;
    pugi::xml_document document;
    if (readEntry(archive, kDocumentPart, &data) != EntryRead::Read || !parseXml(document, data)) {
        zip_discard(archive);
        zip_source_free(source);
        return {};
    }
    bool changed = false;
    for (pugi::xpath_node found : document.select_nodes("//a:blip[a:extLst/a:ext/asvg:svgBlip]")) {
        pugi::xml_node blip = found.node();
        const pugi::xml_node svg = blip.child("a:extLst").child("a:ext").child("asvg:svgBlip");
        blip.attribute("r:embed") = svg.attribute("r:embed").value();
        blip.remove_child("a:extLst");
        changed = true;
    }
    if (!changed) {
        zip_discard(archive);
        zip_source_free(source);
        return docx;
    }
    const QByteArray xml = serialize(document);
    zip_source_t* part = zip_source_buffer(archive, xml.constData(), zip_uint64_t(xml.size()), 0);
    QByteArray package;
    bool ok = part && zip_file_add(archive, kDocumentPart, part, ZIP_FL_OVERWRITE) >= 0;
    if (!ok && part)
        zip_source_free(part);
    if (ok && zip_close(archive) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        ok = zip_source_stat(source, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
             zip_source_open(source) == 0;
        if (ok) {
            package.resize(qsizetype(st.size));
            ok = zip_source_read(source, package.data(), st.size) == zip_int64_t(st.size);
            zip_source_close(source);
        }
    } else {
        zip_discard(archive);
        ok = false;
    }
    zip_source_free(source);
    return ok ? package : QByteArray();
}

bool WordDocument::save(QString* error) {
    const Private::Reporting reporting(*d, error);
    if (!d->requireOpen())
        return false;
    // The caret stays out of the file; it comes back where it was afterwards.
    pugi::xml_node caretNode = d->caret();
    pugi::xml_document caretCopy;
    pugi::xml_node caretParent, caretNext;
    if (caretNode) {
        caretCopy.append_copy(caretNode);
        caretParent = caretNode.parent();
        caretNext = caretNode.next_sibling();
        caretParent.remove_child(caretNode);
    }
    QMap<QString, QByteArray> parts = d->newMedia;
    {
        pugi::xml_document saved;
        saved.reset(d->document);
        Private::endWithoutBlankPage(saved.child("w:document").child("w:body"));
        parts.insert(QString::fromLatin1(kDocumentPart), serialize(saved));
    }
    parts.insert(QString::fromLatin1(kRelsPart), serialize(d->rels));
    parts.insert(QString::fromLatin1(kTypesPart), serialize(d->types));
    if (caretParent) {
        if (caretNext)
            caretParent.insert_copy_before(caretCopy.first_child(), caretNext);
        else
            caretParent.append_copy(caretCopy.first_child());
    }

    // The package is built in memory from the template and written in one go: a failure
    // on the way leaves whatever file is at the path as it was.
    const QString failed = QStringLiteral("Le document « %1 » ne peut pas être préparé : %2")
                               .arg(QFileInfo(d->workPath).fileName());
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(
        d->templateBytes.constData(), zip_uint64_t(d->templateBytes.size()), 0, &zipError);
    zip_t* archive = source ? zip_open_from_source(source, 0, &zipError) : nullptr;
    if (!archive) {
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        if (source)
            zip_source_free(source);
        return d->fail(failed.arg(reason));
    }
    zip_error_fini(&zipError);
    zip_source_keep(source); // the written package is read back from it after closing
    auto abandon = [&](const QString& reason) {
        zip_discard(archive);
        zip_source_free(source);
        return d->fail(failed.arg(reason));
    };
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The buffers live in `parts` until the archive is closed.
        zip_source_t* part =
            zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t index = part ? zip_file_add(archive, it.key().toUtf8().constData(), part,
                                                      ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                       : -1;
        if (index < 0) {
            const QString reason = QString::fromLocal8Bit(zip_strerror(archive));
            if (part)
                zip_source_free(part);
            return abandon(reason);
        }
        // A PNG is compressed already: deflating a large grid's picture again costs
        // seconds for nothing. An SVG is text, and deflates well.
        if (d->newMedia.contains(it.key()) && it.key().endsWith(QLatin1String(".png")))
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        return abandon(QString::fromLocal8Bit(zip_strerror(archive)));
    QByteArray package;
    zip_stat_t st;
    zip_stat_init(&st);
    bool read = zip_source_stat(source, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                zip_source_open(source) == 0;
    if (read) {
        package.resize(qsizetype(st.size));
        read = zip_source_read(source, package.data(), st.size) == zip_int64_t(st.size);
        zip_source_close(source);
    }
    zip_source_free(source);
    if (!read)
        return d->fail(failed.arg(QStringLiteral("le paquet produit ne peut pas être relu")));
    QString writeError;
    if (!SafeWrite::writeFile(d->workPath, package, &writeError))
        return d->fail(writeError);
    return true;
}

} // namespace zetan
