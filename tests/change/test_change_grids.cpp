// The change-grid layouts and mission rows on plain grids, and the change sheets, the
// new-grid dialog and the mission forms driven through their buttons on a real study file.
#include "CaracterisationGrille.h"
#include "ChangementGrille.h"
#include "DataGrid.h"
#include "FailureScope.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "LibreOffice.h"
#include "MissionForm.h"
#include "MouseClick.h"
#include "NewGridBuilder.h"
#include "PopupMenuKeys.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "frmAjoutChangement.h"
#include "frmChangement.h"
#include "frmExportMasque.h"
#include "frmListeChangement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;
using StudyQueries::CriteriaFamily;
using StudyQueries::StudyFunction;

namespace {

// Three functions and the sample families (two and one criteria): rows 0 to 7.
QByteArray characterisationGrid() {
    // Column 7, row 4 holds "2", so copies of this grid can be told from a freshly built one;
    // after layout, the sum in column 7, row 2 comes to 2.
    GridModel grid;
    Caracterisation::buildBaseGrid(grid, numberedFunctions(3), sampleFamilies());
    grid.setText(7, 4, "2");
    return grid.save();
}

// What LibreOffice reads in a document, as plain text.
QString documentText(const QString& path, const QString& outDir) {
    // LibreOffice converts the document to UTF-8 plain text inside outDir, and that text is
    // returned for searching.
    return convertedText(path, kUtf8TextFilter, "txt", outDir);
}

// Runs `act` on the next modal dialog once it is shown.
template <class Dialog> void whenShown(QObject* context, std::function<void(Dialog*)> act) {
    // A zero-delay single shot fires when the event loop next turns, which for a modal dialog is
    // inside the dialog's own loop, so whenShown must be called before the step that opens the
    // dialog. If no modal dialog of that type is active, the case fails.
    QTimer::singleShot(0, context, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
    });
}

} // namespace

// Each case opens a study in init and ends it in cleanup, so rows added by fillStudy and
// addCharacterisation last for that case only.
class TestChangeGrids : public SheetTest {
    Q_OBJECT

    // Three functions, two families and the object "Machine à café".
    void fillStudy() {
        addSampleFunctions(d());
        addSampleCriteria(d());
        // Objet is emptied before its one row is inserted, so the exported forms can be searched
        // for that single object text.
        exec("Delete from Objet");
        exec("Insert into Objet (OB_TEXTE) values ('Machine à café')");
        refresh();
    }
    // A saved characterisation grid (rows 0 to 7) with an unusual counter.
    void addCharacterisation(const QString& name, const QVariant& grid = characterisationGrid()) {
        // The grid bytes go into CA_TABLEAU and the counter 3 into CA_NB_FONCTION.
        exec("Insert into Caracterisation (CA_NOM, CA_NB_FONCTION, CA_TABLEAU) values (?, 3, ?)",
             {name, grid});
        refresh();
    }
    QList<QVariantList> changeRows() {
        // Ordered by CH_COMPTEUR, so index 0 is the first change grid written; the columns are
        // name, characterisation key, function counter and grid bytes.
        return queryFile(G_Code::StudyPath,
                         "Select CH_NOM, CH_CARACTERISATION, CH_NB_FONCTION, CH_TABLEAU "
                         "From Changement Order by CH_COMPTEUR");
    }
    std::unique_ptr<GridModel> storedChange(int index) {
        auto grid = std::make_unique<GridModel>();
        const auto rows = changeRows();
        // With no row at index, an empty grid comes back, so a missing row fails on a cell check
        // rather than by indexing past the list.
        if (index < rows.size())
            grid->load(rows[index][3].toByteArray());
        return grid;
    }
    TfrmChangement* changeSheet() {
        // Null once no sheet of that name is open; the QTRY_VERIFY checks wait for this after
        // "Valider" or "Annuler".
        return qobject_cast<TfrmChangement*>(onglets->findSheet("frmChangement"));
    }
    // The mission rows of a grid from `first`: (text, is a node) pairs.
    static QList<QPair<QString, bool>> rowsFrom(const GridModel& grid, int first) {
        QList<QPair<QString, bool>> rows;
        for (int row = first; row < grid.rowCount(); ++row)
            rows.append({grid.text(1, row), grid.isNode(row)});
        return rows;
    }
    // A change grid made without a model, stored, and open in its sheet.
    TfrmChangement* openNewChangeGrid(TfrmListeChangement& liste) {
        // The dialog is answered from the event loop as "Ajouter" opens it: named "Projet", with
        // no model. Null unless exactly one change row then exists; otherwise "Modifier" opens
        // that row in its sheet.
        whenShown<TfrmAjoutChangement>(this, [](TfrmAjoutChangement* dialog) {
            dialog->edtNom->setText("Projet");
            dialog->chkSansGrille->setChecked(true);
            dialog->btnValider->click();
        });
        findButton(&liste, "Ajouter")->click();
        if (changeRows().size() != 1)
            return nullptr;
        findButton(&liste, "Modifier")->click();
        return changeSheet();
    }

private slots:
    void init() { QVERIFY(startStudy()); }
    void cleanup() { endStudy(); }

    // --- layouts, on plain grids ---

    void layoutFromACharacterisationGrid() {
        GridModel grid;
        NewGrid::initWorkGrid(grid);
        NewGrid::ModelGrid model{5, "Grille", 42, characterisationGrid()};
        // The model's counter, 42, comes back unchanged. The copy takes rows 0 to 7, row 8 is
        // blank, the header is row 9, row 10 is blank and the missions fill rows 11 to 14, so 15
        // rows; seven columns plus three function columns give 10.
        QCOMPARE(Changement::layOutWithModel(grid, model, {}, {}), qint64(42));

        QCOMPARE(grid.rowCount(), 15);
        QCOMPARE(grid.columnCount(), 10);
        // The copy, down to its last criterion row, with its formulas, values and colours.
        QCOMPARE(grid.text(1, 7), QString("Chocs"));
        QCOMPARE(grid.text(6, 4), QString("=SUM(G4:I4)"));
        QCOMPARE(grid.text(7, 2), QString("=SUM(G3:G7)"));
        QCOMPARE(grid.number(7, 2), std::optional<double>(2));
        QCOMPARE(grid.background(1, 3), Caracterisation::Yellow);
        QVERIFY(grid.isNode(3));
        QVERIFY(grid.autoRecalculate());
        for (int row : {8, 10})
            for (int col = 0; col < grid.columnCount(); ++col)
                QVERIFY(grid.text(col, row).isEmpty());

        // The change header in row 9.
        QCOMPARE(grid.rowHeight(9), grid.rowHeight(1));
        for (int col = 0; col < grid.columnCount(); ++col)
            QCOMPARE(grid.background(col, 9), Caracterisation::Grey);
        const QMap<int, QString> header{{1, "PROJET DE CHANGEMENT"},
                                        {4, "Ressources matérielles"},
                                        {5, "Ressources humaines"},
                                        {7, "F1 : Fonction 1"},
                                        {9, "F3 : Fonction 3"}};
        for (auto it = header.begin(); it != header.end(); ++it) {
            QCOMPARE(grid.text(it.key(), 9), it.value());
            QVERIFY(grid.isBold(it.key(), 9));
            QCOMPARE(grid.alignment(it.key(), 9), CellAlignment::Centre);
        }
        QVERIFY(grid.text(2, 9).isEmpty());

        const QList<QPair<QString, bool>> missions{{"MISSION 0", true},
                                                   {"Groupe de pilotage", false},
                                                   {"MISSION 1", true},
                                                   {"A faire", false}};
        // Each mission is a node spanning itself and one detail, so the missions sit at rows 11
        // and 13; only the nodes are yellow.
        QCOMPARE(rowsFrom(grid, 11), missions);
        QCOMPARE(grid.nodeSpan(11), 2);
        QCOMPARE(grid.nodeSpan(13), 2);
        QCOMPARE(grid.background(1, 11), Caracterisation::Yellow);
        QCOMPARE(grid.background(1, 13), Caracterisation::Yellow);
        QVERIFY(!grid.background(1, 14).isValid());
    }

    // Without a model, the header moves up to row 1 and the missions start at row 3, so rows 0 to
    // 6 make 7 rows.
    void layoutWithoutACharacterisationGrid() {
        GridModel grid;
        NewGrid::initWorkGrid(grid);
        Changement::layOutWithoutModel(grid, numberedFunctions(3));
        QCOMPARE(grid.columnCount(), 10);
        QCOMPARE(grid.rowCount(), 7);
        QCOMPARE(grid.columnWidth(0), 30);
        QCOMPARE(grid.columnWidth(1), 200);
        QCOMPARE(grid.rowHeight(1), 50);
        QCOMPARE(grid.text(1, 1), QString("PROJET DE CHANGEMENT"));
        QCOMPARE(grid.text(4, 1), QString("Ressources matérielles"));
        QCOMPARE(grid.text(5, 1), QString("Ressources humaines"));
        // Function n's column is 6 + n, so column 7 reads "F1 : Fonction 1" and column 9 reads "F3
        // : Fonction 3".
        for (int col = 7; col <= 9; ++col)
            QCOMPARE(grid.text(col, 1), QString("F%1 : Fonction %1").arg(col - 6));
        for (int col = 0; col < 10; ++col) {
            QCOMPARE(grid.background(col, 1), Caracterisation::Grey);
            QVERIFY(grid.text(col, 2).isEmpty());
        }
        const QList<QPair<QString, bool>> missions{{"MISSION 0", true},
                                                   {"Groupe de pilotage", false},
                                                   {"MISSION 1", true},
                                                   {"A faire", false}};
        QCOMPARE(rowsFrom(grid, 3), missions);

        // No function: the header still fits the seven columns.
        GridModel empty;
        NewGrid::initWorkGrid(empty);
        Changement::layOutWithoutModel(empty, {});
        QCOMPARE(empty.columnCount(), 7);
        QCOMPARE(empty.text(5, 1), QString("Ressources humaines"));
        QCOMPARE(rowsFrom(empty, 3), missions);
    }

    // An empty stored grid and bytes that are no grid are both replaced by the base grid built
    // from the functions and families; only the damaged one sets the error.
    void modelNeverSavedOrDamagedGetsItsBaseGridFirst_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("jamais enregistrée") << QByteArray() << false;
        QTest::newRow("abîmée") << QByteArray("pas une grille") << true;
    }
    void modelNeverSavedOrDamagedGetsItsBaseGridFirst() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, damaged);
        GridModel grid;
        NewGrid::initWorkGrid(grid);
        QString error;
        NewGrid::ModelGrid model{5, "Grille", 0, stored};
        // The counter of the columns built, not the model's stale one.
        QCOMPARE(Changement::layOutWithModel(grid, model, numberedFunctions(3), sampleFamilies(),
                                             &error),
                 qint64(3));
        QCOMPARE(!error.isEmpty(), damaged);
        // The built base grid takes rows 0 to 7, so the header lands on row 9 and MISSION 1 on row
        // 13, after MISSION 0 and its detail at rows 11 and 12.
        QCOMPARE(grid.columnCount(), 10);
        QCOMPARE(grid.text(1, 7), QString("Chocs"));
        QCOMPARE(grid.text(1, 9), QString("PROJET DE CHANGEMENT"));
        QCOMPARE(grid.text(1, 13), QString("MISSION 1"));
    }

    // One function gives MISSION 0 at row 3 with its detail at row 4, and MISSION 1 at row 5 with
    // its detail at row 6.
    void missionsAndDetails() {
        GridModel grid;
        Changement::layOutWithoutModel(grid, numberedFunctions(1));
        // A collapsed mission is opened before the new one is appended.
        grid.setCollapsed(3, true);
        // The new mission is appended at row 7, with its "A faire" detail at row 8, making 9 rows.
        const int etude = Changement::addMission(grid, "Etude");
        QCOMPARE(etude, 7);
        QVERIFY(!grid.isCollapsed(3));
        QCOMPARE(grid.rowCount(), 9);
        QVERIFY(grid.isNode(7));
        QCOMPARE(grid.background(1, 7), Caracterisation::Yellow);
        QCOMPARE(grid.text(1, 8), QString("A faire"));
        QCOMPARE(grid.parentNode(8), 7);

        // MISSION 0 (row 3) with a second detail, then a third after it.
        QCOMPARE(Changement::addDetail(grid, 3), 5);
        grid.setText(1, 5, "Deuxième");
        QCOMPARE(Changement::addDetail(grid, 3), 6);
        QCOMPARE(grid.nodeSpan(3), 4);
        QCOMPARE(grid.text(1, 5), QString("Deuxième"));
        QCOMPARE(grid.text(1, 7), QString("MISSION 1"));
        // A detail row (4) and a row that is no mission (2) take no detail, so both give -1.
        QCOMPARE(Changement::addDetail(grid, 4), -1);
        QCOMPARE(Changement::addDetail(grid, 2), -1);

        // The node row itself cannot be removed. Removing detail row 5 shrinks the span to 3 and
        // moves MISSION 1 back up to row 6.
        QVERIFY(!Changement::removeDetail(grid, 3));
        QVERIFY(Changement::removeDetail(grid, 5));
        QCOMPARE(grid.nodeSpan(3), 3);
        QCOMPARE(grid.text(1, 4), QString("Groupe de pilotage"));
        QCOMPARE(grid.text(1, 6), QString("MISSION 1"));
        // The change header is no mission's detail.
        QVERIFY(!Changement::removeDetail(grid, 1));
        QCOMPARE(grid.text(1, 1), QString("PROJET DE CHANGEMENT"));
    }

    // Forms are read from a start row and a column. Each form gives a title and its rows: the
    // detail, followed by an empty non-detail row.
    void formsFromAMission() {
        GridModel grid;
        Changement::layOutWithoutModel(grid, numberedFunctions(1));
        grid.setText(2, 3, "M0 colonne 2");
        grid.setText(2, 4, "Détail colonne 2");
        using MissionForm::FormRow;
        const QList<FormRow> gdp{{true, "Groupe de pilotage"}, {false, ""}};
        const QList<FormRow> aFaire{{true, "A faire"}, {false, ""}};

        // From row 3 both missions are read; from row 5, MISSION 1's row, only that one is.
        auto forms = MissionForm::missionsFrom(grid, 3, 1);
        QCOMPARE(forms.size(), 2);
        QCOMPARE(forms[0].title, QString("MISSION 0"));
        QCOMPARE(forms[1].title, QString("MISSION 1"));
        for (int i = 0; i < 2; ++i) {
            const QList<FormRow>& expected = i == 0 ? gdp : aFaire;
            QCOMPARE(forms[i].rows.size(), expected.size());
            for (int r = 0; r < expected.size(); ++r) {
                QCOMPARE(forms[i].rows[r].detail, expected[r].detail);
                QCOMPARE(forms[i].rows[r].text, expected[r].text);
            }
        }

        forms = MissionForm::missionsFrom(grid, 5, 1);
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].title, QString("MISSION 1"));

        // Column 2 supplies both titles and details: MISSION 0 takes the texts set in column 2,
        // while MISSION 1 has none there, so its title is empty.
        forms = MissionForm::missionsFrom(grid, 3, 2);
        QCOMPARE(forms[0].title, QString("M0 colonne 2"));
        QCOMPARE(forms[0].rows[0].text, QString("Détail colonne 2"));
        QVERIFY(forms[1].title.isEmpty());

        // The form for number n is SP<n>.doc in the given folder.
        QCOMPARE(MissionForm::fileName("/tmp/fiches", 2), QString("/tmp/fiches/SP2.doc"));
    }

    // --- the dialog, on a study file ---

    void dialogChoices() {
        // The characterisation with a null name is left out of the choices, so with one named grid
        // that grid is the only entry and is preselected.
        fillStudy();
        exec("Insert into Caracterisation (CA_NOM) values (null)");
        addCharacterisation("Seule");
        {
            TfrmAjoutChangement dialog;
            QCOMPARE(dialog.cbxModele->count(), 1);
            QCOMPARE(dialog.cbxModele->currentText(), QString("Seule"));
        }
        // With two grids none is preselected, and "Autre", added last, is listed first.
        addCharacterisation("Autre");
        TfrmAjoutChangement dialog;
        QCOMPARE(dialog.cbxModele->count(), 2);
        QCOMPARE(dialog.cbxModele->itemText(0), QString("Autre"));
        QCOMPARE(dialog.cbxModele->currentIndex(), -1);

        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Nouvelle grille de changement"));
        QVERIFY(dialog.cbxModele->isVisible());
        // "Sans grille" hides both the model list and its label; unchecking it shows the list
        // again.
        dialog.chkSansGrille->setChecked(true);
        QVERIFY(!dialog.cbxModele->isVisible());
        QVERIFY(!dialog.lblModele->isVisible());
        dialog.chkSansGrille->setChecked(false);
        QVERIFY(dialog.cbxModele->isVisible());
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            QVERIFY(!b->accessibleName().isEmpty());
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            dialog.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/ajout.png");
    }

    // With no name, the name is asked for first; with a name but two grids and none chosen, a grid
    // is asked for.
    void dialogRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("sans nom") << ""
                                  << "Veuillez saisir un nom !";
        QTest::newRow("sans grille") << "Projet"
                                     << "Veuillez sélectionner une grille de caractérisation !";
    }
    void dialogRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        fillStudy();
        addCharacterisation("Une");
        addCharacterisation("Deux");
        TfrmAjoutChangement dialog;
        dialog.vfTypeGrille = "CHANGEMENT";
        dialog.edtNom->setText(name);
        dialog.show();
        dialog.btnValider->click();
        // A refusal shows its notice and keeps the dialog open with result 0, writing nothing to
        // the file or to the tblChangement dataset.
        QCOMPARE(prompts->lastNotice(), message);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QVERIFY(changeRows().isEmpty());
        QVERIFY(d().tblChangement.isEmpty());
    }

    // Three dialogs: one from the preselected model, one without a model, and one whose model is
    // deleted after the dialog was built. The third is accepted without a message and writes
    // nothing, so two rows result.
    void dialogWritesChangeGrids() {
        fillStudy();
        addCharacterisation("Modèle");
        const qint64 modelKey =
            queryFile(G_Code::StudyPath, "Select CA_COMPTEUR From Caracterisation")[0][0]
                .toLongLong();
        {
            TfrmAjoutChangement dialog;
            dialog.vfTypeGrille = "CHANGEMENT";
            dialog.edtNom->setText("Depuis le modèle");
            dialog.btnValider->click(); // the only grid is preselected
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            TfrmAjoutChangement dialog;
            dialog.edtNom->setText("Sans modèle");
            dialog.chkSansGrille->setChecked(true);
            dialog.btnValider->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // A grid deleted between the choice and "Valider": closed, nothing written.
        {
            TfrmAjoutChangement dialog;
            exec("Delete from Caracterisation");
            dialog.edtNom->setText("Perdue");
            dialog.btnValider->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QVERIFY(prompts->shown.isEmpty());
        const auto rows = changeRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][0].toString(), QString("Depuis le modèle"));
        QCOMPARE(rows[0][1].toLongLong(), modelKey);
        QCOMPARE(rows[0][2].toLongLong(), 3);
        // The copy from the model keeps the "2" at column 7, row 4 and has MISSION 0 at row 11, as
        // in layoutFromACharacterisationGrid.
        QCOMPARE(storedChange(0)->text(1, 11), QString("MISSION 0"));
        QCOMPARE(storedChange(0)->text(7, 4), QString("2"));
        QCOMPARE(rows[1][0].toString(), QString("Sans modèle"));
        // A grid made without a model stores 0 as its characterisation key.
        QCOMPARE(rows[1][1].toLongLong(), 0);
        // The highest function counter, so that opening adds no second column.
        QCOMPARE(rows[1][2].toLongLong(), 3);
        // Seven columns plus the three functions give 10, and MISSION 1 sits at row 5, as in
        // layoutWithoutACharacterisationGrid.
        QCOMPARE(storedChange(1)->columnCount(), 10);
        QCOMPARE(storedChange(1)->text(1, 5), QString("MISSION 1"));
    }

    // A writer registered for "TAF" receives the typed name and the chosen model: its name, its
    // counter 3 and its stored bytes. The dialog's title and name label follow the grid type.
    void otherGridTypesGoToTheirWriters() {
        fillStudy();
        addCharacterisation("Modèle");
        QString writtenName;
        std::optional<NewGrid::ModelGrid> writtenModel;
        NewGrid::registerWriter(
            "TAF", [&](const QString& name, const std::optional<NewGrid::ModelGrid>& model) {
                writtenName = name;
                writtenModel = model;
                return true;
            });
        TfrmAjoutChangement taf;
        taf.vfTypeGrille = "TAF";
        taf.show();
        QCOMPARE(taf.windowTitle(), QString("Nouveau TAF"));
        QCOMPARE(taf.lblNom->text(), QString("Désignation :"));
        taf.edtNom->setText("Tableau");
        taf.btnValider->click();
        QCOMPARE(taf.result(), int(QDialog::Accepted));
        QCOMPARE(writtenName, QString("Tableau"));
        QVERIFY(writtenModel);
        QCOMPARE(writtenModel->name, QString("Modèle"));
        QCOMPARE(writtenModel->functionCounter, qint64(3));
        QCOMPARE(writtenModel->table, characterisationGrid());
        // The writer is reset to an empty function before writtenName and writtenModel, which its
        // lambda captured by reference, go out of scope.
        NewGrid::registerWriter("TAF", {});

        // A failing writer: told once, the dialog stays open.
        NewGrid::registerWriter("CCO",
                                [](const QString&, const std::optional<NewGrid::ModelGrid>&) {
                                    FailureScope::report("Disque plein");
                                    return false;
                                });
        TfrmAjoutChangement cco;
        cco.vfTypeGrille = "CCO";
        cco.show();
        QCOMPARE(cco.windowTitle(), QString("Nouveau Tableau CCO"));
        cco.edtNom->setText("Cible");
        cco.chkSansGrille->setChecked(true);
        cco.btnValider->click();
        QCOMPARE(prompts->lastNotice(), QString("Disque plein"));
        QVERIFY(cco.isVisible());
        NewGrid::registerWriter("CCO", {});
        QVERIFY(changeRows().isEmpty());
    }

    // --- the sheets ---

    void listAddsThroughTheDialogAndDuplicates() {
        // While the change sheet is open the list is disabled; "Annuler" with nothing changed
        // closes the sheet, and the list comes back enabled.
        fillStudy();
        TfrmListeChangement liste;
        liste.show();
        QCOMPARE(liste.windowTitle(), QString("Liste grilles changement"));
        TfrmChangement* feuille = openNewChangeGrid(liste);
        QVERIFY(feuille);
        QVERIFY(!liste.isEnabled());
        // The builder recorded every function: opening adds no column.
        QCOMPARE(feuille->grille()->columnCount(), 10);
        QVERIFY(!feuille->hasUnsavedChanges());
        findButton(feuille, "Annuler")->click();
        QTRY_VERIFY(!changeSheet());
        QVERIFY(liste.isEnabled());

        // A non-zero characterisation key is set before duplicating, so the copy can be seen to
        // carry it over.
        exec("Update Changement set CH_CARACTERISATION = 7");
        refresh();
        findButton(&liste, "Dupliquer")->click();
        const auto rows = changeRows();
        QCOMPARE(rows.size(), 2);
        // The copy is named after the original with " (Copie)" added, and keeps its key, counter
        // and grid bytes.
        QCOMPARE(rows[1][0].toString(), QString("Projet (Copie)"));
        QCOMPARE(rows[1][1].toLongLong(), 7);
        QCOMPARE(rows[1][2], rows[0][2]);
        QCOMPARE(rows[1][3].toByteArray(), rows[0][3].toByteArray());
        QCOMPARE(liste.dbgGrille->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Désignation grille"));
    }

    // A change row with no CH_TABLEAU opens on the change form of the base grid: 8 rows, titles in
    // row 2 and no node at row 3. The sheet counts as changed, so "Valider" stores counter 3 and
    // the 8 rows.
    void emptyStoredGridOpensOnTheChangeVariantOfTheBaseGrid() {
        fillStudy();
        exec("Insert into Changement (CH_NOM) values ('Vide')");
        refresh();
        TfrmListeChangement liste;
        findButton(&liste, "Modifier")->click();
        TfrmChangement* feuille = changeSheet();
        QVERIFY(feuille);
        GridModel* grid = feuille->grille();
        // Titles in row 2, criteria as plain rows, the last criterion kept.
        QCOMPARE(grid->text(2, 2), QString("NIVEAU souhaité"));
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(grid->text(1, 7), QString("Chocs"));
        QVERIFY(!grid->isNode(3));
        QCOMPARE(grid->text(7, 2), QString("=SUM(G3:G7)"));
        QVERIFY(feuille->hasUnsavedChanges());
        findButton(feuille, "Valider")->click();
        QTRY_VERIFY(!changeSheet());
        QCOMPARE(changeRows()[0][2].toLongLong(), 3);
        QCOMPARE(storedChange(0)->rowCount(), 8);
    }

    // The change sheet has no "Grille de base" button; its grid menu starts with the two detail
    // commands and has no "Editer la fonction".
    void sheetMissionCommands() {
        fillStudy();
        TfrmListeChangement liste;
        TfrmChangement* feuille = openNewChangeGrid(liste);
        QVERIFY(feuille);
        GridModel* grid = feuille->grille();
        QVERIFY(!findButton(feuille, "Grille de base"));
        const QList<QAction*> menu = feuille->grdGrille->actions();
        QCOMPARE(menu[0]->text(), QString("Ajouter détail mission"));
        QCOMPARE(menu[1]->text(), QString("Supprimer détail mission"));
        for (QAction* a : menu)
            QVERIFY(a->text() != "Editer la fonction");

        // Cancelled or empty: nothing added.
        prompts->cancel();
        findButton(feuille, "Ajouter mission")->click();
        prompts->text("");
        findButton(feuille, "Ajouter mission")->click();
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(prompts->shown.last().kind, QString("input"));
        prompts->text("Etude");
        findButton(feuille, "Ajouter mission")->click();
        QCOMPARE(grid->rowCount(), 9);
        QCOMPARE(grid->text(1, 7), QString("Etude"));
        QCOMPARE(grid->text(1, 8), QString("A faire"));

        // Details: refused on a detail row, added after the last detail of a mission.
        grid->setCurrentCell(1, 4);
        feuille->actAjouterDetail->trigger();
        QCOMPARE(prompts->lastNotice(), QString("Vous êtes sur une ligne  de détail, veuillez "
                                                "sélectionner une ligne \"maître\" !"));
        grid->setCurrentCell(1, 3);
        feuille->actAjouterDetail->trigger();
        QCOMPARE(grid->nodeSpan(3), 3);
        grid->setText(1, 5, "Nouveau détail");

        // The current row is still a mission row, so removal is refused. On detail row 4, the "no"
        // answer keeps 10 rows and "yes" removes the row, so "Nouveau détail" moves up to row 4.
        feuille->actSupprimerDetail->trigger();
        QCOMPARE(prompts->lastNotice(), QString("Vous êtes sur une ligne \"maître\", veuillez "
                                                "sélectionner une ligne de détail !"));
        grid->setCurrentCell(1, 4);
        prompts->no();
        feuille->actSupprimerDetail->trigger();
        QCOMPARE(prompts->shown.last().text,
                 QString("Voulez-vous réellement supprimer la ligne ?"));
        QCOMPARE(grid->rowCount(), 10);
        prompts->yes();
        feuille->actSupprimerDetail->trigger();
        QCOMPARE(grid->rowCount(), 9);
        QCOMPARE(grid->text(1, 4), QString("Nouveau détail"));
        // Every scripted answer was consumed, so no expected prompt was skipped.
        QVERIFY(prompts->allAnswersUsed());

        findButton(feuille, "Valider")->click();
        QTRY_VERIFY(!changeSheet());
        const auto stored = storedChange(0);
        const QList<QPair<QString, bool>> rows{{"MISSION 0", true}, {"Nouveau détail", false},
                                               {"MISSION 1", true}, {"A faire", false},
                                               {"Etude", true},     {"A faire", false}};
        // The stored grid holds MISSION 0 with the surviving detail, then MISSION 1 and Etude,
        // each with its single detail.
        QCOMPARE(rowsFrom(*stored, 3), rows);
    }

    // Each mission command is one step: "Défaire" gives the grid back byte for byte and
    // the typing done before it can still be undone. Two of them come from the grid's menu
    // opened with the keyboard, on the current row.
    void missionCommandsUndoneWhole() {
        fillStudy();
        TfrmListeChangement liste;
        TfrmChangement* feuille = openNewChangeGrid(liste);
        QVERIFY(feuille);
        GridModel* grid = feuille->grille();
        GridView* view = feuille->grdGrille;
        // The window is shown at the first size, so the column widths checked are those a user
        // sees.
        feuille->window()->resize(1114, 740);
        feuille->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(feuille->window()));
        QAbstractButton* defaire = feuille->barGrille->button("Défaire");
        QVERIFY(defaire);

        // The change project's heading keeps its title words whole, as the top rows do.
        const QPoint heading = grid->findText("PROJET DE CHANGEMENT", SearchIn::Column, 1, true);
        QVERIFY(heading.y() > 0);
        QVERIFY(view->isTitleRow(heading.y()) && !view->isTitleRow(heading.y() + 2));
        QFont bold = view->font();
        bold.setBold(true);
        // Each title word in bold, with 6 pixels to spare, must fit the width shown for column 4,
        // so no word is broken.
        for (const char* word : {"Ressources", "matérielles", "humaines"})
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(word) + 6 <= view->shownWidth(4), word);

        grid->setCurrentCell(2, 4);
        view->setFocus();
        // The first key opens the cell's editor, which takes the rest.
        QTest::keyClicks(view, "E");
        auto* editor = view->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClicks(editor, "quipe");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(grid->text(2, 4), QString("Equipe"));

        // The grid's bytes before each command; after "Défaire" they must match exactly.
        QByteArray before = grid->save();
        prompts->text("Etude");
        clickWithMouse(feuille, "Ajouter mission");
        QCOMPARE(grid->rowCount(), 9);
        clickWithMouse(defaire);
        QCOMPARE(grid->save(), before);

        grid->setCurrentCell(1, 3);
        before = grid->save();
        // The Menu key opens the grid's context menu on the current row, MISSION 0; adding a
        // detail there gives it a span of 3.
        QMenu* menu = openMenuByKey(view, MenuKey::Menu);
        QVERIFY(menu);
        QCOMPARE(accessibleItemNames(menu).mid(0, 2),
                 (QStringList{"Ajouter détail mission", "Supprimer détail mission"}));
        QVERIFY(chooseByKeys(menu, "Ajouter détail mission"));
        QCOMPARE(grid->nodeSpan(3), 3);
        clickWithMouse(defaire);
        QCOMPARE(grid->save(), before);

        grid->setCurrentCell(1, 4);
        before = grid->save();
        prompts->yes();
        // Shift+F10 opens the same menu on detail row 4; answered "yes", the removal leaves 6
        // rows.
        menu = openMenuByKey(view, MenuKey::ShiftF10);
        QVERIFY(menu);
        QVERIFY(chooseByKeys(menu, "Supprimer détail mission"));
        QCOMPARE(grid->rowCount(), 6);
        clickWithMouse(defaire);
        QCOMPARE(grid->save(), before);

        // The last "Défaire" undoes the typing of "Equipe", after which nothing is left to undo
        // and the button is disabled.
        clickWithMouse(defaire);
        QVERIFY(grid->text(2, 4).isEmpty());
        QVERIFY(!defaire->isEnabled());
        QVERIFY(prompts->allAnswersUsed());
    }

    void exportingMissionForms() {
        fillStudy();
        addCharacterisation("Modèle");
        TfrmListeChangement liste;
        whenShown<TfrmAjoutChangement>(this, [](TfrmAjoutChangement* dialog) {
            dialog->edtNom->setText("Projet");
            dialog->btnValider->click();
        });
        findButton(&liste, "Ajouter")->click();
        findButton(&liste, "Modifier")->click();
        TfrmChangement* feuille = changeSheet();
        QVERIFY(feuille);
        GridModel* grid = feuille->grille();
        // The grid made from the model has MISSION 0 at row 11, made current so the export dialog
        // starts from it.
        QCOMPARE(grid->text(1, 11), QString("MISSION 0"));
        grid->setCurrentCell(1, 11);

        const QString dossier = fixture->folder.filePath("fiches");
        QVERIFY(QDir().mkpath(dossier));
        // A form of the same name is replaced.
        QFile old(dossier + "/SP1.doc");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ancienne fiche");
        old.close();

        QStringList log;
        // The export dialog is driven from the event loop: the folder is set, the export run and
        // the log read, then the dialog is closed with "Fermer".
        whenShown<TfrmExportMasque>(this, [&](TfrmExportMasque* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Export masques projet de changement"));
            QCOMPARE(dialog->lblSousProjet->text(), QString("MISSION 0"));
            QVERIFY(dialog->btnExporter->isEnabled());
            dialog->edtDossier->setText(dossier);
            dialog->btnExporter->click();
            log = dialog->memLog->toPlainText().split('\n');
            if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
                dialog->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/export.png");
            QCOMPARE(findButton(dialog, "Fermer"), dialog->btnFermer);
            dialog->btnFermer->click();
        });
        findButton(feuille, "Exporter masques projet")->click();
        // From MISSION 0 on, one form per mission: SP1 and SP2 for the two missions, and no SP3;
        // the folder used is kept in the settings.
        const QStringList expectedLog{"Création des fiches projet :", "  - " + dossier + "/SP1.doc",
                                      "  - " + dossier + "/SP2.doc", "Création Terminée !"};
        QCOMPARE(log, expectedLog);
        QCOMPARE(G_Code::Settings.exportFolder, dossier);
        QVERIFY(!QFile::exists(dossier + "/SP3.doc"));

        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            QFile::copy(dossier + "/SP1.doc",
                        qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/SP1.doc");
        const QString out = fixture->folder.filePath("texte");
        const QString sp1 = documentText(dossier + "/SP1.doc", out);
        const QString sp2 = documentText(dossier + "/SP2.doc", out);
        // Both forms carry the object text and the fixed headings. Each holds only its own
        // mission's detail, and SP1 no longer holds its old content.
        for (const QString& text : {sp1, sp2}) {
            QVERIFY2(text.contains("Machine à café"), qPrintable(text));
            QVERIFY(text.contains("Objet de l'étude"));
            QVERIFY(text.contains("Intitulé et descriptif du sous-projet (situation initiale et "
                                  "problème)"));
            QVERIFY(text.contains("Résultats attendus et actions du sous-projet par famille de "
                                  "critères"));
            QVERIFY(text.contains("Calendrier des actions du sous-projet"));
            QVERIFY(text.contains("Ressources financières"));
        }
        QVERIFY(sp1.contains("MISSION 0"));
        QVERIFY(sp1.contains("Groupe de pilotage"));
        QVERIFY(!sp1.contains("A faire"));
        QVERIFY(!sp1.contains("ancienne fiche"));
        QVERIFY(sp2.contains("MISSION 1"));
        QVERIFY(sp2.contains("A faire"));
        QVERIFY(!sp2.contains("Groupe de pilotage"));
    }

    // On a grid without a model, row 4 is a detail, so export is off; row 5, MISSION 1, turns it
    // on.
    void exportFolderMessages() {
        GridModel grid;
        Changement::layOutWithoutModel(grid, numberedFunctions(1));
        grid.setCurrentCell(1, 4);
        {
            TfrmExportMasque dialog(grid);
            QVERIFY(!dialog.btnExporter->isEnabled()); // a detail row
        }
        grid.setCurrentCell(1, 5);
        TfrmExportMasque dialog(grid);
        QVERIFY(dialog.btnExporter->isEnabled());
        // A folder that does not exist is refused with a notice, the log stays empty and the
        // folder is not created.
        const QString absent = fixture->folder.filePath("absent");
        dialog.edtDossier->setText(absent);
        dialog.btnExporter->click();
        QCOMPARE(prompts->lastNotice(),
                 "Le dossier \"" + absent + "\" n'existe pas, veuillez le changer !");
        QVERIFY(dialog.memLog->toPlainText().isEmpty());
        QVERIFY(!QFileInfo::exists(absent));

        // "Ouvrir" on a missing folder gives a notice and opens nothing; on an existing folder,
        // the desktop records its file URL.
        RecordingDesktop desktop;
        dialog.btnOuvrir->click();
        QCOMPARE(prompts->lastNotice(), "Le dossier \"" + absent + "\" n'existe pas !");
        QVERIFY(desktop.opened.isEmpty());
        dialog.edtDossier->setText(fixture->folder.path());
        dialog.btnOuvrir->click();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(fixture->folder.path())});

        // The picker fills the folder; Escape closes and keeps it.
        prompts->file(absent);
        dialog.btnParcourir->click();
        QCOMPARE(dialog.edtDossier->text(), absent);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(G_Code::Settings.exportFolder, absent);
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            QVERIFY(!b->accessibleName().isEmpty());
    }

    void sheetLooks() {
        fillStudy();
        addCharacterisation("Modèle");
        TfrmListeChangement liste;
        whenShown<TfrmAjoutChangement>(this, [](TfrmAjoutChangement* dialog) {
            dialog->edtNom->setText("Projet");
            dialog->btnValider->click();
        });
        findButton(&liste, "Ajouter")->click();
        findButton(&liste, "Modifier")->click();
        TfrmChangement* feuille = changeSheet();
        QVERIFY(feuille);
        feuille->window()->resize(850, 620);
        // Buttons inside the grid are left out; every other button must have an accessible name,
        // and its tool tip is shown on failure.
        for (QAbstractButton* b : feuille->findChildren<QAbstractButton*>())
            if (!feuille->grdGrille->isAncestorOf(b))
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->toolTip()));
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS")) {
            feuille->window()->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") +
                                           "/changement.png");
            QWidget page;
            page.resize(850, 620);
            auto* layout = new QVBoxLayout(&page);
            layout->addWidget(new TfrmListeChangement(&page));
            page.show();
            page.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/liste.png");
        }
    }
};

QTEST_MAIN(TestChangeGrids)
#include "test_change_grids.moc"
