// Undo of a grid's changes. A step keeps the cells, widths and heights it touched as
// they were before and after; once rows, columns, groups or defaults move it keeps the
// whole saved stream instead, since the cells it noted may no longer be where they were.
#include "GridModel.h"

#include <QUndoStack>
#include <algorithm>
#include <climits>
#include <map>
#include <unordered_map>

namespace zetan {

namespace {

// Packs the row in the high 32 bits and the column in the low ones. Example: column 3, row 2 gives
// (2 << 32) | 3; keyColumn and keyRow read them back.
quint64 cellKey(int col, int row) {
    return (quint64(quint32(row)) << 32) | quint32(col);
}
int keyColumn(quint64 key) {
    return int(quint32(key));
}
int keyRow(quint64 key) {
    return int(key >> 32);
}

} // namespace

// Filled while the outermost undo group is open and frozen into an UndoStep when it ends.
struct GridModel::UndoRecord {
    struct Settings {
        QString floatFormat, resultFormat;
        bool autoRecalc = true, showFormulas = false;
        bool operator==(const Settings&) const = default;
    };
    QString text;
    Settings settingsBefore, settingsAfter;
    // Cell steps: what each touched cell, width and height was, then became.
    std::unordered_map<quint64, Cell> cellsBefore, cellsAfter;
    std::map<int, int> widthsBefore, widthsAfter, heightsBefore, heightsAfter;
    // Structure steps: the whole stream.
    bool whole = false;
    QByteArray streamBefore, streamAfter;

    // A group that noted nothing and left the settings alone pushes no step. Only the before maps
    // are checked, since endUndoGroup fills the after maps from their keys.
    bool empty() const {
        return !whole && cellsBefore.empty() && widthsBefore.empty() && heightsBefore.empty() &&
               settingsBefore == settingsAfter;
    }
};

class GridModel::UndoStep final : public QUndoCommand {
public:
    UndoStep(GridModel& grid, std::shared_ptr<UndoRecord> record)
        : QUndoCommand(record->text), m_grid(grid), m_record(std::move(record)) {}
    // Only sizes changed (a border dragged): the steps on the same borders merge.
    int id() const override {
        const UndoRecord& r = *m_record;
        // Id 1 marks steps that changed only widths or heights; -1 keeps QUndoStack from merging
        // any other step.
        return !r.whole && r.cellsBefore.empty() && r.settingsBefore == r.settingsAfter ? 1 : -1;
    }
    // Called by QUndoStack when the new step has the same id as the top one. It merges only steps
    // with the same text over the same columns and rows, keeping this step's before values and
    // taking the other's after values. Example: width 80 to 85, then 85 to 90 on column 2 becomes
    // one step 80 to 90.
    bool mergeWith(const QUndoCommand* other) override {
        const UndoRecord& o = *static_cast<const UndoStep*>(other)->m_record;
        UndoRecord& r = *m_record;
        // Only keys are compared, in the maps' sorted order; the widths themselves may differ.
        auto sameKeys = [](const std::map<int, int>& a, const std::map<int, int>& b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [](const auto& x, const auto& y) { return x.first == y.first; });
        };
        if (o.text != r.text || !sameKeys(o.widthsBefore, r.widthsBefore) ||
            !sameKeys(o.heightsBefore, r.heightsBefore))
            return false;
        r.widthsAfter = o.widthsAfter;
        r.heightsAfter = o.heightsAfter;
        return true;
    }
    void undo() override { m_grid.applyUndo(*m_record, true); }
    // QUndoStack::push calls redo right away; the grid already holds the change then, so only
    // later redos replay it.
    void redo() override {
        // Pushed once the change is made: the first redo has nothing to do.
        if (m_done)
            m_grid.applyUndo(*m_record, false);
        m_done = true;
    }

private:
    GridModel& m_grid;
    std::shared_ptr<UndoRecord> m_record;
    bool m_done = false;
};

// Groups nest: only the outermost begin creates the record and notes the settings, so inner groups
// fold into one step.
void GridModel::beginUndoGroup(const QString& text) {
    if (m_undoDepth++ > 0)
        return;
    m_record = std::make_shared<UndoRecord>();
    m_record->text = text;
    m_record->settingsBefore = {m_floatFormat, m_resultFormat, m_autoRecalc, m_showFormulas};
}

void GridModel::endUndoGroup() {
    // An end with no open group is ignored; inner ends only lower the depth.
    if (m_undoDepth == 0 || --m_undoDepth > 0)
        return;
    std::shared_ptr<UndoRecord> record = std::move(m_record);
    record->settingsAfter = {m_floatFormat, m_resultFormat, m_autoRecalc, m_showFormulas};
    if (record->empty())
        return;
    // A whole-stream step saves the grid now as its after state; the cell maps are not used for
    // it.
    if (record->whole) {
        record->streamAfter = save();
        record->cellsBefore.clear();
    } else {
        // The after maps take the same keys as the before maps, read from the grid as it is now.
        for (const auto& [key, before] : record->cellsBefore)
            record->cellsAfter.emplace(key, *cellAt(keyColumn(key), keyRow(key)));
        for (const auto& [col, before] : record->widthsBefore)
            record->widthsAfter[col] = m_columnWidths[size_t(col)];
        for (const auto& [row, before] : record->heightsBefore)
            record->heightsAfter[row] = m_rowHeights[size_t(row)];
    }
    m_undoStack->push(new UndoStep(*this, std::move(record)));
}

// A change outside any group cannot be replayed over, so the history is dropped and the grid stays
// unclean until setClean.
void GridModel::noteUnrecorded() {
    if (m_replaying)
        return;
    if (m_undoStack->count() > 0)
        m_undoStack->clear();
    m_unrecordedChange = true;
}

void GridModel::noteCell(int col, int row) {
    // Writes made while a step is replayed are not recorded.
    if (m_replaying)
        return;
    if (!m_record)
        return noteUnrecorded();
    if (!m_record->whole)
        m_record->cellsBefore.try_emplace(cellKey(col, row), m_rows[size_t(row)][size_t(col)]);
}

void GridModel::noteColumnWidth(int col) {
    if (m_replaying)
        return;
    if (!m_record)
        return noteUnrecorded();
    if (!m_record->whole)
        m_record->widthsBefore.try_emplace(col, m_columnWidths[size_t(col)]);
}

void GridModel::noteRowHeight(int row) {
    if (m_replaying)
        return;
    if (!m_record)
        return noteUnrecorded();
    if (!m_record->whole)
        m_record->heightsBefore.try_emplace(row, m_rowHeights[size_t(row)]);
}

// Turns the open step into a whole-stream step. The swap indexes the grid by the noted positions,
// so it has to run while rows and columns are still where they were noted.
void GridModel::noteStructure() {
    if (m_replaying)
        return;
    if (!m_record)
        return noteUnrecorded();
    if (m_record->whole)
        return;
    // The stream as it was when the group began: the changes noted so far are put back
    // for the time of save() (no signal, no calculation: save reads texts and looks).
    UndoRecord& r = *m_record;
    // Swapping twice puts everything back: the first swap puts the noted old values into the grid
    // and the current ones into the record, the second swaps them back.
    auto swapAll = [this, &r] {
        for (auto& [key, cell] : r.cellsBefore)
            std::swap(m_rows[size_t(keyRow(key))][size_t(keyColumn(key))], cell);
        for (auto& [col, width] : r.widthsBefore)
            std::swap(m_columnWidths[size_t(col)], width);
        for (auto& [row, height] : r.heightsBefore)
            std::swap(m_rowHeights[size_t(row)], height);
    };
    // The current settings are kept aside so the grid returns to them once the old stream is
    // saved.
    const UndoRecord::Settings now{m_floatFormat, m_resultFormat, m_autoRecalc, m_showFormulas};
    swapAll();
    m_floatFormat = r.settingsBefore.floatFormat;
    m_resultFormat = r.settingsBefore.resultFormat;
    m_autoRecalc = r.settingsBefore.autoRecalc;
    m_showFormulas = r.settingsBefore.showFormulas;
    r.streamBefore = save();
    swapAll();
    m_floatFormat = now.floatFormat;
    m_resultFormat = now.resultFormat;
    m_autoRecalc = now.autoRecalc;
    m_showFormulas = now.showFormulas;
    // From here note* calls see whole and record nothing more.
    r.whole = true;
    r.cellsBefore.clear();
    r.widthsBefore.clear();
    r.heightsBefore.clear();
}

void GridModel::applyUndo(const UndoRecord& record, bool undo) {
    m_replaying = true;
    // The stream replaces everything, then the freezes and the current cell are put back, clamped
    // to the restored size. Example: current column 7 in a grid restored to 5 columns becomes
    // column 4; an empty grid gives 0.
    if (record.whole) {
        // Freezes and the current cell are the user's view, not part of the step.
        const int fixedColumns = m_fixedColumns, fixedRows = m_fixedRows;
        const int col = m_currentColumn, row = m_currentRow;
        const bool loaded = load(undo ? record.streamBefore : record.streamAfter);
        Q_ASSERT(loaded);
        Q_UNUSED(loaded);
        m_fixedColumns = fixedColumns;
        m_fixedRows = fixedRows;
        m_currentColumn = std::clamp(col, 0, std::max(0, m_columnCount - 1));
        m_currentRow = std::clamp(row, 0, std::max(0, rowCount() - 1));
        m_selection = {m_currentColumn, m_currentRow, m_currentColumn, m_currentRow};
        m_lastUndoRange = m_selection;
    } else {
        // Each cell is dropped from the calculator as it was and tracked again as restored, so the
        // formulas' references follow the change.
        const auto& cells = undo ? record.cellsBefore : record.cellsAfter;
        // The range starts inverted so the first cell sets it; with no cells, col2 stays -1 and
        // the selection is left alone.
        CellRange range{INT_MAX, INT_MAX, -1, -1};
        for (const auto& [key, saved] : cells) {
            const int col = keyColumn(key), row = keyRow(key);
            Cell& c = m_rows[size_t(row)][size_t(col)];
            m_calc.forget(col, row, c);
            c = saved;
            m_calc.track(col, row, c);
            range = {std::min(range.col1, col), std::min(range.row1, row),
                     std::max(range.col2, col), std::max(range.row2, row)};
        }
        for (const auto& [col, width] : undo ? record.widthsBefore : record.widthsAfter)
            m_columnWidths[size_t(col)] = width;
        for (const auto& [row, height] : undo ? record.heightsBefore : record.heightsAfter)
            m_rowHeights[size_t(row)] = height;
        // Settings are written back only when this step changed them.
        if (record.settingsBefore != record.settingsAfter) {
            const UndoRecord::Settings& s = undo ? record.settingsBefore : record.settingsAfter;
            m_floatFormat = s.floatFormat;
            m_resultFormat = s.resultFormat;
            m_autoRecalc = s.autoRecalc;
            m_showFormulas = s.showFormulas;
        }
        if (range.col2 >= 0) {
            m_lastUndoRange = range;
            m_currentColumn = range.col1;
            m_currentRow = range.row1;
            m_selection = range;
        }
        // Every cell is recalculated, since a restored value can feed formulas anywhere.
        if (m_autoRecalc)
            m_lastEvaluations = m_calc.evaluate(m_calc.markAll());
    }
    // Replaying ends before the signals, so changes made in answer to them are recorded.
    m_replaying = false;
    resetSignal();
    emit selectionChanged();
    emit undoApplied();
}

bool GridModel::canUndo() const {
    // No undo or redo while a group is open, so a step is never replayed in the middle of another
    // one.
    return m_undoDepth == 0 && m_undoStack->canUndo();
}

bool GridModel::canRedo() const {
    return m_undoDepth == 0 && m_undoStack->canRedo();
}

bool GridModel::undo() {
    if (!canUndo())
        return false;
    m_undoStack->undo();
    return true;
}

bool GridModel::redo() {
    if (!canRedo())
        return false;
    m_undoStack->redo();
    return true;
}

bool GridModel::isClean() const {
    // Clean needs both the stack at its clean point and no change made outside the undo history.
    return !m_unrecordedChange && m_undoStack->isClean();
}

void GridModel::setClean() {
    m_unrecordedChange = false;
    m_undoStack->setClean();
}

void GridModel::clearUndo() {
    // QUndoStack::clear() makes the stack clean; the grid is not, if it was not before.
    const bool clean = isClean();
    m_undoStack->clear();
    // The unclean flag carries over what the stack forgets on clear.
    m_unrecordedChange = !clean;
}

} // namespace zetan
