/*
 * Brings a stored grid in line with the study and reports which typed values that would erase.
 * apply takes the Difference from GridSource::compare and edits the grid in a fixed order: rows of
 * deleted entries, deleted function columns, new names and costs, new function columns, new family
 * and criterion rows, then new cost groups and their rebuilt total. Inserts and removals shift
 * rows and columns, so positions are found again with locate between steps. valuesLost and
 * lossQuestion list what a Difference would delete so the caller can ask first; apply returns the
 * record to store with the grid.
 */
#include "GridUpdate.h"

#include "CaracterisationGrille.h"
#include "Formula.h"
#include "GridModel.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace zetan::GridUpdate {

namespace {

using namespace GridSource;
using StudyQueries::StudyFunction;

// Labels in column 1, criterion level in 2, flexibility in 3; cost groups reuse column 2 for their
// cost.
constexpr int LabelColumn = 1;
constexpr int LevelColumn = 2;
constexpr int FlexibilityColumn = 3;
constexpr int CostColumn = 2;
constexpr int FirstFunction = Caracterisation::FirstFunctionColumn;

// A value the user typed: not blank and not a formula. Only such cells count as lost.
bool isTyped(const GridModel& grid, int col, int row) {
    return !grid.text(col, row).trimmed().isEmpty() && !grid.isFormula(col, row);
}

// Looser than the GridSource check: no length or digit test, only an "F" start, a positive number
// and " : ".
bool isHeader(const QString& text) {
    return text.startsWith(QLatin1Char('F')) && Caracterisation::splitHeader(text).number > 0 &&
           text.contains(QStringLiteral(" : "));
}

// Moves one corner of the ranges whose corner is at `from` (along columns or rows) to `to`:
// a column appended after the last one a sum covers joins the sum, as a row does.
QString moveRangeCorner(const QString& text, bool rows, bool end, int from, int to) {
    // Each "A1:B2" range is tested at its start corner, or at its end corner when `end`, by row
    // number when `rows`, else by column. Only a matching piece is replaced and the rest copied as
    // it is. Example: "SUM(D5:F5)" with rows false, end true, `from` the column of F and `to` that
    // of G gives "SUM(D5:G5)".
    static const QRegularExpression range(QStringLiteral("([A-Z]+)(\\d+):([A-Z]+)(\\d+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = range.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int lettersAt = end ? 3 : 1;
        const int numberAt = end ? 4 : 2;
        const int at = rows ? m.captured(numberAt).toInt() : columnIndex(m.captured(lettersAt));
        if (at != from)
            continue;
        const int piece = rows ? numberAt : lettersAt;
        out += text.mid(last, m.capturedStart(piece) - last);
        out += rows ? QString::number(to) : columnName(to);
        last = m.capturedEnd(piece);
    }
    // No range matched: the text comes back unchanged, which callers test to skip writing.
    if (last == 0)
        return text;
    out += text.mid(last);
    return out;
}

// Background, bold and alignment only; text and formulas are set by the callers.
void copyLook(GridModel& grid, int fromCol, int fromRow, int toCol, int toRow) {
    grid.setBackground(toCol, toRow, grid.background(fromCol, fromRow));
    grid.setBold(toCol, toRow, grid.isBold(fromCol, fromRow));
    grid.setAlignment(toCol, toRow, grid.alignment(fromCol, fromRow));
}

// Rows whose label column names a header of function columns.
bool isHeaderRow(const GridModel& grid, int row) {
    // The title row and rows labelled TAF, CCO or PROJET DE CHANGEMENT carry function headers, so
    // a first function column writes its header there.
    const QString label = grid.text(LabelColumn, row);
    return row == Caracterisation::TitleRow || label == QLatin1String("TAF") ||
           label == QLatin1String("CCO") || label == QLatin1String("PROJET DE CHANGEMENT");
}

// `where` names the function columns as the grid heads them now.
void addFunctionColumn(GridModel& grid, const StudyFunction& f, const Study& study,
                       const Record& where) {
    // The column goes next to its nearest placed neighbour: after the highest-numbered study
    // function below f that the grid shows, else before the lowest one above it.
    const Places places = locate(grid, where);
    int ref = -1;
    bool after = true;
    // study.functions is in number order, so walking it backwards meets the nearest lower function
    // first.
    for (auto it = study.functions.crbegin(); it != study.functions.crend() && ref < 0; ++it)
        if (it->number < f.number && places.functionColumns.contains(it->key))
            ref = places.functionColumns.value(it->key);
    // `ref < 0` in the loop condition stops at the first hit, the nearest higher function.
    for (auto it = study.functions.cbegin(); it != study.functions.cend() && ref < 0; ++it)
        if (it->number > f.number && places.functionColumns.contains(it->key)) {
            ref = places.functionColumns.value(it->key);
            after = false;
        }
    const QString header = Caracterisation::functionHeader(f.number, f.name);
    if (ref < 0) {
        // No function column to follow: the header alone, centred.
        if (grid.columnCount() < FirstFunction)
            grid.setColumnCount(FirstFunction);
        const int col = grid.addColumn();
        for (int row = 0; row < grid.rowCount(); ++row) {
            // Rows from the title row on are centred; header rows other than row 0 get the header.
            if (row >= Caracterisation::TitleRow)
                grid.setAlignment(col, row, CellAlignment::Centre);
            if (isHeaderRow(grid, row) && row > 0)
                grid.setText(col, row, header);
        }
        return;
    }
    // After the neighbour means one column right of it; before it means its own place, which
    // pushes the neighbour one right, hence ++ref.
    const int at = after ? ref + 1 : ref;
    grid.insertColumns(at);
    if (!after)
        ++ref;
    grid.setColumnWidth(at, grid.columnWidth(ref));
    for (int row = 0; row < grid.rowCount(); ++row) {
        copyLook(grid, ref, row, at, row);
        // Header cells get the new header; formula cells get the neighbour's formula with the
        // lambda mapping the neighbour's index to the new column and keeping every other index.
        // Typed values are not copied.
        const QString t = grid.text(ref, row);
        if (isHeader(t))
            grid.setText(at, row, header);
        else if (grid.isFormula(ref, row))
            grid.setText(at, row, Formula::rewrite(t, false, [ref, at](int c) {
                             return c == ref ? at : c;
                         }));
    }
    // The sums over the function columns (weights, totals of a row) take the new one in.
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int col = 0; col < FirstFunction && col < grid.columnCount(); ++col)
            if (grid.isFormula(col, row)) {
                const QString t = grid.text(col, row);
                const QString moved = moveRangeCorner(t, false, after, ref, at);
                if (moved != t)
                    grid.setText(col, row, moved);
            }
}

// A new row at `at` shaped like `ref` (looks and formulas, nothing typed); `node` grows
// when the row goes at the end of its group. Returns the new row.
int addRowLike(GridModel& grid, int at, int ref, int node) {
    // Taken before inserting: totals whose range ends on the row above `at` are extended to the
    // new row.
    const int lastBefore = at - 1;
    int row = at;
    // With a node the row joins the end of its children, so `at` is not used; past the end it is
    // appended; otherwise inserted at `at`.
    if (node >= 0)
        row = grid.insertChildRow(node, grid.nodeSpan(node));
    else if (at >= grid.rowCount())
        row = grid.addRow();
    else
        grid.insertRows(at);
    // An insert at or above ref pushes ref down one row. Example: insert at 7 with ref 9 moves ref
    // to 10.
    if (ref >= row)
        ++ref;
    // ref < 0 gives a bare row: no height, looks or formulas copied.
    if (ref >= 0) {
        grid.setRowHeight(row, grid.rowHeight(ref));
        for (int col = 0; col < grid.columnCount(); ++col) {
            copyLook(grid, col, ref, col, row);
            // Formulas follow the ref row's with references to ref turned to the new row; typed
            // values stay behind.
            if (grid.isFormula(col, ref))
                grid.setText(col, row,
                             Formula::rewrite(grid.text(col, ref), true,
                                              [ref, row](int r) { return r == ref ? row : r; }));
        }
    }
    // Column totals ending just above take the row in.
    for (int col = 0; col < grid.columnCount(); ++col)
        if (grid.isFormula(col, Caracterisation::TotalRow)) {
            const QString t = grid.text(col, Caracterisation::TotalRow);
            const QString moved = moveRangeCorner(t, true, true, lastBefore, row);
            if (moved != t)
                grid.setText(col, Caracterisation::TotalRow, moved);
        }
    return row;
}

// The first row below the criteria (their part ends at the first row without a label).
int criteriaEnd(const GridModel& grid) {
    // Starts at the first data row even without a criterion part, so new families then go at the
    // first blank row from there.
    int row = Caracterisation::FirstDataRow;
    while (row < grid.rowCount() && !grid.text(LabelColumn, row).trimmed().isEmpty())
        ++row;
    return row;
}

void fillCriterion(GridModel& grid, int row, const StudyQueries::FamilyCriterion& c) {
    // Fills only the label, level and flexibility columns; a null level or flexibility leaves the
    // cell empty, flexibility is written as an integer.
    grid.setText(LabelColumn, row, c.name);
    grid.setBackground(LabelColumn, row, Caracterisation::White);
    grid.setText(LevelColumn, row, c.level.isNull() ? QString() : c.level.toString());
    grid.setText(FlexibilityColumn, row,
                 c.flexibility.isNull() ? QString() : QString::number(c.flexibility.toLongLong()));
}

void addCriteriaRows(GridModel& grid, const Difference& d, Kind kind, const Study& study) {
    // Only characterisation grids group criteria under node family rows; change grids use plain
    // rows.
    const bool nodes = kind == Kind::Characterisation;
    QSet<qint64> addedFamilies, addedCriteria;
    for (const Entry& e : d.addedFamilies)
        addedFamilies.insert(e.key);
    for (const Entry& e : d.addedCriteria)
        addedCriteria.insert(e.key);
    // Counted once, for the weight formula of new families.
    const int functionCount = int(functionColumns(grid).size());
    for (const StudyQueries::CriteriaFamily& family : study.families) {
        // Located with the study's full record: step 3 has already written the study's names, so
        // its texts match the grid. Located again after each insert because rows below move.
        Places places = locate(grid, fromStudy(kind, study, true));
        int familyRow = places.familyRows.value(family.key, -1);
        if (addedFamilies.contains(family.key)) {
            // A new family copies the shape of whichever family row the hash gives first and goes
            // at the end of the criterion part.
            const int ref = places.familyRows.isEmpty() ? -1 : *places.familyRows.cbegin();
            familyRow = addRowLike(grid, criteriaEnd(grid), ref, -1);
            grid.setText(LabelColumn, familyRow, family.name);
            grid.setBackground(LabelColumn, familyRow, Caracterisation::Yellow);
            // With no family row to copy: centred cells from column 3 on and a weight formula
            // summing the row's function columns.
            if (ref < 0) {
                for (int col = 3; col < grid.columnCount(); ++col)
                    grid.setAlignment(col, familyRow, CellAlignment::Centre);
                grid.setText(Caracterisation::WeightColumn, familyRow,
                             Caracterisation::rowSumFormula(familyRow, functionCount));
            }
            if (nodes)
                grid.makeNode(familyRow);
            places = locate(grid, fromStudy(kind, study, true));
        }
        // A family neither found nor added gets no new criteria.
        if (familyRow < 0)
            continue;
        for (const StudyQueries::FamilyCriterion& c : family.criteria) {
            if (!addedCriteria.contains(c.key))
                continue;
            // After the family's last row, shaped like a criterion row when there is one.
            int last = familyRow;
            // The new criterion goes below the family's lowest row so far, or below its whole node
            // span, so several added criteria come one after another.
            for (const StudyQueries::FamilyCriterion& other : family.criteria)
                last = std::max(last, places.criterionRows.value(other.key, -1));
            if (nodes && grid.isNode(familyRow))
                last = std::max(last, familyRow + grid.nodeSpan(familyRow) - 1);
            // Copies the shape of any existing criterion row, else of the family row.
            const int ref =
                places.criterionRows.isEmpty() ? familyRow : *places.criterionRows.cbegin();
            const int row =
                addRowLike(grid, last + 1, ref, nodes && grid.isNode(familyRow) ? familyRow : -1);
            fillCriterion(grid, row, c);
            places = locate(grid, fromStudy(kind, study, true));
        }
    }
}

// Highest row first, so each removal leaves the rows still to remove where they were; duplicates
// are dropped and -1 entries skipped.
void removeRowsDescending(GridModel& grid, QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < grid.rowCount())
            grid.removeRows(row, 1);
}

// Searched bottom-up: the last row with that label, or -1.
int totalRow(const GridModel& grid, const QString& label) {
    for (int row = grid.rowCount() - 1; row >= 0; --row)
        if (grid.text(LabelColumn, row) == label)
            return row;
    return -1;
}

QString cellList(const QStringList& cells) {
    // Example: 11 cells show the first 8, then " et 3 autres".
    constexpr int Shown = 8;
    QString text = cells.mid(0, Shown).join(QStringLiteral(", "));
    if (cells.size() > Shown)
        text += QStringLiteral(" et %1 autres").arg(cells.size() - Shown);
    return text;
}

} // namespace

// Checks deleted functions, criteria and sub-assemblies; deleted families' rows are not scanned.
// Each loss lists "cell = shown text" items.
QList<Loss> valuesLost(const GridModel& grid, const Record& record, const Difference& d) {
    const Places places = locate(grid, record);
    QList<Loss> losses;
    const auto cell = [&](int col, int row) {
        return QStringLiteral("%1 = %2").arg(cellName(col, row), grid.displayText(col, row));
    };
    for (const Entry& e : d.deletedFunctions) {
        const int col = places.functionColumns.value(e.key, -1);
        if (col < 0)
            continue;
        QStringList cells;
        // Header cells in the column are not counted as typed values.
        for (int row = 0; row < grid.rowCount(); ++row)
            if (isTyped(grid, col, row) && !isHeader(grid.text(col, row)))
                cells << cell(col, row);
        if (!cells.isEmpty())
            losses.append({e.text, cells});
    }
    // Scans `count` rows from `first`, from column fromColumn rightwards.
    const auto rowLoss = [&](const QString& what, int first, int count, int fromColumn) {
        QStringList cells;
        for (int row = first; row < first + count; ++row)
            for (int col = fromColumn; col < grid.columnCount(); ++col)
                if (isTyped(grid, col, row))
                    cells << cell(col, row);
        if (!cells.isEmpty())
            losses.append({what, cells});
    };
    // Only cells right of the flexibility column count, so the name, level and flexibility are not
    // reported.
    for (const Entry& e : d.deletedCriteria)
        if (const int row = places.criterionRows.value(e.key, -1); row >= 0)
            rowLoss(QStringLiteral("critère « %1 »").arg(e.text), row, 1, FlexibilityColumn + 1);
    // A sub-assembly loses its whole group: the node row and its span, from the first function
    // column on.
    for (const Entry& e : d.deletedSubAssemblies)
        if (const int row = places.subAssemblyRows.value(e.key, -1); row >= 0)
            rowLoss(QStringLiteral("sous-ensemble « %1 »").arg(e.text), row,
                    std::max(1, grid.nodeSpan(row)), FirstFunction);
    return losses;
}

// Empty when nothing is lost, so the caller can skip the question.
QString lossQuestion(const QList<Loss>& losses) {
    if (losses.isEmpty())
        return {};
    QStringList lines;
    for (const Loss& l : losses)
        lines << QStringLiteral("- %1 : %2").arg(l.what, cellList(l.cells));
    return QStringLiteral("La mise à jour supprime ces valeurs saisies :\n%1\n\nMettre à jour "
                          "quand même ?")
        .arg(lines.join(QLatin1Char('\n')));
}

Record apply(GridModel& grid, Kind kind, const Record& record, const Study& study,
             const CostGroups* groups, bool newFunctionsOnly) {
    Difference d = compare(record, kind, study);
    // Keeps only the added functions: no renames, deletions, rows or costs are touched.
    if (newFunctionsOnly) {
        Difference added;
        added.addedFunctions = d.addedFunctions;
        d = added;
    }
    // The caller's setting is restored at the end; formulas are recalculated once, after every
    // edit, inside one beginUpdate/endUpdate.
    const bool autoRecalculate = grid.autoRecalculate();
    grid.beginUpdate();
    grid.setAutoRecalculate(false);

    // 1. Rows of what is gone (and the cost total, rebuilt below when the groups change).
    Places places = locate(grid, record);
    // The total is removed and rebuilt only when groups come or go and `groups` is given; renames
    // and cost changes keep it.
    const bool groupsChange =
        groups && (!d.addedSubAssemblies.isEmpty() || !d.deletedSubAssemblies.isEmpty());
    QList<int> rows;
    for (const Entry& e : d.deletedCriteria)
        rows << places.criterionRows.value(e.key, -1);
    for (const Entry& e : d.deletedFamilies)
        rows << places.familyRows.value(e.key, -1);
    // A deleted group takes its node row and every row of its span, at least one.
    for (const Entry& e : d.deletedSubAssemblies)
        if (const int node = places.subAssemblyRows.value(e.key, -1); node >= 0)
            for (int k = 0; k < std::max(1, grid.nodeSpan(node)); ++k)
                rows << node + k;
    if (groupsChange)
        rows << totalRow(grid, groups->totalLabel);
    removeRowsDescending(grid, rows);

    // 2. Columns of deleted functions, right to left.
    places = locate(grid, record);
    QList<int> columns;
    for (const Entry& e : d.deletedFunctions)
        if (const int col = places.functionColumns.value(e.key, -1); col >= 0)
            columns << col;
    // Right to left, so each removal leaves the lower column indexes valid.
    std::sort(columns.begin(), columns.end(), std::greater<int>());
    for (int col : columns)
        grid.removeColumns(col);

    // 3. New names and costs where the old ones stand.
    places = locate(grid, record);
    for (const auto& [was, now] : d.renamedFunctions)
        if (const int col = places.functionColumns.value(was.key, -1); col >= 0) {
            const QString header = Caracterisation::functionHeader(now.number, now.name);
            for (int row = 0; row < grid.rowCount(); ++row)
                if (grid.text(col, row) == was.text)
                    grid.setText(col, row, header);
        }
    const auto rename = [&](const QList<Entry>& list, const QHash<qint64, int>& at) {
        for (const Entry& e : list)
            if (const int row = at.value(e.key, -1); row >= 0)
                grid.setText(LabelColumn, row, e.text);
    };
    rename(d.renamedFamilies, places.familyRows);
    rename(d.renamedCriteria, places.criterionRows);
    rename(d.renamedSubAssemblies, places.subAssemblyRows);
    // Written two rows under the node, where groupCost reads them, only when the groups carry
    // costs.
    if (groups && groups->costs)
        for (const Entry& e : d.changedCosts)
            if (const int node = places.subAssemblyRows.value(e.key, -1); node >= 0)
                grid.setNumber(CostColumn, node + 2, e.cost.value_or(0));

    // 4. Columns of new functions, in number order.
    Record where = newFunctionsOnly ? record : fromStudy(kind, study, false);
    for (const StudyFunction& f : d.addedFunctions) {
        addFunctionColumn(grid, f, study, where);
        where.functions << Entry{f.key, Caracterisation::functionHeader(f.number, f.name), 0,
                                 std::nullopt};
    }

    // 5. Rows of new families and criteria.
    if (record.followsCriteria && !newFunctionsOnly)
        addCriteriaRows(grid, d, kind, study);

    // 6. Groups of new sub-assemblies, then the total over every group.
    if (groupsChange) {
        // New groups are sized to the function columns as they stand after step 4.
        const int functionCount = int(functionColumns(grid).size());
        QHash<qint64, const StudyQueries::SubAssemblyRow*> byKey;
        for (const StudyQueries::SubAssemblyRow& s : study.subAssemblies)
            byKey.insert(s.key, &s);
        for (const Entry& e : d.addedSubAssemblies)
            if (const StudyQueries::SubAssemblyRow* s = byKey.value(e.key))
                groups->appendGroup(grid, *s, functionCount);
        // The total sums each group's node row plus totalOffset, top to bottom. Example: nodes 20
        // and 25 with offset 2 give rows 22 and 27.
        places = locate(grid, fromStudy(kind, study, record.followsCriteria));
        QList<int> nodes = places.subAssemblyRows.values();
        std::sort(nodes.begin(), nodes.end());
        QList<int> summed;
        for (int node : nodes)
            summed << node + groups->totalOffset;
        groups->appendTotal(grid, summed);
    }

    grid.setAutoRecalculate(autoRecalculate);
    grid.recalculate();
    grid.endUpdate();

    // What the grid now holds: the study's entries found in it.
    if (newFunctionsOnly) {
        Record stored = record;
        places = locate(grid, where);
        for (const StudyFunction& f : d.addedFunctions)
            if (places.functionColumns.contains(f.key))
                stored.functions << Entry{f.key, Caracterisation::functionHeader(f.number, f.name),
                                          0, std::nullopt};
        return stored;
    }
    // Only study entries located in the grid are stored; anything not found is left out and shows
    // as added the next time compare runs.
    const Record now = fromStudy(kind, study, record.followsCriteria);
    places = locate(grid, now);
    Record stored;
    stored.followsCriteria = now.followsCriteria;
    for (const Entry& e : now.functions)
        if (places.functionColumns.contains(e.key))
            stored.functions << e;
    for (const Entry& e : now.families)
        if (places.familyRows.contains(e.key))
            stored.families << e;
    for (const Entry& e : now.criteria)
        if (places.criterionRows.contains(e.key))
            stored.criteria << e;
    for (const Entry& e : now.subAssemblies)
        if (places.subAssemblyRows.contains(e.key))
            stored.subAssemblies << e;
    return stored;
}

} // namespace zetan::GridUpdate
