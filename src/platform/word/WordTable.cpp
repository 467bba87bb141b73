#include "WordTableXml.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace zetan::wordxml {

namespace {

// Thin grey lines around every cell, and a little room between a cell's border and its text.
const char* const kBorderColour = "808080";
constexpr int kBorderEighths = 4;
constexpr int kCellMarginTwips = 57; // 1 mm

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

QByteArray hex(const QColor& colour) {
    return QString::asprintf("%02X%02X%02X", colour.red(), colour.green(), colour.blue()).toUtf8();
}

// The text of a run: line feeds become line breaks, control characters are left out (they
// have no place in XML).
void addText(pugi::xml_node run, const QString& text) {
    const QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        QString clean;
        for (QChar c : lines[i])
            clean += c == QLatin1Char('\t') ? QChar(' ') : c;
        clean.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() >= 0xFFFE; });
        if (clean.isEmpty())
            continue;
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(utf8(clean).constData());
    }
}

const char* justification(WordTableCell::Alignment alignment) {
    switch (alignment) {
    case WordTableCell::Alignment::Centre:
        return "center";
    case WordTableCell::Alignment::Right:
        return "right";
    default:
        return "left";
    }
}

// The table is written as text and stays text until the document is saved: as a tree of
// nodes, a grid of thousands of cells took most of a report's time and memory.
class Xml {
public:
    QByteArray bytes;

    Xml& operator<<(const char* text) {
        bytes.append(text);
        return *this;
    }
    Xml& operator<<(int value) {
        bytes.append(QByteArray::number(value));
        return *this;
    }
    // Text content, escaped as the document's writer escapes it.
    void escaped(const QByteArray& text) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char* entity = text[i] == '&'   ? "&amp;"
                                 : text[i] == '<' ? "&lt;"
                                 : text[i] == '>' ? "&gt;"
                                                  : nullptr;
            if (!entity)
                continue;
            bytes.append(text.constData() + from, i - from).append(entity);
            from = i + 1;
        }
        bytes.append(text.constData() + from, text.size() - from);
    }
    void width(const char* name, int twips) {
        *this << "<" << name << " w:w=\"" << twips << "\" w:type=\"dxa\"/>";
    }
};

// Run properties: bold first, then the size (the schema's order).
void addRunProperties(Xml& xml, bool bold, int size) {
    xml << "<w:rPr>";
    if (bold)
        xml << "<w:b/><w:bCs/>";
    xml << "<w:sz w:val=\"" << size << "\"/><w:szCs w:val=\"" << size << "\"/></w:rPr>";
}

// The text of a run as addText writes it.
void addText(Xml& xml, const QString& text) {
    const QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml << "<w:br/>";
        QString clean;
        for (QChar c : lines[i])
            clean += c == QLatin1Char('\t') ? QChar(' ') : c;
        clean.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() >= 0xFFFE; });
        if (clean.isEmpty())
            continue;
        xml << "<w:t xml:space=\"preserve\">";
        xml.escaped(utf8(clean));
        xml << "</w:t>";
    }
}

void addCell(Xml& xml, const WordTableCell& cell, int span, int width, int size) {
    xml << "<w:tc><w:tcPr>";
    xml.width("w:tcW", width);
    if (span > 1)
        xml << "<w:gridSpan w:val=\"" << span << "\"/>";
    if (cell.fill.isValid())
        xml << "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" << hex(cell.fill).constData()
            << "\"/>";
    xml << "<w:vAlign w:val=\"center\"/></w:tcPr>";
    // Every cell holds a paragraph, even an empty one; the paragraph mark's size sets an
    // empty cell's height.
    xml << "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
           "w:lineRule=\"auto\"/><w:jc w:val=\""
        << justification(cell.alignment) << "\"/><w:rPr><w:sz w:val=\"" << size
        << "\"/><w:szCs w:val=\"" << size << "\"/></w:rPr></w:pPr>";
    if (!cell.text.isEmpty()) {
        xml << "<w:r>";
        addRunProperties(xml, cell.bold, size);
        addText(xml, cell.text);
        xml << "</w:r>";
    }
    xml << "</w:p></w:tc>";
}

} // namespace

int halfPoints(const WordTable& table) {
    const double points = std::max(table.fontSize, WordTable::MinFontSize);
    return int(std::floor(points * 2 + 1e-9));
}

void fillTable(pugi::xml_node tbl, const WordTable& table) {
    const int size = halfPoints(table);
    const qsizetype columns = table.columnWidths.size();
    QList<int> widths;
    for (int w : table.columnWidths)
        widths << std::max(w, 1);

    Xml xml;
    xml.bytes.reserve(1024 + table.rows.size() * columns * 400);
    int total = 0;
    for (int w : widths)
        total += w;
    xml << "<w:tblPr>";
    xml.width("w:tblW", total);
    xml << "<w:tblBorders>";
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        xml << "<" << side << " w:val=\"single\" w:sz=\"" << kBorderEighths
            << "\" w:space=\"0\" w:color=\"" << kBorderColour << "\"/>";
    // Fixed: the widths are ours, the text wraps inside them.
    xml << "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>";
    xml.width("w:left", kCellMarginTwips);
    xml.width("w:right", kCellMarginTwips);
    xml << "</w:tblCellMar><w:tblLook w:val=\"0000\" w:firstRow=\"0\" w:lastRow=\"0\" "
           "w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"1\" w:noVBand=\"1\"/></w:tblPr>";

    xml << "<w:tblGrid>";
    for (int w : widths)
        xml << "<w:gridCol w:w=\"" << w << "\"/>";
    xml << "</w:tblGrid>";

    // Only the rows at the top repeat: a header row further down is a plain row.
    bool inHeader = true;
    for (const WordTableRow& row : table.rows) {
        xml << "<w:tr><w:trPr><w:cantSplit/>";
        inHeader = inHeader && row.header;
        if (inHeader)
            xml << "<w:tblHeader/>";
        xml << "</w:trPr>";
        qsizetype column = 0;
        for (qsizetype i = 0; i < row.cells.size() && column < columns; ++i) {
            const WordTableCell& cell = row.cells[i];
            const bool last = i + 1 == row.cells.size();
            qsizetype span = std::clamp<qsizetype>(cell.span, 1, columns - column);
            if (last)
                span = columns - column;
            int width = 0;
            for (qsizetype c = column; c < column + span; ++c)
                width += widths[c];
            addCell(xml, cell, int(span), width, size);
            column += span;
        }
        // A row without cells still covers the table.
        if (column < columns) {
            int width = 0;
            for (qsizetype c = column; c < columns; ++c)
                width += widths[c];
            addCell(xml, WordTableCell{}, int(columns - column), width, size);
        }
        xml << "</w:tr>";
    }
    tbl.append_child(kTableText)
        .append_child(pugi::node_cdata)
        .set_value(xml.bytes.constData(), size_t(xml.bytes.size()));
}

QByteArray withTablesInline(QByteArray xml) {
    // The text of a table holds no "]]>": its ">" are all escaped or end a tag.
    const QByteArray open = QByteArray("<") + kTableText + "><![CDATA[";
    const QByteArray close = QByteArray("]]></") + kTableText + ">";
    qsizetype read = xml.indexOf(open);
    if (read < 0)
        return xml;
    // Every step shortens the text: it is moved down in place.
    char* data = xml.data();
    qsizetype write = read;
    while (read < xml.size()) {
        const qsizetype from = read + open.size();
        const qsizetype end = xml.indexOf(close, from);
        if (end < 0)
            break; // not one of ours: left as it is
        std::memmove(data + write, data + from, size_t(end - from));
        write += end - from;
        read = end + close.size();
        qsizetype next = xml.indexOf(open, read);
        if (next < 0)
            next = xml.size();
        std::memmove(data + write, data + read, size_t(next - read));
        write += next - read;
        read = next;
    }
    if (read < xml.size()) {
        std::memmove(data + write, data + read, size_t(xml.size() - read));
        write += xml.size() - read;
    }
    xml.truncate(write);
    return xml;
}

void fillTitle(pugi::xml_node paragraph, const WordTable& table) {
    pugi::xml_node pPr = paragraph.append_child("w:pPr");
    pPr.append_child("w:keepNext");
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = 120;
    spacing.append_attribute("w:after") = 60;
    pugi::xml_node run = paragraph.append_child("w:r");
    pugi::xml_node rPr = run.append_child("w:rPr");
    rPr.append_child("w:b");
    addText(run, table.title);
}

} // namespace zetan::wordxml
