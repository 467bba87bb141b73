/*
 * Moves blocks of grid cells to and from the clipboard and applies paste, fill and clear edits to
 * a GridModel. A copy is written in three forms at once: tab-separated text, an HTML table, and a
 * private binary block that also carries background, bold, alignment and the source position.
 * Reading prefers the private form, then text, then HTML. Paste and fill build a list of Targets,
 * shift formula references by how far each cell moves, and pass them to apply, which asks accept
 * about every cell before changing any.
 */
#include "GridClipboard.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace zetan::GridClipboard {

namespace {

constexpr quint32 PrivateMagic = 0x7a63656c; // "zcel"
constexpr quint32 PrivateVersion = 1;

// Corners given in any order are sorted. Example: {5, 9, 2, 3} gives {2, 3, 5, 9}.
CellRange normalised(const CellRange& r) {
    return {std::min(r.col1, r.col2), std::min(r.row1, r.row2), std::max(r.col1, r.col2),
            std::max(r.row1, r.row2)};
}

// Expects a normalised range.
bool inGrid(const GridModel& grid, const CellRange& r) {
    return r.col1 >= 0 && r.row1 >= 0 && r.col2 < grid.columnCount() && r.row2 < grid.rowCount();
}

// Quotes only when a tab, line break or leading quote would otherwise split or change the field on
// reading; inner quotes are doubled. Example: "x becomes """x", which fromTsv reads back as "x. A
// quote inside a field, as in a"b, is left alone.
QString quotedField(const QString& text) {
    if (!text.contains('\t') && !text.contains('\n') && !text.contains('\r') &&
        !text.startsWith('"'))
        return text;
    QString quoted = text;
    quoted.replace('"', QLatin1String("\"\""));
    return '"' + quoted + '"';
}

// Every row as long as the longest: spreadsheets drop trailing empty fields.
void squared(Block& block) {
    size_t width = 0;
    for (const auto& row : block.cells)
        width = std::max(width, row.size());
    for (auto& row : block.cells)
        row.resize(width);
    // Rows that are all empty leave no columns, and the block becomes one with no rows at all.
    if (width == 0)
        block.cells.clear();
}

Cell textCell(const QString& text) {
    Cell cell;
    cell.text = text;
    return cell;
}

struct Target {
    int col, row;
    Cell cell;
};

// Two passes. First, accept may rewrite each text or refuse it, and one refusal returns nullopt
// with its reason before anything is touched or any undo step is opened. Then every change is
// written inside a single GridUndoGroup named stepText. The result lists only cells whose text
// changed, not cells whose look alone changed.
std::optional<std::vector<QPoint>> apply(GridModel& grid, const std::vector<Target>& targets,
                                         const Accept& accept, QString* message,
                                         const QString& stepText) {
    // Checked first, all of them: a refused cell leaves the whole grid as it was.
    std::vector<QString> texts;
    texts.reserve(targets.size());
    for (const Target& t : targets) {
        QString refusal;
        std::optional<QString> text = t.cell.text;
        if (accept)
            text = accept(t.col, t.row, t.cell.text, &refusal);
        if (!text) {
            if (message)
                *message = QStringLiteral("Rien n'a été modifié : %1").arg(refusal);
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    std::vector<QPoint> changed;
    GridUndoGroup step(grid, stepText);
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        // Equal texts are neither set nor reported.
        if (grid.text(t.col, t.row) != texts[i]) {
            grid.setText(t.col, t.row, texts[i]);
            changed.push_back({t.col, t.row});
        }
        if (t.cell.hasLook) {
            if (grid.background(t.col, t.row) != t.cell.background)
                grid.setBackground(t.col, t.row, t.cell.background);
            if (grid.isBold(t.col, t.row) != t.cell.bold)
                grid.setBold(t.col, t.row, t.cell.bold);
            if (grid.alignment(t.col, t.row) != t.cell.alignment)
                grid.setAlignment(t.col, t.row, t.cell.alignment);
        }
    }
    return changed;
}

// hasLook is set, so copies carry background, bold and alignment.
Cell cellOf(const GridModel& grid, int col, int row) {
    return {grid.text(col, row), true, grid.background(col, row), grid.isBold(col, row),
            grid.alignment(col, row)};
}

} // namespace

// A range outside the grid gives an empty block. Otherwise the block records its top-left source
// cell, which paste uses to shift formulas.
Block copy(const GridModel& grid, const CellRange& range) {
    const CellRange r = normalised(range);
    Block block;
    if (!inGrid(grid, r))
        return block;
    block.column = r.col1;
    block.row = r.row1;
    for (int row = r.row1; row <= r.row2; ++row) {
        std::vector<Cell>& cells = block.cells.emplace_back();
        for (int col = r.col1; col <= r.col2; ++col)
            cells.push_back(cellOf(grid, col, row));
    }
    return block;
}

// Reads valueText, whereas copy reads text. Rows are joined by "\n", with no trailing line end.
QString toTsv(const GridModel& grid, const CellRange& range) {
    const CellRange r = normalised(range);
    if (!inGrid(grid, r))
        return {};
    QStringList lines;
    for (int row = r.row1; row <= r.row2; ++row) {
        QStringList fields;
        for (int col = r.col1; col <= r.col2; ++col)
            fields << quotedField(grid.valueText(col, row));
        lines << fields.join('\t');
    }
    return lines.join('\n');
}

// Style is written only for a valid background or a non-default alignment. Text is escaped first,
// then its line breaks become <br>, so the tags added are not escaped.
QString toHtml(const GridModel& grid, const CellRange& range) {
    const CellRange r = normalised(range);
    if (!inGrid(grid, r))
        return {};
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
    for (int row = r.row1; row <= r.row2; ++row) {
        html += QLatin1String("<tr>");
        for (int col = r.col1; col <= r.col2; ++col) {
            QStringList style;
            if (const QColor fill = grid.background(col, row); fill.isValid())
                style << QStringLiteral("background-color:%1").arg(fill.name());
            if (grid.alignment(col, row) == CellAlignment::Right)
                style << QStringLiteral("text-align:right");
            else if (grid.alignment(col, row) == CellAlignment::Centre)
                style << QStringLiteral("text-align:center");
            QString text = grid.valueText(col, row).toHtmlEscaped();
            text.replace('\n', QLatin1String("<br>"));
            if (grid.isBold(col, row))
                text = QLatin1String("<b>") + text + QLatin1String("</b>");
            html += style.isEmpty() ? QStringLiteral("<td>")
                                    : QStringLiteral("<td style=\"%1\">").arg(style.join(';'));
            html += text + QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    return html + QLatin1String("</table></body></html>");
}

// Header first (magic, version, source position, height, width), then each cell row by row in the
// order fromPrivate reads it.
QByteArray toPrivate(const Block& block) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << PrivateMagic << PrivateVersion << qint32(block.column) << qint32(block.row)
        << qint32(block.height()) << qint32(block.width());
    for (const auto& row : block.cells)
        for (const Cell& c : row)
            out << c.text << c.background << c.bold << qint32(c.alignment);
    return data;
}

// The header is checked against the grid's limits before any allocation, so a damaged header
// cannot request a huge block. A read failure or an alignment outside 0 to 2 anywhere rejects the
// whole block.
std::optional<Block> fromPrivate(const QByteArray& data) {
    QDataStream in(data);
    quint32 magic = 0, version = 0;
    qint32 column = 0, row = 0, height = 0, width = 0;
    in >> magic >> version >> column >> row >> height >> width;
    if (in.status() != QDataStream::Ok || magic != PrivateMagic || version != PrivateVersion ||
        height <= 0 || width <= 0 || height > GridModel::MaxRows || width > GridModel::MaxColumns ||
        qint64(height) * width > GridModel::MaxCells)
        return std::nullopt;
    Block block;
    block.column = column;
    block.row = row;
    block.cells.resize(size_t(height));
    for (auto& cells : block.cells) {
        cells.resize(size_t(width));
        for (Cell& c : cells) {
            qint32 alignment = 0;
            in >> c.text >> c.background >> c.bold >> alignment;
            if (in.status() != QDataStream::Ok || alignment < 0 || alignment > 2)
                return std::nullopt;
            c.alignment = CellAlignment(alignment);
            c.hasLook = true;
        }
    }
    return block;
}

// Fields are split on tabs and rows on \n, \r or \r\n. A field counts as quoted only if it starts
// with a quote and its closing quote is followed by a tab, a line end or the end of text.
// Otherwise it is read as typed: "a"b stays "a"b. Example: "1\t2\n3" gives rows [1, 2] and [3],
// which squared pads to [3, ""].
Block fromTsv(const QString& text) {
    Block block;
    std::vector<Cell> row;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool fieldStart = true;
    auto endField = [&] {
        row.push_back(textCell(field));
        field.clear();
        fieldStart = true;
    };
    auto endRow = [&] {
        endField();
        block.cells.push_back(std::move(row));
        row.clear();
    };
    while (i < n) {
        const QChar c = text[i];
        if (fieldStart && c == '"') {
            // Quoted: up to the closing quote, "" being one quote.
            qsizetype j = i + 1;
            QString quoted;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        quoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                quoted += text[j++];
            }
            const qsizetype after = j + 1;
            if (closed &&
                (after >= n || text[after] == '\t' || text[after] == '\n' || text[after] == '\r')) {
                field = quoted;
                i = after;
                fieldStart = false;
                continue;
            }
            // Not a quoted field after all: read as typed.
        }
        fieldStart = false;
        if (c == '\t') {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
        ++i;
    }
    // A trailing line end leaves the field and row empty, so it adds no empty last row.
    if (!field.isEmpty() || !row.empty())
        endRow();
    squared(block);
    return block;
}

Block fromHtml(const QString& html) {
    Block block;
    QTextDocument document;
    document.setHtml(html);
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    // Only the first table among the root frame's direct children is read.
    if (!table) {
        // A word processor's plain paragraph: one cell per line.
        const QString text = document.toPlainText();
        return text.trimmed().isEmpty() ? block : fromTsv(text);
    }
    for (int r = 0; r < table->rows(); ++r) {
        std::vector<Cell>& cells = block.cells.emplace_back();
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QString text;
            // A merged cell's text goes to its top-left position; the other positions it covers
            // stay empty, which keeps the block rectangular.
            if (cell.row() == r && cell.column() == c) {
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                text = cursor.selectedText().replace(QChar::ParagraphSeparator, '\n').trimmed();
            }
            cells.push_back(textCell(text));
        }
    }
    squared(block);
    return block;
}

QMimeData* mimeData(const GridModel& grid, const CellRange& range) {
    // Newly allocated; the caller owns it.
    auto* data = new QMimeData;
    data->setText(toTsv(grid, range));
    data->setHtml(toHtml(grid, range));
    data->setData(MimeType, toPrivate(copy(grid, range)));
    return data;
}

Block fromMimeData(const QMimeData& data) {
    // A private block that fails to read falls through to text, then HTML.
    if (data.hasFormat(MimeType))
        if (std::optional<Block> block = fromPrivate(data.data(MimeType)))
            return *block;
    if (data.hasText())
        return fromTsv(data.text());
    if (data.hasHtml())
        return fromHtml(data.html());
    return {};
}

// Non-formula text and zero moves are returned as they are. Columns are rewritten first, then
// rows. Example: =B2 moved up two rows puts row 2 at 0, which is below 1, so the reference becomes
// #REF!.
QString moveFormula(const QString& text, int dCol, int dRow) {
    if (!text.startsWith('=') || (dCol == 0 && dRow == 0))
        return text;
    // Column 0 and row 0 hold the titles: a reference moved there is gone.
    auto shift = [](int d) { return [d](int i) { return i + d >= 1 ? i + d : -1; }; };
    QString moved = text;
    if (dCol != 0)
        moved = Formula::rewrite(moved, false, shift(dCol));
    if (dRow != 0)
        moved = Formula::rewrite(moved, true, shift(dRow));
    return moved;
}

std::optional<std::vector<QPoint>> paste(GridModel& grid, const Block& block,
                                         const CellRange& target, const Accept& accept,
                                         QString* message) {
    if (block.width() == 0) {
        if (message)
            *message = QStringLiteral("Le presse-papiers ne contient aucune cellule à coller.");
        return std::nullopt;
    }
    const CellRange t = normalised(target);
    const int bw = block.width(), bh = block.height();
    const int tw = t.col2 - t.col1 + 1, th = t.row2 - t.row1 + 1;
    // The block is tiled when the target's width and height are multiples of the block's;
    // otherwise only one block is pasted at the target's top-left. Example: a 2-wide, 1-high block
    // on a 4 by 3 target fills all twelve cells; on a 3 by 3 target it fills only 2 by 1. A
    // single-cell block always fills the whole target.
    const bool repeat = tw % bw == 0 && th % bh == 0;
    const CellRange area{t.col1, t.row1, t.col1 + (repeat ? tw : bw) - 1,
                         t.row1 + (repeat ? th : bh) - 1};
    if (!inGrid(grid, area)) {
        if (message)
            *message = QStringLiteral("Rien n'a été collé : les %1 lignes et %2 colonnes copiées "
                                      "dépassent la grille à partir de la cellule %3.")
                           .arg(bh)
                           .arg(bw)
                           .arg(cellName(t.col1, t.row1));
        return std::nullopt;
    }
    std::vector<Target> targets;
    targets.reserve(size_t(area.col2 - area.col1 + 1) * size_t(area.row2 - area.row1 + 1));
    for (int row = area.row1; row <= area.row2; ++row)
        for (int col = area.col1; col <= area.col2; ++col) {
            const int i = (row - area.row1) % bh, j = (col - area.col1) % bw;
            Cell cell = block.cells[size_t(i)][size_t(j)];
            // Formulas are shifted only when block.column is not negative, as copy sets it.
            // Example: a cell copied from column 3, row 5 and pasted at column 5, row 7 moves its
            // references by 2 and 2.
            if (block.column >= 0)
                cell.text = moveFormula(cell.text, col - (block.column + j), row - (block.row + i));
            targets.push_back({col, row, std::move(cell)});
        }
    return apply(grid, targets, accept, message, QStringLiteral("Coller"));
}

namespace {

// Each target takes the whole source cell, look included, from the first row of the range for down
// or the first column for right, with its formula shifted by the distance.
std::optional<std::vector<QPoint>> fill(GridModel& grid, const CellRange& range, bool down,
                                        const Accept& accept, QString* message) {
    CellRange r = normalised(range);
    // One row (column) selected: the one before it is the source.
    if (down ? r.row1 == r.row2 : r.col1 == r.col2) {
        if (down)
            --r.row1;
        else
            --r.col1;
    }
    const int firstData = down ? grid.fixedRowCount() : grid.fixedColumnCount();
    // The source must lie inside the grid and past the fixed header rows or columns.
    if (!inGrid(grid, r) || (down ? r.row1 : r.col1) < firstData) {
        if (message)
            *message = down ? QStringLiteral("Il n'y a pas de ligne à recopier vers le bas.")
                            : QStringLiteral("Il n'y a pas de colonne à recopier vers la droite.");
        return std::nullopt;
    }
    std::vector<Target> targets;
    for (int row = down ? r.row1 + 1 : r.row1; row <= r.row2; ++row)
        for (int col = down ? r.col1 : r.col1 + 1; col <= r.col2; ++col) {
            const int srcCol = down ? col : r.col1, srcRow = down ? r.row1 : row;
            Cell cell = cellOf(grid, srcCol, srcRow);
            cell.text = moveFormula(cell.text, col - srcCol, row - srcRow);
            targets.push_back({col, row, std::move(cell)});
        }
    return apply(grid, targets, accept, message,
                 down ? QStringLiteral("Recopier vers le bas")
                      : QStringLiteral("Recopier vers la droite"));
}

} // namespace

std::optional<std::vector<QPoint>> fillDown(GridModel& grid, const CellRange& range,
                                            const Accept& accept, QString* message) {
    return fill(grid, range, true, accept, message);
}

std::optional<std::vector<QPoint>> fillRight(GridModel& grid, const CellRange& range,
                                             const Accept& accept, QString* message) {
    return fill(grid, range, false, accept, message);
}

// A range outside the grid succeeds with no changes rather than failing. Only cells with text are
// targeted, each with a blank Cell. accept may still refuse, and then nothing is cleared.
std::optional<std::vector<QPoint>> clearCells(GridModel& grid, const CellRange& range,
                                              const Accept& accept, QString* message,
                                              const QString& stepText) {
    const CellRange r = normalised(range);
    if (!inGrid(grid, r))
        return std::vector<QPoint>{};
    std::vector<Target> targets;
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col)
            if (!grid.text(col, row).isEmpty())
                targets.push_back({col, row, Cell{}});
    return apply(grid, targets, accept, message, stepText);
}

} // namespace zetan::GridClipboard
