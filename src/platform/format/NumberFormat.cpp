#include "NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zetan::fr {

namespace {

// |value| as decimal digits: value = 0.d1d2d3... × 10^point, digits without a sign.
struct Decimal {
    bool negative = false;
    QByteArray digits;
    int point = 0; // digits before the decimal point (may be <= 0 or beyond the digits)
};

constexpr int Significant = 15;

// 15 significant digits, rounded once by the C library from the binary value.
Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", Significant - 1, std::fabs(value));
    // With 14 decimals in %e form, 1234.5 prints "1.23450000000000e+03", giving digits
    // "123450000000000" and point 4; zero gives all-zero digits with point 1.
    const QByteArray text(buffer);
    const int e = text.indexOf('e');
    d.digits = text.left(1) + text.mid(2, e - 2);
    d.point = text.mid(e + 1).toInt() + 1;
    return d;
}

bool isZero(const QByteArray& digits) {
    for (char c : digits)
        if (c != '0')
            return false;
    return true;
}

// Keeps `decimals` digits after the point, the first dropped digit deciding (halves up,
// on the magnitude: away from zero).
void roundTo(Decimal& d, int decimals) {
    // keep counts the digits that stay. For 12.345 with 2 decimals the digits are
    // "123450000000000", point 2 and keep 4; the fifth digit is '5', so "1234" becomes "1235",
    // shown "12,35".
    const int keep = d.point + decimals;
    if (keep >= d.digits.size())
        return;
    // The first digit lies at least two places past the last kept one, so only zero can result,
    // e.g. 0.0004 with 2 decimals (point -3, keep -1).
    if (keep < 0) {
        d.digits = "0";
        d.point = 1;
        return;
    }
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (!up)
        return;
    // A carry turns trailing nines into zeros; past the first digit a '1' is put in front and the
    // point moves right. With 9.995 and 2 decimals, "999" becomes "1000" with point 2, shown
    // "10,00"; with keep 0 the empty string becomes "1".
    int i = int(d.digits.size()) - 1;
    while (i >= 0 && d.digits.at(i) == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        d.digits[i] = char(d.digits.at(i) + 1);
    } else {
        d.digits.prepend('1');
        ++d.point;
    }
}

QString group(const QString& integer) {
    QString out;
    const int n = int(integer.size());
    out.reserve(n + n / 3);
    // A space goes before each digit that starts a block of three counted from the right:
    // "1234567" becomes "1 234 567".
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += Space;
        out += integer.at(i);
    }
    return out;
}

bool isSpaceChar(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

QStringView trimmed(QStringView text) {
    while (!text.isEmpty() && (isSpaceChar(text.front()) || text.front().isSpace()))
        text = text.mid(1);
    while (!text.isEmpty() && (isSpaceChar(text.back()) || text.back().isSpace()))
        text.chop(1);
    return text;
}

// Drops a trailing unit ("%", "€") with the spaces before it; false when absent.
bool dropUnit(QStringView& text, QChar unit) {
    text = trimmed(text);
    if (text.isEmpty() || text.back() != unit)
        return false;
    text.chop(1);
    return true;
}

} // namespace

QString number(double value, int decimals, Grouping grouping) {
    if (!std::isfinite(value))
        return QStringLiteral("Error");
    Decimal d = toDecimal(value);
    if (decimals >= 0)
        roundTo(d, decimals);
    // A value that rounds to zero, -0.0 included, shows without a minus.
    if (isZero(d.digits))
        d.negative = false;

    const QString digits = QString::fromLatin1(d.digits);
    QString integer, fraction;
    // With point 0 or below, zeros follow "0," (0.00123 has point -2 and shows "0,00123"); with
    // point at or past the digits the integer is padded with zeros (1e20 keeps 15 digits and adds
    // six zeros).
    if (d.point <= 0) {
        integer = QStringLiteral("0");
        fraction = QString(-d.point, QLatin1Char('0')) + digits;
    } else if (d.point >= digits.size()) {
        integer = digits + QString(d.point - digits.size(), QLatin1Char('0'));
    } else {
        integer = digits.left(d.point);
        fraction = digits.mid(d.point);
    }
    // Free decimals lose trailing zeros, so 2.5 shows "2,5" and 3 shows "3"; fixed decimals are
    // cut or padded to exactly that count.
    if (decimals < 0) {
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    } else {
        fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    }
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += grouping == Grouping::Thousands ? group(integer) : integer;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return out;
}

QString exact(double value, int minimumDecimals, Grouping grouping) {
    QString text = number(value, -1, grouping);
    if (minimumDecimals <= 0 || !std::isfinite(value))
        return text;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const qsizetype have = comma < 0 ? 0 : text.size() - comma - 1;
    if (comma < 0)
        text += QLatin1Char(',');
    // Zeros are added only up to the minimum and no decimal is cut: 1000 with 2 gives "1 000,00",
    // while 12.345 with 2 stays "12,345".
    return text + QString(std::max<qsizetype>(0, minimumDecimals - have), QLatin1Char('0'));
}

QString money(double value) {
    return number(value, 2) + Space + QChar(0x20AC);
}

QString percent(double value, int decimals) {
    return number(value, decimals) + Space + QLatin1Char('%');
}

double round(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // Formatting then parsing yields the double that the shown text states.
    return parseNumber(number(value, decimals, Grouping::None)).value_or(value);
}

std::optional<double> parseNumber(QStringView text) {
    text = trimmed(text);
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;
    bool negative = false;
    if (text.front() == QLatin1Char('-') || text.front() == QChar(0x2212) ||
        text.front() == QLatin1Char('+')) {
        negative = text.front() != QLatin1Char('+');
        text = trimmed(text.mid(1));
    }
    QString integer, fraction;
    int groups = 0;       // groups of the integer part met so far
    int groupLength = 0;  // digits in the current group
    bool decimal = false; // past the separator
    bool spaceSeen = false;
    // A space closes a group of the integer part, which must hold 1 to 3 digits when first and
    // exactly 3 after; a space after the separator refuses the text. "12 345,6" is read, while "1
    // 23" and "1234 567" are not.
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (decimal ? fraction : integer) += c;
            if (!decimal)
                ++groupLength;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            // Comma and point both act as the single decimal separator, so "1.234" is 1.234, not
            // 1234.
            if (decimal)
                return std::nullopt;
            if (spaceSeen && groupLength != 3)
                return std::nullopt;
            decimal = true;
        } else if (isSpaceChar(c) && !decimal) {
            // A space separates thousands: 1 to 3 digits first, then groups of three.
            if (groupLength == 0)
                return std::nullopt;
            if (groups == 0 ? groupLength > 3 : groupLength != 3)
                return std::nullopt;
            ++groups;
            groupLength = 0;
            spaceSeen = true;
        } else {
            return std::nullopt;
        }
    }
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (spaceSeen && !decimal && groupLength != 3)
        return std::nullopt;
    // The rebuilt text is plain C form: ".5" becomes "0.5", "5," becomes "5", and U+2212 gives the
    // minus as "-" does.
    QString canonical = negative ? QStringLiteral("-") : QString();
    canonical += integer.isEmpty() ? QStringLiteral("0") : integer;
    if (!fraction.isEmpty())
        canonical += QLatin1Char('.') + fraction;
    bool ok = false;
    const double value = canonical.toDouble(&ok); // QString::toDouble ignores the locale
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parsePercent(QStringView text) {
    dropUnit(text, QLatin1Char('%'));
    return parseNumber(text);
}

std::optional<double> parseMoney(QStringView text) {
    dropUnit(text, QChar(0x20AC));
    return parseNumber(text);
}

} // namespace zetan::fr
