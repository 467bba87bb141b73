/*
 * Holds a grid of cells in m_rows (row, then column) together with column widths, row heights, row
 * groups, the current cell, the selection and the formula tracker m_calc. Every edit notes the
 * cell or the structure before changing it, then keeps m_calc in step: a text change forgets the
 * cell's old dependencies, assigns the new text and tracks it again, while any change to the
 * number or order of rows or columns rewrites the formula references through an index map and
 * rebuilds all dependencies in afterStructureChange. Views learn of changes through cellChanged
 * for one cell or gridReset for wider changes; both are held back while beginUpdate calls are
 * open, and the last endUpdate sends a single gridReset.
 */
#include "GridModel.h"

#include "NumberFormat.h"

#include <QRegularExpression>
#include <QUndoStack>
#include <algorithm>
#include <cmath>

namespace zetan {

namespace {

// Counts include the fixed column 0 and row 0, so a new grid has four data columns and four data
// rows.
constexpr int InitialColumns = 5;
constexpr int InitialRows = 5;

struct NumberFormat {
    QString prefix, suffix;
    char conversion = 'f';
    int precision = 2;
};

// Only one %f/%e/%g conversion with an optional precision is honoured: the format
// comes from stored grids, so it is read, never handed to printf.
std::optional<NumberFormat> parseFormat(const QString& format) {
    // The format is a prefix with no %, one conversion with an optional precision of one or two
    // digits, then a suffix with no %. For example, "Total %.3f €" gives prefix "Total ",
    // precision 3, 'f' and suffix " €", while "%d" or "%.2f%%" give nullopt. A missing precision
    // reads as 6.
    static const QRegularExpression pattern(
        QStringLiteral("^([^%]*)%(?:\\.(\\d{1,2}))?([feEgG])([^%]*)$"));
    const QRegularExpressionMatch m = pattern.match(format);
    if (!m.hasMatch())
        return std::nullopt;
    NumberFormat f;
    f.prefix = m.captured(1);
    f.precision = m.captured(2).isEmpty() ? 6 : m.captured(2).toInt();
    f.conversion = m.captured(3).at(0).toLatin1();
    f.suffix = m.captured(4);
    return f;
}

// The French text of a value: "%.2f" gives two decimals, "%e" and "%g" as many as the
// value has (never a scientific form on screen).
QString applyFormat(const QString& format, double value) {
    // A format that does not parse is displayed as the default, fixed with two decimals.
    const NumberFormat f = parseFormat(format).value_or(NumberFormat{});
    const int decimals = f.conversion == 'f' ? f.precision : -1;
    return f.prefix + fr::number(value, decimals) + f.suffix;
}

} // namespace

GridModel::GridModel(QObject* parent) : QObject(parent), m_undoStack(new QUndoStack(this)) {
    // Sizing the grid goes through the same setters as later edits and so notes a structure
    // change; the flag set by that is cleared just after.
    setColumnCount(InitialColumns);
    setRowCount(InitialRows);
    m_unrecordedChange = false; // a new grid is clean
}

GridModel::~GridModel() = default;

// ---------------------------------------------------------------- cells

const GridModel::Cell* GridModel::cellAt(int col, int row) const {
    // Out-of-grid positions give nullptr, which every reader below turns into an empty text, no
    // look or a zero.
    return inGrid(col, row) ? &m_rows[row][col] : nullptr;
}

GridModel::Cell* GridModel::cellAt(int col, int row) {
    return inGrid(col, row) ? &m_rows[row][col] : nullptr;
}

void GridModel::assignText(Cell& cell, const QString& text) {
    cell.text = text;
    if (text.startsWith('=')) {
        // A formula is compiled once here and shared read-only; its value stays empty until m_calc
        // evaluates it.
        cell.formula = std::make_shared<const Formula>(Formula::compile(text));
        cell.value = {};
    } else {
        cell.formula.reset();
        cell.value = plainValue(text);
    }
}

QString GridModel::text(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c ? c->text : QString();
}

void GridModel::setText(int col, int row, const QString& text) {
    Cell* c = cellAt(col, row);
    // Unchanged plain text is skipped, but a formula cell is always reassigned and recalculated,
    // even when its text is the same.
    if (!c || (c->text == text && !c->formula))
        return;
    noteCell(col, row);
    // The old dependencies must be dropped before the text changes and the new ones tracked after,
    // or m_calc would keep links from the old formula.
    m_calc.forget(col, row, *c);
    assignText(*c, text);
    m_calc.track(col, row, *c);
    if (m_autoRecalc)
        recalculateFrom(col, row);
    changed(col, row);
}

void GridModel::setNumber(int col, int row, double value) {
    const NumberFormat f = parseFormat(m_floatFormat).value_or(NumberFormat{});
    // The number is stored as text with the float format's decimals when that format is fixed, and
    // with a precision of 0 passed to fr::exact for %e and %g.
    setText(col, row, fr::exact(value, f.conversion == 'f' ? f.precision : 0));
}

QString GridModel::displayText(int col, int row) const {
    const Cell* c = cellAt(col, row);
    // The formula's own text appears only when formulas are shown; a plain cell shows its text
    // either way.
    if (c && c->formula && m_showFormulas)
        return c->text;
    return valueText(col, row);
}

QString GridModel::valueText(int col, int row) const {
    const Cell* c = cellAt(col, row);
    if (!c)
        return {};
    if (!c->formula)
        return c->text;
    // A formula's number is shown through the grid's float format, so changing that format changes
    // every formula's text.
    switch (c->value.kind) {
    case Value::Number:
        return formatNumber(c->value.number);
    case Value::Error:
        return QStringLiteral("Error");
    default:
        return {};
    }
}

bool GridModel::isFormula(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c && c->formula;
}

std::optional<double> GridModel::number(int col, int row) const {
    const Cell* c = cellAt(col, row);
    // Cells outside the grid and cells with no value both read as 0; a value that is neither empty
    // nor a number gives nullopt.
    if (!c || c->value.kind == Value::Empty)
        return 0.0;
    if (c->value.kind == Value::Number)
        return c->value.number;
    return std::nullopt;
}

bool GridModel::hasError(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c && c->formula && c->value.kind == Value::Error;
}

// ---------------------------------------------------------------- looks

QColor GridModel::background(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c ? c->background : QColor();
}

void GridModel::setBackground(int col, int row, const QColor& colour) {
    if (Cell* c = cellAt(col, row)) {
        noteCell(col, row);
        // An invalid colour clears the fill; a valid one is stored in RGB form whatever spec it
        // came in.
        c->background = colour.isValid() ? colour.toRgb() : QColor();
        changed(col, row);
    }
}

void GridModel::setRowBackground(int row, const QColor& colour) {
    if (row < 0 || row >= rowCount())
        return;
    // Every cell of the row is noted before any changes; the row then gets one gridReset rather
    // than a signal per cell.
    for (int col = 0; col < m_columnCount; ++col)
        noteCell(col, row);
    for (int col = 0; col < m_columnCount; ++col)
        m_rows[row][col].background = colour.isValid() ? colour.toRgb() : QColor();
    resetSignal();
}

bool GridModel::isBold(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c && c->bold;
}

void GridModel::setBold(int col, int row, bool bold) {
    if (Cell* c = cellAt(col, row)) {
        noteCell(col, row);
        c->bold = bold;
        changed(col, row);
    }
}

CellAlignment GridModel::alignment(int col, int row) const {
    const Cell* c = cellAt(col, row);
    return c ? c->alignment : CellAlignment::Left;
}

void GridModel::setAlignment(int col, int row, CellAlignment alignment) {
    if (Cell* c = cellAt(col, row)) {
        noteCell(col, row);
        c->alignment = alignment;
        changed(col, row);
    }
}

int GridModel::columnWidth(int col) const {
    // Columns outside the grid report the default width.
    return col >= 0 && col < m_columnCount ? m_columnWidths[col] : m_defaultColumnWidth;
}

void GridModel::setColumnWidth(int col, int pixels) {
    if (col < 0 || col >= m_columnCount)
        return;
    // A negative width is stored as 0, and the old width is noted only when it actually changes;
    // the reset signal goes out in both cases.
    if (m_columnWidths[col] != std::max(0, pixels))
        noteColumnWidth(col);
    m_columnWidths[col] = std::max(0, pixels);
    resetSignal();
}

int GridModel::rowHeight(int row) const {
    return row >= 0 && row < rowCount() ? m_rowHeights[row] : m_defaultRowHeight;
}

void GridModel::setRowHeight(int row, int pixels) {
    if (row < 0 || row >= rowCount())
        return;
    if (m_rowHeights[row] != std::max(0, pixels))
        noteRowHeight(row);
    m_rowHeights[row] = std::max(0, pixels);
    resetSignal();
}

void GridModel::setDefaultColumnWidth(int pixels) {
    noteStructure();
    m_defaultColumnWidth = std::max(0, pixels);
    // Every existing column takes the new default, not only columns added later.
    std::fill(m_columnWidths.begin(), m_columnWidths.end(), m_defaultColumnWidth);
    resetSignal();
}

void GridModel::setDefaultRowHeight(int pixels) {
    noteStructure();
    m_defaultRowHeight = std::max(0, pixels);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    resetSignal();
}

void GridModel::setFloatFormat(const QString& format) {
    // A format that parseFormat refuses is replaced by "%.2f", so m_floatFormat always parses.
    m_floatFormat = parseFormat(format) ? format : QStringLiteral("%.2f");
    resetSignal();
}

void GridModel::setResultFormat(const QString& format) {
    // Unlike the float format, no signal is sent, since cells do not display this format here.
    m_resultFormat = parseFormat(format) ? format : QStringLiteral("%.0f");
}

QString GridModel::formatNumber(double value) const {
    return applyFormat(m_floatFormat, value);
}

void GridModel::setShowFormulas(bool show) {
    m_showFormulas = show;
    resetSignal();
}

void GridModel::setAutoRecalculate(bool on) {
    m_autoRecalc = on;
}

// ---------------------------------------------------------------- signals

void GridModel::changed(int col, int row) {
    if (m_updateDepth == 0)
        emit cellChanged(col, row);
}

void GridModel::resetSignal() {
    if (m_updateDepth == 0)
        emit gridReset();
}

void GridModel::beginUpdate() {
    ++m_updateDepth;
}

void GridModel::endUpdate() {
    // Extra endUpdate calls at depth 0 are ignored; only the call that brings the depth back to 0
    // emits, once.
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        emit gridReset();
}

// ---------------------------------------------------------------- calculation

void GridModel::rebuildDependencies() {
    // Every cell is tracked again, fixed row and column included, after the tracker is emptied.
    m_calc.clear();
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < m_columnCount; ++col)
            m_calc.track(col, row, m_rows[row][col]);
}

void GridModel::recalculate() {
    // Every tracked cell is marked and evaluated; what evaluate returns is kept in
    // m_lastEvaluations.
    m_lastEvaluations = m_calc.evaluate(m_calc.markAll());
    resetSignal();
}

void GridModel::recalculateFrom(int col, int row) {
    // Everything that depends on the cell, directly or not, is recomputed; the cells whose
    // value moved are signalled.
    const std::vector<quint64> pending = m_calc.markFrom(col, row);
    // Values are saved before evaluation, in the same order as the pending keys, so each can be
    // compared after. Every key from markFrom must name a cell inside the grid, since cellAt is
    // dereferenced unchecked.
    std::vector<Value> before;
    before.reserve(pending.size());
    for (quint64 k : pending)
        before.push_back(cellAt(GridCalc::keyCol(k), GridCalc::keyRow(k))->value);
    m_lastEvaluations = m_calc.evaluate(pending);
    for (size_t i = 0; i < pending.size(); ++i) {
        const int c = GridCalc::keyCol(pending[i]), r = GridCalc::keyRow(pending[i]);
        // The edited cell itself is skipped because setText signals it after this returns.
        if (!(cellAt(c, r)->value == before[i]) && !(c == col && r == row))
            changed(c, r);
    }
}

// ---------------------------------------------------------------- structure

void GridModel::setColumnCount(int count) {
    count = std::max(0, count);
    if (count != m_columnCount)
        noteStructure();
    // Shrinking drops the cells past the new count in every row; growing adds empty cells and
    // default widths.
    for (auto& row : m_rows)
        row.resize(count);
    m_columnWidths.resize(count, m_defaultColumnWidth);
    m_columnCount = count;
    afterStructureChange();
}

void GridModel::setRowCount(int count) {
    count = std::max(0, count);
    const int old = rowCount();
    if (count != old)
        noteStructure();
    m_rows.resize(count);
    // Only rows added here are sized, since existing rows already have m_columnCount cells.
    for (int row = old; row < count; ++row)
        m_rows[row].resize(m_columnCount);
    m_rowHeights.resize(count, m_defaultRowHeight);
    // Row groups lose any rows cut off.
    m_groups.truncate(count);
    afterStructureChange();
}

int GridModel::addColumn() {
    setColumnCount(m_columnCount + 1);
    return m_columnCount - 1;
}

int GridModel::addRow() {
    setRowCount(rowCount() + 1);
    return rowCount() - 1;
}

void GridModel::afterStructureChange() {
    // With 3 columns left and the current column at 4, it becomes 2; an empty grid clamps to 0.
    m_currentColumn = std::clamp(m_currentColumn, 0, std::max(0, m_columnCount - 1));
    m_currentRow = std::clamp(m_currentRow, 0, std::max(0, rowCount() - 1));
    // After any structure change the selection is reduced to the current cell.
    m_selection = {m_currentColumn, m_currentRow, m_currentColumn, m_currentRow};
    rebuildDependencies();
    if (m_autoRecalc)
        recalculate();
    resetSignal();
}

// The map takes an old row or column index to its new one, with -1 for removed indices. Only
// formulas whose text changes are reassigned, which recompiles them.
void GridModel::rewriteFormulas(bool rows, const Formula::IndexMap& map) {
    for (auto& row : m_rows)
        for (Cell& c : row)
            if (c.formula) {
                const QString moved = Formula::rewrite(c.text, rows, map);
                if (moved != c.text)
                    assignText(c, moved);
            }
}

void GridModel::insertColumns(int at, int count) {
    // at may equal the column count, which appends columns at the end.
    if (count <= 0 || at < 0 || at > m_columnCount)
        return;
    noteStructure();
    for (auto& row : m_rows)
        row.insert(row.begin() + at, size_t(count), Cell{});
    m_columnWidths.insert(m_columnWidths.begin() + at, size_t(count), m_defaultColumnWidth);
    m_columnCount += count;
    // Inserting 2 columns at 3 moves a reference to column 3 to 5 and leaves column 2 alone.
    rewriteFormulas(false, [at, count](int i) { return i >= at ? i + count : i; });
    if (m_currentColumn >= at)
        m_currentColumn += count;
    afterStructureChange();
}

void GridModel::removeColumns(int at, int count) {
    if (at < 0 || at >= m_columnCount)
        return;
    count = std::min(count, m_columnCount - at);
    if (count <= 0)
        return;
    noteStructure();
    for (auto& row : m_rows)
        row.erase(row.begin() + at, row.begin() + at + count);
    m_columnWidths.erase(m_columnWidths.begin() + at, m_columnWidths.begin() + at + count);
    m_columnCount -= count;
    // Removing 2 columns at 3 maps columns 3 and 4 to -1 and column 5 to 3.
    rewriteFormulas(false,
                    [at, count](int i) { return i < at ? i : (i >= at + count ? i - count : -1); });
    // A current column inside the removed block keeps its index, so the column that slid into
    // place becomes current, clamped if past the end.
    if (m_currentColumn >= at + count)
        m_currentColumn -= count;
    afterStructureChange();
}

void GridModel::insertRows(int at, int count) {
    insertRowsImpl(at, count, -1);
}

// growNode names the group node that takes in the new rows; insertRows passes -1 for none.
void GridModel::insertRowsImpl(int at, int count, int growNode) {
    if (count <= 0 || at < 0 || at > rowCount())
        return;
    noteStructure();
    m_rows.insert(m_rows.begin() + at, size_t(count), std::vector<Cell>(size_t(m_columnCount)));
    m_rowHeights.insert(m_rowHeights.begin() + at, size_t(count), m_defaultRowHeight);
    // Groups, formulas and the current row all shift with the same rule, so a reference and the
    // row it names stay together.
    m_groups.rowsInserted(at, count, growNode);
    rewriteFormulas(true, [at, count](int i) { return i >= at ? i + count : i; });
    if (m_currentRow >= at)
        m_currentRow += count;
    afterStructureChange();
}

void GridModel::removeRows(int at, int count) {
    if (at < 0 || at >= rowCount())
        return;
    count = std::min(count, rowCount() - at);
    if (count <= 0)
        return;
    noteStructure();
    const int end = at + count; // first row kept after the removed block
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + end);
    m_rowHeights.erase(m_rowHeights.begin() + at, m_rowHeights.begin() + end);
    m_groups.rowsRemoved(at, count);
    rewriteFormulas(true,
                    [at, end, count](int i) { return i < at ? i : (i >= end ? i - count : -1); });
    if (m_currentRow >= end)
        m_currentRow -= count;
    afterStructureChange();
}

void GridModel::moveRow(int from, int to) {
    const int n = rowCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    noteStructure();
    // Moving row 2 to 5 maps 2 to 5 and rows 3 to 5 to 2 to 4; moving 5 to 2 maps 5 to 2 and rows
    // 2 to 4 to 3 to 5.
    auto map = [from, to](int i) {
        if (i == from)
            return to;
        if (from < to && i > from && i <= to)
            return i - 1;
        if (to < from && i >= to && i < from)
            return i + 1;
        return i;
    };
    std::vector<Cell> moving = std::move(m_rows[from]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(moving));
    // The height is read from the old index, then moved with the row.
    const int height = m_rowHeights[from];
    m_rowHeights.erase(m_rowHeights.begin() + from);
    m_rowHeights.insert(m_rowHeights.begin() + to, height);
    m_groups.rowsMoved(map, n);
    // The same map serves groups, formula references and the current row.
    rewriteFormulas(true, map);
    m_currentRow = map(m_currentRow);
    afterStructureChange();
}

void GridModel::clear() {
    noteStructure();
    // Cells lose text and looks, but the counts, widths and heights stay; with no formulas left
    // there is nothing to recalculate.
    for (auto& row : m_rows)
        for (Cell& c : row)
            c = Cell{};
    m_groups.clear();
    m_calc.clear();
    resetSignal();
}

void GridModel::setFixedColumnCount(int count) {
    // Negative counts become 0; counts past the grid's size are stored as given.
    m_fixedColumns = std::max(0, count);
    resetSignal();
}

void GridModel::setFixedRowCount(int count) {
    m_fixedRows = std::max(0, count);
    resetSignal();
}

// ---------------------------------------------------------------- row groups

void GridModel::makeNode(int row, int span) {
    if (row < 0 || row >= rowCount())
        return;
    noteStructure();
    // The span is kept between 1 and the rows left from the node down: with 10 rows, a node at row
    // 7 asking for 5 gets 3.
    m_groups.setNode(row, std::clamp(span, 1, rowCount() - row));
    resetSignal();
}

int GridModel::insertChildRow(int nodeRow, int position) {
    if (!m_groups.isNode(nodeRow))
        return -1;
    // Position 1 puts the row just below the node; positions past the span are cut down to it, so
    // with the node at row 4 and span 3, position 10 inserts at row 7.
    const int at = nodeRow + std::clamp(position, 1, m_groups.span(nodeRow));
    insertRowsImpl(at, 1, nodeRow);
    return at;
}

bool GridModel::removeChildRow(int row) {
    // Nodes and rows outside every group are refused, with false.
    if (isNode(row) || parentNode(row) < 0)
        return false;
    removeRows(row, 1);
    return true;
}

bool GridModel::isNode(int row) const {
    return m_groups.isNode(row);
}

int GridModel::nodeSpan(int row) const {
    return m_groups.span(row);
}

int GridModel::parentNode(int row) const {
    return m_groups.parentNode(row);
}

bool GridModel::isCollapsed(int nodeRow) const {
    return m_groups.isCollapsed(nodeRow);
}

void GridModel::setCollapsed(int nodeRow, bool collapsed) {
    // Signals only when the group state actually changed.
    if (m_groups.setCollapsed(nodeRow, collapsed))
        resetSignal();
}

void GridModel::expandAll() {
    m_groups.expandAll();
    resetSignal();
}

bool GridModel::isRowVisible(int row) const {
    // Rows outside the grid count as hidden.
    return row >= 0 && row < rowCount() && !m_groups.isHidden(row);
}

int GridModel::visibleRowCount() const {
    return m_groups.visibleCount(rowCount());
}

int GridModel::realRow(int visible) const {
    return m_groups.realRow(visible, rowCount());
}

int GridModel::visibleRow(int real) const {
    return m_groups.visibleRow(real, rowCount());
}

// ---------------------------------------------------------------- selection and search

void GridModel::setCurrentCell(int col, int row) {
    if (!inGrid(col, row))
        return;
    const bool moved = col != m_currentColumn || row != m_currentRow;
    m_currentColumn = col;
    m_currentRow = row;
    // The selection goes back to this one cell and selectionChanged is sent even when the current
    // cell did not move; currentCellChanged is sent only on a move.
    setSelection({col, row, col, row});
    if (moved)
        emit currentCellChanged(col, row);
}

void GridModel::setSelection(const CellRange& range) {
    // Corners are put in order first: (4, 5, 2, 1) becomes (2, 1, 4, 5). Each is then clamped into
    // the grid, or to 0 when a dimension is empty.
    CellRange r{std::min(range.col1, range.col2), std::min(range.row1, range.row2),
                std::max(range.col1, range.col2), std::max(range.row1, range.row2)};
    r.col1 = std::clamp(r.col1, 0, std::max(0, m_columnCount - 1));
    r.col2 = std::clamp(r.col2, 0, std::max(0, m_columnCount - 1));
    r.row1 = std::clamp(r.row1, 0, std::max(0, rowCount() - 1));
    r.row2 = std::clamp(r.row2, 0, std::max(0, rowCount() - 1));
    m_selection = r;
    emit selectionChanged();
}

int GridModel::selectedCellCount() const {
    if (m_columnCount == 0 || rowCount() == 0)
        return 0;
    // Columns 2 to 4 and rows 1 to 5 give 3 × 5 = 15 cells.
    return (m_selection.col2 - m_selection.col1 + 1) * (m_selection.row2 - m_selection.row1 + 1);
}

QPoint GridModel::selectedCell(int index) const {
    if (index < 0 || index >= selectedCellCount())
        return {-1, -1};
    const int width = m_selection.col2 - m_selection.col1 + 1;
    // Cells are numbered row by row: with a width of 3, index 7 is one column right of col1 and
    // two rows down from row1.
    return {m_selection.col1 + index % width, m_selection.row1 + index / width};
}

QPoint GridModel::findText(const QString& text, SearchIn where, int index, bool wholeText) const {
    // With SearchIn::Column, index is a column and its rows are scanned top to bottom; otherwise
    // index is a row and its columns are scanned left to right.
    const int count = where == SearchIn::Column ? rowCount() : m_columnCount;
    for (int i = 0; i < count; ++i) {
        const int col = where == SearchIn::Column ? index : i;
        const int row = where == SearchIn::Column ? i : index;
        const Cell* c = cellAt(col, row);
        // Matches are made on the stored text, so a formula is found by its formula text, not by
        // its value; the first match wins.
        if (c && (wholeText ? c->text == text : c->text.contains(text)))
            return {col, row};
    }
    return {-1, -1};
}

} // namespace zetan
