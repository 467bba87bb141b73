#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QSize>
#include <QString>

#include <optional>

namespace zetan::chart {
struct Bar;
struct BarChartStyle;
} // namespace zetan::chart

namespace zetan {

class GridModel;

// The cross-sort's grids and computations, kept apart from the window so that they can be
// checked on plain grids.
//
// Comparison grid: one row per function (column 0 its code), one column per function but
// the first (row 0 its code). A comparison cell holds "H" or "V" then a weight digit: "H2"
// gives 2 points to the row's function, "V3" 3 points to the column's function. Only white
// cells count; the diagonal is grey and the lower triangle silver.
//
// Result grid: "N°", "Nom", "Points", "% brut", "% corrigé", one row per function and a
// totals row last. Later stages read its columns 0 and 4.
namespace TriCroise {

struct FunctionRow {
    int number = 0; // FE_NUMERO
    QString name;   // FE_NOM
    qint64 key = 0; // FE_COMPTEUR
};

inline const QColor Grey{128, 128, 128};
inline const QColor Silver{192, 192, 192};
inline const QColor White{255, 255, 255};
inline const QColor BarColour{130, 155, 254};

enum ResultColumn { ColCode = 0, ColName = 1, ColPoints = 2, ColBrut = 3, ColCorrige = 4 };

// "F" + number.
QString functionCode(int number);

// Clears both grids and lays them out for these functions (in FE_NUMERO order). With no
// function the comparison grid keeps its "Code" header alone and the result grid its
// header and totals rows.
void buildComparisonGrid(GridModel& grid, const QList<FunctionRow>& functions);
void buildResultGrid(GridModel& grid, const QList<FunctionRow>& functions);

// Which function (FE_COMPTEUR) each code of the grids stood for when they were laid out:
// a number is only a function's place, and moving functions swaps their numbers.
using CodeKeys = QHash<QString, qint64>;
CodeKeys codeKeys(const QList<FunctionRow>& functions);
// Stored form, "F1=12;F2=13"; reading gives nothing for an empty or unreadable text.
QString codeKeysText(const CodeKeys& keys);
std::optional<CodeKeys> readCodeKeys(const QString& text);

// What differs between the functions the grids were laid out for and the study's.
struct GridChanges {
    QStringList added;   // current codes of the functions with no row in the grids
    QStringList removed; // codes of rows whose function is gone
    bool rebuilt = false;
};
// Brings both grids to `functions` (in FE_NUMERO order), the grids' codes standing for the
// functions `gridKeys` says. When the rows already hold the same functions under the same
// codes in that order, only the names are written. Otherwise both grids are laid out
// afresh, each comparison placed by its two functions' keys (turned round, "H" for "V",
// when their order changed) and, with `keepPoints`, each function's points kept. Afterwards
// the grids stand for codeKeys(functions).
GridChanges followFunctions(GridModel& comparison, GridModel& result,
                            const QList<FunctionRow>& functions, const CodeKeys& gridKeys,
                            bool keepPoints);
// The same comparison seen from the other function: "H2" becomes "V2", "v1" "h1".
QString turnedRound(const QString& text);

// A selected comparison cell of one of these colours is not a comparison: editing it
// computes nothing.
bool isLockedColour(const QColor& colour);

// Reading of a comparison cell: its first character upper-cased ('\0' when empty) and its
// last character as a weight (0 when it is not a digit).
QChar cellSide(const QString& text);
int cellWeight(const QString& text);

// Points the comparison grid gives the function of that code: the "H" cells of its row
// plus the "V" cells of its column (the first function has no column).
int rowPart(const GridModel& comparison, const QString& code);
int columnPart(const GridModel& comparison, const QString& code);

// A function's share of the points in hundredths of a percent and in whole percents,
// both rounded half away from zero, the whole one from the rounded hundredths.
struct RoundedShare {
    long long hundredths = 0;
    long long whole = 0;
};
RoundedShare roundedShare(long long points, long long total);

// Writes every function's points into the result grid (automatic computation, step 1).
void computePoints(const GridModel& comparison, GridModel& result);
// From the points as they stand: total, "% brut", "% corrigé" and the totals row. The
// manual computation reads the corrected percentages as decimals when it adds them up.
// Written in French by default (decimal comma) whatever the system's locale, as every
// number the program shows.
void computePercentages(GridModel& result, bool manual,
                        const QLocale& locale = QLocale(QLocale::French, QLocale::France));

// Cell texts read as numbers (plain, or in the locale's format: a decimal comma or point
// in French); unreadable texts give 0.
int readInteger(const QString& text,
                const QLocale& locale = QLocale(QLocale::French, QLocale::France));
double readDecimal(const QString& text,
                   const QLocale& locale = QLocale(QLocale::French, QLocale::France));

struct Bar {
    QString code;
    int height = 0;
};
// One bar per function row: its code and its "% corrigé" as a whole number.
QList<Bar> chartBars(const GridModel& result);

// The cross-sort's chart: one colour, white background, no legend or title.
chart::BarChartStyle chartStyle();
QList<chart::Bar> chartBarsOf(const QList<Bar>& bars);

} // namespace TriCroise
} // namespace zetan
