// The French number texts shared by sheets, grids, pictures, charts and documents, and
// the reading of what users type.
#include "FileNames.h"
#include "NumberFormat.h"

#include <QLocale>
#include <QTest>
#include <limits>

using namespace zetan;

namespace {
// Tests write plain spaces; the routine puts no-break spaces.
QString nb(QString text) {
    // Each plain space becomes fr::Space, so expected texts stay readable in the tables.
    return text.replace(QLatin1Char(' '), fr::Space);
}
} // namespace

// Each `X_data` slot feeds its test one row at a time through QFETCH.
class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void money_data();
    void money();
    void percent_data();
    void percent();
    void noGrouping();
    void exact_data();
    void exact();
    void roundedValue_data();
    void roundedValue();
    void parse_data();
    void parse();
    void parsePercent_data();
    void parsePercent();
    void sameWhateverTheLocale();
    void fileNames_data();
    void fileNames();
};

// decimals -1 means as many decimals as the value has; values are rounded half away from zero
// after being taken to 15 significant digits.
void TestNumberFormat::shown_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << 1234567.891 << 2 << "1 234 567,89";
    QTest::newRow("not cut") << 18000.75 << 2 << "18 000,75";
    QTest::newRow("never scientific") << 1234567.0 << 2 << "1 234 567,00";
    // 1e20 with 0 decimals prints all 21 digits, grouped, and never an exponent.
    QTest::newRow("large") << 1e20 << 0 << "100 000 000 000 000 000 000";
    QTest::newRow("small") << 0.000123 << -1 << "0,000123";
    QTest::newRow("below the shown decimals") << 0.004 << 2 << "0,00";
    // -0.001 rounds to -0.00, which is shown without a minus.
    QTest::newRow("negative zero is zero") << -0.001 << 2 << "0,00";
    QTest::newRow("three digits no separator") << 999.0 << 0 << "999";
    QTest::newRow("four digits") << 1000.0 << 0 << "1 000";
    QTest::newRow("negative grouped") << -1234.5 << 2 << "-1 234,50";
    QTest::newRow("half away from zero") << 2.345 << 2 << "2,35";
    QTest::newRow("negative half away") << -2.345 << 2 << "-2,35";
    QTest::newRow("-250.5 x 1 %") << -250.5 * 0.01 << 2 << "-2,51";
    // 1.005 is stored as 1.00499999…, so rounding the raw binary would give 1,00; 1,01 shows the
    // value is first taken to 15 significant digits.
    QTest::newRow("1.005 after 15 digits") << 1.005 << 2 << "1,01";
    QTest::newRow("0.5 to whole") << 0.5 << 0 << "1";
    QTest::newRow("-0.5 to whole") << -0.5 << 0 << "-1";
    QTest::newRow("0.49 to whole") << 0.49 << 0 << "0";
    // Rounding carries into a fourth integer digit, which adds a group separator.
    QTest::newRow("carry into a new digit") << 999.996 << 2 << "1 000,00";
    QTest::newRow("as many decimals as it has") << 12.345 << -1 << "12,345";
    QTest::newRow("whole value, no comma") << 1500.0 << -1 << "1 500";
    // 0.1 + 0.2 is 0.30000000000000004 in binary; at 15 significant digits it is 0,3.
    QTest::newRow("0.1 + 0.2 at 15 digits") << 0.1 + 0.2 << -1 << "0,3";
    // A value that is not finite is shown as "Error", not as digits.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 2 << "Error";
}

void TestNumberFormat::shown() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(fr::number(value, decimals), nb(expected));
}

void TestNumberFormat::money_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Always two decimals, a leading minus for negatives, and a separated euro sign.
    QTest::newRow("amount") << 1234567.89 << "1 234 567,89 €";
    QTest::newRow("negative with a minus") << -250.5 << "-250,50 €";
    QTest::newRow("zero") << 0.0 << "0,00 €";
    // The third decimal is 0, so the cents stay at 60.
    QTest::newRow("rounded half away") << 19597.6005 << "19 597,60 €";
    // 0.125 is exact in binary, and the half goes up to 0,13.
    QTest::newRow("cent half") << 0.125 << "0,13 €";
}

void TestNumberFormat::money() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fr::money(value), nb(expected));
}

void TestNumberFormat::percent_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 110.0 << -1 << "110 %";
    QTest::newRow("decimals as they are") << 12.5 << -1 << "12,5 %";
    QTest::newRow("fixed decimals") << 33.3333 << 1 << "33,3 %";
    QTest::newRow("negative") << -5.0 << 0 << "-5 %";
}

void TestNumberFormat::percent() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(fr::percent(value, decimals), nb(expected));
}

void TestNumberFormat::noGrouping() {
    // Grouping::None drops only the thousands separators; the comma and the minus stay.
    QCOMPARE(fr::number(1234567.891, 2, fr::Grouping::None), QStringLiteral("1234567,89"));
    QCOMPARE(fr::number(-1e6, -1, fr::Grouping::None), QStringLiteral("-1000000"));
}

void TestNumberFormat::exact_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("expected");
    // Keeps every decimal up to 15 significant digits and pads with zeros up to `minimum`.
    QTest::newRow("keeps every decimal") << 12.345 << 2 << "12,345";
    QTest::newRow("pads to the minimum") << 1000.0 << 2 << "1 000,00";
    QTest::newRow("one decimal padded") << 12.5 << 2 << "12,50";
    QTest::newRow("no minimum") << 50.0 << 0 << "50";
    // 16 significant digits: the 7 integer digits leave 8 decimals, so …8912345|67 rounds to
    // 89123457.
    QTest::newRow("15 significant digits") << 1234567.891234567 << 2 << "1 234 567,89123457";
}

void TestNumberFormat::exact() {
    QFETCH(double, value);
    QFETCH(int, minimum);
    QFETCH(QString, expected);
    QCOMPARE(fr::exact(value, minimum), nb(expected));
    // What is written reads back as the same value.
    QCOMPARE(fr::parseNumber(fr::exact(value, minimum)),
             std::optional<double>(fr::round(value, 20)));
}

void TestNumberFormat::roundedValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("-2.505") << -250.5 * 0.01 << 2 << -2.51;
    // 2.675 is stored as 2.67499999…, yet the 15-digit step still gives 2.68.
    QTest::newRow("2.675 (binary below the half)") << 2.675 << 2 << 2.68;
    QTest::newRow("5755 whole") << 5755.0 << 0 << 5755.0;
    QTest::newRow("-0.5") << -0.5 << 0 << -1.0;
}

void TestNumberFormat::roundedValue() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(fr::round(value, decimals), expected);
}

void TestNumberFormat::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("expected");
    // A point or a comma is accepted as the decimal mark, but only one of them. Groups of three
    // may be split by plain, no-break or narrow no-break spaces; an exponent, a unit or a
    // non-finite word is refused.
    QTest::newRow("point") << "1234567.89" << true << 1234567.89;
    QTest::newRow("comma") << "1234567,89" << true << 1234567.89;
    QTest::newRow("negative point") << "-12.5" << true << -12.5;
    QTest::newRow("negative comma") << "-12,5" << true << -12.5;
    QTest::newRow("cents") << "89.15" << true << 89.15;
    QTest::newRow("grouped with spaces") << "1 234 567,89" << true << 1234567.89;
    QTest::newRow("grouped with no-break spaces") << nb("1 234 567,89") << true << 1234567.89;
    QTest::newRow("narrow no-break space") << QStringLiteral("12\u202F345") << true << 12345.0;
    QTest::newRow("surrounding spaces") << "  42  " << true << 42.0;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("leading separator") << ",5" << true << 0.5;
    QTest::newRow("trailing separator") << "12." << true << 12.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("separator alone") << "," << false << 0.0;
    QTest::newRow("two separators") << "1.234,56" << false << 0.0;
    QTest::newRow("two points") << "1.234.567" << false << 0.0;
    QTest::newRow("bad grouping") << "12 34" << false << 0.0;
    // The first group may have one to three digits and every later group exactly three, so 1234
    // 567 and 12 34 fail.
    QTest::newRow("first group too long") << "1234 567" << false << 0.0;
    QTest::newRow("space in decimals") << "1,23 4" << false << 0.0;
    QTest::newRow("letters") << "douze" << false << 0.0;
    QTest::newRow("scientific") << "1e5" << false << 0.0;
    QTest::newRow("unit not expected") << "50 %" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    // 400 nines exceed the largest double, so the text is refused rather than read as infinity.
    QTest::newRow("too large") << QString(400, QLatin1Char('9')) << false << 0.0;
}

void TestNumberFormat::parse() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, expected);
    const std::optional<double> value = fr::parseNumber(text);
    // The expected value is only checked on accepted rows; the 0.0 on refused rows is never read.
    QCOMPARE(value.has_value(), accepted);
    if (accepted)
        QCOMPARE(*value, expected);
}

void TestNumberFormat::parsePercent_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("expected");
    // A single trailing percent sign is optional, glued or after a space; a sign alone, two signs
    // or a leading sign are refused.
    QTest::newRow("with space") << "50 %" << true << 50.0;
    QTest::newRow("glued") << "50%" << true << 50.0;
    QTest::newRow("no-break space") << nb("12,5 %") << true << 12.5;
    QTest::newRow("number alone") << "50" << true << 50.0;
    QTest::newRow("percent alone") << "%" << false << 0.0;
    QTest::newRow("two percents") << "50 %%" << false << 0.0;
    QTest::newRow("text") << "moitié" << false << 0.0;
    QTest::newRow("percent first") << "% 50" << false << 0.0;
}

void TestNumberFormat::parsePercent() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, expected);
    const std::optional<double> value = fr::parsePercent(text);
    QCOMPARE(value.has_value(), accepted);
    if (accepted)
        QCOMPARE(*value, expected);
    // Independent of the row: the euro sign and the grouping spaces are removed before reading.
    QCOMPARE(fr::parseMoney(QStringLiteral("1 234,50 €")), std::optional<double>(1234.5));
}

void TestNumberFormat::sameWhateverTheLocale() {
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::French, QLocale::France), QLocale(QLocale::German)}) {
        // Under each default locale the reading and the writing must give the same results.
        QLocale::setDefault(locale);
        QCOMPARE(fr::parseNumber(u"1234567.89"), std::optional<double>(1234567.89));
        QCOMPARE(fr::parseNumber(u"77,25"), std::optional<double>(77.25));
        QCOMPARE(fr::money(1234567.89), nb("1 234 567,89 €"));
    }
    // The default is left at the C locale for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

void TestNumberFormat::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // safeFileName replaces each refused or control character with "_", drops trailing dots and
    // spaces, gives "Sans nom" when nothing is left, and adds "_" to a device name.
    QTest::newRow("plain") << "Caractérisation du distributeur"
                           << "Caractérisation du distributeur";
    QTest::newRow("slash") << "Coûts 2024/2025"
                           << "Coûts 2024_2025";
    QTest::newRow("every refused character") << "a/b\\c:d*e?f\"g<h>i|j"
                                             << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("control character") << "a\tb"
                                       << "a_b";
    // Leading spaces go too: "  Grille. . " becomes "Grille".
    QTest::newRow("trailing dots and spaces") << "  Grille. . "
                                              << "Grille";
    QTest::newRow("dots only") << ".."
                               << "Sans nom";
    QTest::newRow("empty") << ""
                           << "Sans nom";
    QTest::newRow("device name") << "con"
                                 << "con_";
    // With the slash replaced, no parent-folder step is left in the name.
    QTest::newRow("parent folder") << "../Etude"
                                   << ".._Etude";
}

void TestNumberFormat::fileNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(safeFileName(name), expected);
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "test_number_format.moc"
