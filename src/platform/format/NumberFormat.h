#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

namespace zetan::fr {

// The one place numbers become text for the user and typed text becomes numbers.
//
// Shown: decimal comma, a no-break space between thousands and before "€" and "%", never a
// scientific form, never cut. Values are first brought to 15 significant digits and then
// rounded half away from zero, as spreadsheets do, so -250.5 × 1 % shows "-2,51" on
// screen as in the exported workbook.
//
//   fr::number(1234567.891, 2)   "1 234 567,89"
//   fr::number(12.345)           "12,345"          (as many decimals as the value has)
//   fr::money(-250.5)            "-250,50 €"
//   fr::percent(110)             "110 %"
//   fr::parseNumber(u"1234567.89")  1234567.89     ("," or ".", spaces between thousands)
//   fr::parsePercent(u"50 %")       50
inline constexpr QChar Space{0x00A0};

enum class Grouping { Thousands, None };

// `decimals` < 0: as many as the value has (up to 15 significant digits).
QString number(double value, int decimals = -1, Grouping grouping = Grouping::Thousands);
// Every decimal the value has (15 significant digits), at least `minimumDecimals`: a
// value written into a cell keeps all of itself ("12,345"; "1 000,00" with 2).
QString exact(double value, int minimumDecimals = 0, Grouping grouping = Grouping::Thousands);
// Two decimals and " €".
QString money(double value);
// " %" after the number.
QString percent(double value, int decimals = -1);
// The value as the shown text states it (same rounding as number()).
double round(double value, int decimals);

// Typed text to a number: optional sign, digits with spaces between groups of three,
// at most one decimal separator ("," or "."); whatever the locale. nullopt otherwise.
std::optional<double> parseNumber(QStringView text);
// A number, or a number followed by "%" ("50 %", "50%").
std::optional<double> parsePercent(QStringView text);
// A number, or a number followed by "€".
std::optional<double> parseMoney(QStringView text);

} // namespace zetan::fr
