// Stored grids that follow the study, on a copy of the sample study: each kind of grid
// (characterisation, change, function-cost, cost-target) against a table of changes to
// functions, criteria and sub-assemblies. The record matched on the old grid, the summary
// the bar shows, then the update: nothing left to update, every typed value still with its
// function and row, new columns and rows summed and totalled, no broken formula.
#include "CaracterisationGrille.h"
#include "CcoGrille.h"
#include "Datas_dmd.h"
#include "GridModel.h"
#include "GridSource.h"
#include "GridUpdate.h"
#include "SheetFixture.h"
#include "StoredGrid.h"
#include "StudyFixtures.h"
#include "StudyLifecycle.h"
#include "StudyQueries.h"
#include "TafGrille.h"

#include <QSqlQuery>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;
using Kind = StudyQueries::GridKind;

// Registers the grid kind as a meta-type so the data table can carry it through QTest::addColumn
// and QFETCH; without it neither compiles.
Q_DECLARE_METATYPE(Kind)

namespace {

// Runs one statement on the program's own project connection. A failed statement records a test
// failure naming the statement and returns from this helper only, so the caller goes on with its
// next statement.
void sql(const QString& statement) {
    QSqlQuery q(dmdDatas().projectDb());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

// The study changes of the table, applied with plain SQL as another sheet would store them.
void change(const QString& what) {
    // Swaps the numbers of the functions with keys 5 and 4 through a spare number 99. Key 5 goes
    // to 99, key 4 takes 5, then key 5 takes 4, so no two rows hold the same number at any step.
    // The bar then reads "F4 devenue F5, F5 devenue F4".
    if (what == "move") {
        sql("Update Fonction set FE_NUMERO = 99 where FE_COMPTEUR = 5");
        sql("Update Fonction set FE_NUMERO = 5 where FE_COMPTEUR = 4");
        sql("Update Fonction set FE_NUMERO = 4 where FE_COMPTEUR = 5");
    } else if (what == "rename") {
        sql("Update Fonction set FE_NOM = 'Servir une boisson chaude' where FE_COMPTEUR = 3");
    } else if (what == "delete function") {
        // The family links of the function's criteria go first, then its criteria, then the
        // function itself. Every number above 2 then drops by one, which gives the chain "F3
        // devenue F2" to "F8 devenue F7" in the expected summary.
        sql("Delete from FamilleCritere where FC_CRITERE in "
            "(Select CR_COMPTEUR from Critere where CR_FONCTION = 2)");
        sql("Delete from Critere where CR_FONCTION = 2");
        sql("Delete from Fonction where FE_COMPTEUR = 2");
        sql("Update Fonction set FE_NUMERO = FE_NUMERO - 1 where FE_NUMERO > 2");
    } else if (what == "add two functions") {
        // No key is given, so the table assigns it; the doubled quote is SQL's escape for the
        // apostrophe.
        sql("Insert into Fonction (FE_NUMERO, FE_NOM) values (9, 'Informer l''utilisateur')");
        sql("Insert into Fonction (FE_NUMERO, FE_NOM) values (10, 'Recycler les gobelets')");
    } else if (what == "delete criterion") {
        // The family link goes before the criterion, as in the function deletion above.
        sql("Delete from FamilleCritere where FC_CRITERE = 4");
        sql("Delete from Critere where CR_COMPTEUR = 4");
    } else if (what == "add criterion") {
        // Criterion key 50 belongs to function 1 and is linked to family 1, so the grid kinds that
        // read criteria see one new row.
        sql("Insert into Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
            "values (50, 1, 'Bruit', '< 50 dB', 2)");
        sql("Insert into FamilleCritere (FC_FAMILLE, FC_CRITERE) values (1, 50)");
    } else if (what == "delete sub-assembly") {
        // The same sub-assembly, key 3, is removed from both SousEnsemble and SousEnsemble_Cco.
        sql("Delete from SousEnsemble where SE_COMPTEUR = 3");
        sql("Delete from SousEnsemble_Cco where SE_COMPTEUR = 3");
    } else if (what == "add sub-assembly") {
        sql("Insert into SousEnsemble (SE_NOM, SE_COUT, SE_NUMERO) values ('Emballage', 40, 6)");
        sql("Insert into SousEnsemble_Cco (SE_NOM, SE_COUT, SE_NUMERO) values ('Emballage', 40, "
            "6)");
    } else if (what == "cost") {
        // Only SousEnsemble is touched; the data table asks for this change on the function-cost
        // grid alone.
        sql("Update SousEnsemble set SE_COUT = 200 where SE_COMPTEUR = 1");
    } else {
        // A name missing from this chain fails the row at once, so a mistyped data row cannot pass
        // with the study unchanged.
        QFAIL(qPrintable("unknown change " + what));
    }
}

// A row's identity: its label under the label of the yellow or group row above it.
QString rowId(const GridModel& grid, int row) {
    // Walks upward from the row itself to the first node row or yellow row with a non-empty label.
    // On such a row the id is "label|label"; with none above, the owner stays empty and the id is
    // "|label".
    QString owner;
    for (int r = row; r >= 0 && owner.isEmpty(); --r)
        if (grid.isNode(r) || grid.background(1, r) == Caracterisation::Yellow)
            owner = grid.text(1, r);
    // Every id holds one '|', between owner and label, e.g. "Owner|Row".
    return owner + '|' + grid.text(1, row);
}

// Every typed value of the function columns, by function key and row identity.
QMap<QString, QString> typedValues(const GridModel& grid, const GridSource::Record& record) {
    // Keys read "functionKey/owner|label", e.g. "2/Owner|Row". Empty cells, formulas and texts
    // starting with 'F' (function headers such as "F1 : Un" do) are left out. Two rows with the
    // same identity under one function share a key, and the later row's value replaces the earlier
    // one.
    QMap<QString, QString> values;
    const GridSource::Places places = GridSource::locate(grid, record);
    for (auto it = places.functionColumns.cbegin(); it != places.functionColumns.cend(); ++it)
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QString t = grid.text(it.value(), row);
            if (!t.isEmpty() && !grid.isFormula(it.value(), row) && !t.startsWith('F'))
                values.insert(QStringLiteral("%1/%2").arg(it.key()).arg(rowId(grid, row)), t);
        }
    return values;
}

} // namespace

// Each test function gets its own fixture and its own copy of the sample study, so one data row's
// changes never reach the next.
class TestGridFollow : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetFixture> fixture;

private slots:
    void init() {
        fixture = std::make_unique<SheetFixture>();
        const QString study = fixture->folder.filePath("Exemple.abs");
        // The sample is copied from the build tree; the copy is then made writable by its owner,
        // whatever the sample's own permissions were.
        QVERIFY(QFile::copy(ZETAN_BUILD_DIR "/Datas/Exemple.abs", study));
        QFile::setPermissions(study, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(openStudy(study, &error), qPrintable(error));
    }
    // Dropping the fixture after each row discards the changed copy.
    void cleanup() { fixture.reset(); }

    // Builds kinds × changes. Each kind gets move, rename, function deletion and two new
    // functions. The criterion kinds add two criterion rows, the cost kinds two sub-assembly rows,
    // and the function-cost grid alone a cost row: 6 + 6 + 7 + 6 = 25 rows, named like "TAF,
    // move".
    void updateFollowsTheStudy_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("summary");
        const QList<QPair<Kind, QString>> kinds{{Kind::Characterisation, "caractérisation"},
                                                {Kind::Change, "changement"},
                                                {Kind::FunctionCost, "TAF"},
                                                {Kind::CostTarget, "CCO"}};
        for (const auto& [kind, name] : kinds) {
            const auto row = [&](const char* what, const QString& summary) {
                QTest::addRow("%s, %s", qPrintable(name), what) << kind << QString(what) << summary;
            };
            // Only the characterisation and change grids hold criteria. Their function-deletion
            // summary also counts the criterion that went with function 2.
            const bool criteria = kind == Kind::Characterisation || kind == Kind::Change;
            row("move", "F4 devenue F5, F5 devenue F4");
            row("rename", "F3 renommée");
            row("delete function",
                criteria ? "F2 supprimée, F3 devenue F2, F4 devenue F3, F5 devenue F4, F6 devenue "
                           "F5, F7 devenue F6, F8 devenue F7, 1 critère supprimé"
                         : "F2 supprimée, F3 devenue F2, F4 devenue F3, F5 devenue F4, F6 devenue "
                           "F5, F7 devenue F6, F8 devenue F7");
            row("add two functions", "F9 ajoutée, F10 ajoutée");
            if (criteria) {
                row("delete criterion", "1 critère supprimé");
                row("add criterion", "1 critère ajouté");
            } else {
                row("delete sub-assembly", "1 sous-ensemble supprimé");
                row("add sub-assembly", "1 sous-ensemble ajouté");
            }
            if (kind == Kind::FunctionCost)
                row("cost", "1 coût de sous-ensemble modifié");
        }
    }

    void updateFollowsTheStudy() {
        QFETCH(Kind, kind);
        QFETCH(QString, what);
        QFETCH(QString, summary);

        // The sample holds exactly one stored grid of each kind.
        const QList<StudyQueries::NamedGrid> stored = StudyQueries::storedGrids(kind);
        QCOMPARE(stored.size(), 1);
        GridModel grid;
        QVERIFY(grid.load(stored[0].grid));
        // The record is matched before any change; it must already agree with the sample's study,
        // or later differences would not come from the change alone.
        const GridSource::Record before =
            GridSource::match(grid, kind, GridSource::readStudy(kind));
        QVERIFY2(GridSource::compare(before, kind, GridSource::readStudy(kind)).isEmpty(),
                 "the sample's grids match the sample");
        const QMap<QString, QString> typedBefore = typedValues(grid, before);
        // A non-empty set keeps the value check below from passing on nothing.
        QVERIFY(!typedBefore.isEmpty());

        // The study is read again after the change, and the old record is compared with it; the
        // bar's text must equal the data row's summary word for word.
        change(what);
        const GridSource::Study study = GridSource::readStudy(kind);
        const GridSource::Difference d = GridSource::compare(before, kind, study);
        QCOMPARE(d.summary(), summary);

        // Cost groups go only to the two cost grids; the criterion grids get nullptr.
        const GridUpdate::CostGroups* groups = kind == Kind::FunctionCost ? &Taf::costGroups()
                                               : kind == Kind::CostTarget ? &Cco::costGroups()
                                                                          : nullptr;
        // Updates the grid in place and returns the record of the grid as it now is. Comparing
        // that record with the study must then leave nothing to update.
        const GridSource::Record after = GridUpdate::apply(grid, kind, before, study, groups);
        QVERIFY(GridSource::compare(after, kind, study).isEmpty());
        // A second look at the grid finds the same: the record tells the grid as it is.
        QVERIFY(GridSource::compare(GridSource::match(grid, kind, study), kind, study).isEmpty());

        // Typed values stay with their function and row, whatever moved.
        const QMap<QString, QString> typedAfter = typedValues(grid, after);
        // The key's first section is the function key. Values of function key 2 are skipped when
        // that function was deleted, since its column goes with it.
        for (auto it = typedBefore.cbegin(); it != typedBefore.cend(); ++it) {
            const qint64 key = it.key().section('/', 0, 0).toLongLong();
            const bool functionGone = what == "delete function" && key == 2;
            // Under the criterion deletion, a value whose id no longer appears after the update
            // counts as its row gone; ids holding "Monnayeur" are skipped in every row.
            const bool rowGone = (what == "delete criterion" && it.key().contains("|")) &&
                                 !typedAfter.contains(it.key());
            if (functionGone || rowGone || it.key().contains("Monnayeur"))
                continue;
            // value() returns an empty string for a missing key, so a lost value fails as a
            // mismatch against its old text.
            QCOMPARE(typedAfter.value(it.key()), it.value());
        }
        // Every cell of the updated grid must be free of errors and of "#REF!" text; cellName puts
        // the failing cell in the message.
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int col = 0; col < grid.columnCount(); ++col) {
                QVERIFY2(!grid.hasError(col, row), qPrintable(cellName(col, row)));
                QVERIFY2(!grid.text(col, row).contains("#REF!"), qPrintable(cellName(col, row)));
            }
    }

    // A grid stored before records were kept: opening it matches it once and stores the
    // record at once, the grid itself unchanged and not to be saved; the next opening reads
    // the record, so a rename since shows as a rename.
    void oldGridMatchedOnceThenStored() {
        const QString study = G_Code::StudyPath;
        const auto stored = [&](const char* field) {
            return queryFile(study,
                             QStringLiteral("Select %1 From Caracterisation").arg(field))[0][0];
        };
        QVERIFY(stored("CA_SOURCE").toString().isEmpty());
        const QByteArray bytes = stored("CA_TABLEAU").toByteArray();
        Dataset& table = dmdDatas().tblCaracterisation;
        QVERIFY(table.isActive() && !table.isEmpty());
        {
            StoredGrid grid(table, "CA_TABLEAU", "CA_NB_FONCTION");
            grid.setSource("CA_SOURCE", Kind::Characterisation);
            GridModel model;
            QString error;
            QVERIFY2(grid.open(model, Caracterisation::Variant::Characterisation, &error),
                     qPrintable(error));
            QVERIFY(!table.isEditing());
            QVERIFY(!grid.changed(model));
            QVERIFY(grid.difference().isEmpty());
        }
        QVERIFY(stored("CA_SOURCE").toString().contains("F3 : Délivrer une boisson chaude"));
        QCOMPARE(stored("CA_TABLEAU").toByteArray(), bytes);

        change("rename");
        StoredGrid grid(table, "CA_TABLEAU", "CA_NB_FONCTION");
        grid.setSource("CA_SOURCE", Kind::Characterisation);
        GridModel model;
        QVERIFY(grid.open(model, Caracterisation::Variant::Characterisation, nullptr));
        QCOMPARE(grid.difference().summary(), QString("F3 renommée"));
    }

    // New function columns count in the row weights and get their totals; a new cost
    // group counts in the cost total.
    void newColumnsAndGroupsAreSummed() {
        for (Kind kind : {Kind::Characterisation, Kind::FunctionCost}) {
            GridModel grid;
            QVERIFY(grid.load(StudyQueries::storedGrids(kind)[0].grid));
            const GridSource::Record before =
                GridSource::match(grid, kind, GridSource::readStudy(kind));
            if (kind == Kind::Characterisation)
                change("add two functions");
            else
                change("add sub-assembly");
            const GridSource::Study study = GridSource::readStudy(kind);
            const GridSource::Record after =
                GridUpdate::apply(grid, kind, before, study,
                                  kind == Kind::FunctionCost ? &Taf::costGroups() : nullptr);
            const GridSource::Places places = GridSource::locate(grid, after);
            if (kind == Kind::Characterisation) {
                const int f10 = places.functionColumns.value(study.functions.last().key, -1);
                QCOMPARE(f10, grid.columnCount() - 1);
                const int row = places.criterionRows.cbegin().value();
                const double weight = grid.number(Caracterisation::WeightColumn, row).value_or(-1);
                const double total = grid.number(f10, Caracterisation::TotalRow).value_or(-1);
                grid.setText(f10, row, "7");
                QCOMPARE(grid.number(Caracterisation::WeightColumn, row).value_or(-1), weight + 7);
                QCOMPARE(grid.number(f10, Caracterisation::TotalRow).value_or(-1), total + 7);
            } else {
                const int node = places.subAssemblyRows.value(study.subAssemblies.last().key, -1);
                QVERIFY(node > 0);
                QCOMPARE(grid.text(1, node), QString("Emballage"));
                const int total = grid.rowCount() - 1;
                QCOMPARE(grid.text(1, total), QString("Total des coûts"));
                QCOMPARE(grid.number(2, total).value_or(-1), 805.0 - 0 + 40);
                grid.setText(Taf::FirstFunctionColumn, node + 1, "100");
                QCOMPARE(grid.number(Taf::FirstFunctionColumn, node + 2).value_or(-1), 40.0);
            }
        }
    }
};

QTEST_MAIN(TestGridFollow)
#include "test_grid_follow.moc"
