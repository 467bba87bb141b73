#include "WordTableXml.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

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

void setVal(pugi::xml_node node, const char* value) {
    node.append_attribute("w:val") = value;
}

void setVal(pugi::xml_node node, int value) {
    node.append_attribute("w:val") = value;
}

void addWidth(pugi::xml_node parent, const char* name, int twips) {
    pugi::xml_node w = parent.append_child(name);
    w.append_attribute("w:w") = twips;
    w.append_attribute("w:type") = "dxa";
}

// Run properties: bold first, then the size (the schema's order).
void addRunProperties(pugi::xml_node run, bool bold, int size) {
    pugi::xml_node rPr = run.append_child("w:rPr");
    if (bold) {
        rPr.append_child("w:b");
        rPr.append_child("w:bCs");
    }
    setVal(rPr.append_child("w:sz"), size);
    setVal(rPr.append_child("w:szCs"), size);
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

void addCell(pugi::xml_node tr, const WordTableCell& cell, int span, int width, int size) {
    pugi::xml_node tc = tr.append_child("w:tc");
    pugi::xml_node tcPr = tc.append_child("w:tcPr");
    addWidth(tcPr, "w:tcW", width);
    if (span > 1)
        setVal(tcPr.append_child("w:gridSpan"), span);
    if (cell.fill.isValid()) {
        pugi::xml_node shd = tcPr.append_child("w:shd");
        shd.append_attribute("w:val") = "clear";
        shd.append_attribute("w:color") = "auto";
        shd.append_attribute("w:fill") = hex(cell.fill).constData();
    }
    setVal(tcPr.append_child("w:vAlign"), "center");
    // Every cell holds a paragraph, even an empty one.
    pugi::xml_node p = tc.append_child("w:p");
    pugi::xml_node pPr = p.append_child("w:pPr");
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = 0;
    spacing.append_attribute("w:after") = 0;
    spacing.append_attribute("w:line") = 240;
    spacing.append_attribute("w:lineRule") = "auto";
    setVal(pPr.append_child("w:jc"), justification(cell.alignment));
    // The paragraph mark's size sets an empty cell's height.
    pugi::xml_node markProperties = pPr.append_child("w:rPr");
    setVal(markProperties.append_child("w:sz"), size);
    setVal(markProperties.append_child("w:szCs"), size);
    if (cell.text.isEmpty())
        return;
    pugi::xml_node run = p.append_child("w:r");
    addRunProperties(run, cell.bold, size);
    addText(run, cell.text);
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

    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    int total = 0;
    for (int w : widths)
        total += w;
    addWidth(tblPr, "w:tblW", total);
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node border = borders.append_child(side);
        border.append_attribute("w:val") = "single";
        border.append_attribute("w:sz") = kBorderEighths;
        border.append_attribute("w:space") = 0;
        border.append_attribute("w:color") = kBorderColour;
    }
    // Fixed: the widths are ours, the text wraps inside them.
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node margins = tblPr.append_child("w:tblCellMar");
    addWidth(margins, "w:left", kCellMarginTwips);
    addWidth(margins, "w:right", kCellMarginTwips);
    pugi::xml_node look = tblPr.append_child("w:tblLook");
    setVal(look, "0000");
    look.append_attribute("w:firstRow") = 0;
    look.append_attribute("w:lastRow") = 0;
    look.append_attribute("w:firstColumn") = 0;
    look.append_attribute("w:lastColumn") = 0;
    look.append_attribute("w:noHBand") = 1;
    look.append_attribute("w:noVBand") = 1;

    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int w : widths)
        grid.append_child("w:gridCol").append_attribute("w:w") = w;

    // Only the rows at the top repeat: a header row further down is a plain row.
    bool inHeader = true;
    for (const WordTableRow& row : table.rows) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        pugi::xml_node trPr = tr.append_child("w:trPr");
        trPr.append_child("w:cantSplit");
        inHeader = inHeader && row.header;
        if (inHeader)
            trPr.append_child("w:tblHeader");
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
            addCell(tr, cell, int(span), width, size);
            column += span;
        }
        // A row without cells still covers the table.
        if (column < columns) {
            int width = 0;
            for (qsizetype c = column; c < columns; ++c)
                width += widths[c];
            addCell(tr, WordTableCell{}, int(columns - column), width, size);
        }
    }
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
