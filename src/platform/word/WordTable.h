#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace zetan {

// A table as a document shows it, before it becomes WordprocessingML: rows of cells with
// their looks, and the width of each column. WordDocument::insertTable puts it in.
struct WordTableCell {
    enum class Alignment { Left, Centre, Right };
    QString text; // a line feed starts a new line in the cell
    bool bold = false;
    Alignment alignment = Alignment::Left;
    QColor fill;  // invalid: no fill
    int span = 1; // columns the cell covers
};

struct WordTableRow {
    QList<WordTableCell> cells;
    // Header rows come first and are repeated at the top of every page the table runs on.
    bool header = false;
};

struct WordTable {
    // A paragraph just above the table, kept on its page; none when empty.
    QString title;
    QList<int> columnWidths; // twips
    QList<WordTableRow> rows;
    // Points, never under MinFontSize (a half-point grain).
    double fontSize = 9;
    // In a landscape section of its own (a table inside another table's cell stays in its
    // page's orientation).
    bool landscape = false;

    static constexpr double MinFontSize = 8;

    int width() const {
        int sum = 0;
        for (int w : columnWidths)
            sum += w;
        return sum;
    }
};

// The width text may take on a page of the document, in twips: upright, and turned to
// landscape with the same margins.
struct WordTextWidths {
    int portrait = 0;
    int landscape = 0;
};

} // namespace zetan
