// The cost-target table layout on plain grids, and its writer and sheets driven through
// their commands on a real study file.
#include "BarChart.h"
#include "CcoGrille.h"
#include "DataGrid.h"
#include "GridModel.h"
#include "GridSnapshot.h"
#include "GridView.h"
#include "NewGridBuilder.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "SheetTest.h"
#include "frmAjoutChangement.h"
#include "frmCco.h"
#include "frmListeCco.h"
#include "frmSousEnsemble.h"
#include "frmSousEnsembleCco.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;
using StudyQueries::StudyFunction;

namespace {

// A saved cross-sort result: code, name, points, "% brut", "% corrigé", then the totals.
std::unique_ptr<GridModel> crossSortResult(const QStringList& corrected) {
    // Builds a grid of corrected.size()+2 rows: row 0 stays empty as the header, each row r from 1
    // holds the code "Fr" in column 0 and its corrected percentage in column 4, and the last row
    // holds "100" in column 4 as the total. For example, {"60","40"} gives rows F1/60, F2/40 and
    // the total 100, with columns 1 to 3 left empty.
    auto result = std::make_unique<GridModel>();
    result->setColumnCount(5);
    result->setRowCount(int(corrected.size()) + 2);
    for (int row = 1; row <= corrected.size(); ++row) {
        result->setText(0, row, QStringLiteral("F%1").arg(row));
        result->setText(4, row, corrected[row - 1]);
    }
    result->setText(4, int(corrected.size()) + 1, QStringLiteral("100"));
    return result;
}

// A generated table without model, as the builder makes it.
QList<int> generateWithoutModel(GridModel& grid, int functionCount, const GridModel& crossSort,
                                double target, const QStringList& subAssemblies) {
    // Prepares the work grid and lays out numbered functions without a model, then generates with
    // the model flag false. It returns the percentage rows numbered before the two top rows are
    // removed.
    NewGrid::initWorkGrid(grid);
    NewGrid::startWithoutModel(grid, numberedFunctions(functionCount));
    return Cco::generate(grid, false, functionCount, crossSort, target, subAssemblies);
}

} // namespace

// Every test gets a fresh study from init() and is closed by cleanup(), so rows inserted with
// exec() or created through the sheets never carry over to the next test.
class TestCost : public SheetTest {
    Q_OBJECT

    std::unique_ptr<GridModel> storedTable(const QString& name) {
        // Loads the CC_TABLEAU bytes of the first Cco row with that name; when no row matches, the
        // grid comes back empty rather than null.
        auto grid = std::make_unique<GridModel>();
        const auto rows = inFile("Select CC_TABLEAU From Cco Where CC_NOM = '" + name + "'");
        if (!rows.isEmpty())
            grid->load(rows[0][0].toByteArray());
        return grid;
    }

    // Two functions weighted 60 and 40, a target of 10000 and two sub-assemblies of this
    // stage (numbered backwards, so that the number order shows); the value analysis has
    // a sub-assembly of its own.
    void fillStudy() {
        addSampleFunctions(d(), 2);
        // The saved bytes of a 60/40 cross-sort result become the weights that the writer copies
        // into the table's percentage-per-function row.
        exec("Insert into TriCroise (TC_CALCUL) values (?)",
             {crossSortResult({"60", "40"})->save()});
        // This product row supplies the 10000 target that the writer puts in the table's target
        // cell.
        exec("Insert into Produit_Cco (PR_NOM, PR_COUT) values ('Cafetière', 10000)");
        // Carter is inserted before Moteur but numbered after it, so a table that lists Moteur
        // first proves the number order was used.
        exec("Insert into SousEnsemble_Cco (SE_NUMERO, SE_NOM) values "
             "(2, 'Carter'), (1, 'Moteur')");
        // This sub-assembly belongs to the value analysis and must never show up in a cost-target
        // table.
        exec("Insert into SousEnsemble (SE_NUMERO, SE_NOM, SE_COUT) values (1, 'Pompe', 80)");
        refresh();
        // With the number index, the sub-assembly table is read as Moteur (1) then Carter (2)
        // rather than in insertion order.
        TdmdDatas::setIndexName(d().tblSousEnsembleCco, "IDX_NUMERO");
        // Leaves the product table on its only row, whose cost the writer reads as the target.
        QVERIFY(d().tblProduitCco.first());
    }
    // qobject_cast returns null both when no sheet is open and when the sheet has another type, so
    // the tests use !tableSheet() to check that the editor closed.
    TfrmCco* tableSheet() { return qobject_cast<TfrmCco*>(onglets->findSheet("frmCco")); }
    // With ZETAN_SCREENSHOTS set, the sheet's page as the workspace shows it.
    static void screenshot(QWidget* sheet, const QString& name) {
        // Without the variable this does nothing, so ordinary runs write no files.
        if (!qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            return;
        QTest::qWait(50); // the charts lay out their axes from the event loop
        sheet->window()->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/" + name +
                                     ".png");
    }
    // "Ajouter" on the list, the dialog answered with `name`, without model.
    void addFromList(TfrmListeCco* list, const QString& name) {
        // The answer is scheduled with a zero timer because clicking "Ajouter" opens a modal
        // dialog: the timer fires inside the dialog's own event loop, fills it in and validates
        // it. The flag proves the lambda actually ran before click() returned.
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfrmAjoutChangement*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Nouveau Tableau CCO"));
            dialog->edtNom->setText(name);
            dialog->chkSansGrille->setChecked(true);
            dialog->btnValiderClick();
            answered = true;
        });
        findButton(list, "Ajouter")->click();
        QVERIFY(answered);
        // The new table opens at once; these tests go on from the list.
        if (auto* editor = qobject_cast<Sheet*>(list->editeur()))
            editor->closeSheet();
        // Flushes pending deferred deletions so that the closed editor is really gone before the
        // next findSheet or click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns the first column of the first row as an int; an empty result gives 0 through the
    // defaulted value() calls.
    int count(const QString& sql) { return inFile(sql).value(0).value(0).toInt(); }
    // The new-grid dialog for "CCO" answered with `name`, without model.
    void addTable(const QString& name) {
        // Builds the dialog without showing it and validates it directly, which runs the writer
        // registered for the CCO grid type on the current study.
        TfrmAjoutChangement dialog;
        dialog.vfTypeGrille = Cco::ccoConfig().gridType;
        dialog.edtNom->setText(name);
        dialog.chkSansGrille->setChecked(true);
        dialog.btnValiderClick();
    }

private slots:
    void initTestCase() {
        // Both sheet families are registered once for the whole run, because the cost tests also
        // open the value analysis sub-assembly sheet.
        registerValueSheets();
        registerCostSheets();
    }
    void init() { QVERIFY(startStudy()); }
    void cleanup() { endStudy(); }

    // --- the layout on plain grids ---

    void workedExample() {
        // Uses two functions weighted 60/40, a target of 10000 and one sub-assembly. This gives a
        // header at row 1, weights at row 2, the target at row 3, a blank row 4, Moteur's label,
        // percentage and cost at rows 5 to 7, and the total of percentages at row 8.
        GridModel grid;
        const QList<int> percentageRows =
            generateWithoutModel(grid, 2, *crossSortResult({"60", "40"}), 10000, {"Moteur"});
        // The reported row 8 is the percentage row 6 shifted by the two top rows removed after
        // generation.
        QCOMPARE(percentageRows, QList<int>{8}); // before the two top rows went away
        QCOMPARE(grid.rowCount(), 9);
        QCOMPARE(grid.columnCount(), 9);
        struct Cell {
            int col, row;
            QString text, shown;
        };
        // Each target divides the weight by 100: G3 = 10000 × 60/100 = 6000 and H3 = 10000 ×
        // 40/100 = 4000. Amounts are shown in French style, with a no-break space between
        // thousands and a decimal comma.
        const QList<Cell> cells{
            {1, 1, "CCO", "CCO"},
            {2, 1, "Coût objectif", "Coût objectif"},
            {6, 1, "Total", "Total"},
            {7, 1, "F1 : Fonction 1", "F1 : Fonction 1"},
            {1, 2, "Pourcentage par fonction", "Pourcentage par fonction"},
            {2, 2, "100,00", "100,00"},
            {7, 2, "60", "60"},
            {8, 2, "40", "40"},
            {1, 3, "Coût objectif", "Coût objectif"},
            {2, 3, "10\u00A0000,00", "10\u00A0000,00"},
            {7, 3, "=B3*(G2/100)", "6\u00A0000,00"},
            {8, 3, "=B3*(H2/100)", "4\u00A0000,00"},
            {1, 4, "", ""},
            {1, 5, "Moteur", "Moteur"},
            {6, 5, "=F7", "0,00"},
            {1, 6, "  Pourcentage", "  Pourcentage"},
            {6, 6, "", ""},
            {1, 7, "  Coût", "  Coût"},
            {6, 7, "=SUM(G7:H7)", "0,00"},
            {7, 7, "=G3*(G6/100)", "0,00"},
            {1, 8, "Total pourcentages", "Total pourcentages"},
            // Percentages not typed yet: their totals show nothing.
            {7, 8, "=G6", ""},
            {8, 8, "=H6", ""},
        };
        // Checks both the stored text, formula included, and the evaluated display of each cell.
        for (const Cell& c : cells) {
            QCOMPARE(grid.text(c.col, c.row), c.text);
            QCOMPARE(grid.displayText(c.col, c.row), c.shown);
        }
        // Looks: grey header, yellow label and total of the sub-assembly, coloured detail rows.
        QCOMPARE(grid.background(3, 1), Taf::Grey);
        QVERIFY(grid.isBold(7, 1));
        QVERIFY(!grid.isBold(1, 2));
        QCOMPARE(grid.alignment(7, 2), CellAlignment::Centre);
        QCOMPARE(grid.background(1, 5), Taf::Yellow);
        QCOMPARE(grid.background(6, 5), Taf::Yellow);
        QVERIFY(!grid.background(2, 5).isValid());
        QCOMPARE(grid.background(4, 6), Taf::LightGreen);
        QCOMPARE(grid.background(4, 7), Taf::LightOrange);
        // Row 5 heads a group spanning the label, percentage and cost rows.
        QVERIFY(grid.isNode(5));
        QCOMPARE(grid.nodeSpan(5), 3);
        QVERIFY(grid.isBold(1, 8));
        QVERIFY(grid.isBold(7, 8));
        QCOMPARE(grid.rowHeight(1), 50);

        // Typing 50 % and 25 % gives G7 = 6000 × 0.5 = 3000 and H7 = 4000 × 0.25 = 1000. The cost
        // total F7 = 4000 then feeds Moteur's label row through F5 = F7, and the totals row shows
        // 50 and 25.
        grid.setText(7, 6, "50");
        grid.setText(8, 6, "25");
        for (const Cell& c : QList<Cell>{{7, 7, {}, "3\u00A0000,00"},
                                         {8, 7, {}, "1\u00A0000,00"},
                                         {6, 7, {}, "4\u00A0000,00"},
                                         {6, 5, {}, "4\u00A0000,00"},
                                         {7, 8, {}, "50,00"},
                                         {8, 8, {}, "25,00"}})
            QCOMPARE(grid.displayText(c.col, c.row), c.shown);

        // The analysis: the target row's bars and the one sub-assembly's cost.
        const QList<chart::Bar> bars = Cco::costBars(grid);
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars[0].label, QStringLiteral("F1"));
        QCOMPARE(bars[0].value, 6000.0);
        QCOMPARE(bars[1].value, 4000.0);
        QCOMPARE(bars[1].colour, Taf::CostColour);
        // A sub-assembly's cost is the value of its yellow label row's total, here 3000 + 1000.
        const QList<Cco::SubAssemblyCost> costs = Cco::subAssemblyCosts(grid);
        QCOMPARE(costs.size(), 1);
        QCOMPARE(costs[0].name, QStringLiteral("Moteur"));
        QCOMPARE(costs[0].cost, 4000.0);
        // Yields one fixed header row plus one row per cost, with the amount formatted in euros
        // and right-aligned.
        GridModel table;
        Cco::fillSubAssemblyTable(table, costs);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.fixedRowCount(), 1);
        QCOMPARE(table.text(0, 0), QStringLiteral("Sous-ensembles"));
        QCOMPARE(table.text(1, 0), QStringLiteral("Coût"));
        QCOMPARE(table.text(0, 1), QStringLiteral("Moteur"));
        QCOMPARE(table.text(1, 1), QStringLiteral("4\u00A0000,00\u00A0€"));
        QCOMPARE(table.alignment(1, 1), CellAlignment::Right);
        QCOMPARE(table.columnWidth(0), 200);
    }

    // The table of the sub-assemblies' costs, as pictured for the documents: amounts in
    // French, every one whole (a right-aligned amount too wide for its column lost its
    // first digits: 19597.6005 showed "97.6005").
    void subAssemblyTableAmountsFit() {
        // The values cover five digits before the comma, a thousands-grouped million, a negative
        // amount and a rounding case: 0.125 shows as "0,13".
        const QList<Cco::SubAssemblyCost> costs{
            {"Moteur", 19597.6005}, {"Carter", 1234567.891}, {"Capot", -250.5}, {"Vis", 0.125}};
        const QStringList shown{"19\u00A0597,60\u00A0€", "1\u00A0234\u00A0567,89\u00A0€",
                                "-250,50\u00A0€", "0,13\u00A0€"};
        GridModel table;
        Cco::fillSubAssemblyTable(table, costs);
        // Renders the table at scale 1, so the pixel positions below match column widths and row
        // heights.
        const QImage picture = plainGridImage(table, 1.0);
        const int left = table.columnWidth(0);
        const int right = left + table.columnWidth(1);
        int top = table.rowHeight(0);
        for (int i = 0; i < costs.size(); ++i) {
            const int row = i + 1;
            QCOMPARE(table.text(1, row), shown[i]);
            // Ink of the amount, inside the cell's borders: some, and none in the cell's
            // first pixels, where a cut text starts.
            int firstInk = -1;
            // Scans column 1 left to right, skipping the two border pixels on each side, and stops
            // at the first pixel darker than mid-grey.
            for (int x = left + 2; x < right - 1 && firstInk < 0; ++x)
                for (int y = top + 2; y < top + table.rowHeight(row) - 1; ++y)
                    if (picture.pixelColor(x, y).lightness() < 128) {
                        firstInk = x;
                        break;
                    }
            // A right-aligned text that fits starts well inside its cell. Ink within four pixels
            // of the left border would mean the text was cut at its start.
            QVERIFY2(firstInk > left + 4, qPrintable(shown[i] + QString(" at %1").arg(firstInk)));
            top += table.rowHeight(row);
        }
    }

    void withoutCrossSortResult() {
        // An empty cross-sort grid leaves the weights blank, so every target and cost evaluates to
        // 0 even after a percentage is typed.
        GridModel grid;
        GridModel none;
        generateWithoutModel(grid, 2, none, 10000, {"Moteur", "Carter"});
        QVERIFY(grid.text(7, 2).isEmpty());
        QVERIFY(grid.text(8, 2).isEmpty());
        grid.setText(7, 6, "50");
        // Rows 3, 7 and 10 are the target row and the cost rows of the two groups: Moteur at rows
        // 5 to 7, Carter at rows 8 to 10.
        for (int row : {3, 7, 10})
            QCOMPARE(grid.displayText(7, row), QStringLiteral("0,00"));
        QCOMPARE(grid.displayText(6, 5), QStringLiteral("0,00"));
        // Two groups: the total sums both percentage rows.
        QCOMPARE(grid.text(7, 11), QStringLiteral("=G6+G9"));
        QCOMPARE(grid.displayText(7, 11), QStringLiteral("50,00"));
        // A blank weight in G3 = B3*(G2/100) evaluates as zero, not as an error.
        QVERIFY(!grid.hasError(7, 3));
    }

    void noSubAssembly() {
        GridModel grid;
        // With no sub-assembly, rows 0 to 5 are only the header, weights, target, blank and
        // totals. The totals formula has no percentage row to add, so it is left as the bare "=".
        generateWithoutModel(grid, 2, *crossSortResult({"60", "40"}), 10000, {});
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.text(1, 5), QStringLiteral("Total pourcentages"));
        QCOMPARE(grid.text(7, 5), QStringLiteral("="));
        QVERIFY(Cco::subAssemblyCosts(grid).isEmpty());
    }

    void withModel() {
        // A characterisation grid of rows 0 to 3, one function column.
        GridModel grid;
        // The grid stands for an existing characterisation model: the generator keeps rows 0 to 3
        // and appends the layout below a blank separator at row 4.
        grid.setColumnCount(8);
        grid.setRowCount(4);
        grid.setText(7, 1, "F1 : Chauffer");
        grid.setText(1, 2, "Famille");
        grid.setText(7, 3, "=2+3");
        const QList<int> percentageRows =
            Cco::generate(grid, true, 1, *crossSortResult({"100"}), 500, {"Moteur"});
        // With a model, the header sits at 5, weights at 6, target at 7, blank at 8 and Moteur's
        // rows at 9 to 11, so percentage row 10 needs no shift; the totals at row 12 refer to it
        // as G10.
        QCOMPARE(percentageRows, QList<int>{10});
        QCOMPARE(grid.text(1, 2), QStringLiteral("Famille"));
        // The model's own formula stays and is evaluated: 2 + 3 shows as 5,00.
        QCOMPARE(grid.displayText(7, 3), QStringLiteral("5,00"));
        QVERIFY(grid.text(1, 4).isEmpty()); // separator
        QCOMPARE(grid.text(1, 5), QStringLiteral("CCO"));
        QCOMPARE(grid.text(7, 5), QStringLiteral("F1 : Chauffer"));
        QCOMPARE(grid.text(7, 6), QStringLiteral("100"));
        // A single function at 100 % takes the whole target: 500 × 100/100 = 500.
        QCOMPARE(grid.displayText(7, 7), QStringLiteral("500,00"));
        QCOMPARE(grid.text(6, 11), QStringLiteral("=SUM(G11:G11)"));
        QCOMPARE(grid.text(7, 12), QStringLiteral("=G10"));
    }

    void subAssemblyTableByColour_data() {
        // Offsets count from the header at row 1, so they map to weights at row 2, the target at
        // 3, the blank at 4, the cost at 7 and the totals at 8.
        QTest::addColumn<int>("offset"); // from the header row
        QTest::addColumn<bool>("joins");
        QTest::newRow("weight row") << 1 << false;
        QTest::newRow("target row") << 2 << false;
        QTest::newRow("blank row below the targets") << 3 << true;
        QTest::newRow("cost row") << 6 << true;
        QTest::newRow("total row") << 7 << true;
    }
    void subAssemblyTableByColour() {
        QFETCH(int, offset);
        QFETCH(bool, joins);
        GridModel grid;
        generateWithoutModel(grid, 2, *crossSortResult({"60", "40"}), 10000, {"Moteur"});
        const int row = 1 + offset;
        // Marking a label yellow makes the row a sub-assembly of its own, with its cost read from
        // column 6. The cases show this works below the targets, but not in the weight or target
        // rows.
        grid.setText(1, row, "Ajout");
        grid.setText(6, row, "12.5");
        grid.setBackground(1, row, Taf::Yellow); // "Couleur jaune"
        const QList<Cco::SubAssemblyCost> costs = Cco::subAssemblyCosts(grid);
        QCOMPARE(costs.size(), joins ? 2 : 1);
        if (joins) {
            // The blank row 4 comes before Moteur at row 5, so the added entry is first there; in
            // the cost and total rows it comes after Moteur.
            const Cco::SubAssemblyCost& added = offset == 3 ? costs[0] : costs[1];
            QCOMPARE(added.name, QStringLiteral("Ajout"));
            QCOMPARE(added.cost, 12.5);
        }
    }

    void gridWithoutHeader() {
        GridModel grid;
        generateWithoutModel(grid, 2, *crossSortResult({"60", "40"}), 10000, {"Moteur"});
        // Clearing the "CCO" header cell leaves the analysis functions nothing to anchor on, yet
        // the analysis copy still keeps every row.
        grid.setText(1, 1, QString());
        QVERIFY(Cco::costBars(grid).isEmpty());
        QVERIFY(Cco::subAssemblyCosts(grid).isEmpty());
        GridModel copy;
        Taf::analysisCopy(grid, copy, Cco::ccoConfig().header);
        QCOMPARE(copy.rowCount(), grid.rowCount());
    }

    // --- the writer of the new-grid dialog ---

    void writerOnStudy() {
        fillStudy();
        addTable("Objectif");
        // After writing, the table cursor stands on the new row and is no longer in edit mode.
        QCOMPARE(d().tblCco.value("CC_NOM").toString(), QStringLiteral("Objectif"));
        QVERIFY(!d().tblCco.isEditing());
        const auto rows = inFile("Select CC_COMPTEUR, CC_NB_FONCTION, CC_CARACTERISATION is null "
                                 "From Cco");
        QCOMPARE(rows.size(), 1);
        // Two functions and a null characterisation column, since the table was made without a
        // model.
        QCOMPARE(rows[0].mid(1), (QVariantList{2, 1}));
        // Percentage rows as numbered before the two top rows went away.
        QCOMPARE(inFile("Select OC_CCO, OC_ROW From Cco_Cout Order by OC_ROW"),
                 (QList<QVariantList>{{rows[0][0], 8}, {rows[0][0], 11}}));
        const auto grid = storedTable("Objectif");
        QCOMPARE(grid->text(7, 2), QStringLiteral("60"));
        QCOMPARE(grid->displayText(8, 3), QStringLiteral("4\u00A0000,00"));
        // This stage's sub-assemblies, in number order; the value analysis one stays out.
        QCOMPARE(grid->text(1, 5), QStringLiteral("Moteur"));
        QCOMPARE(grid->text(1, 8), QStringLiteral("Carter"));
        QCOMPARE(grid->text(7, 11), QStringLiteral("=G6+G9"));
        // findText returns a negative y when nothing matches, so Pompe is absent from column 1.
        QVERIFY(grid->findText("Pompe", SearchIn::Column, 1, true).y() < 0);
        QVERIFY(prompts->shown.isEmpty());
    }

    void writerWithoutCrossSortOrProduct() {
        // With no cross-sort result and no product row, the weights stay empty and both the target
        // and the function target show 0,00.
        exec("Insert into Fonction (FE_NUMERO, FE_NOM) values (1, 'Chauffer')");
        exec("Insert into SousEnsemble_Cco (SE_NUMERO, SE_NOM) values (1, 'Moteur')");
        refresh();
        addTable("Vide");
        const auto grid = storedTable("Vide");
        QCOMPARE(grid->text(1, 1), QStringLiteral("CCO"));
        QVERIFY(grid->text(7, 2).isEmpty());
        QCOMPARE(grid->displayText(2, 3), QStringLiteral("0,00"));
        QCOMPARE(grid->displayText(7, 3), QStringLiteral("0,00"));
    }

    // --- the sheets ---

    void actionsOfTheStage() {
        // The main window enables the actions that have a sheet; the report is not ours.
        for (const char* action : {"actSousEnsembleCco", "actListeCco"})
            QVERIFY2(SheetRegistry::instance().contains(action), action);
        // Checks that a writer is registered for the CCO grid type, which the new-grid dialog
        // needs.
        QVERIFY(NewGrid::writer(QStringLiteral("CCO")));
    }

    void subAssemblySheet() {
        auto* sheet = open<TfrmSousEnsembleCco>("frmSousEnsembleCco");
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Sous-ensembles CCO"));
        QVERIFY(sheet->edtCout);
        QCOMPARE(sheet->edtCout->text(), QStringLiteral("0"));
        QCOMPARE(sheet->dbgSousEnsemble->model()->columnCount(), 1);
        QCOMPARE(sheet->dbgSousEnsemble->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Désignation"));
        // Validating an untouched sheet creates the single product row with cost 0, and leaves the
        // value analysis's Produit table empty.
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsembleCco"));
        QCOMPARE(inFile("Select count(*), max(PR_COUT) From Produit_Cco"),
                 (QList<QVariantList>{{1, 0}}));
        QCOMPARE(count("Select count(*) From Produit"), 0);

        // A typed cost (comma or point); an emptied edit is 0 again once left, before
        // anything is posted.
        sheet = open<TfrmSousEnsembleCco>("frmSousEnsembleCco");
        // The window must be active for focus changes to deliver the focus events that the cost
        // edit reacts to.
        QApplication::setActiveWindow(sheet->window());
        sheet->edtCout->setFocus();
        sheet->edtCout->selectAll();
        // A comma decimal is accepted and written to the field while typing.
        typeText(sheet->edtCout, "12500,5");
        QCOMPARE(d().tblProduitCco.value("PR_COUT").toDouble(), 12500.5);
        sheet->edtCout->selectAll();
        // Emptying the edit nulls the field; moving focus away then restores 0 in both the edit
        // and the posted row.
        QTest::keyClick(sheet->edtCout, Qt::Key_Backspace);
        QVERIFY(d().tblProduitCco.value("PR_COUT").isNull());
        sheet->edtProduit->setFocus();
        QCOMPARE(sheet->edtCout->text(), QStringLiteral("0"));
        QCOMPARE(d().tblProduitCco.value("PR_COUT").toDouble(), 0.0);
        QCOMPARE(inFile("Select PR_COUT From Produit_Cco"), (QList<QVariantList>{{0}}));
        sheet->edtCout->setFocus();
        sheet->edtCout->selectAll();
        typeText(sheet->edtCout, "8000");

        // Sub-assemblies numbered in this stage's table only, with no cost set.
        for (const char* name : {"Moteur", "Carter"}) {
            findButton(sheet, "Ajouter")->click();
            QVERIFY(d().tblSousEnsembleCco.setValue("SE_NOM", name));
        }
        findButton(sheet, "Déplace la ligne vers le haut")->click();
        screenshot(sheet, "sous-ensembles-cco");
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsembleCco"));
        QCOMPARE(inFile("Select SE_NUMERO, SE_NOM, SE_COUT is null From SousEnsemble_Cco "
                        "Order by SE_NUMERO"),
                 (QList<QVariantList>{{1, "Carter", 1}, {2, "Moteur", 1}}));
        QCOMPARE(inFile("Select PR_COUT From Produit_Cco"), (QList<QVariantList>{{8000}}));

        // The value analysis sheet numbers its own sub-assemblies from 1, apart.
        auto* valeur = open<TfrmSousEnsemble>("frmSousEnsemble");
        QVERIFY(!valeur->edtCout);
        QCOMPARE(d().tblSousEnsemble.recordCount(), 0);
        findButton(valeur, "Ajouter")->click();
        QVERIFY(d().tblSousEnsemble.setValue("SE_NOM", "Pompe"));
        findButton(valeur, "Valider")->click();
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsemble"));
        QCOMPARE(inFile("Select SE_NUMERO, SE_NOM, SE_COUT From SousEnsemble"),
                 (QList<QVariantList>{{1, "Pompe", 0}}));
        QCOMPARE(count("Select count(*) From SousEnsemble_Cco"), 2);
        QCOMPARE(count("Select count(*) From Produit"), 1);
    }

    void listAndTableSheet() {
        fillStudy();
        // Only Moteur remains, so the table has one group and the sub-assembly table one data row
        // before the added label.
        exec("Delete From SousEnsemble_Cco Where SE_NOM = 'Carter'");
        refresh();
        auto* list = open<TfrmListeCco>("frmListeCco");
        QCOMPARE(list->windowTitle(), QStringLiteral("Tableaux CCO"));
        // The table editor that opens on creation is closed by addFromList, so no table sheet
        // remains.
        addFromList(list, "Objectif");
        QCOMPARE(d().tblCco.value("CC_NOM").toString(), QStringLiteral("Objectif"));
        QVERIFY(!tableSheet());
        screenshot(list, "liste-cco");

        // "Modifier" opens the editor and disables the list until the editor closes.
        findButton(list, "Modifier")->click();
        TfrmCco* sheet = tableSheet();
        QVERIFY(sheet);
        QVERIFY(!list->isEnabled());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Saisie CCO"));
        QCOMPARE(sheet->pgcTaf->tabText(0), QStringLiteral("CCO"));
        QVERIFY(!sheet->hasUnsavedChanges());
        GridModel* grid = sheet->grille();
        QCOMPARE(grid->columnCount(), 9);
        grid->setText(7, 6, "50");
        grid->setText(8, 6, "25");
        // Moteur's label shows 3000 + 1000 = 4000 from the 50 % and 25 % just typed.
        QCOMPARE(grid->displayText(6, 5), QStringLiteral("4\u00A0000,00"));
        screenshot(sheet, "cco");

        // The analysis: the targets per function, the copy from the header, and the
        // sub-assembly table, a yellow label below the targets included.
        grid->setText(1, 4, "Emballage");
        grid->setCurrentCell(1, 4);
        grid->setBackground(1, 4, Taf::Yellow);
        // Switching to the analysis page fills both charts, the analysis copy and the sub-assembly
        // table.
        sheet->pgcTaf->setCurrentIndex(1);
        QCOMPARE(sheet->chtCouts->bars().size(), 2);
        QCOMPARE(sheet->chtCouts->bars()[0].value, 6000.0);
        QCOMPARE(sheet->chtCouts->bars()[1].value, 4000.0);
        QCOMPARE(sheet->chtSouhait->bars().size(), 2);
        QCOMPARE(sheet->analyse()->text(1, 1), QStringLiteral("CCO"));
        GridModel* table = sheet->sousEnsembles();
        QVERIFY(table);
        // The table holds a header row, Emballage and Moteur.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->text(0, 1), QStringLiteral("Emballage"));
        QCOMPARE(table->text(1, 1), QStringLiteral("0,00\u00A0€"));
        QCOMPARE(table->text(0, 2), QStringLiteral("Moteur"));
        QCOMPARE(table->text(1, 2), QStringLiteral("4\u00A0000,00\u00A0€"));
        QVERIFY(sheet->findChild<QWidget*>("vueValeur") == nullptr);
        // The text sits under the analysis grid, on the left.
        QCOMPARE(sheet->edtAnalyse->parentWidget()->parentWidget(),
                 sheet->grdAnalyse->parentWidget());
        sheet->edtAnalyse->setPlainText("Le moteur tient son objectif.");
        screenshot(sheet, "cco-analyse");

        // "Enregistrer" stores the grid and the text, not the pictures; "Valider" the three
        // pictures too, written through Documents.
        findButton(sheet, "Enregistrer")->click();
        QCOMPARE(inFile("Select CC_TEXTE is null, CC_HISTO_1 is null, CC_HISTO_2 is null, "
                        "CC_HISTO_3 is null From Cco"),
                 (QList<QVariantList>{{0, 1, 1, 1}}));
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!tableSheet());
        QVERIFY(list->isEnabled());
        QCOMPARE(storedTable("Objectif")->text(7, 6), QStringLiteral("50"));
        const auto rows = inFile("Select CC_TEXTE like '%objectif%', CC_HISTO_1, CC_HISTO_2, "
                                 "CC_HISTO_3 From Cco");
        QCOMPARE(rows[0][0].toInt(), 1);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(!QImage::fromData(rows[0][i].toByteArray()).isNull());
        // The first picture is stored as a bitmap ("BM" header), and the third differs from the
        // second.
        QVERIFY(rows[0][1].toByteArray().startsWith("BM"));
        QVERIFY(rows[0][3] != rows[0][2]);
        // No Histogramme.bmp is left in the documents folder after the pictures are written.
        QVERIFY(!QFile::exists(QDir(G_Code::DocumentsFolder).filePath("Histogramme.bmp")));
    }

    void lostGridOpensEmpty() {
        fillStudy();
        auto* list = open<TfrmListeCco>("frmListeCco");
        addFromList(list, "Objectif");
        // Nulling the stored grid makes the editor open on an empty grid, with no layout to
        // rebuild from.
        exec("Update Cco set CC_TABLEAU = null");
        refresh();
        findButton(list, "Modifier")->click();
        TfrmCco* sheet = tableSheet();
        QVERIFY(sheet);
        // No base layout: nothing from the families, no header, an empty analysis.
        QVERIFY(sheet->grille()->findText("CCO", SearchIn::Column, 1, true).y() < 0);
        sheet->pgcTaf->setCurrentIndex(1);
        QVERIFY(sheet->chtCouts->bars().isEmpty());
        // With no header to anchor on, the sub-assembly table holds only its header row.
        QCOMPARE(sheet->sousEnsembles()->rowCount(), 1);
        // "Annuler" writes nothing back, so the stored grid stays null.
        findButton(sheet, "Annuler")->click();
        QTRY_VERIFY(!tableSheet());
        QCOMPARE(inFile("Select CC_TABLEAU is null From Cco"), (QList<QVariantList>{{1}}));
    }

    void duplicateAndDelete() {
        fillStudy();
        auto* list = open<TfrmListeCco>("frmListeCco");
        // Each table gets one percentage row per sub-assembly (Moteur and Carter), which makes
        // four Cco_Cout rows for the two tables.
        addFromList(list, "Base");
        addFromList(list, "Autre");
        QCOMPARE(count("Select count(*) From Cco_Cout"), 4);
        QVERIFY(d().tblCco.locate("CC_NOM", "Base"));
        // The copy is named "Base (Copie)" and holds the same grid bytes, but gets no percentage
        // rows of its own; the count stays 4.
        findButton(list, "Dupliquer")->click();
        QCOMPARE(inFile("Select a.CC_NOM, a.CC_TABLEAU = b.CC_TABLEAU From Cco a, Cco b "
                        "Where b.CC_NOM = 'Base' and a.CC_NOM like 'Base (%'"),
                 (QList<QVariantList>{{"Base (Copie)", 1}}));
        QCOMPARE(count("Select count(*) From Cco_Cout"), 4);

        // Deleting a table takes its percentage rows with it, and only them.
        QVERIFY(d().tblCco.locate("CC_NOM", "Base"));
        const QString base = d().tblCco.value("CC_COMPTEUR").toString();
        // A "no" answer deletes nothing, so three tables remain.
        prompts->no();
        findButton(list, "Supprimer")->click();
        QCOMPARE(count("Select count(*) From Cco"), 3);
        // A "yes" answer deletes Base and its two percentage rows, leaving Autre's two.
        prompts->yes();
        findButton(list, "Supprimer")->click();
        QCOMPARE(prompts->shown.last().text,
                 QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?"));
        QCOMPARE(inFile("Select CC_NOM From Cco Order by CC_NOM"),
                 (QList<QVariantList>{{"Autre"}, {"Base (Copie)"}}));
        QCOMPARE(count("Select count(*) From Cco_Cout Where OC_CCO = " + base), 0);
        QCOMPARE(count("Select count(*) From Cco_Cout"), 2);
        // The function-cost tables are not touched.
        QCOMPARE(count("Select count(*) From Taf"), 0);
    }
};

// Creates the application object that the sheets and dialogs need, then runs every private slot as
// a test.
QTEST_MAIN(TestCost)
#include "test_cost.moc"
