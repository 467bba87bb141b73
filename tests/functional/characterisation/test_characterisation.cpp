// The base grid on plain grids, and the characterisation sheets driven through their
// buttons on a real study file.
#include "CaracterisationGrille.h"
#include "DataGrid.h"
#include "GridFollowBar.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "LibreOffice.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "frmCaracterisation.h"
#include "frmEditerFonction.h"
#include "frmListeGrille.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;
using StudyQueries::CriteriaFamily;
using StudyQueries::FamilyCriterion;
using StudyQueries::StudyFunction;

namespace {

// Builds a StudyFunction from a key, a number and a name, leaving its other fields at their
// defaults. newFunctionColumn uses it to make a function with key 4 and number 7, so that the test
// can tell which of the two the column title uses.
StudyFunction function(qint64 key, int number, const QString& name) {
    StudyFunction f;
    f.key = key;
    f.number = number;
    f.name = name;
    return f;
}

// The workbook as LibreOffice computes it, row by row (its row 1 is the grid's row 1).
QList<QStringList> workbookAsCsv(const QString& xlsx, const QString& outDir) {
    // A null text means the conversion failed. The caller then gets no rows, and its row-count
    // check fails before any row is indexed.
    const QString csv = convertedText(xlsx, kCsvFilter, "csv", outDir);
    if (csv.isNull())
        return {};
    QList<QStringList> rows;
    // trimmed() strips a trailing carriage return or space from each line before splitCsvLine
    // splits it into fields.
    for (const QString& line : csv.split('\n'))
        rows << splitCsvLine(line.trimmed());
    return rows;
}

// The box of the dark pixels inside `rect`; empty when none.
QRect inkIn(const QImage& image, const QRect& rect) {
    // The box starts null, and uniting a null QRect with a pixel gives that pixel's rect. So the
    // result stays empty only when no pixel in range is dark.
    QRect box;
    // Both loops clamp the range to the image, so a rect that reaches past an edge is only read
    // where pixels exist. For example, a left of -2 starts at x 0. A gray level below 140 on the
    // 0–255 scale counts as ink.
    for (int y = std::max(0, rect.top()); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(rect.right(), image.width() - 1); ++x)
            if (qGray(image.pixel(x, y)) < 140)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Each test gets a fresh study from init() and closes it in cleanup(). The first tests drive
// Caracterisation's builder on bare GridModel objects. The later ones open the list and grid
// sheets, press their buttons, and read back what reached the study file through queryFile.
class TestCharacterisation : public SheetTest {
    Q_OBJECT

    // Three functions numbered 1 to 3 and the two families of sampleFamilies().
    void fillStudy() {
        // The "Vide" family has no criteria, so it adds one row after the sample families.
        // refresh() runs after the inserts so that sheets opened afterwards read the new rows.
        addSampleFunctions(d());
        addSampleCriteria(d(), {"Vide"});
        refresh();
    }
    // One row per stored grid, in creation order: its name, the function counter recorded with it,
    // and the byte length of its stored table. The tests read [0] for the name and [1] for the
    // counter.
    QList<QVariantList> grids() {
        return queryFile(G_Code::StudyPath, "Select CA_NOM, CA_NB_FONCTION, length(CA_TABLEAU) "
                                            "From Caracterisation Order by CA_COMPTEUR");
    }
    // Returns null once the sheet has closed. The QTRY_VERIFY(!gridSheet()) checks wait on this,
    // because closing after "Valider" or "Annuler" is not immediate.
    TfrmCaracterisation* gridSheet() {
        return qobject_cast<TfrmCaracterisation*>(onglets->findSheet("frmCaracterisation"));
    }
    // A stored grid read back from the file.
    std::unique_ptr<GridModel> storedGrid(int index) {
        // If the index is past the stored rows, an empty GridModel comes back instead of a
        // failure. The result of load is not checked here.
        auto grid = std::make_unique<GridModel>();
        const auto rows =
            queryFile(G_Code::StudyPath, "Select CA_TABLEAU From Caracterisation Order by "
                                         "CA_COMPTEUR");
        if (index < rows.size())
            grid->load(rows[index][0].toByteArray());
        return grid;
    }

private slots:
    // QVERIFY ends the test at once if the study cannot be started, so no test runs without a
    // study file.
    void init() { QVERIFY(startStudy()); }
    void cleanup() { endStudy(); }

    // --- the builder, on plain grids ---

    void workedLayout() {
        GridModel grid;
        QList<StudyFunction> three = numberedFunctions(3);
        three[0].key = 9; // renumbered: the highest key is not the last number
        // The return value is the highest function key, 9 here, even though the function with key
        // 9 is F1. This value is later recorded with the grid as CA_NB_FONCTION.
        QCOMPARE(Caracterisation::buildBaseGrid(grid, three, sampleFamilies()), qint64(9));

        // 10 columns are column 0, then column 1 for names, five title columns 2–6, and one column
        // per function, 7–9. 8 rows are rows 0–2, then two families and three criteria in rows
        // 3–7.
        QCOMPARE(grid.columnCount(), 10);
        QCOMPARE(grid.rowCount(), 8);
        QCOMPARE(grid.columnWidth(0), 30);
        QCOMPARE(grid.columnWidth(1), 200);
        QCOMPARE(grid.columnWidth(2), 100);
        QCOMPARE(grid.columnWidth(3), grid.defaultColumnWidth());
        QCOMPARE(grid.rowHeight(1), 50);
        QCOMPARE(grid.rowHeight(2), grid.defaultRowHeight());

        const QStringList titles{"NIVEAU souhaité", "Flexibilité", "Situation actuelle",
                                 "Situation prévue", "Poids du critère"};
        // Columns 2–6 are grey both in row 1, which holds the titles, and in row 2, the totals
        // row.
        for (int col = 2; col <= 6; ++col) {
            QCOMPARE(grid.text(col, 1), titles[col - 2]);
            QVERIFY(grid.isBold(col, 1));
            QCOMPARE(grid.alignment(col, 1), CellAlignment::Centre);
            QCOMPARE(grid.background(col, 1), Caracterisation::Grey);
            QCOMPARE(grid.background(col, 2), Caracterisation::Grey);
        }
        QCOMPARE(grid.text(1, 2), QString("CRITERES"));
        QVERIFY(grid.isBold(1, 2));
        QCOMPARE(grid.background(1, 1), Caracterisation::Grey);
        // Function titles read "F<number> : <name>", built from the number and not the key. F1's
        // key is 9, yet its title says F1.
        QCOMPARE(grid.text(7, 1), QString("F1 : Fonction 1"));
        QCOMPARE(grid.text(9, 1), QString("F3 : Fonction 3"));
        QVERIFY(grid.isBold(8, 1));
        QCOMPARE(grid.alignment(8, 1), CellAlignment::Left);
        // In a function column, the title is left-aligned while the totals row below it is
        // centred.
        QCOMPARE(grid.alignment(8, 2), CellAlignment::Centre);

        // Rows 3 (family), 4, 5 (criteria), 6 (family), 7 (criterion).
        const QStringList names{"Confort", "Bruit", "Chaleur", "Sécurité", "Chocs"};
        // Column letters are offset by one: column 1 is A, so column 6 is F and columns 7–9 are
        // G–I. Each row's weight in F sums that row's function cells, for example F4 = SUM(G4:I4).
        for (int row = 3; row <= 7; ++row) {
            QCOMPARE(grid.text(1, row), names[row - 3]);
            QCOMPARE(grid.text(6, row), QString("=SUM(G%1:I%1)").arg(row));
            QCOMPARE(grid.alignment(4, row), CellAlignment::Centre);
            QCOMPARE(grid.alignment(9, row), CellAlignment::Centre);
        }
        QCOMPARE(grid.background(1, 3), Caracterisation::Yellow);
        QCOMPARE(grid.background(1, 6), Caracterisation::Yellow);
        QCOMPARE(grid.background(1, 4), Caracterisation::White);
        QCOMPARE(grid.text(2, 4), QString("30 dB"));
        QCOMPARE(grid.text(3, 4), QString("2"));
        QCOMPARE(grid.text(3, 7), QString("0"));
        QVERIFY(grid.text(2, 5).isEmpty()); // null level and flexibility
        QVERIFY(grid.text(3, 5).isEmpty());
        // Each function's total in row 2 sums its column over rows 3–7. For example, G2 sums
        // G3:G7.
        QCOMPARE(grid.text(7, 2), QString("=SUM(G3:G7)"));
        QCOMPARE(grid.text(8, 2), QString("=SUM(H3:H7)"));
        // A node's span counts the family row and its criteria. "Confort" at row 3 spans 3 rows
        // (itself, "Bruit" and "Chaleur"); "Sécurité" at row 6 spans 2.
        QVERIFY(grid.isNode(3));
        QCOMPARE(grid.nodeSpan(3), 3);
        QVERIFY(grid.isNode(6));
        QCOMPARE(grid.nodeSpan(6), 2);
        QVERIFY(!grid.isNode(4));

        // The sums follow what the user types.
        QVERIFY(grid.autoRecalculate());
        grid.setText(7, 4, "2");
        grid.setText(9, 4, "5");
        grid.setText(7, 7, "1");
        // This sets G4 = 2, I4 = 5 and G7 = 1. So F4 = 2 + 5 = 7, and G2 = G4 + G7 = 2 + 1 = 3.
        QCOMPARE(grid.number(6, 4), std::optional<double>(7));
        QCOMPARE(grid.number(7, 2), std::optional<double>(3));
    }

    // A weight or total read from cells nobody filled shows nothing; a typed 0 shows 0.
    void emptyWeightsShowNothing() {
        GridModel grid;
        Caracterisation::buildBaseGrid(grid, numberedFunctions(3), sampleFamilies());
        auto shown = [&grid](int col, int row) { return grid.displayText(col, row); };
        // A SUM over cells nobody typed in shows an empty text rather than 0, both for the weights
        // in column F and for the totals in row 2.
        for (int row = 3; row <= 7; ++row)
            QVERIFY2(shown(6, row).isEmpty(), qPrintable(shown(6, row)));
        for (int col = 7; col <= 9; ++col)
            QVERIFY(shown(col, 2).isEmpty());

        // A typed 0 in H4 makes F4 and H2 show "0,00", with a decimal comma and two decimals.
        grid.setText(8, 4, "0");
        QCOMPARE(shown(6, 4), QString("0,00"));
        QCOMPARE(shown(8, 2), QString("0,00"));
        // G5 = 4 gives F5 = 4,00 and G2 = 4,00. Only H4 and G5 hold values at this point.
        grid.setText(7, 5, "4");
        QCOMPARE(shown(6, 5), QString("4,00"));
        QCOMPARE(shown(7, 2), QString("4,00"));
        QVERIFY(shown(6, 3).isEmpty()); // the family row
        QVERIFY(shown(9, 2).isEmpty());

        // Emptied again, the weight shows nothing again; so does a reloaded copy.
        grid.setText(8, 4, "");
        QVERIFY(shown(6, 4).isEmpty());
        QVERIFY(shown(8, 2).isEmpty());
        GridModel copy;
        QVERIFY(copy.load(grid.save()));
        QVERIFY(copy.displayText(6, 4).isEmpty());
        QCOMPARE(copy.displayText(6, 5), QString("4,00"));
    }

    // The sample study's grid as the sheet shows it, read on its rendered picture: every
    // title whole inside its column on three lines at most ("…" would end the last line of
    // a title too long for the widest column, the whole title then in the tool tip).
    void titlesKeepTheirWordsWhole() {
        // The example study's stored grid is read from the build directory, so this test depends
        // on that file having been built with at least one grid.
        const auto stored = queryFile(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Exemple.abs"),
                                      "Select CA_TABLEAU From Caracterisation");
        QVERIFY(!stored.isEmpty());
        GridModel grid;
        QVERIFY(grid.load(stored[0][0].toByteArray()));
        // Moving the current cell far from the titles keeps its frame out of the pixels measured
        // below.
        grid.setCurrentCell(4, 10); // its frame away from the titles
        GridView view;
        view.setModel(&grid);
        // Tells the view which leading rows are title rows, so that they are drawn as such.
        view.setTitleRowCount(Caracterisation::FirstDataRow);
        view.resize(1114, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Only the viewport is grabbed, so the image coordinates match those of cellRect.
        const QImage image = view.viewport()->grab().toImage();
        // The titles are bold, as workedLayout checks, so the line and word widths are measured
        // with a bold copy of the view's font.
        QFont bold = view.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QRegularExpression spaces("\\s+");
        int cut = 0;
        // The loop covers every column from 2 on and stops at the first cell whose right edge lies
        // past the grabbed image.
        for (int col = 2; col < grid.columnCount(); ++col) {
            const QString title = grid.text(col, Caracterisation::TitleRow);
            const QRect cell = view.cellRect(col, Caracterisation::TitleRow);
            if (cell.right() >= image.width())
                break; // past the view's right side
            // The cell must be at least three bold lines tall, since a title may wrap onto up to
            // three lines.
            QVERIFY(cell.height() >= 3 * metrics.lineSpacing());
            // Room is the cell with 3 pixels of padding on each side. Every single word of the
            // title must fit that width on its own, so no word ever has to be split.
            const QRect room = cell.adjusted(3, 0, -3, 0);
            for (const QString& word : title.split(spaces))
                QVERIFY2(metrics.horizontalAdvance(word) <= room.width(), qPrintable(word));
            // titleText wraps the title to the room. It sets cut when the text still did not fit
            // and the last line was shortened.
            const GridView::ShownText shown = GridView::titleText(title, metrics, room);
            const QStringList lines = shown.text.split('\n');
            QVERIFY(lines.size() <= 3);
            const QStringList words = title.split(spaces);
            // Every word on every shown line must be a word of the title, so wrapping only breaks
            // between words. On a cut last line, the U+2026 ellipsis must end the line.
            for (int i = 0; i < lines.size(); ++i) {
                QStringList lineWords = lines[i].split(' ');
                if (shown.cut && i == lines.size() - 1) {
                    QVERIFY2(lines[i].endsWith(QChar(0x2026)), qPrintable(lines[i]));
                    lineWords.removeLast(); // the word "…" cuts
                }
                for (const QString& w : lineWords)
                    QVERIFY2(words.contains(w), qPrintable(w + " in " + title));
            }
            // cut is a bool and adds as 0 or 1, so the final total counts the cut titles.
            cut += shown.cut;
            // Nothing runs over the cell's borders.
            const QRect inkBox = inkIn(image, cell.adjusted(-2, 1, 2, -1));
            QVERIFY(!inkBox.isEmpty());
            QVERIFY2(inkBox.left() > cell.left() && inkBox.right() < cell.right() - 1,
                     qPrintable(title));
        }
        QCOMPARE(cut, 0); // the columns widen so that every function's title shows whole
        // On screen, column 3 is at least as wide as "Flexibilité" plus the 6 pixels of padding,
        // while the model keeps its stored width of 64. The view widens columns for display
        // without writing the width back.
        QCOMPARE(view.cellRect(3, 1).width() >= metrics.horizontalAdvance("Flexibilité") + 6, true);
        QCOMPARE(grid.columnWidth(3), 64); // the stored width is kept
    }

    void familiesAndFunctionsAtTheEdges() {
        {
            // A family without criteria: one row, a node with no child.
            GridModel grid;
            // A family with an empty criteria list still takes one row, row 3, which is a node
            // spanning only itself. With two functions, the weight covers G3:H3.
            Caracterisation::buildBaseGrid(grid, numberedFunctions(2), {{1, "Vide", {}}});
            QCOMPARE(grid.rowCount(), 4);
            QCOMPARE(grid.text(1, 3), QString("Vide"));
            QCOMPARE(grid.nodeSpan(3), 1);
            QCOMPARE(grid.text(6, 3), QString("=SUM(G3:H3)"));
            // The column total runs down to the single family row, so H2 sums H3:H3.
            QCOMPARE(grid.text(8, 2), QString("=SUM(H3:H3)"));
        }
        {
            // No family: rows 0 to 2, and totals that would sum themselves are left out.
            GridModel grid;
            // With no family, the last data row is 2. A column total would then cover G3:G2 and
            // include its own cell, so columnTotalFormula returns an empty string. The built grid
            // has no formula errors.
            QCOMPARE(Caracterisation::buildBaseGrid(grid, numberedFunctions(3), {}), qint64(3));
            QCOMPARE(grid.rowCount(), 3);
            QCOMPARE(grid.columnCount(), 10);
            QCOMPARE(Caracterisation::columnTotalFormula(7, 2), QString());
            for (int col = 0; col < grid.columnCount(); ++col)
                for (int row = 0; row < grid.rowCount(); ++row)
                    QVERIFY2(!grid.hasError(col, row), qPrintable(cellName(col, row)));
            // The totals row keeps its grey background even without formulas.
            QCOMPARE(grid.background(8, 2), Caracterisation::Grey);
        }
        {
            // No function: the weight would sum itself; the grid has no formula at all.
            GridModel grid;
            // With no function, the result is 0 and only columns 0–6 exist. A weight formula would
            // have to sum from G back to F, which is the weight cell itself, so column 6 holds no
            // formula at all.
            QCOMPARE(Caracterisation::buildBaseGrid(grid, {}, sampleFamilies()), qint64(0));
            QCOMPARE(grid.columnCount(), 7);
            QCOMPARE(grid.rowCount(), 8);
            for (int row = 0; row < grid.rowCount(); ++row)
                QVERIFY(!grid.isFormula(6, row) && !grid.hasError(6, row));
        }
    }

    void manyFunctionsNameColumnsBeyondZ() {
        GridModel grid;
        // 25 functions take columns 7–31, 32 columns in all. Column 26 is Z, 27 is AA and 31 is
        // AE, so the formulas must use two-letter names.
        Caracterisation::buildBaseGrid(grid, numberedFunctions(25), sampleFamilies());
        QCOMPARE(grid.columnCount(), 32);
        QCOMPARE(grid.text(6, 4), QString("=SUM(G4:AE4)"));
        QCOMPARE(grid.text(31, 2), QString("=SUM(AE3:AE7)"));
        QCOMPARE(grid.text(26, 2), QString("=SUM(Z3:Z7)"));
        QCOMPARE(grid.text(27, 2), QString("=SUM(AA3:AA7)"));
        grid.setText(31, 4, "4");
        grid.setText(27, 4, "3");
        grid.setText(7, 4, "1");
        grid.setText(31, 7, "2");
        // This sets AE4 = 4, AA4 = 3 and G4 = 1, so F4 = 8. AE2 = AE4 + AE7 = 4 + 2 = 6, and AA2 =
        // 3.
        QCOMPARE(grid.number(6, 4), std::optional<double>(8));
        QCOMPARE(grid.number(31, 2), std::optional<double>(6));
        QCOMPARE(grid.number(27, 2), std::optional<double>(3));
        for (int col = 0; col < grid.columnCount(); ++col)
            QVERIFY(!grid.hasError(col, 2));
    }

    // The "used" grid is first built bigger, then given a wider column, a taller row, a red cell,
    // fixed columns, an extra row and a node. Rebuilding it must give the same saved bytes as a
    // fresh build, so buildBaseGrid resets each of these properties rather than building over
    // them.
    void rebuildingForgetsTheOldGrid() {
        GridModel fresh;
        Caracterisation::buildBaseGrid(fresh, numberedFunctions(3), sampleFamilies());
        GridModel used;
        Caracterisation::buildBaseGrid(used, numberedFunctions(12), {{1, "A", {{"x", 1, 1}}}});
        used.setColumnWidth(4, 300);
        used.setRowHeight(2, 80);
        used.setBackground(9, 3, Qt::red);
        used.setFixedColumnCount(3);
        used.addRow();
        used.makeNode(4, 1);
        Caracterisation::buildBaseGrid(used, numberedFunctions(3), sampleFamilies());
        QCOMPARE(QString::fromUtf8(used.save()), QString::fromUtf8(fresh.save()));
    }

    // The ChangeAndCost variant puts the titles in row 2 instead of row 1. It keeps column 0 at
    // the default width, leaves row 2 without a background in column 4, and makes no node rows.
    void changeAndCostVariant() {
        GridModel grid;
        Caracterisation::buildBaseGrid(grid, numberedFunctions(3), sampleFamilies(),
                                       Caracterisation::Variant::ChangeAndCost);
        QCOMPARE(grid.columnWidth(0), grid.defaultColumnWidth());
        QCOMPARE(grid.text(2, 2), QString("NIVEAU souhaité"));
        QCOMPARE(grid.text(6, 2), QString("Poids du critère"));
        QVERIFY(grid.text(2, 1).isEmpty());
        QCOMPARE(grid.background(4, 1), Caracterisation::Grey);
        QVERIFY(!grid.background(4, 2).isValid());
        // Plain rows, the last criterion kept, the totals down to it.
        QCOMPARE(grid.rowCount(), 8);
        QCOMPARE(grid.text(1, 7), QString("Chocs"));
        // Without nodes, family rows are plain rows. "Sécurité" at row 6 gets a weight formula
        // like any criterion row.
        for (int row = 3; row < 8; ++row)
            QVERIFY(!grid.isNode(row));
        QCOMPARE(grid.text(8, 2), QString("=SUM(H3:H7)"));
        QCOMPARE(grid.text(6, 6), QString("=SUM(G6:I6)"));
    }

    // highest is the highest function key in the study, and recorded is the counter stored with
    // the grid. A column is added only when highest exceeds recorded; a recorded value of 0 also
    // counts as lower. A new counter comes back whenever the two differ, including when functions
    // were deleted and highest fell below recorded.
    void newFunctionColumn_data() {
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<qint64>("recorded");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("counterChanges");
        QTest::newRow("à jour") << qint64(3) << qint64(3) << false << false;
        QTest::newRow("nouvelle fonction") << qint64(4) << qint64(3) << true << true;
        QTest::newRow("jamais compté") << qint64(4) << qint64(0) << true << true;
        QTest::newRow("dernière fonction supprimée") << qint64(2) << qint64(3) << false << true;
        QTest::newRow("plus aucune fonction") << qint64(0) << qint64(3) << false << true;
    }

    void newFunctionColumn() {
        QFETCH(qint64, highest);
        QFETCH(qint64, recorded);
        QFETCH(bool, added);
        QFETCH(bool, counterChanges);
        GridModel grid;
        Caracterisation::buildBaseGrid(grid, numberedFunctions(3), sampleFamilies());
        QList<StudyFunction> study = numberedFunctions(3);
        // The added function has key 4 and number 7. The filter below keeps only functions whose
        // key does not exceed highest: for highest 2, F3 and the new one go, and for highest 0,
        // all of them go.
        study.append(function(4, 7, "Nouvelle")); // numbered 7, key 4
        study.removeIf([&](const StudyFunction& f) { return f.key > highest; });
        const QByteArray before = grid.save();

        // The optional result is set only when the counter must change, and it then holds highest,
        // the value to record with the grid.
        const auto counter = Caracterisation::addNewFunctionColumn(grid, study, highest, recorded);
        QCOMPARE(counter.has_value(), counterChanges);
        if (counter)
            QCOMPARE(*counter, highest);
        QCOMPARE(grid.columnCount(), added ? 11 : 10);
        if (!added) {
            // When no column is added, the grid's saved bytes do not change at all.
            QCOMPARE(grid.save(), before);
            return;
        }
        // The new column at index 10 is titled with the function's number 7, not its key 4.
        QCOMPARE(grid.text(10, 1), QString("F7 : Nouvelle"));
        // The new column's cells from the title row down are centred, with no formula and no
        // background. So even row 2 gets no total for it.
        for (int row = 1; row < grid.rowCount(); ++row) {
            QCOMPARE(grid.alignment(10, row), CellAlignment::Centre);
            QVERIFY(!grid.isFormula(10, row));
            QVERIFY(!grid.background(10, row).isValid());
        }
        QCOMPARE(grid.text(6, 4), QString("=SUM(G4:I4)")); // sums are not extended
    }

    void splitHeader_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // The split happens at the first " : ", so a colon inside the name stays in the text. A
        // header that does not start with F and digits yields the whole header as code and number
        // 0. "F0" and "Fx" also give number 0, while their text is still split off.
        QTest::newRow("fonction") << "F3 : Informer l'usager"
                                  << "F3" << 3 << "Informer l'usager";
        QTest::newRow("deux-points dans le texte") << "F12 : Régler : débit"
                                                   << "F12" << 12 << "Régler : débit";
        QTest::newRow("titre") << "Poids du critère"
                               << "Poids du critère" << 0 << "";
        QTest::newRow("vide") << ""
                              << "" << 0 << "";
        QTest::newRow("F0") << "F0 : rien"
                            << "F0" << 0 << "rien";
        QTest::newRow("F sans nombre") << "Fx : rien"
                                       << "Fx" << 0 << "rien";
    }

    // QTEST compares each field with the data column of the same name from splitHeader_data.
    void splitHeader() {
        QFETCH(QString, header);
        const Caracterisation::HeaderParts parts = Caracterisation::splitHeader(header);
        QTEST(parts.code, "code");
        QTEST(parts.number, "number");
        QTEST(parts.text, "text");
    }

    // --- the sheets, on a study file ---

    void addingAGridThroughTheList() {
        fillStudy();
        TfrmListeGrille liste;
        liste.show();
        // "Ajouter" opens the grid sheet on a new base grid and disables the list while that sheet
        // is open.
        findButton(&liste, "Ajouter")->click();
        TfrmCaracterisation* feuille = gridSheet();
        QVERIFY(feuille);
        QVERIFY(!liste.isEnabled());
        GridModel* grid = feuille->grille();
        // The five sample rows 3–7 are followed by the criteria-less "Vide" family at row 8.
        QCOMPARE(grid->rowCount(), 9); // the empty family adds row 8
        QCOMPARE(grid->text(1, 8), QString("Vide"));
        QCOMPARE(grid->text(9, 1), QString("F3 : Résister aux chocs"));
        QVERIFY(feuille->hasUnsavedChanges());

        // The field gets focus first so that typeText's key events reach it.
        feuille->edtNom->setFocus();
        typeText(feuille->edtNom, "Grille café");
        findButton(feuille, "Valider")->click();
        QTRY_VERIFY(!gridSheet());
        QVERIFY(liste.isEnabled());
        // The highest function counter is recorded with the grid.
        const auto rows = grids();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QString("Grille café"));
        // The recorded counter is 3, the highest key of the three sample functions.
        QCOMPARE(rows[0][1].toInt(), 3);
        const auto stored = storedGrid(0);
        // The stored column totals run down to row 8, so they include the "Vide" row.
        QCOMPARE(stored->text(8, 2), QString("=SUM(H3:H8)"));
        QVERIFY(stored->isNode(3));
        QVERIFY(prompts->shown.isEmpty());
    }

    void cancellingANewGridDropsIt() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        QVERIFY(gridSheet());
        // Cancelling a grid that was never saved leaves no row, neither in the open table nor in
        // the file.
        findButton(gridSheet(), "Annuler")->click();
        QTRY_VERIFY(!gridSheet());
        QVERIFY(d().tblCaracterisation.isEmpty());
        QVERIFY(grids().isEmpty());
        QVERIFY(liste.isEnabled());
    }

    void newFunctionGetsItsColumnOnce() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        gridSheet()->grille()->setText(9, 4, "5");
        typeText(gridSheet()->edtNom, "Grille café"); // a grid needs a name to be stored
        findButton(gridSheet(), "Valider")->click();
        QTRY_VERIFY(!gridSheet());

        // The function is inserted straight into the file, bypassing any sheet. refresh() makes
        // the study see it, and the key is read back as the highest FE_COMPTEUR.
        exec("Insert into Fonction (FE_NUMERO, FE_NOM) values (4, 'Se ranger')");
        refresh();
        const qint64 key =
            queryFile(G_Code::StudyPath, "Select Max(FE_COMPTEUR) From Fonction")[0][0]
                .toLongLong();
        // Opening the stored grid appends the new function's column at index 10. The value typed
        // earlier stays, and the sheet counts as changed.
        findButton(&liste, "Modifier")->click();
        GridModel* grid = gridSheet()->grille();
        QCOMPARE(grid->columnCount(), 11);
        QCOMPARE(grid->text(10, 1), QString("F4 : Se ranger"));
        QCOMPARE(grid->text(9, 4), QString("5")); // what was typed is kept
        QVERIFY(gridSheet()->hasUnsavedChanges());
        // "Enregistrer" stores the grid and the new counter but leaves the sheet open, so
        // "Valider" is still needed to close it.
        findButton(gridSheet(), "Enregistrer")->click();
        QCOMPARE(grids()[0][1].toLongLong(), key);
        QCOMPARE(storedGrid(0)->columnCount(), 11);
        findButton(gridSheet(), "Valider")->click();
        QTRY_VERIFY(!gridSheet());

        // Reopened with the counter up to date, the grid gets no further column and has no unsaved
        // changes.
        findButton(&liste, "Modifier")->click();
        QCOMPARE(gridSheet()->grille()->columnCount(), 11);
        QVERIFY(!gridSheet()->hasUnsavedChanges());
        findButton(gridSheet(), "Annuler")->click();
        QTRY_VERIFY(!gridSheet());

        // Cancelled after the column was added: neither the column nor the counter is
        // stored, so the next opening adds it again.
        exec("Insert into Fonction (FE_NUMERO, FE_NOM) values (5, 'Se laver')");
        refresh();
        findButton(&liste, "Modifier")->click();
        QCOMPARE(gridSheet()->grille()->columnCount(), 12);
        findButton(gridSheet(), "Annuler")->click();
        QTRY_VERIFY(!gridSheet());
        // After the cancel the counter still holds the earlier key, so reopening adds the F5
        // column again, at index 11.
        QCOMPARE(grids()[0][1].toLongLong(), key);
        findButton(&liste, "Modifier")->click();
        QCOMPARE(gridSheet()->grille()->columnCount(), 12);
        QCOMPARE(gridSheet()->grille()->text(11, 1), QString("F5 : Se laver"));
    }

    // A grid out of step with the study: the bar says what differs, "Mettre à jour" asks
    // about the typed value that goes, brings the grid in line keeping the other one with
    // its function and criterion, and is one step of the grid's undo.
    void followBarUpdatesInOneStep() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        // The name is set on the table record directly instead of being typed. "Valider" then
        // stores the grid under it.
        d().tblCaracterisation.setValue("CA_NOM", "Suivie");
        gridSheet()->grille()->setText(7, 4, "3"); // F1 x Bruit
        gridSheet()->grille()->setText(8, 7, "2"); // F2 x Chocs
        QVERIFY(gridSheet()->barSuivi->isHidden());
        findButton(gridSheet(), "Valider")->click();
        QTRY_VERIFY(!gridSheet());

        // The function with key 2 becomes F1 after the renumbering below, and its name is expected
        // in the new F1 title.
        const QString second =
            queryFile(G_Code::StudyPath, "Select FE_NOM From Fonction where FE_COMPTEUR = 2")[0][0]
                .toString();
        // These statements delete F1, shift every number down by one, rename the key-3 function
        // and remove criterion 2 with its family link. Together they give the four differences the
        // bar lists.
        exec("Delete from Fonction where FE_COMPTEUR = 1");
        exec("Update Fonction set FE_NUMERO = FE_NUMERO - 1");
        exec("Update Fonction set FE_NOM = 'Se reposer' where FE_COMPTEUR = 3");
        exec("Delete from FamilleCritere where FC_CRITERE = 2");
        exec("Delete from Critere where CR_COMPTEUR = 2");
        refresh();
        findButton(&liste, "Modifier")->click();
        TfrmCaracterisation* sheet = gridSheet();
        GridModel* grid = sheet->grille();
        QVERIFY(!sheet->barSuivi->isHidden());
        QCOMPARE(sheet->barSuivi->lblTexte->text(),
                 QString("Cette grille ne correspond plus à l'étude : F1 supprimée, F2 devenue F1, "
                         "F2 renommée, 1 critère supprimé."));
        const QByteArray before = grid->save();

        // The queued yes answers the question about the typed value that the update removes.
        prompts->yes();
        clickWithMouse(sheet->barSuivi->btnMettreAJour);
        // Exactly one question is asked, and it names G4 = 3, the F1 × "Bruit" value that goes
        // with the deleted function.
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY2(prompts->shown[0].text.contains("G4 = 3"), qPrintable(prompts->shown[0].text));
        QVERIFY(sheet->barSuivi->isHidden());
        // The grid now has two function columns, 7–8. "Chocs" moves up from row 7 to row 6 and
        // keeps its 2, now in column G under the renumbered F1, which makes its weight F6 = 2.
        QCOMPARE(grid->columnCount(), 9);
        QCOMPARE(grid->text(7, 1), "F1 : " + second);
        QCOMPARE(grid->text(8, 1), QString("F2 : Se reposer"));
        QCOMPARE(grid->text(1, 6), QString("Chocs"));
        QCOMPARE(grid->text(7, 6), QString("2"));
        QCOMPARE(grid->number(6, 6).value_or(-1), 2.0);

        // One undo gives back the exact bytes from before the update and shows the bar again. Redo
        // hides it again.
        QVERIFY(grid->undo());
        QCOMPARE(grid->save(), before);
        QVERIFY(!sheet->barSuivi->isHidden());
        QVERIFY(grid->redo());
        QVERIFY(sheet->barSuivi->isHidden());
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!gridSheet());
        const auto stored = storedGrid(0);
        QCOMPARE(stored->text(8, 1), QString("F2 : Se reposer"));
        QCOMPARE(stored->text(7, 6), QString("2"));
        // The stored CA_SOURCE text carries the new function title as well as the grid bytes.
        QVERIFY(queryFile(G_Code::StudyPath, "Select CA_SOURCE From Caracterisation")[0][0]
                    .toString()
                    .contains("F2 : Se reposer"));

        // In line now: the next opening shows no bar.
        findButton(&liste, "Modifier")->click();
        QVERIFY(gridSheet()->barSuivi->isHidden());
    }

    void duplicatingGivesAnIndependentCopy() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        d().tblCaracterisation.setValue("CA_NOM", "Originale");
        gridSheet()->grille()->setText(7, 4, "2");
        findButton(gridSheet(), "Valider")->click();
        QTRY_VERIFY(!gridSheet());
        const QByteArray original =
            queryFile(G_Code::StudyPath, "Select CA_TABLEAU From Caracterisation")[0][0]
                .toByteArray();

        // "Dupliquer" stores a second row with " (Copie)" appended to the name, the same counter
        // and identical grid bytes.
        findButton(&liste, "Dupliquer")->click();
        auto rows = grids();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][0].toString(), QString("Originale (Copie)"));
        QCOMPARE(rows[1][1], rows[0][1]);
        const auto stored =
            queryFile(G_Code::StudyPath, "Select CA_TABLEAU From Caracterisation Order by "
                                         "CA_COMPTEUR");
        QCOMPARE(stored[1][0].toByteArray(), original);

        // The copy is current; editing it leaves the original as it was.
        QCOMPARE(d().tblCaracterisation.value("CA_NOM").toString(), QString("Originale (Copie)"));
        // The copy is the current record, so "Modifier" opens it and not the original.
        findButton(&liste, "Modifier")->click();
        QCOMPARE(gridSheet()->grille()->text(7, 4), QString("2"));
        gridSheet()->grille()->setText(7, 4, "9");
        findButton(gridSheet(), "Valider")->click();
        QTRY_VERIFY(!gridSheet());
        QCOMPARE(storedGrid(0)->text(7, 4), QString("2"));
        QCOMPARE(storedGrid(1)->text(7, 4), QString("9"));

        // Deleting asks first.
        prompts->no();
        findButton(&liste, "Supprimer")->click();
        QCOMPARE(grids().size(), 2);
        prompts->yes();
        findButton(&liste, "Supprimer")->click();
        QCOMPARE(prompts->shown.last().text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));
        QCOMPARE(grids().size(), 1);
        QCOMPARE(grids()[0][0].toString(), QString("Originale"));
    }

    void damagedGridIsKeptUntilSaved() {
        fillStudy();
        // The stored bytes cannot be loaded as a grid.
        exec("Insert into Caracterisation (CA_NOM, CA_NB_FONCTION, CA_TABLEAU) "
             "values ('Abîmée', 3, 'pas une grille')");
        refresh();
        TfrmListeGrille liste;
        findButton(&liste, "Modifier")->click();
        // Opening such a grid shows a notice and gives a fresh base grid of 9 rows, marked as
        // changed. Cancelling leaves the unreadable bytes in the file untouched.
        QVERIFY(prompts->lastNotice().startsWith("La grille enregistrée n'a pas pu être lue"));
        // A base grid to work on, the stored bytes left as they were.
        QCOMPARE(gridSheet()->grille()->rowCount(), 9);
        QVERIFY(gridSheet()->hasUnsavedChanges());
        findButton(gridSheet(), "Annuler")->click();
        QTRY_VERIFY(!gridSheet());
        QCOMPARE(
            queryFile(G_Code::StudyPath, "Select CA_TABLEAU From Caracterisation")[0][0].toString(),
            QString("pas une grille"));
    }

    void baseGridAsksFirst() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        GridModel* grid = gridSheet()->grille();
        {
            // Each group makes one undo step: first the typing, then the column insertion, which
            // brings the grid to 11 columns.
            GridUndoGroup typing(*grid, "Saisie");
            grid->setText(7, 4, "3");
        }
        {
            GridUndoGroup inserting(*grid, "Insérer une colonne");
            grid->insertColumns(8);
        }
        const QByteArray typed = grid->save();
        // When the answer is no, "Grille de base" leaves the grid as it was. When it is yes, the
        // rebuild brings it back to 10 columns and drops G4.
        prompts->no();
        findButton(gridSheet(), "Grille de base")->click();
        QCOMPARE(prompts->shown.last().text,
                 QString("Voulez-vous réellement supprimer les données de la grille ?"));
        QCOMPARE(grid->columnCount(), 11);
        prompts->yes();
        findButton(gridSheet(), "Grille de base")->click();
        QCOMPARE(grid->columnCount(), 10);
        QVERIFY(grid->text(7, 4).isEmpty());

        // One step: "Défaire" gives the grid typed so far back, and what came before stays.
        QVERIFY(grid->undo());
        QCOMPARE(grid->save(), typed);
        // The second undo reverses the column insertion, and the third reverses the typing.
        QVERIFY(grid->undo());
        QCOMPARE(grid->columnCount(), 10);
        QVERIFY(grid->undo());
        QVERIFY(grid->text(7, 4).isEmpty());
    }

    void editingAFunctionFromItsColumn() {
        fillStudy();
        // F2 gets a name containing " : ", which checks that the name offered by the dialog is
        // everything after the first separator.
        exec("Update Fonction set FE_NOM = 'Régler : le débit' where FE_NUMERO = 2");
        refresh();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        TfrmCaracterisation* feuille = gridSheet();
        GridModel* grid = feuille->grille();
        QCOMPARE(feuille->grdCaracterisation->actions().first()->text(),
                 QString("Editer la fonction"));

        // A column that is not a function's.
        grid->setCurrentCell(4, 5);
        feuille->actEditerFonction->trigger();
        QCOMPARE(prompts->lastNotice(),
                 QString("L'intitulé de la colonne ne correspont pas à une fonction !"));
        // A function that no longer exists.
        grid->setText(9, 1, "F9 : Disparue");
        grid->setCurrentCell(9, 4);
        feuille->actEditerFonction->trigger();
        QCOMPARE(prompts->lastNotice(), QString("Impossible de trouver la fonction F9 !"));

        grid->setCurrentCell(8, 4);
        QString offered;
        // trigger() does not return while the modal dialog is open. The zero-delay timer fires
        // inside the dialog's event loop, reads the offered text, types a new name and validates.
        QTimer::singleShot(0, this, [&] {
            auto* dialogue = qobject_cast<TfrmEditerFonction*>(QApplication::activeModalWidget());
            QVERIFY(dialogue);
            offered = dialogue->edtTexte->text();
            dialogue->edtTexte->setText("Régler le débit d'eau");
            dialogue->btnValider->click();
        });
        // A successful edit emits functionsChanged exactly once, retitles column 8 and writes the
        // new name to the file.
        QSignalSpy notices(&d().events, &StudyEvents::functionsChanged);
        feuille->actEditerFonction->trigger();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(offered, QString("Régler : le débit"));
        QCOMPARE(grid->text(8, 1), QString("F2 : Régler le débit d'eau"));
        QCOMPARE(queryFile(G_Code::StudyPath, "Select FE_NOM From Fonction where FE_NUMERO = 2"),
                 (QList<QVariantList>{{"Régler le débit d'eau"}}));
        // The notice count is still 2, the two refusals above, so a successful edit adds no
        // notice.
        QCOMPARE(prompts->notices().size(), 2);
    }

    void picturesAndWorkbook() {
        fillStudy();
        TfrmListeGrille liste;
        findButton(&liste, "Ajouter")->click();
        TfrmCaracterisation* feuille = gridSheet();
        feuille->window()->resize(850, 620);
        GridModel* grid = feuille->grille();
        // This sets G4 = 2, I4 = 5 and G7 = 1, giving the totals checked in the workbook below.
        grid->setText(7, 4, "2");
        grid->setText(9, 4, "5");
        grid->setText(7, 7, "1");

        // No name: the picture is refused.
        feuille->barGrille->exportPicture();
        QCOMPARE(prompts->lastNotice(), QString("Veuillez saisir le nom de la grille !"));
        QVERIFY(prompts->allAnswersUsed());

        d().tblCaracterisation.setValue("CA_NOM", "Grille café");
        const QString png = fixture->folder.filePath("grille.png");
        prompts->file(png);
        feuille->barGrille->exportPicture();
        // The file question offers the grid's name with ".png" in the documents folder. The queued
        // answer saves to the fixture folder instead.
        QCOMPARE(prompts->shown.last().text,
                 "Exporter au format png\n" +
                     QDir(G_Code::DocumentsFolder).filePath("Grille café.png"));
        QImage picture(png);
        QVERIFY(!picture.isNull());
        int width = 0;
        for (int col = 0; col < grid->columnCount(); ++col)
            width += grid->columnWidth(col);
        // The picture is one pixel wider than the sum of all column widths.
        QCOMPARE(picture.width(), width + 1);
        // The name was only read: the row waits for the grid to be saved with it.
        QVERIFY(grids().isEmpty());

        const QString xlsx = fixture->folder.filePath("grille.xlsx");
        // The recorder captures requests to open the exported file. With chkOuvrir unchecked, it
        // receives none.
        RecordingDesktop desktop;
        feuille->chkOuvrir->setChecked(false);
        prompts->file(xlsx);
        findButton(feuille, "Exporter la grille")->click();
        QVERIFY(desktop.opened.isEmpty());
        const QList<QStringList> rows = workbookAsCsv(xlsx, fixture->folder.path());
        QVERIFY(rows.size() >= 7);
        // Row 1 of the sheet is the grid's row 1, column A its column 1.
        QCOMPARE(rows[0].value(1), QString("NIVEAU souhaité"));
        QCOMPARE(rows[0].value(6), QString("F1 : Préparer le café"));
        QCOMPARE(rows[1].value(0), QString("CRITERES"));
        // G2 sums G3:G8, which is G4 + G7 = 2 + 1 = 3. LibreOffice writes it with a decimal point
        // and two decimals.
        QCOMPARE(rows[1].value(6), QString("3.00")); // G2 = G3:G8, float format
        QCOMPARE(rows[3].value(0), QString("Bruit"));
        // F4 sums G4:I4, which is 2 + 5 = 7.
        QCOMPARE(rows[3].value(5), QString("7.00")); // F4 = G4:I4
        QCOMPARE(rows[3].value(1), QString("30 dB"));

        // The file answer is followed by a queued yes for the next question this export asks. With
        // chkOuvrir checked, the workbook is opened once.
        prompts->file(xlsx).yes();
        feuille->chkOuvrir->setChecked(true);
        findButton(feuille, "Exporter la grille")->click();
        QCOMPARE(desktop.opened.size(), 1);

        // The sheet's picture is always saved in the fixture folder, and also copied when
        // ZETAN_SCREENSHOTS names a folder.
        feuille->window()->grab().save(fixture->folder.filePath("feuille.png"));
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            feuille->window()->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") +
                                           "/caracterisation.png");
    }

    void listLooks() {
        fillStudy();
        // Two grids that have only a name are enough to fill the list.
        exec("Insert into Caracterisation (CA_NOM) values ('Une'), ('Deux')");
        refresh();
        QWidget page;
        page.resize(850, 620);
        auto* layout = new QVBoxLayout(&page);
        auto* liste = new TfrmListeGrille(&page);
        layout->addWidget(liste);
        page.show();
        QCOMPARE(liste->dbgGrille->model()->rowCount(), 2);
        QCOMPARE(liste->dbgGrille->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Désignation grille"));
        // Every button outside the table must have an accessible name. The failure message shows
        // the button's tool tip, text and object name to identify it.
        for (QAbstractButton* b : liste->findChildren<QAbstractButton*>())
            if (!liste->dbgGrille->isAncestorOf(b)) // the table's own corner button
                QVERIFY2(!b->accessibleName().isEmpty(),
                         qPrintable(b->toolTip() + "|" + b->text() + "|" + b->objectName()));
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            page.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/liste.png");
    }
};

// QTEST_MAIN creates the QApplication these widget tests need, then runs every private slot in
// order.
QTEST_MAIN(TestCharacterisation)
#include "test_characterisation.moc"
