/*
 * Draws a GridModel as a scrolling sheet of cells and turns mouse and keys into selection, border
 * resizing, row moves and edits. The scroll bars count whole columns and visible rows past the
 * frozen ones, not pixels. shownColumns and shownRows turn those values into spans, and painting,
 * hit testing, cellRect and scrollToCell all use them, so m_visibleRows must be rebuilt whenever
 * the model resets. Title rows widen their columns and heighten themselves so their words wrap on
 * up to three lines; those sizes are cached and dropped on font, title-rule and model changes.
 * Typed edits go through a line edit over the cell, the sheet's input check and one GridUndoGroup
 * each, while clipboard, fill and clear commands pass the selection to GridClipboard with that
 * same check.
 */
#include "GridView.h"

#include "GridClipboard.h"
#include "GridModel.h"
#include "PopupMenu.h"
#include "Prompts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace zetan {

namespace {

constexpr int BorderGrip = 3; // pixels either side of a border that start a resize
// Side in pixels of the square expand box drawn in column 0 of a node row.
constexpr int BoxSize = 9;
// Gap in pixels kept on each side of a cell's text, also counted twice in every fitted or least
// width.
constexpr int TextInset = 3;
// Smallest width or height a border drag gives, the starting width of fitColumn and the floor of
// the stretch column's least width.
constexpr int MinSize = 4;
// A cell that cannot be right: red text and frame on a light red fill.
const QColor RemarkText(200, 0, 0);
const QColor RemarkFill(255, 214, 214);

} // namespace

// Mouse tracking lets moves without a pressed button reach mouseMoveEvent, which sets the resize
// cursors over borders. The editor is a hidden child of the viewport until a cell is edited; its
// event filter handles the keys that end an edit.
GridView::GridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setAccessibleName(tr("Grille"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    m_editor = new QLineEdit(viewport());
    m_editor->setAccessibleName(tr("Contenu de la cellule"));
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    // The menu key opens the grid's menu under the current cell.
    PopupMenu::install(this, tr("Menu de la grille"), [this]() -> std::optional<QPoint> {
        // No model means no grid menu position. A current cell that stays off the view after
        // scrolling gives an empty rect, and the menu then opens under the centre of the whole
        // viewport.
        if (!m_model)
            return std::nullopt;
        const int col = m_model->currentColumn(), row = m_model->currentRow();
        scrollToCell(col, row);
        QRect cell = cellRect(col, row);
        if (cell.isEmpty())
            cell = viewport()->rect();
        return viewport()->mapToGlobal(QPoint(cell.center().x(), cell.bottom()));
    });
}

GridView::~GridView() = default;

// The open edit is dropped, not committed, since its cell belongs to the model being replaced;
// cached title sizes are cleared because they were measured on the old model's texts.
void GridView::setModel(GridModel* model) {
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    cancelEditor();
    m_model = model;
    forgetTitleSizes();
    if (m_model) {
        connect(m_model, &GridModel::cellChanged, viewport(), qOverload<>(&QWidget::update));
        // A change in a title row can change both the least width of its column and the row's
        // height, so those caches go and the scroll ranges are worked out again.
        connect(m_model, &GridModel::cellChanged, this, [this](int, int row) {
            if (isTitleRow(row)) {
                forgetTitleSizes();
                updateScrollBars();
            }
        });
        connect(m_model, &GridModel::gridReset, this, [this] {
            forgetTitleSizes();
            rebuildRows();
            viewport()->update();
        });
        connect(m_model, &GridModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
        connect(m_model, &GridModel::destroyed, this, [this] { rebuildRows(); });
    }
    rebuildRows();
    viewport()->update();
}

// Keeps only the rows the model shows, in ascending order, so rows hidden under a collapsed node
// are left out. The vertical bar's value counts the non-frozen entries of this list.
void GridView::rebuildRows() {
    m_visibleRows.clear();
    if (m_model)
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->isRowVisible(row))
                m_visibleRows.push_back(row);
    updateScrollBars();
}

// Both bars range over column or row indexes: value n means the first n scrollable columns (rows)
// are scrolled away.
void GridView::updateScrollBars() {
    if (!m_model) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    // The bars stop when the last column (row) is shown whole: no empty band after it.
    auto lastStart = [](const std::vector<int>& sizes, int room) {
        int fit = 0;
        for (auto it = sizes.rbegin(); it != sizes.rend() && room >= *it; ++it, ++fit)
            room -= *it;
        return std::max(0, int(sizes.size()) - std::max(1, fit));
    };
    // Frozen columns take their room first and are never scrolled; only the others are counted in
    // the range.
    const int fixedCols = std::min(m_model->fixedColumnCount(), m_model->columnCount());
    std::vector<int> widths;
    int room = viewport()->width();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c < fixedCols)
            room -= baseWidth(c);
        else
            widths.push_back(baseWidth(c));
    horizontalScrollBar()->setRange(0, lastStart(widths, room));
    // Rows use their shown heights, so a title row grown for wrapped text takes its real room
    // here.
    const int fixedRows = m_model->fixedRowCount();
    std::vector<int> heights;
    room = viewport()->height();
    for (int r : m_visibleRows)
        if (r < fixedRows)
            room -= shownRowHeight(r);
        else
            heights.push_back(shownRowHeight(r));
    verticalScrollBar()->setRange(0, lastStart(heights, room));
    // The vertical page step is the view height divided by 22 pixels, at least 1; PageUp and
    // PageDown move the current row by that many visible rows.
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / 22));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / 64));
}

// Frozen columns come first from x 0, then columns from the scroll value on, until one starts past
// the right edge; the last span may run past the viewport. A hidden column gives a zero-width
// span.
std::vector<GridView::Span> GridView::shownColumns() const {
    std::vector<Span> spans;
    if (!m_model)
        return spans;
    const int count = m_model->columnCount();
    const int fixed = std::min(m_model->fixedColumnCount(), count);
    int x = 0;
    for (int c = 0; c < fixed; ++c) {
        spans.push_back({c, x, shownWidth(c)});
        x += shownWidth(c);
    }
    for (int c = fixed + horizontalScrollBar()->value(); c < count && x < viewport()->width();
         ++c) {
        spans.push_back({c, x, shownWidth(c)});
        x += shownWidth(c);
    }
    return spans;
}

// Marks one column to take up the width the other columns leave; its least width is never below
// MinSize.
void GridView::setStretchColumn(int col, int least) {
    m_stretchCol = col;
    m_stretchLeast = std::max(MinSize, least);
    viewport()->update();
}

// The stretch column gets the viewport width minus the base widths of every other column, frozen
// and scrolled-away ones included, but never less than the stretch minimum or its titles' least
// width. Example: viewport 500, others 320, least 200: max(200, title, 180) gives 200.
int GridView::shownWidth(int col) const {
    if (!m_model)
        return 0;
    if (col != m_stretchCol || col < 0 || col >= m_model->columnCount())
        return baseWidth(col);
    int others = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != col)
            others += baseWidth(c);
    return std::max({m_stretchLeast, titleLeastWidth(col), viewport()->width() - others});
}

// Model width, raised to the width the column's titles need; a width of 0 or less is returned as
// it is.
int GridView::baseWidth(int col) const {
    const int width = m_model->columnWidth(col);
    // A hidden column stays hidden.
    return width <= 0 ? width : std::max(width, titleLeastWidth(col));
}

void GridView::setTitleRowCount(int count) {
    setTitleRows([count](int row) { return row < count; });
}

// Any change of the title rule can change column widths and row heights, so the cached sizes are
// dropped and the ranges recomputed.
void GridView::setTitleRows(std::function<bool(int row)> isTitle) {
    m_titleRowTest = std::move(isTitle);
    forgetTitleSizes();
    updateScrollBars();
    viewport()->update();
}

// Frozen rows are always titles; other rows are titles only when the sheet's test says so.
bool GridView::isTitleRow(int row) const {
    return m_model && row >= 0 &&
           (row < m_model->fixedRowCount() || (m_titleRowTest && m_titleRowTest(row)));
}

void GridView::forgetTitleSizes() {
    m_leastWidths.clear();
    m_titleHeights.clear();
}

// The cache is rebuilt whenever its size differs from the column count, which also covers a
// cleared cache. Only non-empty, non-numeric title texts count, each measured in its own weight.
// Example: widest title wraps in 120 px, so the least width is 120 + 2×3 + 2 = 128; a title
// needing 250 px is held to 180 + 8 = 188.
int GridView::titleLeastWidth(int col) const {
    if (!m_model || col < 0 || col >= m_model->columnCount())
        return 0;
    if (int(m_leastWidths.size()) != m_model->columnCount()) {
        m_leastWidths.assign(size_t(m_model->columnCount()), 0);
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics regular(font()), heavy(bold);
        std::vector<int> rows;
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (isTitleRow(r))
                rows.push_back(r);
        for (int c = 0; c < m_model->columnCount(); ++c) {
            int widest = 0;
            for (int r : rows) {
                const QString text = m_model->displayText(c, r);
                if (text.isEmpty() || m_model->number(c, r))
                    continue;
                widest = std::max(widest,
                                  wholeTitleWidth(text, m_model->isBold(c, r) ? heavy : regular));
            }
            // Past this a title is cut with "…" rather than the column taking the view.
            constexpr int Widest = 180;
            m_leastWidths[size_t(c)] = widest ? std::min(widest, Widest) + 2 * TextInset + 2 : 0;
        }
    }
    return m_leastWidths[size_t(col)];
}

namespace {

// Words split on any run of whitespace, empty parts dropped, so leading or doubled spaces add no
// empty words.
QStringList titleWords(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Words laid on lines at most `width` wide, a word alone on its line even when wider; at most
// `most` lines. Gives the lines and the index of the first word left out.
std::pair<QStringList, qsizetype> wrapWords(const QStringList& words, const QFontMetrics& metrics,
                                            int width, qsizetype most) {
    // Greedy fill: each word joins the current line while the line stays within width; the first
    // word of a line is always taken. Example: "Total des ventes" where "Total des" fits and
    // "Total des ventes" does not, most 4, gives ["Total des", "ventes"] and next 3, nothing left
    // out. No words gives one empty line and next 0.
    QStringList lines;
    QString line;
    qsizetype next = 0;
    for (; next < words.size(); ++next) {
        const QString longer = line.isEmpty() ? words[next] : line + ' ' + words[next];
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        // The current line is already the last one allowed, so the loop stops and the remaining
        // words are reported through next.
        if (lines.size() + 1 == most)
            break;
        lines << line;
        line = words[next];
    }
    lines << line;
    return {lines, next};
}

} // namespace

// The least width at which `text` wraps on at most three lines, as titleText lays it out:
// so that a function's title shows whole, not only its words.
int GridView::wholeTitleWidth(const QString& text, const QFontMetrics& metrics) {
    // Binary search between the widest word and the whole text on one line, for the smallest width
    // where wrapWords makes at most three lines. Allowing it a fourth line is what shows that
    // three did not suffice; a result never goes below the widest word.
    const QStringList words = titleWords(text);
    int low = 0;
    for (const QString& word : words)
        low = std::max(low, metrics.horizontalAdvance(word));
    int high = std::max(low, metrics.horizontalAdvance(words.join(' ')));
    while (low < high) {
        const int middle = (low + high) / 2;
        if (wrapWords(words, metrics, middle, 4).first.size() <= 3)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

GridView::ShownText GridView::titleText(const QString& text, const QFontMetrics& metrics,
                                        const QRect& rect) {
    // Lines allowed are the rect height over the line spacing, at least 1. Example: 30 px tall at
    // 15 px spacing allows 2 lines; words for a third line are joined to the second, which is then
    // cut with "…". The flags are 0 because lines are broken with '\n' here; cut tells the tooltip
    // to show the full text.
    const QStringList words = titleWords(text);
    const int width = std::max(1, rect.width());
    const int most = std::max(1, rect.height() / std::max(1, metrics.lineSpacing()));
    auto [lines, next] = wrapWords(words, metrics, width, most);
    QString& line = lines.last();
    bool cut = false;
    if (next < words.size()) {
        // More than the room holds: the last line ends with "…".
        line += ' ' + QStringList(words.mid(next)).join(' ');
        cut = true;
    }
    if (metrics.horizontalAdvance(line) > width) {
        line = metrics.elidedText(line, Qt::ElideRight, width);
        cut = true;
    }
    return {lines.join('\n'), 0, cut};
}

// Frozen rows are always listed, then the first `value` visible data rows are skipped and rows are
// added until one starts below the viewport. Frozen rows come first in m_visibleRows, so the stop
// test only applies to data rows.
std::vector<GridView::Span> GridView::shownRows() const {
    std::vector<Span> spans;
    if (!m_model)
        return spans;
    const int fixed = m_model->fixedRowCount();
    int y = 0;
    int skip = verticalScrollBar()->value();
    for (int row : m_visibleRows) {
        if (row >= fixed && skip > 0) {
            --skip;
            continue;
        }
        if (y >= viewport()->height() && row >= fixed)
            break;
        spans.push_back({row, y, shownRowHeight(row)});
        y += shownRowHeight(row);
    }
    return spans;
}

// Empty rect when the column or the row is not among the shown spans, or when the column has no
// width.
QRect GridView::cellRect(int col, int row) const {
    QRect rect;
    for (const Span& c : shownColumns())
        if (c.index == col)
            rect.setX(c.pos), rect.setWidth(c.size);
    if (rect.width() <= 0)
        return {};
    for (const Span& r : shownRows())
        if (r.index == row)
            return QRect(rect.x(), r.pos, rect.width(), r.size);
    return {};
}

// Hit test over the shown spans; (-1, -1) when the point misses every column or every row, for
// example past the last column.
QPoint GridView::cellAt(const QPoint& pos) const {
    int col = -1, row = -1;
    for (const Span& c : shownColumns())
        if (pos.x() >= c.pos && pos.x() < c.pos + c.size)
            col = c.index;
    for (const Span& r : shownRows())
        if (pos.y() >= r.pos && pos.y() < r.pos + r.size)
            row = r.index;
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

// One line that fits is kept as is. A rect two lines tall or more wraps the text, reporting a cut
// only when even the wrapped text is too big; the 100000 height lets the measure grow freely. A
// shorter rect ends the text with "…".
GridView::ShownText GridView::fitCellText(const QString& text, const QFontMetrics& metrics,
                                          const QRect& rect) {
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= rect.width())
        return {text, 0, false};
    if (rect.height() >= 2 * metrics.lineSpacing()) {
        // Cut only when the wrapped lines do not fit either.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, rect.width(), 100000), Qt::TextWordWrap, text);
        const bool fits = needed.height() <= rect.height() && needed.width() <= rect.width();
        return {text, Qt::TextWordWrap, !fits};
    }
    return {metrics.elidedText(text, Qt::ElideRight, rect.width()), 0, true};
}

bool GridView::textFits(const QString& text, const QFontMetrics& metrics, const QRect& rect,
                        bool wrap) {
    // Wrapping only counts when the rect can hold two lines; otherwise the single-line width
    // decides.
    if (!wrap || rect.height() < 2 * metrics.lineSpacing())
        return metrics.horizontalAdvance(text) <= rect.width();
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, rect.width(), 100000), Qt::TextWordWrap, text);
    return needed.width() <= rect.width() && needed.height() <= rect.height();
}

// Steps down by half points until the text fits, stopping at 5 pt; a text that still does not fit
// at 5 pt gets the 5 pt font. Example: 9 pt tries 8.5, 8, 7.5 and so on. A font sized in pixels
// reports -1 points, so the loop does not run and the font comes back unchanged.
QFont GridView::fittedFont(const QFont& font, const QString& text, const QRect& rect, bool wrap) {
    QFont f = font;
    if (text.isEmpty() || textFits(text, QFontMetrics(f), rect, wrap))
        return f;
    constexpr qreal Smallest = 5;
    for (qreal size = f.pointSizeF() - 0.5; size >= Smallest; size -= 0.5) {
        f.setPointSizeF(size);
        if (textFits(text, QFontMetrics(f), rect, wrap))
            return f;
    }
    return f;
}

// Data rows and hidden rows (height 0) keep the model height. A title row grows to its tallest
// wrapped text, capped at three lines, plus 4 px, and never below the model height; the result is
// cached, 0 meaning not yet computed. Example: 15 px spacing, 2 lines, model height 22: 30 + 4 =
// 34; 5 lines is capped at 45 + 4 = 49.
int GridView::shownRowHeight(int row) const {
    const int height = m_model->rowHeight(row);
    if (!isTitleRow(row) || height == 0)
        return height;
    if (size_t(row) < m_titleHeights.size() && m_titleHeights[size_t(row)] > 0)
        return m_titleHeights[size_t(row)];
    // A title row grows so that its texts wrap on up to three lines.
    QFont bold = font();
    bold.setBold(true);
    int needed = height;
    for (int col = 0; col < m_model->columnCount(); ++col) {
        const QString text = m_model->displayText(col, row);
        if (text.isEmpty())
            continue;
        const QFontMetrics metrics(m_model->isBold(col, row) ? bold : font());
        const int width = std::max(1, baseWidth(col) - 2 * TextInset);
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        needed = std::max(needed, std::min(wrapped.height(), 3 * metrics.lineSpacing()) + 4);
    }
    if (m_titleHeights.size() <= size_t(row))
        m_titleHeights.resize(size_t(row) + 1, 0);
    m_titleHeights[size_t(row)] = needed;
    return needed;
}

// Only a node whose nodeSpan is above 1 gets a box to collapse and expand it.
bool GridView::hasExpandBox(int row) const {
    return m_model->isNode(row) && m_model->nodeSpan(row) > 1;
}

// Widest text among the visible rows plus insets; a non-numeric title may wrap on three lines and
// counts its narrowest such width instead. Column 0 adds room for the expand box. The width is
// capped at 600 and made as one undo step; with the same text and column as a border drag, it
// merges with a drag of that column just before it.
void GridView::fitColumn(int col) {
    if (!m_model || col < 0 || col >= m_model->columnCount())
        return;
    QFont bold = font();
    bold.setBold(true);
    int width = MinSize;
    for (int row : m_visibleRows) {
        const QString text = m_model->displayText(col, row);
        if (text.isEmpty())
            continue;
        const QFontMetrics metrics(m_model->isBold(col, row) ? bold : font());
        int needed = metrics.horizontalAdvance(text);
        if (isTitleRow(row) && !m_model->number(col, row)) {
            // Titles may wrap on three lines: the narrowest width that keeps them so.
            int low = 0;
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+"))))
                low = std::max(low, metrics.horizontalAdvance(word));
            int high = std::max(low, needed);
            while (low < high) {
                const int mid = (low + high) / 2;
                const QRect wrapped =
                    metrics.boundingRect(QRect(0, 0, mid, 100000), Qt::TextWordWrap, text);
                // The width test rejects a width where one long word runs past the line, which
                // boundingRect would report wider than asked.
                if (wrapped.height() <= 3 * metrics.lineSpacing() && wrapped.width() <= mid)
                    high = mid;
                else
                    low = mid + 1;
            }
            needed = high;
        }
        if (col == 0 && hasExpandBox(row))
            needed += BoxSize + TextInset + 3;
        width = std::max(width, needed + 2 * TextInset + 2);
    }
    GridUndoGroup step(*m_model, QStringLiteral("Largeur de colonne"));
    m_model->setColumnWidth(col, std::min(width, 600));
}

// A cell's remark is preferred as the tooltip; otherwise the full text shows only when the cell
// shows it cut, measured with the same inset rect and layout as painting. The event is consumed
// either way, so no other tooltip shows over the grid.
bool GridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_model) {
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        const QPoint cell = cellAt(pos);
        QString tip;
        if (cell.x() >= 0)
            tip = cellRemark(cell.x(), cell.y());
        if (cell.x() >= 0 && tip.isEmpty()) {
            QFont cellFont = font();
            cellFont.setBold(m_model->isBold(cell.x(), cell.y()));
            const QString text = m_model->displayText(cell.x(), cell.y());
            const QRect rect = cellRect(cell.x(), cell.y()).adjusted(TextInset, 0, -TextInset, 0);
            const bool title = isTitleRow(cell.y()) && !m_model->number(cell.x(), cell.y());
            if (title ? titleText(text, QFontMetrics(cellFont), rect).cut
                      : fitCellText(text, QFontMetrics(cellFont), rect).cut)
                tip = text;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The box sits 3 px from the cell's left edge and is centred vertically.
QRect GridView::expandBox(const QRect& cell) const {
    return QRect(cell.x() + 3, cell.y() + (cell.height() - BoxSize) / 2, BoxSize, BoxSize);
}

// Per cell, in this order: fill, right and bottom lines, expand box, remark overlay over the fill,
// text; the current-cell frame comes last over everything.
void GridView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    if (!m_model)
        return;
    const std::vector<Span> cols = shownColumns();
    const std::vector<Span> rows = shownRows();
    const CellRange sel = m_model->selection();
    const QColor header = palette().button().color();
    const QColor lines(200, 200, 200);
    QFont regular = font();
    QFont bold = font();
    bold.setBold(true);
    for (const Span& r : rows) {
        for (const Span& c : cols) {
            const QRect rect(c.pos, r.pos, c.size, r.size);
            // A cell in any frozen row or column is drawn as a header, with the button colour
            // unless it has its own background.
            const bool fixed =
                c.index < m_model->fixedColumnCount() || r.index < m_model->fixedRowCount();
            QColor fill = m_model->background(c.index, r.index);
            if (!fill.isValid())
                fill = fixed ? header : palette().base().color();
            // Multi-cell selections tint data cells by scaling red and green and keeping blue.
            // Example: white (1, 1, 1) becomes (0.75, 0.8, 1). A single selected cell only gets
            // the current-cell frame.
            if (!fixed && sel.contains(c.index, r.index) && m_model->selectedCellCount() > 1)
                fill = QColor::fromRgbF(fill.redF() * 0.75, fill.greenF() * 0.8, fill.blueF());
            p.fillRect(rect, fill);
            p.setPen(lines);
            p.drawLine(rect.topRight(), rect.bottomRight());
            p.drawLine(rect.bottomLeft(), rect.bottomRight());
            QRect textRect = rect.adjusted(TextInset, 0, -TextInset, 0);
            if (c.index == 0 && hasExpandBox(r.index)) {
                const QRect box = expandBox(rect);
                p.setPen(palette().text().color());
                p.drawRect(box);
                p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
                if (m_model->isCollapsed(r.index))
                    p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
                textRect.setLeft(box.right() + TextInset);
            }
            const bool remarked = !fixed && !cellRemark(c.index, r.index).isEmpty();
            if (remarked) {
                p.fillRect(rect.adjusted(0, 0, -1, -1), RemarkFill);
                p.setPen(QPen(RemarkText, 2));
                p.drawRect(rect.adjusted(1, 1, -2, -2));
            }
            const QString text = m_model->displayText(c.index, r.index);
            const QFont& base = m_model->isBold(c.index, r.index) ? bold : regular;
            // Titles and numbers are never cut: a smaller face when they do not fit.
            const bool numeric = !text.isEmpty() && m_model->number(c.index, r.index);
            // Titles wrap at spaces, whole words only; the column is as wide as the longest.
            const bool title = isTitleRow(r.index) && !numeric && !text.isEmpty();
            // Frozen non-title cells and numeric data cells shrink their font to fit, frozen ones
            // allowing wrap while shrinking; other texts keep the base font and are wrapped or cut
            // by titleText or fitCellText.
            p.setFont((fixed && !title) || (numeric && !fixed)
                          ? fittedFont(base, text, textRect, fixed)
                          : base);
            // An error colour takes priority over the remark colour.
            p.setPen(m_model->hasError(c.index, r.index) ? QColor(Qt::red)
                     : remarked                          ? RemarkText
                                                         : palette().text().color());
            const ShownText shown = title ? titleText(text, p.fontMetrics(), textRect)
                                          : fitCellText(text, p.fontMetrics(), textRect);
            p.drawText(textRect,
                       toQtAlignment(m_model->alignment(c.index, r.index)) | Qt::AlignVCenter |
                           shown.flags,
                       shown.text);
        }
    }
    // The frame is drawn only when the current cell is among the shown spans.
    const QRect current = cellRect(m_model->currentColumn(), m_model->currentRow());
    if (current.isValid()) {
        p.setPen(QPen(palette().highlight().color(), 2));
        p.drawRect(current.adjusted(1, 1, -1, -1));
    }
}

// Cached title widths and heights were measured with the previous font.
void GridView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        forgetTitleSizes();
        updateScrollBars();
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Nothing is moved by pixels: paintEvent recomputes the spans from the bar values. The editor sits
// on its cell's old position, so an open edit is committed before the view moves.
void GridView::scrollContentsBy(int, int) {
    if (isEditing())
        commitEditor();
    viewport()->update();
}

// Only a point inside a frozen row grabs a column border, within 3 px of a right edge. The first
// matching span wins, so a hidden column after another, sharing its edge, is never grabbed.
int GridView::columnBorderAt(const QPoint& pos) const {
    // Borders are grabbed in the fixed rows, as in every spreadsheet.
    if (!m_model || cellAt(pos).y() < 0 || cellAt(pos).y() >= m_model->fixedRowCount())
        return -1;
    for (const Span& c : shownColumns())
        if (std::abs(pos.x() - (c.pos + c.size)) <= BorderGrip)
            return c.index;
    return -1;
}

// Same as columnBorderAt for rows: only bottom edges inside a frozen column.
int GridView::rowBorderAt(const QPoint& pos) const {
    if (!m_model || cellAt(pos).x() < 0 || cellAt(pos).x() >= m_model->fixedColumnCount())
        return -1;
    for (const Span& r : shownRows())
        if (std::abs(pos.y() - (r.pos + r.size)) <= BorderGrip)
            return r.index;
    return -1;
}

void GridView::mousePressEvent(QMouseEvent* event) {
    if (m_model && event->button() == Qt::RightButton) {
        // The pop-up menu acts on the current cell: a click outside the selection moves it.
        const QPoint cell = cellAt(event->position().toPoint());
        if (cell.x() >= m_model->fixedColumnCount() && cell.y() >= m_model->fixedRowCount() &&
            !m_model->selection().contains(cell.x(), cell.y())) {
            if (isEditing())
                commitEditor();
            select(cell.x(), cell.y(), false);
        }
        return;
    }
    // For a left press, an open edit is committed first, then the checks run in order: column
    // border, row border, expand box, row move from a frozen column, then cell selection.
    if (!m_model || event->button() != Qt::LeftButton)
        return;
    if (isEditing())
        commitEditor();
    const QPoint pos = event->position().toPoint();
    if (int col = columnBorderAt(pos); col >= 0) {
        m_drag = Drag::ResizeColumn;
        m_dragIndex = col;
        m_dragStart = pos.x();
        // The drag starts from the width as shown, so a stretch column's drag starts from what the
        // user sees.
        m_dragOriginalSize = shownWidth(col);
        return;
    }
    if (int row = rowBorderAt(pos); row >= 0) {
        m_drag = Drag::ResizeRow;
        m_dragIndex = row;
        m_dragStart = pos.y();
        m_dragOriginalSize = m_model->rowHeight(row);
        return;
    }
    const QPoint cell = cellAt(pos);
    if (cell.x() < 0)
        return;
    // The box accepts clicks 2 px beyond its drawn edge on every side.
    if (cell.x() == 0 && hasExpandBox(cell.y()) &&
        expandBox(cellRect(0, cell.y())).adjusted(-2, -2, 2, 2).contains(pos)) {
        m_model->setCollapsed(cell.y(), !m_model->isCollapsed(cell.y()));
        return;
    }
    // Pressing a frozen column of a data row starts a row move, finished in mouseReleaseEvent.
    if (cell.x() < m_model->fixedColumnCount() && cell.y() >= m_model->fixedRowCount()) {
        m_drag = Drag::MoveRow;
        m_dragIndex = cell.y();
        return;
    }
    if (cell.x() < m_model->fixedColumnCount() || cell.y() < m_model->fixedRowCount())
        return; // headers are not edited or selected
    m_drag = Drag::Select;
    select(cell.x(), cell.y(), event->modifiers() & Qt::ShiftModifier);
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    switch (m_drag) {
    case Drag::ResizeColumn: {
        // Each move is a step; the steps of one column merge into one.
        GridUndoGroup step(*m_model, QStringLiteral("Largeur de colonne"));
        // New size is the size at the press plus the pointer's travel, at least MinSize. Example:
        // 80 px at x 200, pointer now at 170, gives 50.
        m_model->setColumnWidth(m_dragIndex,
                                std::max(MinSize, m_dragOriginalSize + pos.x() - m_dragStart));
        return;
    }
    case Drag::ResizeRow: {
        GridUndoGroup step(*m_model, QStringLiteral("Hauteur de ligne"));
        m_model->setRowHeight(m_dragIndex,
                              std::max(MinSize, m_dragOriginalSize + pos.y() - m_dragStart));
        return;
    }
    case Drag::Select: {
        // While the button is held, the selection spans from the anchor to the data cell under the
        // pointer; frozen cells leave it unchanged.
        const QPoint cell = cellAt(pos);
        if (cell.x() >= m_model->fixedColumnCount() && cell.y() >= m_model->fixedRowCount())
            select(cell.x(), cell.y(), true);
        return;
    }
    case Drag::MoveRow:
        return;
    case Drag::None:
        break;
    }
    // Without a drag the cursor only shows what a press would grab.
    if (columnBorderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (rowBorderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_model && m_drag == Drag::MoveRow) {
        const QPoint cell = cellAt(event->position().toPoint());
        // The row moves only when dropped on another data row of a grid that can be changed; every
        // release ends whatever drag was running.
        if (cell.y() >= m_model->fixedRowCount() && cell.y() != m_dragIndex && !m_readOnly) {
            GridUndoGroup step(*m_model, QStringLiteral("Déplacer la ligne"));
            m_model->moveRow(m_dragIndex, cell.y());
        }
    }
    m_drag = Drag::None;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_model)
        return;
    if (const int col = columnBorderAt(event->position().toPoint()); col >= 0) {
        // The press of the double-click started a column resize drag, ended here before fitting.
        m_drag = Drag::None;
        fitColumn(col);
        return;
    }
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.x() >= m_model->fixedColumnCount() && cell.y() >= m_model->fixedRowCount()) {
        select(cell.x(), cell.y(), false);
        editCurrentCell();
    }
}

// Extending sets the rectangle from the anchor to the cell, keeping the anchor and current cell
// and emitting nothing. Otherwise the cell becomes anchor and current, is scrolled into view and
// cellSelected is emitted.
void GridView::select(int col, int row, bool extend) {
    if (extend) {
        m_model->setSelection({m_anchor.x(), m_anchor.y(), col, row});
        return;
    }
    m_anchor = {col, row};
    m_model->setCurrentCell(col, row);
    scrollToCell(col, row);
    viewport()->update();
    emit cellSelected(col, row);
}

void GridView::moveCurrent(int dCol, int dRow, bool extend) {
    if (!m_model || m_model->columnCount() == 0 || m_visibleRows.empty())
        return;
    const CellRange sel = m_model->selection();
    // When extending, the moving end is the selection corner opposite the anchor. Example: anchor
    // (2, 3), selection (2, 3)-(5, 6): keys move from column 5, row 6.
    int col = extend ? (sel.col1 == m_anchor.x() ? sel.col2 : sel.col1) : m_model->currentColumn();
    int row = extend ? (sel.row1 == m_anchor.y() ? sel.row2 : sel.row1) : m_model->currentRow();
    // The column is kept among the data columns, or on the last column when all are frozen.
    col = std::clamp(col + dCol, std::min(m_model->fixedColumnCount(), m_model->columnCount() - 1),
                     m_model->columnCount() - 1);
    // Vertical moves walk the visible rows, so collapsed children are skipped.
    auto it = std::find(m_visibleRows.begin(), m_visibleRows.end(), row);
    // A current row absent from the visible list, such as one under a collapsed node, counts from
    // the first visible row.
    int index = it == m_visibleRows.end() ? 0 : int(it - m_visibleRows.begin());
    index = std::clamp(index + dRow, 0, int(m_visibleRows.size()) - 1);
    // The result is raised to the first data row, so Up on the first data row stays there.
    row = std::max(m_visibleRows[size_t(index)],
                   std::min(m_model->fixedRowCount(), m_model->rowCount() - 1));
    select(col, row, extend);
    scrollToCell(col, row);
}

// Tab past the last data column goes to the first data column of the next visible data row,
// Shift+Tab the other way; at the grid's first or last cell, or on a row that is not a visible
// data row, nothing moves.
void GridView::tabMove(int step) {
    if (!m_model || m_model->columnCount() == 0)
        return;
    const int firstCol = std::min(m_model->fixedColumnCount(), m_model->columnCount() - 1);
    const int lastCol = m_model->columnCount() - 1;
    int col = m_model->currentColumn() + step;
    int row = m_model->currentRow();
    if (col > lastCol || col < firstCol) {
        // Past the row's end: on to the next (previous) data row; the last cell stays.
        const std::vector<int> rows = dataRows();
        auto it = std::find(rows.begin(), rows.end(), row);
        if (it == rows.end())
            return;
        if (step > 0 ? std::next(it) == rows.end() : it == rows.begin())
            return;
        row = step > 0 ? *std::next(it) : *std::prev(it);
        col = step > 0 ? firstCol : lastCol;
    }
    select(col, row, false);
}

void GridView::moveToEnd(bool end, bool wholeGrid, bool extend) {
    if (!m_model || m_model->columnCount() == 0)
        return;
    // Home goes to the first data column and End to the last column, on the current row or, with
    // Control, on the first or last visible data row.
    const int col = end ? m_model->columnCount() - 1
                        : std::min(m_model->fixedColumnCount(), m_model->columnCount() - 1);
    int row = m_model->currentRow();
    if (wholeGrid) {
        const std::vector<int> rows = dataRows();
        if (rows.empty())
            return;
        row = end ? rows.back() : rows.front();
    }
    select(col, row, extend);
    scrollToCell(col, row);
}

// Visible rows past the frozen ones, in order: the rows Tab and Ctrl+Home/End walk through.
std::vector<int> GridView::dataRows() const {
    std::vector<int> rows;
    if (m_model)
        for (int r : m_visibleRows)
            if (r >= m_model->fixedRowCount())
                rows.push_back(r);
    return rows;
}

bool GridView::focusNextPrevChild(bool next) {
    // Tab belongs to the grid, as in every spreadsheet (keyPressEvent moves the cell).
    if (m_model && m_model->columnCount() > 0 && !m_visibleRows.empty())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void GridView::scrollToCell(int col, int row) {
    if (!m_model)
        return;
    // Shown whole, or as much as fits when it is the first scrolled one.
    auto fits = [](const std::vector<Span>& spans, int index, int limit) {
        for (const Span& s : spans)
            if (s.index == index)
                return s.pos + s.size <= limit;
        return false;
    };
    // Bar values index the scrollable columns, so column col is index col − frozen count. A column
    // before the scroll value is brought to the front; after it, the bar steps one at a time until
    // the column ends inside the viewport or becomes the first scrolled one. Example: 1 frozen,
    // col 6 is index 5; from value 0 it steps until column 6's right edge is within the width.
    if (col >= m_model->fixedColumnCount()) {
        QScrollBar* bar = horizontalScrollBar();
        const int index = col - m_model->fixedColumnCount();
        if (index < bar->value())
            bar->setValue(index);
        while (bar->value() < std::min(index, bar->maximum()) &&
               !fits(shownColumns(), col, viewport()->width()))
            bar->setValue(bar->value() + 1);
    }
    if (row >= m_model->fixedRowCount()) {
        QScrollBar* bar = verticalScrollBar();
        // The index of a row is the number of visible data rows above it, the bar value that would
        // make it the first scrolled row.
        int index = 0;
        for (int r : m_visibleRows)
            if (r >= m_model->fixedRowCount() && r < row)
                ++index;
        if (index < bar->value())
            bar->setValue(index);
        while (bar->value() < std::min(index, bar->maximum()) &&
               !fits(shownRows(), row, viewport()->height()))
            bar->setValue(bar->value() + 1);
    }
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (!m_model)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Keypad counts as no modifier here, so Ctrl+D and Ctrl+R also work with Control alone on
    // keypad keys; Ctrl+Y redoes besides the platform's redo keys.
    const bool controlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (event->matches(QKeySequence::Undo))
        return void(undo());
    if (event->matches(QKeySequence::Redo) || (controlOnly && event->key() == Qt::Key_Y))
        return void(redo());
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (event->matches(QKeySequence::Cut))
        return void(cut());
    if (event->matches(QKeySequence::Paste))
        return void(paste());
    if (controlOnly && event->key() == Qt::Key_D)
        return void(fillDown());
    if (controlOnly && event->key() == Qt::Key_R)
        return void(fillRight());
    // Navigation keys are handled after the shortcuts, so an edit shortcut is never taken as a
    // move.
    switch (event->key()) {
    case Qt::Key_Left:
        return moveCurrent(-1, 0, shift);
    case Qt::Key_Right:
        return moveCurrent(1, 0, shift);
    case Qt::Key_Tab:
        return tabMove(shift ? -1 : 1);
    case Qt::Key_Backtab:
        return tabMove(-1);
    case Qt::Key_Home:
        return moveToEnd(false, control, shift);
    case Qt::Key_End:
        return moveToEnd(true, control, shift);
    case Qt::Key_Up:
        return moveCurrent(0, -1, shift);
    case Qt::Key_Down:
        return moveCurrent(0, 1, shift);
    case Qt::Key_PageDown:
        return moveCurrent(0, verticalScrollBar()->pageStep(), shift);
    case Qt::Key_PageUp:
        return moveCurrent(0, -verticalScrollBar()->pageStep(), shift);
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return editCurrentCell();
    case Qt::Key_Delete:
        return void(clearSelection());
    default:
        break;
    }
    // A printable character without Control or Alt opens the editor with that character alone,
    // replacing the cell's content; other keys go to the scroll area.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        startEditing(typed, false);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool GridView::isEditing() const {
    return m_editor->isVisible();
}

void GridView::editCurrentCell() {
    // Editing starts from the model's text, which for a formula cell can differ from what is
    // shown, all selected.
    if (m_model)
        startEditing(m_model->text(m_model->currentColumn(), m_model->currentRow()), true);
}

// Only data cells are edited. The cell is scrolled into view first so cellRect finds it; the
// edited cell is kept apart because the current cell can change before the commit.
void GridView::startEditing(const QString& initial, bool selectAll) {
    const int col = m_model->currentColumn(), row = m_model->currentRow();
    if (col < m_model->fixedColumnCount() || row < m_model->fixedRowCount())
        return;
    scrollToCell(col, row);
    const QRect rect = cellRect(col, row);
    if (!rect.isValid())
        return;
    m_editCol = col;
    m_editRow = row;
    m_editor->setGeometry(rect.adjusted(1, 1, -1, -1));
    m_editor->setText(initial);
    m_editor->show();
    m_editor->setFocus();
    if (selectAll)
        m_editor->selectAll();
    else
        m_editor->end(false);
}

// Returns true when there is nothing to commit or the text was written, false when the sheet's
// check refused it. A refusal either keeps the editor open with its text selected or closes it,
// dropping the text, and sends the message through inputRefused.
bool GridView::commitEditor(bool keepOnRefusal) {
    if (!isEditing() || !m_model)
        return true;
    const int col = m_editCol, row = m_editRow;
    QString text = m_editor->text();
    // The check runs only on a changed text, and its answer may replace what was typed.
    if (m_inputCheck && m_model->text(col, row) != text) {
        QString message;
        const std::optional<QString> accepted = m_inputCheck(col, row, text, &message);
        if (!accepted) {
            if (keepOnRefusal)
                m_editor->selectAll();
            else
                cancelEditor();
            emit inputRefused(message);
            return false;
        }
        text = *accepted;
    }
    m_editor->hide();
    setFocus();
    // An unchanged text makes no undo step and emits no cellEdited.
    if (m_model->text(col, row) != text) {
        // What the sheet changes in answer belongs to the same step.
        GridUndoGroup step(*m_model, QStringLiteral("Saisie en %1").arg(cellName(col, row)));
        m_model->setText(col, row, text);
        emit cellEdited(col, row);
    }
    return true;
}

// The checks used by clipboard, fill and clear commands: no model, read-only grid, frozen cell,
// then the sheet's check on a changed text; a refusal sets *message when given. A frozen cell in
// row 0 or column 0 gets the general title message instead of one naming the cell.
std::optional<QString> GridView::acceptInput(int col, int row, const QString& text,
                                             QString* message) const {
    auto refuse = [message](const QString& why) -> std::optional<QString> {
        if (message)
            *message = why;
        return std::nullopt;
    };
    if (!m_model)
        return refuse(QString());
    if (m_readOnly)
        return refuse(QStringLiteral("cette grille ne peut pas être modifiée."));
    if (col < m_model->fixedColumnCount() || row < m_model->fixedRowCount())
        return refuse(
            col > 0 && row > 0
                ? QStringLiteral("la cellule %1 est un titre, elle ne peut pas être "
                                 "modifiée.")
                      .arg(cellName(col, row))
                : QStringLiteral("les titres de la grille ne peuvent pas être modifiés."));
    if (m_inputCheck && m_model->text(col, row) != text) {
        QString why;
        std::optional<QString> accepted = m_inputCheck(col, row, text, &why);
        if (!accepted)
            return refuse(QStringLiteral("%1 : %2").arg(cellName(col, row), why));
        return accepted;
    }
    return text;
}

// A nullopt list means the command was refused: its message is shown and the grid is left as it
// was.
bool GridView::edited(const std::optional<std::vector<QPoint>>& cells, const QString& message) {
    if (!cells) {
        prompts().message(message);
        return false;
    }
    viewport()->update();
    for (const QPoint& cell : *cells)
        emit cellEdited(cell.x(), cell.y());
    return true;
}

bool GridView::undo() {
    // An open edit is committed first, so a refused edit stops the undo and a written edit becomes
    // the step undone.
    if (!m_model || !commitEditor() || !m_model->undo())
        return false;
    afterUndo();
    return true;
}

bool GridView::redo() {
    if (!m_model || !commitEditor() || !m_model->redo())
        return false;
    afterUndo();
    return true;
}

// The top-left cell of the range the undo touched, raised into the data area, becomes anchor and
// current; an empty grid gives negative indexes and nothing is selected. cellEdited lets the sheet
// answer the restored cells.
void GridView::afterUndo() {
    const CellRange r = m_model->lastUndoRange();
    const int col =
        std::max(r.col1, std::min(m_model->fixedColumnCount(), m_model->columnCount() - 1));
    const int row = std::max(r.row1, std::min(m_model->fixedRowCount(), m_model->rowCount() - 1));
    if (col < 0 || row < 0)
        return;
    m_anchor = {col, row};
    scrollToCell(col, row);
    viewport()->update();
    emit cellSelected(col, row);
    emit cellEdited(col, row);
}

void GridView::copy() {
    if (!m_model || m_model->selectedCellCount() == 0)
        return;
    commitEditor();
    // The clipboard gets the selection's cells once the pending edit is in them.
    QGuiApplication::clipboard()->setMimeData(
        GridClipboard::mimeData(*m_model, m_model->selection()));
}

bool GridView::cut() {
    if (!m_model || m_model->selectedCellCount() == 0 || !commitEditor())
        return false;
    const CellRange range = m_model->selection();
    // The mime data is built before the cells are cleared, since clearing empties the cells it
    // reads from.
    QMimeData* data = GridClipboard::mimeData(*m_model, range);
    QString message;
    const auto cells = GridClipboard::clearCells(
        *m_model, range,
        [this](int c, int r, const QString& t, QString* m) { return acceptInput(c, r, t, m); },
        &message, QStringLiteral("Couper"));
    // A refused cut leaves the clipboard as it was too.
    if (cells)
        QGuiApplication::clipboard()->setMimeData(data);
    else
        delete data;
    return edited(cells, message);
}

bool GridView::paste() {
    if (!m_model || !commitEditor())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without clipboard data an empty block is handed to GridClipboard::paste.
    const GridClipboard::Block block =
        data ? GridClipboard::fromMimeData(*data) : GridClipboard::Block{};
    QString message;
    const auto cells = GridClipboard::paste(
        *m_model, block, m_model->selection(),
        [this](int c, int r, const QString& t, QString* m) { return acceptInput(c, r, t, m); },
        &message);
    return edited(cells, message);
}

bool GridView::fillDown() {
    if (!m_model || !commitEditor())
        return false;
    QString message;
    const auto cells = GridClipboard::fillDown(
        *m_model, m_model->selection(),
        [this](int c, int r, const QString& t, QString* m) { return acceptInput(c, r, t, m); },
        &message);
    return edited(cells, message);
}

bool GridView::fillRight() {
    if (!m_model || !commitEditor())
        return false;
    QString message;
    const auto cells = GridClipboard::fillRight(
        *m_model, m_model->selection(),
        [this](int c, int r, const QString& t, QString* m) { return acceptInput(c, r, t, m); },
        &message);
    return edited(cells, message);
}

bool GridView::clearSelection() {
    // Nothing selected returns false without a message.
    if (!m_model || m_model->selectedCellCount() == 0)
        return false;
    QString message;
    const auto cells = GridClipboard::clearCells(
        *m_model, m_model->selection(),
        [this](int c, int r, const QString& t, QString* m) { return acceptInput(c, r, t, m); },
        &message, QStringLiteral("Effacer"));
    return edited(cells, message);
}

void GridView::setCellRemark(CellRemark remark) {
    m_cellRemark = std::move(remark);
    viewport()->update();
}

// An empty text means no remark; paintEvent and tooltips both ask here for each cell.
QString GridView::cellRemark(int col, int row) const {
    return m_cellRemark && m_model ? m_cellRemark(col, row) : QString();
}

// Hides without writing the text; focus goes back to the grid so its keys work again.
void GridView::cancelEditor() {
    if (m_editor && m_editor->isVisible()) {
        m_editor->hide();
        setFocus();
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Escape drops the edit and is consumed so it does not reach the grid.
            if (key->key() == Qt::Key_Escape) {
                cancelEditor();
                return true;
            }
            // Handled here: the line edit would pass Enter on to the grid, which would
            // open the editor again.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // A refused commit keeps the editor open and eats the key, so the current cell
                // does not move; Left and Right are not caught and stay in the line edit.
                if (!commitEditor(true))
                    return true;
                if (key->key() == Qt::Key_Tab)
                    tabMove(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
                else if (key->key() == Qt::Key_Backtab)
                    tabMove(-1);
                else
                    moveCurrent(0, key->key() == Qt::Key_Up ? -1 : 1, false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && isEditing()) {
            // Leaving the editor by focus also commits the text.
            commitEditor();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace zetan
