// The cross-sort: its computations on plain grids, then the sheet driven as a user would.
#include "GridModel.h"
#include "GridView.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "TriCroiseCalcul.h"
#include "TriCroiseChart.h"
#include "frmListeFonction.h"
#include "frmTriCroise.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// A comparison cell (column, row) and what the user types into it.
struct Entry {
    // Column index in the comparison grid; column c holds the (c + 1)th function of the list,
    // while row r holds the rth function.
    int col;
    int row;
    QString text;
};
using Entries = QList<Entry>;

// What is done on the function list between two openings of the cross-sort.
enum class Change { Nothing, MoveUp, Rename, Add, Delete, OldGrid, OldGridThenMove };

// Builds count rows numbered 1 to count with consecutive numbers, so the codes come out as F1 to
// Fcount; a count of 0 gives an empty list.
QList<TriCroise::FunctionRow> functionRows(int count) {
    QList<TriCroise::FunctionRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, QStringLiteral("Fonction %1").arg(i)});
    return rows;
}

// Texts of one column of the result grid, rows 1 to the totals row.
QStringList column(const GridModel& grid, int col) {
    // Row 0 holds the titles and is skipped; the loop runs to the last row, which is the totals
    // row. For a result grid of three functions (five rows), this gives four texts: three function
    // rows and then the total.
    QStringList texts;
    for (int r = 1; r < grid.rowCount(); ++r)
        texts << grid.text(col, r);
    return texts;
}

// Scans every pixel and returns at the first match. QColor::rgb() always reports an opaque alpha,
// so only the red, green and blue channels decide.
bool hasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

// Registers Entries with the meta-type system; without this, QTest::addColumn<Entries> and QFETCH
// could not store the list in the data table.
Q_DECLARE_METATYPE(Entries)

class TestCrossSort : public SheetTest {
    Q_OBJECT

    // Clicks the cell, types the text into the cell editor and presses Enter.
    static void typeInCell(GridView* view, int col, int row, const QString& text) {
        // Scrolling first makes cellRect return the cell's place in the viewport; for a cell
        // outside the viewport it would be invalid.
        view->scrollToCell(col, row);
        const QRect rect = view->cellRect(col, row);
        // A failed check here only returns from this helper; the calling test carries on, but the
        // failure has already been recorded.
        QVERIFY2(rect.isValid(), "cell not shown");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        // Checks that the click landed on the intended cell before anything is typed, so the text
        // cannot end up in a neighbouring cell.
        QCOMPARE(view->model()->currentColumn(), col);
        QCOMPARE(view->model()->currentRow(), row);
        QTest::keyClick(view, Qt::Key_F2);
        // F2 opens the cell editor as a QLineEdit child of the view; it is looked up again on each
        // call.
        auto* editor = view->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        // Clearing first makes the typed text replace the old content. Typing an empty text
        // therefore clears the cell, which the contradiction test relies on.
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the edit, and only then does the model hold the text. Any recomputation
        // that the edit starts has run by this point, because the tests read the results right
        // after this call.
        QCOMPARE(view->model()->text(col, row), text);
    }

    static void showSheet(TfrmTriCroise& sheet) {
        sheet.resize(1300, 800);
        sheet.show();
        // The window is waited for until it is exposed, so that the cell rectangles and mouse
        // clicks used later refer to a laid-out, visible sheet.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    }

    static QList<int> barHeights(TfrmTriCroise& sheet) {
        QList<int> heights;
        const auto series = sheet.chtHistogramme->chart()->series();
        // {-1} is returned when the chart does not hold exactly one series, so a comparison
        // against any expected list of heights fails and shows the value.
        if (series.size() != 1)
            return {-1};
        // The single series is taken to be a QBarSeries, and only its first bar set is read. int()
        // truncates, so the expected heights are whole values, such as the corrected percentages
        // 33, 50 and 17.
        const auto sets = static_cast<QBarSeries*>(series[0])->barSets();
        for (int i = 0; i < sets[0]->count(); ++i)
            heights << int(sets[0]->at(i));
        return heights;
    }

    static QStringList barLabels(TfrmTriCroise& sheet) {
        const auto axes = sheet.chtHistogramme->chart()->axes(Qt::Horizontal);
        // Returns the categories of the first horizontal axis, or an empty list when the chart has
        // no horizontal axis.
        return axes.isEmpty() ? QStringList()
                              : static_cast<QBarCategoryAxis*>(axes[0])->categories();
    }

private slots:
    // Makes French the default locale, so percentages are written with a decimal comma ("33,33"),
    // as every expected text below assumes. decimalSeparatorFollowsTheUser passes an English
    // locale explicitly to see the other separator.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    // Every test starts on a freshly opened study and closes it afterwards, so functions and
    // stored grids never carry over from one test to the next.
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    // --- computations on plain grids ---

    void cellReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("weight");
        // The side is the first letter, read in upper case; the weight is the last character read
        // as a digit.
        QTest::newRow("H2") << "H2"
                            << "H" << 2;
        QTest::newRow("v3 en minuscule") << "v3"
                                         << "V" << 3;
        QTest::newRow("H seul") << "H"
                                << "H" << 0;
        // Only the last character counts as the weight, so "H12" weighs 2, not 12.
        QTest::newRow("H12 : dernier chiffre") << "H12"
                                               << "H" << 2;
        QTest::newRow("poids non numérique") << "Vx"
                                             << "V" << 0;
        // The trailing space is the last character and is not a digit, so the weight is 0 even
        // though a digit comes before it.
        QTest::newRow("espace final") << "H3 "
                                      << "H" << 0;
        // An empty text gives a null QChar, which cellReading turns into an empty QString for the
        // comparison.
        QTest::newRow("vide") << ""
                              << "" << 0;
    }
    void cellReading() {
        QFETCH(QString, text);
        QFETCH(QString, side);
        QFETCH(int, weight);
        const QChar read = TriCroise::cellSide(text);
        // cellSide returns a QChar; a null one stands for "no side" and is compared as an empty
        // string.
        QCOMPARE(read.isNull() ? QString() : QString(read), side);
        QCOMPARE(TriCroise::cellWeight(text), weight);
    }

    void layoutOfBothGrids() {
        GridModel comparison, result;
        // The numbers 1, 3 and 4 leave a gap, to show that the codes come from the numbers and not
        // from positions in the list.
        QList<TriCroise::FunctionRow> functions{{1, "Servir"}, {3, "Chauffer"}, {4, "Durer"}};
        TriCroise::buildComparisonGrid(comparison, functions);
        // The comparison grid has one code column plus one column for each function but the first,
        // and one title row plus one row for each function: 3 × 4 here.
        QCOMPARE(comparison.columnCount(), 3);
        QCOMPARE(comparison.rowCount(), 4);
        QCOMPARE(comparison.text(0, 0), QString("Code"));
        QVERIFY(comparison.isBold(0, 0));
        // Codes follow FE_NUMERO, gaps included; the first function has no column.
        QCOMPARE(comparison.text(1, 0), QString("F3"));
        QCOMPARE(comparison.text(2, 0), QString("F4"));
        QCOMPARE(column(comparison, 0), (QStringList{"F1", "F3", "F4"}));
        // Cells at or above the diagonal (column c ≥ row r) are white comparisons. For example,
        // row 1 (F1) against column 1 (F3) and against column 2 (F4).
        QCOMPARE(comparison.background(1, 1), TriCroise::White);
        QCOMPARE(comparison.background(2, 1), TriCroise::White);
        // The diagonal cell, where column c meets the row of the (c + 1)th function, is grey and
        // shows that function's code in bold. Here F3 is at (1, 2) and F4 is at (2, 3).
        QCOMPARE(comparison.background(1, 2), TriCroise::Grey);
        QCOMPARE(comparison.text(1, 2), QString("F3"));
        QVERIFY(comparison.isBold(1, 2));
        QCOMPARE(comparison.background(2, 2), TriCroise::White);
        // Cells below the diagonal are silver: for example, row 3 (F4) at column 1, whose function
        // F3 comes earlier in the list.
        QCOMPARE(comparison.background(1, 3), TriCroise::Silver);
        QCOMPARE(comparison.background(2, 3), TriCroise::Grey);
        QCOMPARE(comparison.text(2, 3), QString("F4"));
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(comparison.columnWidth(c), 34);
            for (int r = 0; r < 4; ++r)
                QCOMPARE(comparison.alignment(c, r), CellAlignment::Centre);
        }
        QCOMPARE(comparison.rowHeight(0), 22);

        TriCroise::buildResultGrid(result, functions);
        // The result grid has five fixed columns: code, name, points, raw percentage and corrected
        // percentage. It has n + 2 rows: titles, one row per function, and totals (5 for three
        // functions).
        QCOMPARE(result.columnCount(), 5);
        QCOMPARE(result.rowCount(), 5);
        QCOMPARE(column(result, 0).mid(0, 3), (QStringList{"F1", "F3", "F4"}));
        QCOMPARE(column(result, 1), (QStringList{"Servir", "Chauffer", "Durer", "Totaux"}));
        const QStringList titles{"N°", "Nom", "Points", "% brut", "% corrigé"};
        const QList<int> widths{30, 190, 50, 50, 70};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(result.text(c, 0), titles[c]);
            QCOMPARE(result.columnWidth(c), widths[c]);
        }
        QVERIFY(result.isBold(0, 0) && result.isBold(1, 0));
        QCOMPARE(result.alignment(1, 0), CellAlignment::Left);
        QCOMPARE(result.alignment(1, 1), CellAlignment::Left);
        for (int c = 1; c < 5; ++c) {
            QVERIFY(result.isBold(c, 4));
            QCOMPARE(result.alignment(c, 4), CellAlignment::Centre);
        }
        // The corrected total stays empty until percentages are computed.
        QCOMPARE(result.text(4, 4), QString());
        // chartBars gives one bar per function row; the totals row is left out.
        QCOMPARE(TriCroise::chartBars(result).size(), 3);
    }

    // H gives the weight to the row's function and V to the column's. In "2 / 3 / 1", (1,1) H2 is
    // F1 against F2, so F1 gets 2; (2,1) V1 gives F3 1; (2,2) H3 gives F2 3. The total is 6, so
    // the raw percentages are 2/6 = 33,33, 3/6 = 50,00 and 1/6 = 16,67, and the corrected ones
    // round these to 33, 50 and 17.
    void workedCases_data() {
        QTest::addColumn<int>("functions");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("brut");
        QTest::addColumn<QStringList>("corrige");
        // Column c of the comparison grid is function c + 1.
        QTest::newRow("2 / 3 / 1")
            << 3 << Entries{{1, 1, "H2"}, {2, 1, "V1"}, {2, 2, "H3"}}
            << QStringList{"2", "3", "1", "6"} << QStringList{"33,33", "50,00", "16,67", "100"}
            << QStringList{"33", "50", "17", "100"};
        // Lower-case h and v are read like upper case. The corrected total adds up the rounded
        // values, so three times 33 gives 99, not 100.
        QTest::newRow("trois égalités")
            << 3 << Entries{{1, 1, "h1"}, {2, 1, "v1"}, {2, 2, "H1"}}
            << QStringList{"1", "1", "1", "3"} << QStringList{"33,33", "33,33", "33,33", "100"}
            << QStringList{"33", "33", "33", "99"};
        // With a zero total, the raw percentages stay empty but the raw total still reads "100";
        // the corrected total sums nothing and shows "0".
        QTest::newRow("rien de saisi")
            << 3 << Entries{} << QStringList{"0", "0", "0", "0"} << QStringList{"", "", "", "100"}
            << QStringList{"", "", "", "0"};
        // Only white cells are comparisons; a grey, silver or colourless cell scores nothing.
        QTest::newRow("cellules hors comparaison")
            << 3 << Entries{{1, 3, "V9"}, {2, 3, "H9"}, {1, 1, "V4"}}
            << QStringList{"0", "4", "0", "4"} << QStringList{"0,00", "100,00", "0,00", "100"}
            << QStringList{"0", "100", "0", "100"};
        // A single function has no comparison column at all, so there is nothing to type and the
        // points are all 0.
        QTest::newRow("une seule fonction") << 1 << Entries{} << QStringList{"0", "0"}
                                            << QStringList{"", "100"} << QStringList{"", "0"};
        // F10 to F12 read their own columns, never F1's; F1 has its row only.
        QTest::newRow("12 fonctions")
            << 12 << Entries{{9, 1, "H1"}, {10, 1, "V2"},  {11, 1, "V3"},
                             {9, 9, "V4"}, {10, 10, "H5"}, {11, 11, "V6"}}
            << QStringList{"1", "0", "0", "0", "0", "0", "0", "0", "0", "9", "2", "9", "21"}
            << QStringList{"4,76", "0,00", "0,00",  "0,00", "0,00",  "0,00", "0,00",
                           "0,00", "0,00", "42,86", "9,52", "42,86", "100"}
            << QStringList{"5", "0", "0", "0", "0", "0", "0", "0", "0", "43", "10", "43", "101"};
    }
    // In the 12-function row, F10 gets 4 from (9,9) V4 against F9 and 5 from (10,10) H5 against
    // F11, which makes 9. F12 gets 3 + 6 = 9, and F11 gets 2, for a total of 21. The corrected
    // total reaches 101 because 4,76, 42,86, 9,52 and 42,86 round to 5, 43, 10 and 43.
    void workedCases() {
        QFETCH(int, functions);
        QFETCH(Entries, entries);
        QFETCH(QStringList, points);
        QFETCH(QStringList, brut);
        QFETCH(QStringList, corrige);
        GridModel comparison, result;
        TriCroise::buildComparisonGrid(comparison, functionRows(functions));
        TriCroise::buildResultGrid(result, functionRows(functions));
        // Texts are written straight into the model; no view or editor takes part, so only the two
        // calls below compute anything.
        for (const Entry& e : entries)
            comparison.setText(e.col, e.row, e.text);
        // computePoints must run before computePercentages, because the percentages are read from
        // the points column that it fills. The second argument is false here, where computePoints
        // wrote the points, and true in the tests below, where the points are set by hand.
        TriCroise::computePoints(comparison, result);
        TriCroise::computePercentages(result, false);
        QCOMPARE(column(result, 2), points);
        QCOMPARE(column(result, 3), brut);
        QCOMPARE(column(result, 4), corrige);
    }

    void manualPercentages_data() {
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("brut");
        QTest::addColumn<QStringList>("corrige");
        QTest::addColumn<QString>("total");
        // 51 / 101 = 50.495…: the raw value rounds to 50,50, the corrected one from it to 51.
        QTest::newRow("51 sur 101") << QStringList{"51", "50"} << QStringList{"50,50", "49,50"}
                                    << QStringList{"51", "50"} << "101";
        // 21 / 160 = 13.125 exactly: the half goes away from zero, 13,13 (not 13,12).
        QTest::newRow("21 sur 160") << QStringList{"21", "139"} << QStringList{"13,13", "86,88"}
                                    << QStringList{"13", "87"} << "160";
        // An empty points cell stays empty in both percentage columns and adds nothing to the
        // total, so 3 is the whole total.
        QTest::newRow("points vides")
            << QStringList{"3", ""} << QStringList{"100,00", ""} << QStringList{"100", ""} << "3";
        // Unreadable points count as 0, both in the total (1) and in that row's raw 0,00.
        QTest::newRow("illisible compte 0")
            << QStringList{"abc", "1"} << QStringList{"0,00", "100,00"} << QStringList{"0", "100"}
            << "1";
        // With a zero total, no percentage is written for any row.
        QTest::newRow("total nul")
            << QStringList{"0", "0"} << QStringList{"", ""} << QStringList{"", ""} << "0";
    }
    void manualPercentages() {
        QFETCH(QStringList, points);
        QFETCH(QStringList, brut);
        QFETCH(QStringList, corrige);
        QFETCH(QString, total);
        GridModel result;
        // The grid gets one function row per expected points value, so rows 1 to n hold the points
        // and row n + 1 holds the totals.
        TriCroise::buildResultGrid(result, functionRows(int(points.size())));
        for (int k = 0; k < points.size(); ++k)
            result.setText(2, k + 1, points[k]);
        TriCroise::computePercentages(result, true);
        // `brut << "100"` appends the expected raw total to the fetched list before the
        // comparison, since column() also returns the totals row.
        QCOMPARE(column(result, 3), brut << "100");
        // Only the function rows of the corrected column are compared; its total is not part of
        // the data.
        QCOMPARE(column(result, 4).mid(0, points.size()), corrige);
        // The points total is written by computePercentages itself when the points were set by
        // hand.
        QCOMPARE(result.text(2, int(points.size()) + 1), total);
    }

    void decimalSeparatorFollowsTheUser() {
        GridModel result;
        TriCroise::buildResultGrid(result, functionRows(2));
        result.setText(2, 1, "1");
        result.setText(2, 2, "2");
        // The locale argument overrides the French default. 1/3 and 2/3 are written with a dot,
        // and the raw total stays "100".
        TriCroise::computePercentages(result, true, QLocale(QLocale::English));
        QCOMPARE(column(result, 3), (QStringList{"33.33", "66.67", "100"}));
        QCOMPARE(column(result, 4), (QStringList{"33", "67", "100"}));
        // Reading accepts either separator under the French locale, so a text typed with a dot is
        // not rejected.
        QCOMPARE(TriCroise::readDecimal("33,5", QLocale(QLocale::French)), 33.5);
        QCOMPARE(TriCroise::readDecimal("33.5", QLocale(QLocale::French)), 33.5);
    }

    void chartPicture() {
        // Two bars of 30 and 70, drawn into a picture of the requested size.
        const QImage image = TriCroise::chartImage({{"F1", 30}, {"F2", 70}}, QSize(400, 300));
        QCOMPARE(image.size(), QSize(400, 300));
        QVERIFY(hasColour(image, TriCroise::BarColour));
        // The corner pixel is white, so the background is filled and not left transparent.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        // A single bar of height 0 draws no pixel of the bar colour.
        QVERIFY(
            !hasColour(TriCroise::chartImage({{"F1", 0}}, QSize(400, 300)), TriCroise::BarColour));
    }

    // --- the sheet ---

    void noStudyNoGrids() {
        // The global flag is saved and restored right after the constructor, so the following
        // tests see the study open again.
        const bool wasOpen = G_Code::StudyOpen;
        G_Code::StudyOpen = false;
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        G_Code::StudyOpen = wasOpen;
        QCOMPARE(prompts.notices(), QStringList{"Veuillez ouvrir une étude !"});
        // Without a study, the sheet builds neither grid and leaves the cross-sort table empty.
        QVERIFY(!sheet.grdTriCroise && !sheet.grilleCalcul());
        QVERIFY(fixture->datas.tblTriCroise.isEmpty());
        // The slot is called by name on a sheet without grids; the test only requires it to
        // return.
        QMetaObject::invokeMethod(&sheet, "MajFonction");
        QVERIFY(findButton(&sheet, "Fermer"));
    }

    void noFunctionSaysSo() {
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        // With no function at all, the sheet raises a single notice, yet it still builds a
        // comparison grid with its "Code" title and a result grid of titles and totals only.
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY(prompts.lastNotice().contains("aucune fonction"));
        QCOMPARE(sheet.grilleTriCroise()->text(0, 0), QString("Code"));
        QCOMPARE(sheet.grilleCalcul()->rowCount(), 2);
        QCOMPARE(sheet.grilleCalcul()->text(1, 1), QString("Totaux"));
        sheet.computeManually();
        // Computing with no function gives one series with an empty bar set, hence an empty list
        // rather than {-1}.
        QCOMPARE(barHeights(sheet), QList<int>());
        findButton(&sheet, "Enregistrer")->click();
        // Saving still creates the one cross-sort record, even without functions.
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM TriCroise")[0][0].toInt(), 1);
    }

    void typedComparisonsComputeEverything() {
        appendFunctions(d(), {"Servir le café", "Garder au chaud", "Se nettoyer"});
        TfrmTriCroise sheet;
        showSheet(sheet);
        // All three bars start at zero and are labelled with the function codes.
        QCOMPARE(barHeights(sheet), (QList<int>{0, 0, 0}));
        QCOMPARE(barLabels(sheet), (QStringList{"F1", "F2", "F3"}));
        // Same comparisons as the "2 / 3 / 1" worked case. Outside manual mode, each committed
        // edit of a white cell recomputes points, percentages and bars, so the results are read
        // right after typing.
        typeInCell(sheet.grdTriCroise, 1, 1, "H2");
        typeInCell(sheet.grdTriCroise, 2, 1, "v1");
        typeInCell(sheet.grdTriCroise, 2, 2, "H3");
        const GridModel& result = *sheet.grilleCalcul();
        QCOMPARE(column(result, 2), (QStringList{"2", "3", "1", "6"}));
        QCOMPARE(column(result, 3), (QStringList{"33,33", "50,00", "16,67", "100"}));
        QCOMPARE(column(result, 4), (QStringList{"33", "50", "17", "100"}));
        QCOMPARE(barHeights(sheet), (QList<int>{33, 50, 17}));

        QVERIFY(sheet.edtExplication->isReadOnly());
        QVERIFY(sheet.edtExplication->toPlainText().startsWith("Tri croisé"));
        // Every button must have an accessible name; on failure, its tool tip is printed to
        // identify it.
        for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->toolTip()));
    }

    // Under the results, whether the typed comparisons hold together; the button lists the
    // contradictions and selects the comparison cells of the first one.
    void contradictionsShownAndSelected() {
        appendFunctions(d(), {"Servir le café", "Garder au chaud", "Se nettoyer", "Plaire"});
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        QCOMPARE(sheet.lblCoherence->text(), QString("Cohérence : aucune contradiction"));
        QVERIFY(!sheet.btnContradictions->isEnabled());
        QVERIFY(sheet.lblIndiceCoherence->text().startsWith("Indice de cohérence : –. L'indice"));

        typeInCell(sheet.grdTriCroise, 1, 1, "H2"); // F1 > F2
        typeInCell(sheet.grdTriCroise, 2, 2, "H3"); // F2 > F3
        // With V1, F3 beats F1, which closes the loop F1 > F2 > F3 > F1, one strong contradiction.
        typeInCell(sheet.grdTriCroise, 2, 1, "V1"); // F3 > F1
        // QTRY_COMPARE polls until the label matches or the default timeout passes, because the
        // coherence text may be updated after the edit returns.
        QTRY_COMPARE(sheet.lblCoherence->text(),
                     QString("Cohérence : 1 contradiction, dont 1 forte"));
        QVERIFY(sheet.lblIndiceCoherence->text().startsWith("Indice de cohérence : 0 %"));
        // The button is enabled only while at least one contradiction exists.
        QVERIFY(sheet.btnContradictions->isEnabled());
        QCOMPARE(sheet.btnContradictions->accessibleName(), QString("Voir les contradictions"));
        // The points are still computed from every comparison.
        QCOMPARE(column(*sheet.grilleCalcul(), 2), (QStringList{"2", "3", "1", "0", "6"}));

        // The manual switch leaves the check running: it is about the comparisons.
        sheet.chkManuel->setChecked(true);
        typeInCell(sheet.grdTriCroise, 3, 1, "H1"); // F1 > F4
        typeInCell(sheet.grdTriCroise, 3, 2, "V2"); // F4 > F2
        typeInCell(sheet.grdTriCroise, 3, 3, "H1"); // F3 > F4: F2 > F3 > F4 > F2
        QTRY_COMPARE(sheet.lblCoherence->text(),
                     QString("Cohérence : 2 contradictions, dont 2 fortes"));
        QVERIFY(sheet.lblIndiceCoherence->text().startsWith("Indice de cohérence : 50 %"));

        // The screenshot is taken only when the environment variable is set; its value is the
        // folder for the picture.
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS")) {
            // The size the sheet gets inside the main window at its default size.
            sheet.resize(850, 620);
            // A short wait lets the resized sheet lay itself out before grab() paints it.
            QTest::qWait(50);
            sheet.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/tri_croise.png");
        }
        // Somewhere else first, so that the selection is seen to move.
        sheet.grilleTriCroise()->setCurrentCell(3, 3);
        // The button is found by its accessible name, which the check above ties to "Voir les
        // contradictions".
        findButton(&sheet, "Voir les contradictions")->click();
        QCOMPARE(prompts.lastNotice(), QString("Cohérence : 2 contradictions, dont 2 fortes :\n"
                                               "F1 > F2 > F3 > F1  (forte)\n"
                                               "F2 > F3 > F4 > F2  (forte)\n\n"
                                               "Les cellules de la première sont sélectionnées "
                                               "dans la grille de comparaison."));
        const GridModel& grid = *sheet.grilleTriCroise();
        // The current cell moves to the first comparison of the first loop: (1,1), F1 against F2.
        QCOMPARE(grid.currentColumn(), 1);
        QCOMPARE(grid.currentRow(), 1);
        // The selection holds the three comparison cells of the first loop: F1/F2 at (1,1), F2/F3
        // at (2,2) and F1/F3 at (2,1).
        for (const QPoint cell : {QPoint(1, 1), QPoint(2, 2), QPoint(2, 1)})
            QVERIFY(grid.selection().contains(cell.x(), cell.y()));
        // The cell that was current before the click is not kept in the selection.
        QVERIFY(!grid.selection().contains(3, 3));

        // Clearing one comparison of the loops ends them.
        typeInCell(sheet.grdTriCroise, 1, 1, "");
        // Emptying (1,1) removes the link F1 > F2 from the first loop; only the second loop
        // remains.
        QTRY_COMPARE(sheet.lblCoherence->text(),
                     QString("Cohérence : 1 contradiction, dont 1 forte"));
    }

    // A long wording shows whole in the "Nom" column, and as the cell's tool tip.
    void longNamesShowWhole() {
        const QString longName = "Permettre à l'utilisateur de régler la température de "
                                 "l'eau sans outil";
        appendFunctions(d(), {"Plaire", longName});
        TfrmTriCroise sheet;
        showSheet(sheet);
        const GridModel& result = *sheet.grilleCalcul();
        // The name column must be at least as wide as the longest name, plus 8 pixels.
        QVERIFY(result.columnWidth(1) >=
                sheet.grdCalcul->fontMetrics().horizontalAdvance(longName) + 8);
        sheet.grdCalcul->scrollToCell(1, 2);
        const QRect cell = sheet.grdCalcul->cellRect(1, 2);
        QVERIFY(cell.isValid());
        // The help event carries both the viewport position and the global position of the cell's
        // centre, as a real hover would.
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        sheet.grdCalcul->viewport()->mapToGlobal(cell.center()));
        // The event is delivered synchronously to the viewport; QTRY_COMPARE then waits for the
        // tool tip to show.
        QApplication::sendEvent(sheet.grdCalcul->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), longName);
    }

    void validateStaysOpenWhenThePictureCannotBeWritten() {
        appendFunctions(d(), {"A", "B"});
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        // A temporary folder that cannot be created: a file stands in its way.
        QFile blocker(fixture->folder.filePath("bloque"));
        // Creating a plain file named "bloque" makes "bloque/Temp/" impossible to create as a
        // folder, so writing the chart picture there fails.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The global temporary folder is saved and restored around the click, so later tests write
        // to the usual place.
        const QString temp = G_Code::TempFolder;
        G_Code::TempFolder = blocker.fileName() + "/Temp/";
        findButton(&sheet, "Valider")->click();
        G_Code::TempFolder = temp;
        // When the picture cannot be written, "Valider" leaves the sheet open and reports an error
        // that names the picture file.
        QVERIFY(sheet.isVisible());
        QCOMPARE(prompts.shown.last().kind, QString("error"));
        QVERIFY(prompts.lastNotice().contains("Histogramme.bmp"));
        // The grids themselves were saved before the picture failed.
        QVERIFY(!queryFile(G_Code::StudyPath, "SELECT TC_GRILLE FROM TriCroise")[0][0]
                     .toByteArray()
                     .isEmpty());
    }

    void greyOrSilverEditsComputeNothing_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        // With three functions, (1,2) is F2's grey diagonal cell and (1,3) is a silver cell under
        // it.
        QTest::newRow("gris") << 1 << 2;
        QTest::newRow("argent") << 1 << 3;
    }
    void greyOrSilverEditsComputeNothing() {
        QFETCH(int, col);
        QFETCH(int, row);
        appendFunctions(d(), {"A", "B", "C"});
        TfrmTriCroise sheet;
        showSheet(sheet);
        // Written straight into the model; the points column is still empty after the grey or
        // silver edit, so neither this write nor that edit computed.
        sheet.grilleTriCroise()->setText(1, 1, "H2"); // a comparison already there
        typeInCell(sheet.grdTriCroise, col, row, "H5");
        QCOMPARE(column(*sheet.grilleCalcul(), 2), (QStringList{"", "", "", ""}));
        // The next edit of a white cell computes again, from the whole grid.
        typeInCell(sheet.grdTriCroise, 2, 2, "V1");
        QCOMPARE(column(*sheet.grilleCalcul(), 2), (QStringList{"2", "0", "1", "3"}));
    }

    void manualSwitch() {
        appendFunctions(d(), {"A", "B", "C"});
        TfrmTriCroise sheet;
        showSheet(sheet);
        QVERIFY(!sheet.chkManuel->isChecked());
        QCOMPARE(sheet.chkManuel->text(), QString("Manuel"));
        QCOMPARE(sheet.chkManuel->accessibleName(), QString("Manuel"));
        QCOMPARE(sheet.chkManuel->toolTip(), QString("Calcul manuel"));
        QTest::mouseClick(sheet.chkManuel, Qt::LeftButton);
        QVERIFY(sheet.chkManuel->isChecked());
        // The click writes the manual flag into the object dataset at once; the study file gets it
        // only on "Valider", as checked below.
        QCOMPARE(fixture->datas.tblObjet.value("OB_TC_MANUEL").toInt(), 1);

        typeInCell(sheet.grdTriCroise, 1, 1, "H2");
        // In manual mode, typing a comparison computes nothing; the points stay empty.
        QCOMPARE(column(*sheet.grilleCalcul(), 2), (QStringList{"", "", "", ""}));

        // In manual mode, the points are typed into the result grid itself, column 2. Each
        // committed edit there recomputes the totals, percentages and bars.
        typeInCell(sheet.grdCalcul, 2, 1, "51");
        typeInCell(sheet.grdCalcul, 2, 2, "50");
        const GridModel& result = *sheet.grilleCalcul();
        // Same figures as the "51 sur 101" case: the empty third row counts as nothing, and its
        // bar is 0.
        QCOMPARE(column(result, 2), (QStringList{"51", "50", "", "101"}));
        QCOMPARE(column(result, 3), (QStringList{"50,50", "49,50", "", "100"}));
        QCOMPARE(column(result, 4), (QStringList{"51", "50", "", "101"}));
        QCOMPARE(barHeights(sheet), (QList<int>{51, 50, 0}));

        findButton(&sheet, "Valider")->click();
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT OB_TC_MANUEL FROM Objet")[0][0].toInt(), 1);
        TfrmTriCroise again;
        // A new sheet reads the stored flag and opens with the switch checked.
        QVERIFY(again.chkManuel->isChecked());
    }

    void renamedFunctionsOnlyChangeTheNames() {
        appendFunctions(d(), {"A", "B"});
        ScriptedPrompts prompts;
        // The sheet is never shown; the rename is handled through the model and the dataset alone.
        TfrmTriCroise sheet;
        sheet.grilleTriCroise()->setText(1, 1, "H2");
        QVERIFY(fixture->datas.tblFonction.first());
        fixture->datas.tblFonction.setValue("FE_NOM", "A renommée");
        QVERIFY(fixture->datas.tblFonction.post());
        // The signal is emitted by hand after the post, to make the sheet refresh its function
        // list.
        emit fixture->datas.events.functionsChanged();
        // The rename changes only the name column: the typed comparison stays, and no notice is
        // raised.
        QCOMPARE(column(*sheet.grilleCalcul(), 1), (QStringList{"A renommée", "B", "Totaux"}));
        QCOMPARE(sheet.grilleTriCroise()->text(1, 1), QString("H2"));
        QCOMPARE(prompts.notices(), QStringList());
    }

    void storedKeysRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("vide") << "" << false;
        // Stored keys are written as code=key pairs separated by ';'. Text that reads back is
        // rebuilt exactly by codeKeysText.
        QTest::newRow("deux fonctions") << "F1=12;F2=13" << true;
        // A key that is not a number, a key of 0, or a pair without a code makes readCodeKeys
        // return no value.
        QTest::newRow("clé illisible") << "F1=douze" << false;
        QTest::newRow("clé nulle") << "F1=0" << false;
        QTest::newRow("sans code") << "=12" << false;
    }
    void storedKeysRead() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        const auto keys = TriCroise::readCodeKeys(text);
        QCOMPARE(keys.has_value(), read);
        if (read)
            QCOMPARE(TriCroise::codeKeysText(*keys), text);
        // turnedRound swaps H and V and keeps the case and the weight; any other text comes back
        // unchanged.
        QCOMPARE(TriCroise::turnedRound("h2"), QString("v2"));
        QCOMPARE(TriCroise::turnedRound("V3"), QString("H3"));
        QCOMPARE(TriCroise::turnedRound("x"), QString("x"));
    }

    // The comparisons belong to the functions (FE_COMPTEUR), not to their numbers: whatever
    // is done on the function list, each function keeps what was typed about it and its
    // points, read back from the stored grids.
    void weightsFollowTheirFunctions_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("notice");
        // Each row names a change to the function list and the notice expected when the sheet
        // reopens; an empty notice means none at all.
        QTest::newRow("rien") << int(Change::Nothing) << "";
        QTest::newRow("F5 monte au-dessus de F4")
            << int(Change::MoveUp) << "L'ordre des fonctions a changé.";
        QTest::newRow("renommée") << int(Change::Rename) << "";
        QTest::newRow("ajoutée") << int(Change::Add) << "Fonctions ajoutées : F6";
        QTest::newRow("supprimée") << int(Change::Delete) << "Fonctions supprimées : F3";
        QTest::newRow("grille ancienne sans clés") << int(Change::OldGrid) << "";
        QTest::newRow("grille ancienne puis F5 monte")
            << int(Change::OldGridThenMove) << "L'ordre des fonctions a changé.";
    }
    void weightsFollowTheirFunctions() {
        QFETCH(int, change);
        QFETCH(QString, notice);
        const QStringList names{"A", "B", "C", "D", "E"};
        appendFunctions(d(), names);
        // Every pair compared, each function with its own total: A 2, B 7, C 5, D 4, E 6.
        struct Pair {
            // One typed comparison, kept by function name: row is the earlier function in the
            // list, column the later one.
            QString row, column, text;
        };
        QList<Pair> typed;
        // Each pair (i, j) with i < j gets H when i + j is even and V otherwise, with weight (i +
        // 2j) % 4 + 1. For example, A/B gives "V3", so B gets 3; A/C gives "H1" and A/E gives
        // "H1", so A gets 2 in all.
        for (int i = 0; i < names.size(); ++i)
            for (int j = i + 1; j < names.size(); ++j)
                typed.append(
                    {names[i], names[j],
                     QString((i + j) % 2 == 0 ? "H" : "V") + QString::number((i + 2 * j) % 4 + 1)});
        QByteArray storedComparison, storedResult;
        {
            TfrmTriCroise sheet;
            showSheet(sheet);
            // A function's column index equals its position in names, and its row is that position
            // + 1, because column c holds the (c + 1)th function. For example, A against B goes to
            // (1, 1).
            for (const Pair& p : typed)
                typeInCell(sheet.grdTriCroise, int(names.indexOf(p.column)),
                           int(names.indexOf(p.row)) + 1, p.text);
            QCOMPARE(column(*sheet.grilleCalcul(), 2),
                     (QStringList{"2", "7", "5", "4", "6", "24"}));
            // "Valider" stores the grids and hides the sheet. The object still lives until the end
            // of the block, so its grids can be saved to bytes for the later comparison.
            findButton(&sheet, "Valider")->click();
            storedComparison = sheet.grilleTriCroise()->save();
            storedResult = sheet.grilleCalcul()->save();
        }

        Dataset& f = fixture->datas.tblFonction;
        // Makes the fifth function current and clicks the list's up button, then checks that E now
        // has number 4, ahead of D.
        auto moveFifthUp = [&] {
            TfrmListeFonction list;
            QVERIFY(f.locate("FE_NUMERO", 5));
            auto* up = list.findChild<QAbstractButton*>("btnMonter");
            QVERIFY(up);
            up->click();
            QCOMPARE(inFile("SELECT FE_NOM FROM Fonction ORDER BY FE_NUMERO")[3][0].toString(),
                     QString("E"));
        };
        // Clearing TC_FONCTIONS leaves grids stored without code keys, which is how the "grille
        // ancienne" rows are set up.
        auto forgetKeys = [&] {
            Dataset& tc = fixture->datas.tblTriCroise;
            QVERIFY(tc.first());
            QVERIFY(tc.setValue("TC_FONCTIONS", QVariant()));
            QVERIFY(tc.post());
        };
        QString gone, renamed;
        switch (Change(change)) {
        case Change::Nothing:
            break;
        case Change::MoveUp:
            moveFifthUp();
            break;
        case Change::Rename:
            // Only B's name changes; its number and key stay, so its comparisons must follow it.
            QVERIFY(f.locate("FE_NOM", "B"));
            f.setValue("FE_NOM", "B renommée");
            QVERIFY(f.post());
            renamed = "B renommée";
            break;
        case Change::Add:
            appendFunctions(d(), {"F"});
            break;
        case Change::Delete:
            // Removes the function numbered 3 (C); its comparisons must no longer count for
            // anyone.
            QVERIFY(f.locate("FE_NUMERO", 3));
            QVERIFY(f.remove());
            gone = "C";
            break;
        case Change::OldGrid:
            forgetKeys();
            break;
        case Change::OldGridThenMove:
            forgetKeys();
            moveFifthUp();
            break;
        }

        // Created only now, so it records only the notices of the reopened sheet.
        ScriptedPrompts prompts;
        {
            TfrmTriCroise sheet;
            showSheet(sheet);
            if (notice.isEmpty()) {
                QCOMPARE(prompts.notices(), QStringList());
            } else {
                QCOMPARE(prompts.notices().size(), 1);
                QVERIFY2(prompts.lastNotice().contains(notice), qPrintable(prompts.lastNotice()));
            }
            // The sheet counts as changed exactly when it had something to report, that is, when
            // the layout of its grids had to follow the functions.
            QCOMPARE(sheet.hasUnsavedChanges(), !notice.isEmpty());
            findButton(&sheet, "Enregistrer")->click();
        }

        // Read back apart from the program: the functions by number, the stored grids.
        QHash<QString, QString> nameOf; // code -> name
        // Each code (F + number) is mapped to the function's key (FE_COMPTEUR) and name, read
        // straight from the study file.
        QHash<QString, qint64> keyOf;   // code -> key
        QStringList codes;
        for (const QVariantList& row :
             inFile("SELECT FE_NUMERO, FE_NOM, FE_COMPTEUR FROM Fonction ORDER BY FE_NUMERO")) {
            const QString code = "F" + row[0].toString();
            codes << code;
            nameOf.insert(code, row[1].toString());
            keyOf.insert(code, row[2].toLongLong());
        }
        const QVariantList stored =
            inFile("SELECT TC_GRILLE, TC_CALCUL, TC_FONCTIONS FROM TriCroise")[0];
        const auto storedKeys = TriCroise::readCodeKeys(stored[2].toString());
        // After saving, the stored keys match every function's key by its current code, old grids
        // included.
        QVERIFY(storedKeys && *storedKeys == keyOf);
        GridModel comparison, result;
        QVERIFY(comparison.load(stored[0].toByteArray()));
        QVERIFY(result.load(stored[1].toByteArray()));
        // Grids are byte-identical when nothing was reported and no name changed, including the
        // old grid whose keys alone were restored.
        if (notice.isEmpty() && renamed.isEmpty()) {
            // Nothing moved: the grids are the ones stored, byte for byte.
            QCOMPARE(stored[0].toByteArray(), storedComparison);
            QCOMPARE(stored[1].toByteArray(), storedResult);
        }

        // Each comparison where its two functions are, turned round when their order changed;
        // an added function's row and column are empty.
        auto typedName = [&](const QString& code) {
            // Maps the renamed function back to "B", the name under which its comparisons were
            // recorded in typed.
            return nameOf[code] == renamed ? QString("B") : nameOf[code];
        };
        // A pair found in its typed orientation gives its text. A pair found with row and column
        // swapped gives the text turned round, because the winner's side changes. A pair never
        // typed, such as any pair with the added F, gives an empty text.
        auto typedAbout = [&](const QString& row, const QString& col) -> QString {
            for (const Pair& p : typed) {
                if (p.row == row && p.column == col)
                    return p.text;
                if (p.row == col && p.column == row)
                    return TriCroise::turnedRound(p.text);
            }
            return {};
        };
        // One title row plus one row for each function that now exists.
        QCOMPARE(comparison.rowCount(), codes.size() + 1);
        for (int r = 1; r < comparison.rowCount(); ++r) {
            QCOMPARE(comparison.text(0, r), codes[r - 1]);
            // Only the white cells, at or above the diagonal, are checked against what was typed.
            for (int c = r; c < comparison.columnCount(); ++c)
                QCOMPARE(comparison.text(c, r),
                         typedAbout(typedName(codes[r - 1]), typedName(comparison.text(c, 0))));
        }

        // Each function keeps its points: the ones of its comparisons still there.
        const QHash<QString, int> before{{"A", 2}, {"B", 7}, {"C", 5}, {"D", 4}, {"E", 6}};
        // Titles, one row per function, and the totals row.
        QCOMPARE(result.rowCount(), codes.size() + 2);
        int total = 0;
        for (int k = 1; k <= codes.size(); ++k) {
            const QString name = typedName(codes[k - 1]);
            QCOMPARE(result.text(TriCroise::ColCode, k), codes[k - 1]);
            QCOMPARE(result.text(TriCroise::ColName, k), nameOf[codes[k - 1]]);
            int points = 0;
            for (const Pair& p : typed)
                if (p.row != gone && p.column != gone) {
                    // With H, the row's function wins the weight; otherwise the column's function
                    // wins it. Every typed text starts with an upper-case H or V.
                    const QString& winner = p.text.startsWith('H') ? p.row : p.column;
                    if (winner == name)
                        points += TriCroise::cellWeight(p.text);
                }
            // The totals recorded before the change are compared only when no function was deleted
            // and the name is an original one, so the added F is skipped.
            if (gone.isEmpty() && before.contains(name))
                QCOMPARE(points, before[name]);
            QCOMPARE(result.text(TriCroise::ColPoints, k), QString::number(points));
            total += points;
        }
        // The totals row holds the sum of all the recomputed points.
        QCOMPARE(result.text(TriCroise::ColPoints, codes.size() + 1), QString::number(total));

        // Stored again, the grids match the functions: reopening says nothing.
        prompts.clear();
        // The grids were saved in their new layout above, so reopening finds nothing to report and
        // nothing unsaved.
        TfrmTriCroise again;
        QCOMPARE(prompts.notices(), QStringList());
        QVERIFY(!again.hasUnsavedChanges());
    }

    void recreateAsksThenDiscards() {
        appendFunctions(d(), {"A", "B"});
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        typeInCell(sheet.grdTriCroise, 1, 1, "V3");
        // V3 at (1,1) gives the weight to F2, the column's function, so F2's points in row 2 read
        // 3.
        QCOMPARE(sheet.grilleCalcul()->text(2, 2), QString("3"));
        appendFunctions(d(), {"C"});

        // The next question is answered "no"; the grids stay as they were, with two functions plus
        // the title row, even though C now exists.
        prompts.no();
        findButton(&sheet, "Re-créer grilles")->click();
        QCOMPARE(sheet.grilleTriCroise()->text(1, 1), QString("V3"));
        QCOMPARE(sheet.grilleTriCroise()->rowCount(), 3);

        // The next question is answered "yes"; the grids are rebuilt for three functions and every
        // typed comparison and point is lost.
        prompts.yes();
        findButton(&sheet, "Re-créer grilles")->click();
        QCOMPARE(prompts.shown.last().text,
                 QString("Voulez-vous réellement effacer les grilles existantes ?"));
        QCOMPARE(sheet.grilleTriCroise()->rowCount(), 4);
        QCOMPARE(sheet.grilleTriCroise()->text(1, 1), QString());
        QCOMPARE(column(*sheet.grilleCalcul(), 2), (QStringList{"", "", "", ""}));
        QCOMPARE(barHeights(sheet), (QList<int>{0, 0, 0}));
    }

    void savedGridsReloadAndValidateStoresTheChart() {
        appendFunctions(d(), {"A", "B", "C"});
        QByteArray comparison, result;
        {
            TfrmTriCroise sheet;
            showSheet(sheet);
            typeInCell(sheet.grdTriCroise, 1, 1, "H2");
            typeInCell(sheet.grdTriCroise, 2, 1, "V1");
            typeInCell(sheet.grdTriCroise, 2, 2, "H3");
            findButton(&sheet, "Enregistrer")->click();
            comparison = sheet.grilleTriCroise()->save();
            result = sheet.grilleCalcul()->save();
            const auto stored = queryFile(G_Code::StudyPath,
                                          "SELECT TC_GRILLE, TC_CALCUL, TC_HISTO FROM TriCroise");
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0][0].toByteArray(), comparison);
            QCOMPARE(stored[0][1].toByteArray(), result);
            // "Enregistrer" leaves the chart column empty; only "Valider" writes it.
            QVERIFY(stored[0][2].toByteArray().isEmpty()); // only "Valider" writes the chart
        }
        TfrmTriCroise sheet;
        showSheet(sheet);
        QCOMPARE(sheet.grilleTriCroise()->save(), comparison);
        QCOMPARE(sheet.grilleCalcul()->save(), result);
        // Reloading keeps the cell colours, not just the texts: (1,3) is still silver.
        QCOMPARE(sheet.grilleTriCroise()->background(1, 3), TriCroise::Silver);
        QCOMPARE(barHeights(sheet), (QList<int>{33, 50, 17}));

        findButton(&sheet, "Valider")->click();
        QVERIFY(!sheet.isVisible());
        const QByteArray histo =
            queryFile(G_Code::StudyPath, "SELECT TC_HISTO FROM TriCroise")[0][0].toByteArray();
        // The stored chart is BMP data, which begins with "BM".
        QVERIFY(histo.startsWith("BM"));
        const QImage picture = QImage::fromData(histo);
        QVERIFY(!picture.isNull());
        QVERIFY(hasColour(picture, TriCroise::BarColour));
        // The picture file written to the temporary folder is gone once the chart is stored.
        QVERIFY(!QFile::exists(QDir(G_Code::TempFolder).filePath("Histogramme.bmp")));
        // Saving twice updates the one record; no second row is appended.
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM TriCroise")[0][0].toInt(), 1);
    }

    void cancelStoresNothing() {
        appendFunctions(d(), {"A", "B"});
        {
            TfrmTriCroise sheet;
            showSheet(sheet);
            typeInCell(sheet.grdTriCroise, 1, 1, "H2");
            QTest::mouseClick(sheet.chkManuel, Qt::LeftButton);
            // "Annuler" drops the typed comparison and the manual switch. Nothing reaches the
            // study file, and the dataset is not left in editing.
            findButton(&sheet, "Annuler")->click();
        }
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM TriCroise")[0][0].toInt(), 0);
        QCOMPARE(
            queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM Objet WHERE OB_TC_MANUEL = 1")[0][0]
                .toInt(),
            0);
        QVERIFY(!fixture->datas.tblTriCroise.isEditing());
        TfrmTriCroise again;
        QCOMPARE(again.grilleTriCroise()->text(1, 1), QString());
        QVERIFY(!again.chkManuel->isChecked());
    }

    void damagedStoredGridIsReported() {
        appendFunctions(d(), {"A", "B"});
        Dataset& tc = fixture->datas.tblTriCroise;
        QVERIFY(tc.append());
        // Bytes that cannot be loaded as a grid stand in for a damaged stored comparison grid.
        tc.setValue("TC_GRILLE", QByteArray("pas une grille"));
        QVERIFY(tc.post());
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        // Exactly one error is shown, and the sheet falls back to fresh grids built from the
        // current functions: two functions plus the title row.
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, QString("error"));
        QVERIFY(prompts.shown[0].text.startsWith("La grille de comparaison enregistrée"));
        QCOMPARE(sheet.grilleTriCroise()->rowCount(), 3);
        QCOMPARE(column(*sheet.grilleCalcul(), 1), (QStringList{"A", "B", "Totaux"}));
    }

    void toolbars() {
        appendFunctions(d(), {"A", "B", "C"});
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        GridModel& grid = *sheet.grilleTriCroise();
        // Both the column and the row toolbar buttons act on this current cell, (1,1): column F2,
        // row F1.
        grid.setCurrentCell(1, 1);

        prompts.no();
        findButton(&sheet, "Supprime la colonne sélectionnée")->click();
        QCOMPARE(grid.columnCount(), 3);
        QCOMPARE(prompts.shown.last().text,
                 QString("Voulez-vous réellement supprimer la colonne ?"));
        prompts.yes();
        // With "yes", the current column (F2) goes, and F3 moves to column 1.
        findButton(&sheet, "Supprime la colonne sélectionnée")->click();
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.text(1, 0), QString("F3"));

        // Inserting after the current column adds an untitled column at 2; inserting before it
        // then puts another untitled column at 1, pushing F3 to column 2.
        findButton(&sheet, "Insère une colonne après la colonne sélectionnée")->click();
        QCOMPARE(grid.columnCount(), 3);
        QCOMPARE(grid.text(2, 0), QString());
        findButton(&sheet, "Insère une colonne avant la colonne sélectionnée")->click();
        QCOMPARE(grid.text(1, 0), QString());
        QCOMPARE(grid.text(2, 0), QString("F3"));

        prompts.yes();
        // The current row, F1, is deleted; F2 and F3 move up.
        findButton(&sheet, "Supprime la ligne sélectionnée")->click();
        QCOMPARE(prompts.shown.last().text, QString("Voulez-vous réellement supprimer la ligne ?"));
        QCOMPARE(column(grid, 0), (QStringList{"F2", "F3"}));
        findButton(&sheet, "Insère une ligne avant la ligne sélectionnée")->click();
        QCOMPARE(column(grid, 0), (QStringList{"", "F2", "F3"}));
        // The current cell stays on F2, which moved down.
        findButton(&sheet, "Insère une ligne après la ligne sélectionnée")->click();
        // Inserting after the current row puts the new row between F2 and F3.
        QCOMPARE(column(grid, 0), (QStringList{"", "F2", "", "F3"}));

        // The result grid has the same toolbar, second of its kind.
        GridModel& result = *sheet.grilleCalcul();
        // findButton's last argument picks the second button of that name, the one belonging to
        // the result grid.
        result.setCurrentCell(2, 1);
        findButton(&sheet, "Insère une ligne après la ligne sélectionnée", 1)->click();
        // Only the result grid gains a row; the comparison grid keeps its five rows.
        QCOMPARE(result.rowCount(), 6);
        QCOMPARE(grid.rowCount(), 5);
    }

    void pictureExports_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("comparaison") << "Exporte la grille au format png" << 0 << "Tri croisé.png";
        QTest::newRow("calcul") << "Exporte la grille au format png" << 1
                                << "Tri croisé (calcul).png";
        // The histogram has no toolbar button; its export goes through the action, tested when the
        // button name is empty.
        QTest::newRow("histogramme") << "" << 0 << "Tri croisé (histogramme).png";
    }
    void pictureExports() {
        QFETCH(QString, button);
        QFETCH(int, nth);
        QFETCH(QString, proposed);
        appendFunctions(d(), {"A", "B"});
        ScriptedPrompts prompts;
        TfrmTriCroise sheet;
        showSheet(sheet);
        // One point is typed and computed by hand, so the chart has a bar to export.
        sheet.grilleCalcul()->setText(2, 1, "1");
        sheet.computeManually();
        const QString target = fixture->folder.filePath("export.png");

        // The next save dialog is answered with "cancel": no file is written, but the dialog was
        // shown with the proposed name in the documents folder.
        prompts.cancel();
        if (button.isEmpty())
            sheet.actExporterHisto->trigger();
        else
            findButton(&sheet, button, nth)->click();
        QVERIFY(!QFile::exists(target));
        QCOMPARE(prompts.shown.last().kind, QString("save"));
        QVERIFY(
            prompts.shown.last().text.endsWith(QDir(G_Code::DocumentsFolder).filePath(proposed)));

        // The next save dialog returns this path; the picture must then load as a PNG, and for the
        // chart it must show the bar colour.
        prompts.file(target);
        if (button.isEmpty())
            sheet.actExporterHisto->trigger();
        else
            findButton(&sheet, button, nth)->click();
        QImage picture;
        QVERIFY(picture.load(target, "PNG"));
        if (button.isEmpty())
            QVERIFY(hasColour(picture, TriCroise::BarColour));
        // The export action is attached to the chart view itself.
        QVERIFY(sheet.chtHistogramme->actions().contains(sheet.actExporterHisto));
        QCOMPARE(sheet.actExporterHisto->text(), QString("Exporter au format png"));

        // A path inside folders that do not exist makes the export fail with an error prompt.
        prompts.file(fixture->folder.filePath("absent/dossier/export.png"));
        if (button.isEmpty())
            sheet.actExporterHisto->trigger();
        else
            findButton(&sheet, button, nth)->click();
        QCOMPARE(prompts.shown.last().kind, QString("error"));
    }
};

// Creates the application object and runs every private slot of the class. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCrossSort)
#include "test_cross_sort.moc"
