#pragma once

#include "Formula.h"
#include "GridCalc.h"
#include "GridRowGroups.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;

namespace zetan {

// Horizontal alignment of a cell; the numbers are those the sheets store.
enum class CellAlignment { Left = 0, Right = 1, Centre = 2 };

// The Qt horizontal alignment of a cell alignment (for drawing cells).
inline Qt::Alignment toQtAlignment(CellAlignment a) {
    switch (a) {
    case CellAlignment::Right:
        return Qt::AlignRight;
    case CellAlignment::Centre:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Where findText looks: one column or one row.
enum class SearchIn { Column, Row };

// The spreadsheet grid with no widget inside: cells addressed by column and row from 0,
// looks, sizes, fixed header counts, row groups, formulas and the saved stream.
//
// Formulas: a text beginning "=" is a formula; "G3" names column 7, row 3 (column 1
// is "A"; after "Z" come "AA", "AB"...). A formula shows "Error" when it cannot be
// computed (syntax, division by zero, arithmetic on a text, a removed cell, a cycle).
// With automatic recalculation on, changing a cell recomputes only what depends on it;
// with it off, formula values wait for recalculate(). Inserting, removing or moving rows
// and columns rewrites every reference (a removed target becomes "#REF!").
// A range's corners may be written in any order; SUM skips texts that are not numbers.
//
// Typical use by a sheet:
//   GridModel grid;
//   grid.setAutoRecalculate(false);
//   grid.setColumnCount(9);
//   grid.setText(6, 3, "=SUM(G3:I3)");
//   grid.makeNode(3);
//   grid.insertChildRow(3, 1);
//   grid.setAutoRecalculate(true);
//   grid.recalculate();
//   QByteArray stored = grid.save(); // after expandAll()
//
// Out-of-range coordinates are ignored by setters and read as empty by getters.
class GridModel : public QObject {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // The largest grid a sheet makes; a saved grid or a CSV beyond it is refused.
    static constexpr int MaxColumns = 500;
    static constexpr int MaxRows = 10000;
    static constexpr int MaxCells = 1000000;

    // --- size and structure ---
    int columnCount() const { return m_columnCount; }
    int rowCount() const { return int(m_rows.size()); }
    // Growing adds empty cells; shrinking drops the last ones without rewriting formulas.
    void setColumnCount(int count);
    void setRowCount(int count);
    int addColumn(); // returns the new column's index
    int addRow();
    void insertColumns(int at, int count = 1);
    void removeColumns(int at, int count = 1);
    // Inserting strictly inside a group (below its node, above its last row) grows it.
    void insertRows(int at, int count = 1);
    void removeRows(int at, int count = 1);
    void moveRow(int from, int to);
    // Empties every cell (texts and looks) and drops the groups; keeps size and sizes.
    void clear();
    // Between begin and end no change signal is sent; end sends gridReset once.
    void beginUpdate();
    void endUpdate();

    int fixedColumnCount() const { return m_fixedColumns; }
    int fixedRowCount() const { return m_fixedRows; }
    void setFixedColumnCount(int count);
    void setFixedRowCount(int count);

    // --- cells ---
    QString text(int col, int row) const;
    void setText(int col, int row, const QString& text);
    // Writes the number with all its decimals (15 significant digits), at least those of
    // the float format, as a French reader writes it ("1 234 567,89", "12,345", "100,00").
    void setNumber(int col, int row, double value);
    // What the cell shows: a formula's result through the float format, in French
    // ("1 234,50"; "Error" when it fails, empty for "=" alone) unless formulas are shown; otherwise
    // the text.
    QString displayText(int col, int row) const;
    // Like displayText, but a formula always gives its result, even when formulas are shown.
    QString valueText(int col, int row) const;
    bool isFormula(int col, int row) const;
    // The cell's value as a number: a formula's result, or a plain text read as a number
    // (point or comma, spaces between thousands, surrounding spaces). Empty cells give 0; texts and
    // errors nullopt.
    std::optional<double> number(int col, int row) const;
    bool hasError(int col, int row) const;

    // --- looks ---
    QColor background(int col, int row) const; // invalid colour: none
    void setBackground(int col, int row, const QColor& colour);
    void setRowBackground(int row, const QColor& colour);
    bool isBold(int col, int row) const;
    void setBold(int col, int row, bool bold);
    CellAlignment alignment(int col, int row) const;
    void setAlignment(int col, int row, CellAlignment alignment);

    int columnWidth(int col) const;
    void setColumnWidth(int col, int pixels);
    int rowHeight(int row) const;
    void setRowHeight(int row, int pixels);
    // Setting a default resizes every existing column (row) and the ones added later.
    int defaultColumnWidth() const { return m_defaultColumnWidth; }
    void setDefaultColumnWidth(int pixels);
    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int pixels);

    // printf-like "%.Nf" formats (also e and g, shown with the decimals the value has);
    // anything else falls back to "%.2f". Results are shown in French, rounded as
    // spreadsheets round (15 significant digits, then halves away from zero).
    QString floatFormat() const { return m_floatFormat; }
    void setFloatFormat(const QString& format);
    QString resultFormat() const { return m_resultFormat; }
    void setResultFormat(const QString& format);
    QString formatNumber(double value) const;

    // --- calculation ---
    bool autoRecalculate() const { return m_autoRecalc; }
    // Switching on does not compute by itself: call recalculate() afterwards.
    void setAutoRecalculate(bool on);
    void recalculate();
    bool showFormulas() const { return m_showFormulas; }
    void setShowFormulas(bool show);
    // How many formulas the last recalculation evaluated (for tests and benchmarks).
    int lastEvaluationCount() const { return m_lastEvaluations; }

    // --- row groups: a node row followed by its child rows ---
    // Makes `row` a node whose group spans `span` rows, itself included.
    void makeNode(int row, int span = 1);
    // Inserts an empty child row at `position` (1 = just below the node, span = after the
    // last child) and grows the group; returns the new row's index, -1 if not a node.
    int insertChildRow(int nodeRow, int position);
    // Removes a child row and shrinks its group; false (nothing done) for a node or a
    // row outside any group.
    bool removeChildRow(int row);
    bool isNode(int row) const;
    int nodeSpan(int row) const;   // 0 when the row is not a node
    int parentNode(int row) const; // the node whose group holds this child row, or -1
    bool isCollapsed(int nodeRow) const;
    void setCollapsed(int nodeRow, bool collapsed);
    void expandAll();
    bool isRowVisible(int row) const;
    int visibleRowCount() const;
    // Real index of the n-th visible row (-1 past the end), and the reverse (-1 if hidden).
    int realRow(int visibleRow) const;
    int visibleRow(int realRow) const;

    // --- current cell and selection (kept in the model so that sheets read them) ---
    int currentColumn() const { return m_currentColumn; }
    int currentRow() const { return m_currentRow; }
    void setCurrentCell(int col, int row);
    // The selected rectangle (the current cell alone when nothing wider is selected).
    CellRange selection() const { return m_selection; }
    void setSelection(const CellRange& range);
    int selectedCellCount() const;
    QPoint selectedCell(int index) const; // x = column, y = row

    // First cell whose text equals `text` (whole) or contains it; (-1, -1) when none.
    QPoint findText(const QString& text, SearchIn where, int index, bool wholeText) const;

    // --- undo and redo ---
    // Every change of cells, looks, column widths, row heights, rows, columns and row
    // groups made between beginUndoGroup() and the matching endUndoGroup() is ONE step of
    // undoStack(), named by the outermost group's text (groups nest; a group that changed
    // nothing leaves no step). Undoing a step gives back the saved stream byte for byte,
    // except what is not the user's edit: fixed counts (freezes), collapsed groups, the
    // current cell and the selection. A change made outside any group cannot be undone: it
    // empties the stack (the rows and columns the steps name may have moved) and the grid
    // is no longer clean. load() outside a group empties the stack and marks the grid clean.
    //
    //   grid.beginUndoGroup(QStringLiteral("Mettre à jour"));
    //   grid.insertRows(4); grid.setText(2, 4, "x"); ... // any model calls
    //   grid.endUndoGroup();                             // one step for all of them
    // or, for a scope: GridUndoGroup step(grid, QStringLiteral("Mettre à jour"));
    void beginUndoGroup(const QString& text);
    void endUndoGroup();
    bool inUndoGroup() const { return m_undoDepth > 0; }
    // Owned by the grid; the toolbars bind their buttons to it. Use undo()/redo() below
    // rather than the stack's own, which do not refuse while a group is open.
    QUndoStack* undoStack() const { return m_undoStack; }
    bool canUndo() const;
    bool canRedo() const;
    // False while a group is open or when there is nothing to undo (redo).
    bool undo();
    bool redo();
    // The cells the last undo or redo gave back (the first one's corner when it moved
    // rows or columns); what a view selects afterwards.
    CellRange lastUndoRange() const { return m_lastUndoRange; }
    // Clean: as last marked by setClean() (after saving) or loaded; undoing back to that
    // point makes the grid clean again.
    bool isClean() const;
    void setClean();
    // Forgets every step (undo and redo); the clean state does not change.
    void clearUndo();

    // --- saved form: versioned text, stored unchanged by the callers ---
    QByteArray save() const;
    // Replaces the grid with a saved one and recalculates. A damaged, truncated or
    // unknown stream leaves the grid unchanged, returns false and gives a French message.
    bool load(const QByteArray& data, QString* error = nullptr);

signals:
    // One cell's text, look or value changed.
    void cellChanged(int col, int row);
    // Anything may have changed (structure, sizes, groups, many values).
    void gridReset();
    void currentCellChanged(int col, int row);
    void selectionChanged();
    // An undo or redo changed the grid (after gridReset).
    void undoApplied();

private:
    using Value = CellValue;
    struct Cell : CalcCell {
        QString text;
        QColor background;
        bool bold = false;
        CellAlignment alignment = CellAlignment::Left;
    };
    // The cells as the calculation reaches them.
    class CalcAccess final : public GridCalc::Storage {
    public:
        explicit CalcAccess(GridModel& grid) : m_grid(grid) {}
        int rowCount() const override { return m_grid.rowCount(); }
        GridCalc::Row row(int row) override {
            std::vector<Cell>& cells = m_grid.m_rows[size_t(row)];
            return {cells.empty() ? nullptr : static_cast<CalcCell*>(cells.data()), sizeof(Cell),
                    int(cells.size())};
        }

    private:
        GridModel& m_grid;
    };
    bool inGrid(int col, int row) const {
        return col >= 0 && row >= 0 && col < m_columnCount && row < rowCount();
    }
    const Cell* cellAt(int col, int row) const;
    Cell* cellAt(int col, int row);
    static void assignText(Cell& cell, const QString& text);
    struct StreamRecords; // the saved form's records, read apart from the grid
    void rebuildDependencies();
    void recalculateFrom(int col, int row);
    void rewriteFormulas(bool rows, const Formula::IndexMap& map);
    void afterStructureChange();
    void changed(int col, int row);
    void resetSignal();
    void insertRowsImpl(int at, int count, int growNode);
    // Undo recording (GridUndo.cpp): each is called before the change it names.
    struct UndoRecord;
    class UndoStep;
    void noteCell(int col, int row);
    void noteColumnWidth(int col);
    void noteRowHeight(int row);
    void noteStructure();
    void noteUnrecorded();
    void applyUndo(const UndoRecord& record, bool undo);

    std::vector<std::vector<Cell>> m_rows;
    int m_columnCount = 0;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    int m_defaultColumnWidth = 64;
    int m_defaultRowHeight = 22;
    int m_fixedColumns = 1;
    int m_fixedRows = 1;
    GridRowGroups m_groups;
    QString m_floatFormat = QStringLiteral("%.2f");
    QString m_resultFormat = QStringLiteral("%.0f");
    bool m_autoRecalc = true;
    bool m_showFormulas = false;
    int m_updateDepth = 0;
    int m_lastEvaluations = 0;
    int m_currentColumn = 1;
    int m_currentRow = 1;
    CellRange m_selection{1, 1, 1, 1};

    QUndoStack* m_undoStack = nullptr;
    std::shared_ptr<UndoRecord> m_record; // the step being recorded
    int m_undoDepth = 0;
    bool m_replaying = false;
    bool m_unrecordedChange = false;
    CellRange m_lastUndoRange{1, 1, 1, 1};

    CalcAccess m_calcAccess{*this};
    GridCalc m_calc{m_calcAccess};
};

// One undo step for the scope: begins a group on construction, ends it on destruction.
class GridUndoGroup {
public:
    GridUndoGroup(GridModel& grid, const QString& text) : m_grid(grid) {
        m_grid.beginUndoGroup(text);
    }
    ~GridUndoGroup() { m_grid.endUndoGroup(); }
    GridUndoGroup(const GridUndoGroup&) = delete;
    GridUndoGroup& operator=(const GridUndoGroup&) = delete;

private:
    GridModel& m_grid;
};

} // namespace zetan
