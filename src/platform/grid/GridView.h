#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QFontMetrics;
class QLineEdit;

namespace zetan {

class GridModel;

// The widget over a GridModel: fixed rows and columns stay in place while the rest
// scrolls; cells are edited in place (double click, F2, Enter or typing); mouse and
// Shift select a range; dragging a border in the fixed row or column resizes, dragging
// a row by its fixed column moves it; node rows carry an expand/collapse box in
// column 0. Results are shown, formulas only when the model is asked to.
// Keys as in a spreadsheet: arrows, Page Up/Down, Tab and Shift+Tab from cell to cell
// (on to the next row at a row's end, never out of the grid), Home/End to the row's
// first and last data cell, Ctrl+Home/Ctrl+End to the grid's first and last data cell.
// Edits as in a spreadsheet: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+C, Ctrl+X
// and Ctrl+V copy, cut and paste the selection (tab-separated text, HTML table and the
// grid's own form, see GridClipboard), Ctrl+D and Ctrl+R fill down and right, Delete
// empties the selected cells. Each user change is one undo step of the model.
class GridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setModel(GridModel* model);
    GridModel* model() const { return m_model; }

    bool isEditing() const;
    // Starts editing the current cell (the text it holds, formula included).
    void editCurrentCell();
    // Where a cell is drawn in viewport coordinates; empty when it is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point as (column, row); (-1, -1) when none.
    QPoint cellAt(const QPoint& pos) const;
    // Scrolls so that the cell is shown.
    void scrollToCell(int col, int row);

    // How a cell's text is drawn in `rect`: whole when it fits; wrapped over several lines
    // when it is too wide and the row has room for two; otherwise cut with "…" (the whole
    // text is then the cell's tool tip). `flags` are added to the drawText alignment.
    struct ShownText {
        QString text;
        int flags = 0;
        bool cut = false;
    };
    static ShownText fitCellText(const QString& text, const QFontMetrics& metrics,
                                 const QRect& rect);
    // Titles and numbers stay whole: the font as it is when the text fits in `rect`
    // (wrapped when `wrap` and the rect has room for two lines), else the largest smaller
    // size that fits (5 points at least).
    static QFont fittedFont(const QFont& font, const QString& text, const QRect& rect, bool wrap);
    static bool textFits(const QString& text, const QFontMetrics& metrics, const QRect& rect,
                         bool wrap);
    // The height a row is drawn with: a title row grows so that its texts wrap on up to
    // three lines (the model's height is kept).
    int shownRowHeight(int row) const;
    // Double-click on a title's right border: the column as wide as its widest text (a
    // title wrapped on up to three lines); one undo step.
    void fitColumn(int col);

    // Checks what the user typed into a cell before it is stored: the text to store, or
    // nullopt and a message to refuse it. A refusal by Enter, Tab or an arrow keeps the
    // editor open on the typed text; any other way of leaving drops it. The cell keeps
    // its text and inputRefused() carries the message.
    using InputCheck = std::function<std::optional<QString>(int col, int row, const QString& typed,
                                                            QString* message)>;
    void setInputCheck(InputCheck check) { m_inputCheck = std::move(check); }
    // A remark on a cell that cannot be right: the cell is drawn in red and the remark is
    // its tool tip. An empty remark: none.
    using CellRemark = std::function<QString(int col, int row)>;
    void setCellRemark(CellRemark remark);
    QString cellRemark(int col, int row) const;
    // A column drawn as wide as the room the others leave (never narrower than `least`),
    // its long texts cut with "…"; the model keeps its own width for the saved form and
    // the pictures. -1: none.
    void setStretchColumn(int col, int least = 40);
    // The width a column is drawn with: never narrower than the longest word of its titles.
    int shownWidth(int col) const;
    // Rows above `count` hold column titles, as the fixed rows do: their texts wrap at
    // spaces on up to three lines (the row is drawn taller), no word is ever split (the
    // column is drawn as wide as its longest title word) and a title longer than three
    // lines ends with "…" (the whole title is then the cell's tool tip).
    void setTitleRowCount(int count);
    // The same for the rows the test names (a heading further down the grid, say).
    void setTitleRows(std::function<bool(int row)> isTitle);
    bool isTitleRow(int row) const;
    // A title as drawn in `rect`: its lines joined by '\n', the last one cut with "…" when
    // the rest does not fit.
    static int wholeTitleWidth(const QString& text, const QFontMetrics& metrics);
    static ShownText titleText(const QString& text, const QFontMetrics& metrics, const QRect& rect);

    // A read-only view takes no typing, paste, cut, fill or Delete; copying stays.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // Whether the user may put `text` in a cell: not in a read-only view nor in the fixed
    // rows and columns, and through the input check when the text changes. The text to
    // store, or nullopt and a French message.
    std::optional<QString> acceptInput(int col, int row, const QString& text,
                                       QString* message) const;

    // The edit commands as their keys run them. A refusal is shown through the prompts and
    // changes nothing. After undo or redo the cells given back are selected, and
    // cellEdited is sent once, for the first of them, so that the sheet recomputes.
    bool undo();
    bool redo();
    void copy();
    bool cut();
    bool paste();
    bool fillDown();
    bool fillRight();
    bool clearSelection();

signals:
    // The user made a cell current (click, keyboard).
    void cellSelected(int col, int row);
    // The user changed a cell's text (edit committed, Delete on the selection).
    void cellEdited(int col, int row);
    // What the user typed was refused by the input check.
    void inputRefused(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Span {
        int index;
        int pos;
        int size;
    };
    enum class Drag { None, Select, ResizeColumn, ResizeRow, MoveRow };

    std::vector<Span> shownColumns() const;
    std::vector<Span> shownRows() const;
    QRect expandBox(const QRect& cell) const;
    int columnBorderAt(const QPoint& pos) const;
    int rowBorderAt(const QPoint& pos) const;
    void rebuildRows();
    void updateScrollBars();
    void moveCurrent(int dCol, int dRow, bool extend);
    void tabMove(int step);
    void moveToEnd(bool end, bool wholeGrid, bool extend);
    // The visible rows below the fixed ones, in order.
    std::vector<int> dataRows() const;
    void select(int col, int row, bool extend);
    // False when the input check refused the text.
    bool commitEditor(bool keepOnRefusal = false);
    void cancelEditor();
    void startEditing(const QString& initial, bool selectAll);
    void afterUndo();
    // The longest title word of a column, insets included; 0 without titles.
    int titleLeastWidth(int col) const;
    int baseWidth(int col) const;
    void forgetTitleSizes();
    // Node rows with child rows carry the expand/collapse box.
    bool hasExpandBox(int row) const;
    // Sends cellEdited for changed cells, or shows the refusal; false when refused.
    bool edited(const std::optional<std::vector<QPoint>>& cells, const QString& message);

    QPointer<GridModel> m_model;
    std::vector<int> m_visibleRows; // real indexes of the rows not hidden by a group
    QLineEdit* m_editor = nullptr;
    InputCheck m_inputCheck;
    CellRemark m_cellRemark;
    int m_editCol = -1, m_editRow = -1;
    QPoint m_anchor{1, 1};
    Drag m_drag = Drag::None;
    int m_dragIndex = -1;
    int m_dragStart = 0;
    int m_dragOriginalSize = 0;
    int m_stretchCol = -1;
    int m_stretchLeast = 40;
    bool m_readOnly = false;
    std::function<bool(int row)> m_titleRowTest;
    mutable std::vector<int> m_leastWidths;  // by column; empty when to be measured again
    mutable std::vector<int> m_titleHeights; // by title row; idem
};

} // namespace zetan
