#pragma once

#include "GridModel.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace zetan::GridClipboard {

// Copy, paste and fill of a rectangle of cells, with no widget: the view puts the mime
// data in the clipboard and reads it back.
//
// A copy carries three forms: tab-separated text (values as shown, in French, the form
// spreadsheets and word processors read), an HTML table (same values, bold, alignment
// and fills) and the grid's own form (texts with their formulas, looks, and the corner
// they came from, so that a paste into a grid moves formula references as spreadsheets
// do: "=G3*2" copied from H3 to H5 becomes "=G5*2").

// The grid's own mime type.
inline const QString MimeType = QStringLiteral("application/x-zetan-grid-cells");

struct Cell {
    QString text;
    bool hasLook = false; // looks come only from the grid's own form
    QColor background;
    bool bold = false;
    CellAlignment alignment = CellAlignment::Left;
};

// What was copied: rows of cells, all rows the same length; the source corner when it
// came from a grid (-1 otherwise: formulas are then pasted as they are).
struct Block {
    int column = -1, row = -1;
    std::vector<std::vector<Cell>> cells;
    int width() const { return cells.empty() ? 0 : int(cells.front().size()); }
    int height() const { return int(cells.size()); }
};

Block copy(const GridModel& grid, const CellRange& range);
QString toTsv(const GridModel& grid, const CellRange& range);
QString toHtml(const GridModel& grid, const CellRange& range);
QByteArray toPrivate(const Block& block);
// All three forms.
QMimeData* mimeData(const GridModel& grid, const CellRange& range);

// Reading: empty block when the text holds nothing. Quoted fields (holding tabs,
// line breaks or quotes) are read as spreadsheets write them.
Block fromTsv(const QString& text);
Block fromHtml(const QString& html);
std::optional<Block> fromPrivate(const QByteArray& data);
// The grid's own form first, then text, then HTML.
Block fromMimeData(const QMimeData& data);

// A formula's text with its references moved by (dCol, dRow); references that would leave
// the grid's data become "#REF!". Other texts are returned unchanged.
QString moveFormula(const QString& text, int dCol, int dRow);

// Whether a cell may take a text (asked for every cell written, even when its text stays):
// the text to store, or nullopt with a French message.
using Accept =
    std::function<std::optional<QString>(int col, int row, const QString& text, QString* message)>;

// Pastes the block with its top-left corner at the target's, or repeated over the whole
// target when the target is a whole number of blocks (one copied cell fills a selection).
// Nothing is changed and a French message is given when the block leaves the grid or a
// cell refuses its text; otherwise one undo step "Coller". Returns the cells changed.
std::optional<std::vector<QPoint>> paste(GridModel& grid, const Block& block,
                                         const CellRange& target, const Accept& accept,
                                         QString* message);

// Ctrl+D: the range's first row copied into the rows below it (when the range is one row,
// the row above it is copied into it); Ctrl+R the same to the right. Formulas move.
// Same refusals as paste; one undo step.
std::optional<std::vector<QPoint>> fillDown(GridModel& grid, const CellRange& range,
                                            const Accept& accept, QString* message);
std::optional<std::vector<QPoint>> fillRight(GridModel& grid, const CellRange& range,
                                             const Accept& accept, QString* message);

// Empties the range's cells (Delete, or the second half of a cut); refused as paste is.
std::optional<std::vector<QPoint>> clearCells(GridModel& grid, const CellRange& range,
                                              const Accept& accept, QString* message,
                                              const QString& stepText);

} // namespace zetan::GridClipboard
