/*
 * Lays out the criteria-by-functions grid on a GridModel and keeps it in step as functions are
 * added. buildBaseGrid clears and rebuilds the whole grid, with formulas for the row weights and
 * the column totals, and returns the function counter to record. addNewFunctionColumn takes that
 * recorded counter back at the next opening and appends a column when a newer function exists.
 * splitHeader reads a function column's header back into code, number and wording.
 */
#include "CaracterisationGrille.h"

#include "G_Code.h"
#include "GridModel.h"

#include <algorithm>

namespace zetan::Caracterisation {

namespace {

// Indexed by column - 2, for columns 2 to 6 (level to weight).
const QString ColumnTitles[] = {
    QStringLiteral("NIVEAU souhaité"),    QStringLiteral("Flexibilité"),
    QStringLiteral("Situation actuelle"), QStringLiteral("Situation prévue"),
    QStringLiteral("Poids du critère"),
};

// Without an alignment the cell keeps the one it had.
void setLook(GridModel& grid, int col, int row, const QColor& background, bool bold,
             std::optional<CellAlignment> alignment = std::nullopt) {
    grid.setBackground(col, row, background);
    grid.setBold(col, row, bold);
    if (alignment)
        grid.setAlignment(col, row, *alignment);
}

// A family or criterion row: columns 3 to the last centred, the weight in column 6.
void layOutDataRow(GridModel& grid, int row, int functionCount) {
    // Centres every column from 3 to the current last, function columns included, so it must run
    // after all function columns exist; buildBaseGrid adds them before any row.
    for (int col = 3; col < grid.columnCount(); ++col)
        grid.setAlignment(col, row, CellAlignment::Centre);
    grid.setText(WeightColumn, row, rowSumFormula(row, functionCount));
}

} // namespace

QString functionHeader(int number, const QString& name) {
    return QStringLiteral("F%1 : %2").arg(number).arg(name);
}

QString rowSumFormula(int row, int functionCount) {
    // With no function the range would take in the weight column itself.
    if (functionCount <= 0)
        return {};
    return QStringLiteral("=SUM(%1:%2)")
        .arg(cellName(FirstFunctionColumn, row),
             cellName(FirstFunctionColumn + functionCount - 1, row));
}

QString columnTotalFormula(int column, int lastRow) {
    // With no data row the range would take in the total itself.
    if (lastRow < FirstDataRow)
        return {};
    return QStringLiteral("=SUM(%1:%2)")
        .arg(cellName(column, FirstDataRow), cellName(column, lastRow));
}

qint64 buildBaseGrid(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions,
                     const QList<StudyQueries::CriteriaFamily>& families, Variant variant) {
    const bool characterisation = variant == Variant::Characterisation;
    const int functionCount = int(functions.size());

    grid.beginUpdate();
    // Recalculation stays off while cells are filled, and the formulas are computed once by
    // recalculate after the last one is set.
    grid.setAutoRecalculate(false);
    grid.clear();
    grid.setColumnCount(FirstFunctionColumn);
    grid.setRowCount(FirstDataRow);
    grid.setFixedColumnCount(1);
    grid.setFixedRowCount(1);
    for (int row = 0; row < FirstDataRow; ++row)
        grid.setRowHeight(row, grid.defaultRowHeight());
    // Set after the default heights of rows 0 to 2, so only the title row is 50 high.
    grid.setRowHeight(TitleRow, 50);
    for (int col = 0; col < FirstFunctionColumn; ++col)
        grid.setColumnWidth(col, grid.defaultColumnWidth());
    // In the other variant column 0 keeps the default width.
    if (characterisation)
        grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    grid.setColumnWidth(2, 100);

    // Titles.
    setLook(grid, 1, TitleRow, Grey, false);
    grid.setText(1, TotalRow, QStringLiteral("CRITERES"));
    setLook(grid, 1, TotalRow, Grey, true);
    const int titleRow = characterisation ? TitleRow : TotalRow;
    for (int col = 2; col <= WeightColumn; ++col) {
        grid.setText(col, titleRow, ColumnTitles[col - 2]);
        // The title row is grey, bold and centred in both variants; in ChangeAndCost the titles
        // are written in row 2, which keeps no background.
        setLook(grid, col, TitleRow, Grey, true, CellAlignment::Centre);
        if (characterisation)
            grid.setBackground(col, TotalRow, Grey);
        else
            setLook(grid, col, TotalRow, QColor(), true, CellAlignment::Centre);
    }

    // One column per function, in number order.
    for (const StudyQueries::StudyFunction& f : functions) {
        const int col = grid.addColumn();
        grid.setText(col, TitleRow, functionHeader(f.number, f.name));
        setLook(grid, col, TitleRow, Grey, true);
        setLook(grid, col, TotalRow, Grey, true, CellAlignment::Centre);
    }

    // Families and their criteria.
    for (const StudyQueries::CriteriaFamily& family : families) {
        const int familyRow = grid.addRow();
        grid.setText(1, familyRow, family.name);
        grid.setBackground(1, familyRow, Yellow);
        // A family row also gets a weight formula over the function columns, like its criteria.
        layOutDataRow(grid, familyRow, functionCount);
        if (characterisation)
            grid.makeNode(familyRow);
        for (int k = 0; k < family.criteria.size(); ++k) {
            const StudyQueries::FamilyCriterion& c = family.criteria[k];
            const int row =
                characterisation ? grid.insertChildRow(familyRow, k + 1) : grid.addRow();
            grid.setBackground(1, row, White);
            grid.setText(1, row, c.name);
            // A null level or flexibility leaves the cell empty; a flexibility is written as a
            // whole number.
            if (!c.level.isNull())
                grid.setText(2, row, c.level.toString());
            if (!c.flexibility.isNull())
                grid.setText(3, row, QString::number(c.flexibility.toLongLong()));
            layOutDataRow(grid, row, functionCount);
        }
    }

    // Column totals, down to the last row built.
    const int lastRow = grid.rowCount() - 1;
    for (int col = FirstFunctionColumn; col < grid.columnCount(); ++col)
        grid.setText(col, TotalRow, columnTotalFormula(col, lastRow));

    grid.setAutoRecalculate(true);
    grid.recalculate();
    grid.endUpdate();

    qint64 highest = 0;
    for (const StudyQueries::StudyFunction& f : functions)
        highest = std::max(highest, f.key);
    // The highest function key, 0 for no functions.
    return highest;
}

std::optional<qint64> addNewFunctionColumn(GridModel& grid,
                                           const QList<StudyQueries::StudyFunction>& functions,
                                           qint64 highestKey, qint64 recorded) {
    if (highestKey == recorded)
        return std::nullopt;
    // Keys are never reused: a lower highest key means the newest functions were deleted,
    // and the one now highest already has its column.
    if (highestKey < recorded)
        return highestKey;
    // Only the highest key gets a column: recorded 8 with new keys 9 and 10 adds the column of 10
    // alone. A highest key no function has adds nothing, yet is still returned.
    for (const StudyQueries::StudyFunction& f : functions) {
        if (f.key != highestKey)
            continue;
        const int col = grid.addColumn();
        grid.setText(col, TitleRow, functionHeader(f.number, f.name));
        for (int row = TitleRow; row < grid.rowCount(); ++row)
            grid.setAlignment(col, row, CellAlignment::Centre);
        break;
    }
    return highestKey;
}

HeaderParts splitHeader(const QString& header) {
    HeaderParts parts;
    // The code is field 1 of the header split at ":", trimmed; "F12 : Lever" gives the code "F12"
    // and the number 12.
    parts.code = G_Code::ExtractField(1, header, QStringLiteral(":")).trimmed();
    bool ok = false;
    const int number = parts.code.mid(1).toInt(&ok);
    parts.number = ok ? number : 0;
    const qsizetype colon = header.indexOf(QLatin1Char(':'));
    // The wording starts after the first colon only, so "F2 : a : b" keeps "a : b"; no colon
    // leaves it empty.
    if (colon >= 0)
        parts.text = header.mid(colon + 1).trimmed();
    return parts;
}

} // namespace zetan::Caracterisation
