#pragma once

#include "Formula.h"

#include <QHash>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

namespace zetan {

// A cell's value as formulas read it.
struct CellValue {
    enum Kind : quint8 { Empty, Number, Text, Error };
    Kind kind = Empty;
    double number = 0;
    bool operator==(const CellValue& o) const { return kind == o.kind && number == o.number; }
};

// A typed text as a value: a number (point or comma, spaces between thousands and
// around), a text, or empty.
CellValue plainValue(const QString& text);

// Where a formula cell stands in a recalculation.
enum class CalcState : quint8 { Done, Pending, Computing };

// The part of a grid cell that the calculation reads and writes.
struct CalcCell {
    std::shared_ptr<const Formula> formula;
    CellValue value;
    CalcState state = CalcState::Done;
};

// The interpreter: runs a compiled formula over the values a reader gives. A cell still
// being computed (a cycle), a failed formula, a text used as a number, a division by zero
// or an infinite result give Error; SUM of a range skips texts. A formula that reads only
// empty cells and holds no number of its own is empty, not 0: a weight nobody has typed
// yet shows nothing, one typed as 0 shows 0.
//
// The reader provides
//   const CalcCell* cell(int col, int row) const;          // nullptr outside the grid
//   void forEachFilled(const CellRange&, Visit) const;      // Visit(const CalcCell&)
// where forEachFilled visits, row by row, the cells of the range (clipped to the grid)
// that hold a formula or a value: empty cells add nothing to a sum. A template, because
// the reader sits in the innermost loop of every recalculation.
template <class Reader> CellValue evaluateFormula(const Formula& f, const Reader& cells) {
    if (!f.isValid())
        return {CellValue::Error, 0};
    if (f.isEmpty())
        return {};
    struct Item {
        double v;
        bool error;
    };
    std::vector<Item> stack;
    stack.reserve(8);
    bool anyValue = false;
    auto pop = [&stack]() {
        Item i = stack.back();
        stack.pop_back();
        return i;
    };
    for (const Formula::Instruction& in : f.program()) {
        switch (in.op) {
        case Formula::Op::Number:
            anyValue = true;
            stack.push_back({in.number, false});
            break;
        case Formula::Op::Cell: {
            const CalcCell* c = cells.cell(in.range.col1, in.range.row1);
            const bool computing = c && c->state == CalcState::Computing;
            if (!c || c->value.kind == CellValue::Empty) {
                stack.push_back({0, computing});
            } else {
                anyValue = true;
                stack.push_back({c->value.number, computing || c->value.kind != CellValue::Number});
            }
            break;
        }
        case Formula::Op::RangeSum: {
            double sum = 0;
            bool error = false;
            cells.forEachFilled(in.range, [&sum, &error, &anyValue](const CalcCell& c) {
                if (c.state == CalcState::Computing ||
                    (c.formula && c.value.kind == CellValue::Error)) {
                    error = true;
                } else if (c.value.kind == CellValue::Number) {
                    sum += c.value.number;
                    anyValue = true;
                } else if (c.value.kind == CellValue::Text) {
                    anyValue = true; // skipped, but something was typed
                }
            });
            stack.push_back({sum, error});
            break;
        }
        case Formula::Op::Sum: {
            Item total{0, false};
            for (int i = 0; i < in.count; ++i) {
                const Item a = pop();
                total.v += a.v;
                total.error = total.error || a.error;
            }
            stack.push_back(total);
            break;
        }
        case Formula::Op::Neg:
            stack.back().v = -stack.back().v;
            break;
        default: {
            const Item b = pop();
            const Item a = pop();
            Item r{0, a.error || b.error};
            switch (in.op) {
            case Formula::Op::Add:
                r.v = a.v + b.v;
                break;
            case Formula::Op::Sub:
                r.v = a.v - b.v;
                break;
            case Formula::Op::Mul:
                r.v = a.v * b.v;
                break;
            default:
                if (b.v == 0)
                    r.error = true;
                else
                    r.v = a.v / b.v;
                break;
            }
            stack.push_back(r);
        }
        }
    }
    const Item result = stack.back();
    if (result.error || !std::isfinite(result.v))
        return {CellValue::Error, 0};
    if (!anyValue)
        return {};
    return {CellValue::Number, result.v};
}

// Dependency tracking of a grid's formulas: which cells read which cells and ranges,
// dirty marking from a changed cell, evaluation in dependency order with cycles made
// errors. The cells themselves stay in the grid, reached through Storage.
//
//   calc.forget(col, row, cell);   // before the cell's content is replaced
//   ...replace the content...
//   calc.track(col, row, cell);
//   calc.evaluate(calc.markFrom(col, row));
class GridCalc {
public:
    // A row of the grid's cells, whatever their type beyond CalcCell: the cells lie
    // `stride` bytes apart, each beginning with its CalcCell part.
    struct Row {
        CalcCell* first = nullptr;
        size_t stride = 0;
        int count = 0;
        CalcCell& operator[](int col) const {
            return *reinterpret_cast<CalcCell*>(reinterpret_cast<char*>(first) +
                                                size_t(col) * stride);
        }
    };
    // The grid's cells as the calculation reaches them.
    class Storage {
    public:
        virtual ~Storage() = default;
        virtual int rowCount() const = 0;
        virtual Row row(int row) = 0; // 0 <= row < rowCount()
        CalcCell* cellAt(int col, int row);
    };

    static quint64 key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
    static int keyCol(quint64 k) { return int(k & 0xffffffffu); }
    static int keyRow(quint64 k) { return int(k >> 32); }

    explicit GridCalc(Storage& storage);
    ~GridCalc();
    GridCalc(const GridCalc&) = delete;
    GridCalc& operator=(const GridCalc&) = delete;

    // Forgets every cell (the grid was emptied, or is about to be tracked again).
    void clear();
    // Before a cell's content is replaced: drops what it read and that it held something.
    void forget(int col, int row, const CalcCell& cell);
    // After: records what its formula reads and whether it holds something.
    void track(int col, int row, const CalcCell& cell);

    // Marks every formula pending, row by row; returns them in that order.
    std::vector<quint64> markAll();
    // Marks the cell (if a formula) and everything depending on it, directly or not.
    std::vector<quint64> markFrom(int col, int row);
    // Computes the pending cells, each after the cells it reads; returns how many
    // formulas were evaluated. Depth-first with an explicit stack, so long chains cannot
    // overflow; a precedent still computing when read is a cycle, and fails.
    int evaluate(const std::vector<quint64>& pending);

private:
    class Reader;
    struct RangeDependency {
        CellRange range;
        quint64 dependent;
    };
    void collectDependents(int col, int row, std::vector<quint64>& out) const;
    template <class Visit> void forFilled(const CellRange& range, Visit&& visit) const;

    Storage& m_storage;
    QHash<quint64, std::vector<quint64>> m_cellDependents;
    std::vector<RangeDependency> m_rangeDependents;
    // Per row, the sorted columns of the cells holding a formula or a value: a SUM over a
    // huge, mostly empty range costs the cells that exist, not the range's area.
    std::vector<std::vector<int>> m_filled;
};

} // namespace zetan
