/*
 * Lays out and computes a pairwise comparison of functions. The comparison grid holds judgements
 * such as "H2" or "V1" in the white cells above its diagonal, each between a row function and a
 * column function. The result grid holds points and percentages per function: computePoints adds
 * the weights each function wins on its row (H) and in its column (V), and computePercentages
 * turns them into raw and corrected shares. followFunctions carries typed judgements and points
 * across a change in the function list, matching them by function key through a code-to-key map
 * that codeKeysText stores as text and readCodeKeys reads back.
 */
#include "TriCroiseCalcul.h"

#include "BarData.h"
#include "G_Code.h"
#include "GridModel.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace zetan::TriCroise {

namespace {

// Width of the code column and default width of the comparison columns, and the default row height
// of both grids.
const int CodeWidth = 34;
const int RowHeight = 22;

void centre(GridModel& grid, int col, int row) {
    grid.setAlignment(col, row, CellAlignment::Centre);
}

// Result rows hold functions from row 1; the last row holds the totals.
int totalsRow(const GridModel& result) {
    // Relies on buildResultGrid's layout: with n functions there are n + 2 rows, so the totals are
    // at n + 1 and function rows run from 1 to totalsRow - 1.
    return result.rowCount() - 1;
}

} // namespace

// For example, 7 gives "F7"; column 0 of both grids holds these codes, and rows are found through
// them.
QString functionCode(int number) {
    return QStringLiteral("F") + QString::number(number);
}

void buildComparisonGrid(GridModel& grid, const QList<FunctionRow>& functions) {
    const int n = int(functions.size());
    grid.beginUpdate();
    grid.clear();
    // max keeps column 0 for the codes when the list is empty.
    grid.setColumnCount(std::max(n, 1));
    grid.setRowCount(n + 1);
    grid.setFixedColumnCount(1);
    grid.setFixedRowCount(1);
    grid.setDefaultColumnWidth(CodeWidth);
    grid.setColumnWidth(0, CodeWidth);
    grid.setDefaultRowHeight(RowHeight);

    grid.setText(0, 0, QStringLiteral("Code"));
    grid.setBold(0, 0, true);
    centre(grid, 0, 0);
    // The first function has no column: it is never on the winning side of a "V".
    for (int c = 1; c < n; ++c) {
        grid.setText(c, 0, functionCode(functions[c].number));
        centre(grid, c, 0);
    }
    for (int r = 1; r <= n; ++r) {
        const QString code = functionCode(functions[r - 1].number);
        grid.setText(0, r, code);
        centre(grid, 0, r);
        // Column c compares function r with function c + 1.
        for (int c = 1; c < n; ++c) {
            centre(grid, c, r);
            // With F1, F2, F3: row 1 has white cells at columns 1 and 2 (F1 against F2 and F3),
            // row 2 has F2 grey at column 1 and white at 2, and row 3 has silver at 1 and F3 grey
            // at 2; only white cells are ever counted.
            if (c == r - 1) {
                grid.setText(c, r, code);
                grid.setBold(c, r, true);
                grid.setBackground(c, r, Grey);
            } else if (c < r - 1) {
                grid.setBackground(c, r, Silver);
            } else {
                grid.setBackground(c, r, White);
            }
        }
    }
    grid.setCurrentCell(1, 1);
    grid.endUpdate();
}

void buildResultGrid(GridModel& grid, const QList<FunctionRow>& functions) {
    const int n = int(functions.size());
    grid.beginUpdate();
    grid.clear();
    grid.setColumnCount(5);
    // Header row, one row per function in list order, then the totals row at n + 1.
    grid.setRowCount(n + 2);
    grid.setFixedColumnCount(1);
    grid.setFixedRowCount(1);
    grid.setDefaultRowHeight(RowHeight);

    const struct {
        const char* title;
        int width;
        bool bold;
        bool centred;
    } headers[] = {{"N°", 30, true, true},
                   {"Nom", 190, true, false},
                   {"Points", 50, false, true},
                   {"% brut", 50, false, true},
                   {"% corrigé", 70, false, true}};
    for (int c = 0; c < 5; ++c) {
        grid.setText(c, 0, QString::fromUtf8(headers[c].title));
        grid.setColumnWidth(c, headers[c].width);
        grid.setBold(c, 0, headers[c].bold);
        if (headers[c].centred)
            centre(grid, c, 0);
    }
    for (int k = 1; k <= n; ++k) {
        grid.setText(ColCode, k, functionCode(functions[k - 1].number));
        centre(grid, ColCode, k);
        grid.setText(ColName, k, functions[k - 1].name);
        for (int c = ColPoints; c <= ColCorrige; ++c)
            centre(grid, c, k);
    }
    const int totals = n + 1;
    grid.setText(ColName, totals, QStringLiteral("Totaux"));
    for (int c = ColName; c <= ColCorrige; ++c) {
        grid.setBold(c, totals, true);
        centre(grid, c, totals);
    }
    grid.setCurrentCell(ColPoints, std::min(1, totals));
    grid.endUpdate();
}

CodeKeys codeKeys(const QList<FunctionRow>& functions) {
    CodeKeys keys;
    for (const FunctionRow& f : functions)
        keys.insert(functionCode(f.number), f.key);
    return keys;
}

QString codeKeysText(const CodeKeys& keys) {
    // In code order, so that the same functions always give the same text.
    QStringList codes = keys.keys();
    // Sorted as strings, so {F2→15, F10→40} gives "F10=40;F2=15".
    std::sort(codes.begin(), codes.end());
    QStringList pairs;
    for (const QString& code : codes)
        pairs << code + QLatin1Char('=') + QString::number(keys.value(code));
    return pairs.join(QLatin1Char(';'));
}

std::optional<CodeKeys> readCodeKeys(const QString& text) {
    // Blank text gives nullopt, but ";" alone gives an empty map.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    CodeKeys keys;
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        // The last '=' splits the pair, and a code must precede it; one bad pair rejects the whole
        // text, e.g. "F1=12;F2=0" or "F1=x".
        const qint64 key = equals > 0 ? pair.mid(equals + 1).toLongLong(&ok) : 0;
        if (!ok || key <= 0)
            return std::nullopt;
        keys.insert(pair.left(equals), key);
    }
    return keys;
}

// Swaps H and V in the first character, keeping case and the rest: "H2" becomes "V2". A judgement
// read with row and column exchanged then still names the same winner.
QString turnedRound(const QString& text) {
    if (text.isEmpty())
        return text;
    QString turned = text;
    const QChar first = text.front();
    if (first == QLatin1Char('H'))
        turned[0] = QLatin1Char('V');
    else if (first == QLatin1Char('h'))
        turned[0] = QLatin1Char('v');
    else if (first == QLatin1Char('V'))
        turned[0] = QLatin1Char('H');
    else if (first == QLatin1Char('v'))
        turned[0] = QLatin1Char('h');
    return turned;
}

namespace {
// The function each row of a grid stands for (0: none known), from firstRow to endRow.
QList<qint64> rowKeys(const GridModel& grid, int firstRow, int endRow, const CodeKeys& keys) {
    QList<qint64> found;
    for (int r = firstRow; r < endRow; ++r)
        found << keys.value(grid.text(0, r), 0);
    return found;
}
} // namespace

GridChanges followFunctions(GridModel& comparison, GridModel& result,
                            const QList<FunctionRow>& functions, const CodeKeys& gridKeys,
                            bool keepPoints) {
    QList<qint64> keys;
    QStringList codes;
    for (const FunctionRow& f : functions) {
        keys << f.key;
        codes << functionCode(f.number);
    }
    // Rows are matched through the map stored with the grid, so a function renumbered since keeps
    // its row.
    const QList<qint64> comparisonKeys = rowKeys(comparison, 1, comparison.rowCount(), gridKeys);
    const QList<qint64> resultKeys = rowKeys(result, 1, totalsRow(result), gridKeys);
    QStringList resultCodes;
    for (int k = 1; k < totalsRow(result); ++k)
        resultCodes << result.text(ColCode, k);

    GridChanges changes;
    // Same functions, same order and same codes: only the names are refreshed, and `changes` stays
    // as default-constructed.
    if (comparisonKeys == keys && resultKeys == keys && resultCodes == codes &&
        rowKeys(comparison, 1, comparison.rowCount(), codeKeys(functions)) == keys) {
        for (int k = 0; k < functions.size(); ++k)
            result.setText(ColName, k + 1, functions[k].name);
        return changes;
    }
    for (int k = 0; k < functions.size(); ++k)
        if (!comparisonKeys.contains(keys[k]))
            changes.added << codes[k];
    // A row whose code maps to no current function is reported by its code; empty code cells are
    // not reported.
    for (int r = 1; r < comparison.rowCount(); ++r)
        if (!keys.contains(comparisonKeys[r - 1]) && !comparison.text(0, r).isEmpty())
            changes.removed << comparison.text(0, r);

    // Comparisons by (row function, column function), as typed.
    std::map<std::pair<qint64, qint64>, QString> judgements;
    for (int r = 1; r < comparison.rowCount(); ++r) {
        const qint64 rowKey = comparisonKeys[r - 1];
        for (int c = 1; c < comparison.columnCount(); ++c) {
            const qint64 columnKey = gridKeys.value(comparison.text(c, 0), 0);
            const QString text = comparison.text(c, r);
            // Locked cells, the diagonal and cells of unknown functions are left out; emplace
            // keeps the first text found for a pair.
            if (rowKey != 0 && columnKey != 0 && rowKey != columnKey && !text.isEmpty() &&
                !isLockedColour(comparison.background(c, r)))
                judgements.emplace(std::pair{rowKey, columnKey}, text);
        }
    }
    std::map<qint64, QString> points;
    for (int k = 1; k < totalsRow(result); ++k)
        if (const qint64 key = resultKeys[k - 1]; key != 0)
            points.emplace(key, result.text(ColPoints, k));

    // Both grids are laid out anew in the new order before anything typed is put back.
    buildComparisonGrid(comparison, functions);
    buildResultGrid(result, functions);
    // Row r is function r - 1 of the list, column c function c.
    for (int r = 1; r < comparison.rowCount(); ++r)
        for (int c = r; c < comparison.columnCount(); ++c) {
            const qint64 rowKey = keys[r - 1];
            const qint64 columnKey = keys[c];
            // Example: F1 (key 10) against F2 (key 20) held "H2", stored as (10, 20); if key 20
            // now comes first, (20, 10) is not found, (10, 20) is, and the cell gets "V2", so key
            // 10 still wins.
            if (auto kept = judgements.find({rowKey, columnKey}); kept != judgements.end())
                comparison.setText(c, r, kept->second);
            else if (auto turned = judgements.find({columnKey, rowKey}); turned != judgements.end())
                comparison.setText(c, r, turnedRound(turned->second));
        }
    // Points follow their function's key; a function new to the list gets an empty points cell.
    if (keepPoints)
        for (int k = 1; k < totalsRow(result); ++k)
            if (auto kept = points.find(keys[k - 1]); kept != points.end())
                result.setText(ColPoints, k, kept->second);
    changes.rebuilt = true;
    return changes;
}

bool isLockedColour(const QColor& colour) {
    // Colours are compared by RGB only, so a Grey or Silver cell counts however its colour was
    // built; no background means not locked.
    if (!colour.isValid())
        return false;
    const QRgb rgb = colour.rgb();
    return rgb == Grey.rgb() || rgb == Silver.rgb();
}

QChar cellSide(const QString& text) {
    // Upper-cased first character, so "h3" counts as H; empty text gives a null QChar.
    return text.isEmpty() ? QChar() : text.front().toUpper();
}

int cellWeight(const QString& text) {
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    // Only the last character counts: "H3" weighs 3, "V" 0 and "H12" 2.
    return last >= QLatin1Char('0') && last <= QLatin1Char('9') ? last.unicode() - '0' : 0;
}

static bool isComparison(const GridModel& grid, int col, int row) {
    // Only white, non-empty cells are judgements, which excludes the grey diagonal codes and
    // silver cells.
    return !grid.text(col, row).isEmpty() && grid.background(col, row).isValid() &&
           grid.background(col, row).rgb() == White.rgb();
}

// The first row with this code counts; the H cells on a row are wins of the row function. An
// unknown code gives 0.
int rowPart(const GridModel& comparison, const QString& code) {
    for (int r = 1; r < comparison.rowCount(); ++r) {
        if (comparison.text(0, r) != code)
            continue;
        int points = 0;
        for (int c = 1; c < comparison.columnCount(); ++c) {
            const QString text = comparison.text(c, r);
            if (isComparison(comparison, c, r) && cellSide(text) == QLatin1Char('H'))
                points += cellWeight(text);
        }
        return points;
    }
    return 0;
}

// V cells in a column are wins of the column function; the first function has no column, so its
// part here is 0.
int columnPart(const GridModel& comparison, const QString& code) {
    for (int c = 1; c < comparison.columnCount(); ++c) {
        if (comparison.text(c, 0) != code)
            continue;
        int points = 0;
        for (int r = 1; r < comparison.rowCount(); ++r) {
            const QString text = comparison.text(c, r);
            if (isComparison(comparison, c, r) && cellSide(text) == QLatin1Char('V'))
                points += cellWeight(text);
        }
        return points;
    }
    return 0;
}

void computePoints(const GridModel& comparison, GridModel& result) {
    for (int k = 1; k < totalsRow(result); ++k) {
        const QString code = result.text(ColCode, k);
        // With F1–F2 "H2", F1–F3 "V1" and F2–F3 "H3": F1 gets 2, F2 gets 3 on its row, and F3 gets
        // 1 from its column, 6 in all.
        const int points = rowPart(comparison, code) + columnPart(comparison, code);
        result.setText(ColPoints, k, QString::number(points));
    }
}

int readInteger(const QString& text, const QLocale& locale) {
    bool ok = false;
    // Plain digits are read first, then the locale's form, e.g. with group separators; unreadable
    // text counts as 0.
    int value = text.trimmed().toInt(&ok);
    if (!ok)
        value = locale.toInt(text.trimmed(), &ok);
    return ok ? value : 0;
}

double readDecimal(const QString& text, const QLocale& locale) {
    bool ok = false;
    // The locale's decimal separator is tried first, then the C form; unreadable text counts as 0.
    double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

RoundedShare roundedShare(long long points, long long total) {
    // In integers: a share such as 21/160 = 13.125 % is an exact half that floating
    // point would see as 13.12499… and round down.
    const long long numerator = points * 10000;
    // Rounds |numerator| / |total| half away from zero without division error: 21/160 gives
    // (420000 + 160) / 320 = 1313, i.e. 13.13 %. The caller must ensure total is not 0.
    const long long magnitude =
        (std::llabs(numerator) * 2 + std::llabs(total)) / (2 * std::llabs(total));
    const long long hundredths = (numerator < 0) != (total < 0) ? -magnitude : magnitude;
    // The corrected value comes from the rounded raw one, not from the share itself.
    const long long wholeMagnitude = (std::llabs(hundredths) + 50) / 100;
    return {hundredths, hundredths < 0 ? -wholeMagnitude : wholeMagnitude};
}

void computePercentages(GridModel& result, bool manual, const QLocale& locale) {
    const int totals = totalsRow(result);
    // No function rows and no totals row: nothing to compute.
    if (totals < 1)
        return;
    long long total = 0;
    for (int k = 1; k < totals; ++k) {
        const QString points = result.text(ColPoints, k);
        if (!points.isEmpty())
            total += readInteger(points, locale);
    }
    result.setText(ColPoints, totals, QString::number(total));

    for (int k = 1; k < totals; ++k) {
        const QString points = result.text(ColPoints, k);
        // A function without points, or a zero total, gets both share cells cleared rather than a
        // division by zero.
        if (points.isEmpty() || total == 0) {
            result.setText(ColBrut, k, QString());
            result.setText(ColCorrige, k, QString());
            continue;
        }
        const RoundedShare share = roundedShare(readInteger(points, locale), total);
        result.setText(ColBrut, k, locale.toString(share.hundredths / 100.0, 'f', 2));
        result.setText(ColCorrige, k, locale.toString(double(share.whole), 'f', 0));
    }

    double corrected = 0;
    for (int k = 1; k < totals; ++k) {
        const QString text = result.text(ColCorrige, k);
        // `manual` reads the corrected cells as decimals; otherwise they are read as integers.
        corrected += manual ? readDecimal(text, locale) : readInteger(text, locale);
    }
    // The raw column always sums to 100 by construction; the corrected one may not.
    result.setText(ColBrut, totals, QStringLiteral("100"));
    // Three functions of 1 point each give 33.33 % each, corrected to 33, so this total shows 99.
    result.setText(ColCorrige, totals, locale.toString(corrected, 'f', 0));
}

QList<Bar> chartBars(const GridModel& result) {
    QList<Bar> bars;
    for (int k = 1; k < totalsRow(result); ++k)
        bars.append({result.text(ColCode, k), readInteger(result.text(ColCorrige, k))});
    return bars;
}

chart::BarChartStyle chartStyle() {
    chart::BarChartStyle style;
    style.colour = BarColour;
    return style;
}

QList<chart::Bar> chartBarsOf(const QList<Bar>& bars) {
    QList<chart::Bar> out;
    for (const Bar& bar : bars)
        out.append({bar.code, double(bar.height), {}});
    return out;
}

} // namespace zetan::TriCroise
