#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace zetan {

// Column letters as in every spreadsheet: 1 is "A", 26 "Z", 27 "AA".
// Column 0 (the fixed header) has no name: columnName(0) is empty.
QString columnName(int column);
// Inverse of columnName; 0 when the text is not a column name.
int columnIndex(const QString& letters);
// "G3" for column 7, row 3.
QString cellName(int column, int row);

// A rectangle of cells, corners included, in grid coordinates.
struct CellRange {
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    bool contains(int col, int row) const {
        return col >= col1 && col <= col2 && row >= row1 && row <= row2;
    }
};

// A formula compiled once to a small program over a value stack.
// Grammar: "=" expr, with + - * / unary minus, parentheses, decimal numbers
// (point as separator), A1 references and SUM(arg; ...) whose arguments are
// ranges, references or expressions. "=" alone compiles to an empty formula.
class Formula {
public:
    enum class Op { Number, Cell, RangeSum, Sum, Add, Sub, Mul, Div, Neg };
    struct Instruction {
        Op op;
        double number = 0; // Number
        CellRange range;   // Cell (col1,row1), RangeSum (normalised)
        int count = 0;     // Sum: how many values to add
    };

    // `text` starts with "=".
    static Formula compile(const QString& text);

    bool isValid() const { return m_valid; }
    bool isEmpty() const { return m_valid && m_program.empty(); }
    const std::vector<Instruction>& program() const { return m_program; }
    // Every cell and range read, for the dependency index (single cells as 1x1).
    const std::vector<CellRange>& references() const { return m_references; }

    // Index mapping used when rows or columns are inserted, removed or moved:
    // returns the new index, or -1 when the cell is gone.
    using IndexMap = std::function<int(int)>;
    // Rewrites the references of a formula text along one axis. Single references
    // whose target is gone become "#REF!"; a range keeps its surviving part and
    // becomes "#REF!" only when nothing of it survives. The rest of the text is kept
    // as typed. Returns the text unchanged when nothing moves.
    static QString rewrite(const QString& text, bool rows, const IndexMap& map);
    // The text as a spreadsheet program expects it (argument separators ",").
    static QString excelText(const QString& text);

private:
    bool m_valid = false;
    std::vector<Instruction> m_program;
    std::vector<CellRange> m_references;
};

} // namespace zetan
