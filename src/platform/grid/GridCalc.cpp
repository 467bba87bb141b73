/*
 * Keeps the dependency index of a grid's formulas and drives their recalculation over cells
 * reached through Storage. track and forget keep three structures in step with cell contents:
 * per-row sorted columns of filled cells, single-cell readers keyed by key(col,row), and a flat
 * list of range readers. markFrom walks that index outward from a changed cell and marks every
 * formula it reaches as Pending. evaluate then computes the pending cells depth-first, using
 * CalcState both as a visited mark and as a cycle detector. Each formula is run through
 * evaluateFormula with a Reader over the same storage.
 */
#include "GridCalc.h"

#include "NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zetan {

// Blank or whitespace-only text is Empty. Otherwise fr::parseNumber decides between Number and
// Text, and a Text value carries number 0.
CellValue plainValue(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    if (const std::optional<double> v = fr::parseNumber(text))
        return {CellValue::Number, *v};
    return {CellValue::Text, 0};
}

// ---------------------------------------------------------------- dependency tracking

CalcCell* GridCalc::Storage::cellAt(int col, int row) {
    // A column past the end of a short row also gives nullptr, so callers see it as absent rather
    // than as an empty cell.
    if (row < 0 || row >= rowCount() || col < 0)
        return nullptr;
    const Row r = this->row(row);
    return col < r.count ? &r[col] : nullptr;
}

// What the interpreter reads: the grid's cells, ranges through the index of filled cells.
class GridCalc::Reader {
public:
    explicit Reader(const GridCalc& calc) : m_calc(calc) {}
    const CalcCell* cell(int col, int row) const { return m_calc.m_storage.cellAt(col, row); }
    template <class Visit> void forEachFilled(const CellRange& range, Visit&& visit) const {
        // Adapts forFilled's (col, row, cell) visitor to the interpreter's cell-only visitor.
        m_calc.forFilled(range, [&visit](int, int, CalcCell& c) { visit(c); });
    }

private:
    const GridCalc& m_calc;
};

GridCalc::GridCalc(Storage& storage) : m_storage(storage) {}

GridCalc::~GridCalc() = default;

// Visits, row by row, the cells of the range, clipped to storage and to the rows m_filled knows;
// negative starts begin at 0. Example: column 3 alone (col2 - col1 = 0 < 2) is narrow, so every
// stored cell of column 3 is visited, empty or not. A1:Z100 instead walks each row's filled
// columns from lower_bound(col1) up to col2.
template <class Visit> void GridCalc::forFilled(const CellRange& range, Visit&& visit) const {
    // Rows past the last filled one hold nothing.
    const int lastRow = std::min({range.row2, m_storage.rowCount() - 1, int(m_filled.size()) - 1});
    // A narrow range (a column's total) is cheaper read cell by cell than through the
    // index; an empty cell visited adds nothing and waits for nothing.
    constexpr int NarrowWidth = 2;
    // The difference is taken in qint64 because markAll passes col2 = INT_MAX with col1 = 0.
    const bool narrow = qint64(range.col2) - range.col1 < NarrowWidth;
    for (int row = std::max(0, range.row1); row <= lastRow; ++row) {
        if (narrow) {
            const Row cells = m_storage.row(row);
            const int lastCol = std::min(range.col2, cells.count - 1);
            for (int col = std::max(0, range.col1); col <= lastCol; ++col)
                visit(col, row, cells[col]);
            continue;
        }
        const std::vector<int>& cols = m_filled[size_t(row)];
        // A row whose filled columns all lie outside the range is skipped without reading storage.
        if (cols.empty() || cols.back() < range.col1 || cols.front() > range.col2)
            continue;
        const Row cells = m_storage.row(row);
        const int lastCol = std::min(range.col2, cells.count - 1);
        for (auto it = std::lower_bound(cols.begin(), cols.end(), range.col1);
             it != cols.end() && *it <= lastCol; ++it)
            visit(*it, row, cells[*it]);
    }
}

// Only the index is dropped; the cells' values and states are left as they are.
void GridCalc::clear() {
    m_cellDependents.clear();
    m_rangeDependents.clear();
    m_filled.clear();
}

// The cell passed must still hold the formula that track recorded, since its references decide
// which entries are removed. Empty dependent lists are erased from the hash. Range entries are
// removed all at once, by dependent key.
void GridCalc::forget(int col, int row, const CalcCell& cell) {
    if (row >= 0 && size_t(row) < m_filled.size()) {
        std::vector<int>& cols = m_filled[size_t(row)];
        auto pos = std::lower_bound(cols.begin(), cols.end(), col);
        if (pos != cols.end() && *pos == col)
            cols.erase(pos);
    }
    if (!cell.formula)
        return;
    const quint64 self = key(col, row);
    bool hasRange = false;
    for (const CellRange& r : cell.formula->references()) {
        if (r.col1 == r.col2 && r.row1 == r.row2) {
            auto it = m_cellDependents.find(key(r.col1, r.row1));
            if (it == m_cellDependents.end())
                continue;
            std::vector<quint64>& list = it.value();
            // One occurrence is erased per reference, matching the one push per reference in
            // track, so a cell read twice is undone twice.
            auto pos = std::find(list.begin(), list.end(), self);
            if (pos != list.end())
                list.erase(pos);
            if (list.empty())
                m_cellDependents.erase(it);
        } else {
            hasRange = true;
        }
    }
    if (hasRange)
        std::erase_if(m_rangeDependents,
                      [self](const RangeDependency& d) { return d.dependent == self; });
}

void GridCalc::track(int col, int row, const CalcCell& cell) {
    // Negative coordinates are ignored. So is a cell with neither a formula nor a value, which
    // therefore never appears in m_filled.
    if (col < 0 || row < 0 || (!cell.formula && cell.value.kind == CellValue::Empty))
        return;
    if (size_t(row) >= m_filled.size())
        m_filled.resize(size_t(row) + 1);
    std::vector<int>& cols = m_filled[size_t(row)];
    // Tracking a whole grid comes row by row, left to right: append.
    if (cols.empty() || cols.back() < col) {
        cols.push_back(col);
    } else {
        auto pos = std::lower_bound(cols.begin(), cols.end(), col);
        // A column already listed is not inserted again, which keeps each row's list sorted and
        // unique.
        if (*pos != col)
            cols.insert(pos, col);
    }
    if (!cell.formula)
        return;
    const quint64 self = key(col, row);
    for (const CellRange& r : cell.formula->references()) {
        // Single cells go to the hash for direct lookup; ranges go to a flat list that
        // collectDependents scans in full.
        if (r.col1 == r.col2 && r.row1 == r.row2)
            m_cellDependents[key(r.col1, r.row1)].push_back(self);
        else
            m_rangeDependents.push_back({r, self});
    }
}

// Appends to out and may add a dependent twice, once through a single reference and once through a
// range. markFrom filters these out through the Pending state.
void GridCalc::collectDependents(int col, int row, std::vector<quint64>& out) const {
    auto it = m_cellDependents.constFind(key(col, row));
    if (it != m_cellDependents.constEnd())
        out.insert(out.end(), it->begin(), it->end());
    for (const RangeDependency& d : m_rangeDependents)
        if (d.range.contains(col, row))
            out.push_back(d.dependent);
}

std::vector<quint64> GridCalc::markAll() {
    std::vector<quint64> pending;
    // The whole plane is far wider than NarrowWidth, so only the filled-cell index is walked.
    forFilled({0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
              [&pending](int col, int row, CalcCell& c) {
                  if (c.formula) {
                      c.state = CalcState::Pending;
                      pending.push_back(key(col, row));
                  }
              });
    return pending;
}

// The changed cell is marked only if it is a formula, but its dependents are explored either way.
// Queue order does not matter, because evaluate sorts out dependencies. A cell already Pending is
// not queued again, which drops duplicates and stops cycles. Example: after A1 changes, with B1 =
// A1*2 and C1 = SUM(A1:B1), A1 yields B1 and C1; then B1 yields C1, which is already pending and
// is skipped.
std::vector<quint64> GridCalc::markFrom(int col, int row) {
    std::vector<quint64> pending;
    std::vector<quint64> queue{key(col, row)};
    if (CalcCell* c = m_storage.cellAt(col, row); c && c->formula) {
        c->state = CalcState::Pending;
        pending.push_back(queue.front());
    }
    std::vector<quint64> dependents;
    while (!queue.empty()) {
        const quint64 k = queue.back();
        queue.pop_back();
        dependents.clear();
        collectDependents(keyCol(k), keyRow(k), dependents);
        for (quint64 d : dependents) {
            CalcCell* dc = m_storage.cellAt(keyCol(d), keyRow(d));
            if (dc && dc->formula && dc->state != CalcState::Pending) {
                dc->state = CalcState::Pending;
                pending.push_back(d);
                queue.push_back(d);
            }
        }
    }
    return pending;
}

// Each key must name a formula cell present in storage, as markAll and markFrom return, because
// the cell and its formula are used directly. Cycle example: A1 = B1 and B1 = A1. A1 becomes
// Computing and pushes B1; B1 becomes Computing but does not push A1, then evaluates, reads the
// Computing A1 and gets Error. A1 then reads B1's Error value and also fails.
int GridCalc::evaluate(const std::vector<quint64>& pending) {
    const Reader reader(*this);
    int evaluations = 0;
    std::vector<quint64> stack;
    for (quint64 start : pending) {
        stack.push_back(start);
        while (!stack.empty()) {
            const quint64 k = stack.back();
            CalcCell& c = *m_storage.cellAt(keyCol(k), keyRow(k));
            // A cell pushed twice, or finished under an earlier start, is simply popped.
            if (c.state == CalcState::Done) {
                stack.pop_back();
                continue;
            }
            if (c.state == CalcState::Pending) {
                // Its precedents first; the cell stays "computing" until they are done.
                c.state = CalcState::Computing;
                for (const CellRange& r : c.formula->references())
                    forFilled(r, [&stack](int x, int y, CalcCell& p) {
                        if (p.state == CalcState::Pending)
                            stack.push_back(key(x, y));
                    });
                continue;
            }
            // Reached the second time the cell is on top: every precedent pushed above it has been
            // finished and popped.
            c.value = evaluateFormula(*c.formula, reader);
            c.state = CalcState::Done;
            ++evaluations;
            stack.pop_back();
        }
    }
    return evaluations;
}

} // namespace zetan
