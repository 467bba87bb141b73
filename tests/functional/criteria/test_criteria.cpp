// The criteria sheet, the families sheet and the new-criterion dialog, driven through
// their buttons on a real study file; what they store is read back with other SQL.
#include "DataGrid.h"
#include "FileLock.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmAjoutCritere.h"
#include "frmCritere.h"
#include "frmFamilleCritere.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Reads the study file at G_Code::StudyPath through queryFile, apart from the sheets' datasets.
QList<QVariantList> rows(const QString& sql) {
    return queryFile(G_Code::StudyPath, sql);
}

// Gives the first column of the first row, or an invalid QVariant when the query returns no row.
QVariant one(const QString& sql) {
    const auto found = rows(sql);
    return found.isEmpty() ? QVariant() : found[0].value(0);
}

// Runs statements on the study connection, then lets the shared tables read them.
void execStatements(const QStringList& statements) {
    // Each statement runs in the given order on projectDb, the connection the sheets use, and a
    // failing one fails the test.
    for (const QString& sql : statements)
        execOrFail(dmdDatas().projectDb(), sql);
    refreshStudy();
}

// Functions 1 "Servir" (key 10) and 2 "Chauffer" (key 20).
void twoFunctions() {
    // Key 20 is inserted before key 10, so a test that lands on "Servir" shows an order by number
    // and not by insertion.
    execStatements(
        {"INSERT INTO Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) VALUES (20, 2, 'Chauffer')",
         "INSERT INTO Fonction (FE_COMPTEUR, FE_NUMERO, FE_NOM) VALUES (10, 1, 'Servir')"});
}

// Column 0 of each row of lstCritere: the names of the criteria that the families sheet lists.
QStringList listed(const TfrmFamilleCritere& sheet) {
    QStringList names;
    for (int row = 0; row < sheet.lstCritere->rowCount(); ++row)
        names << sheet.lstCritere->item(row, 0)->text();
    return names;
}

// FC_CRITERE_LK of every row of tblFamilleCritere; the tests read it after changing the current
// family, whose links it then holds.
QStringList linkNames() {
    Dataset& links = dmdDatas().tblFamilleCritere;
    QStringList names;
    for (int i = 0; i < links.recordCount(); ++i)
        names << links.valueAt(i, "FC_CRITERE_LK").toString();
    return names;
}

// Types into the cell the grid has open for typing (or sets it when none is open).
void typeInGrid(DataGrid* grid, const QString& text) {
    // The open editor is found through indexWidget at the current index. A QVERIFY failing in the
    // else branch returns only from this helper, though the test is still marked failed.
    if (auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())))
        editor->setText(text);
    else
        QVERIFY(grid->model()->setData(grid->currentIndex(), text));
}

// Drives the modal dialog the next command opens.
void whenDialogOpens(std::function<void(TfrmAjoutCritere*)> drive) {
    // The click that opens the dialog blocks in its modal loop, so a zero timer is the way to run
    // code while the dialog is up; it finds the dialog as the active modal widget.
    QTimer::singleShot(0, [drive = std::move(drive)] {
        auto* dialog = qobject_cast<TfrmAjoutCritere*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        drive(dialog);
        if (dialog->isVisible())
            dialog->reject(); // never leave the test waiting
    });
}

} // namespace

// Each test opens a study in init and closes it in cleanup. Functions, criteria and families are
// put straight into the file with execStatements, and results are read back with rows and one.
class TestCriteria : public SheetTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    void criteriaSheetAddsEditsAndDeletes() {
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        // The function table is left on its last row, so landing on "Servir" shows that the sheet
        // moves to the function numbered 1 when it opens.
        d.tblFonction.last();
        TfrmCritere sheet;
        sheet.resize(850, 620);
        sheet.show();
        // The window must be active for the focus changes below to be delivered.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // Opening goes to the first function by number.
        QCOMPARE(sheet.lblFonction->text(), QString("Servir"));
        QVERIFY(sheet.lblFonction->font().bold());

        // "Ajouter" stores a row at once for function key 10 with flexibility 0, then leaves the
        // table in Edit with a focused cell editor.
        clickWithMouse(&sheet, "Ajouter");
        // Stored at once for the current function, then back in edit for typing.
        QCOMPARE(rows("SELECT CR_FONCTION, CR_FLEXIBILITE FROM Critere"),
                 (QList<QVariantList>{{10, 0}}));
        QCOMPARE(d.tblCritere.state(), Dataset::State::Edit);
        QVERIFY(sheet.dbgCritere->isEditingCell());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        typeText(editor, "Température");
        QAbstractItemModel* model = sheet.dbgCritere->model();
        // The typed name is committed to the model before the level is set directly on column 1 of
        // row 0.
        sheet.dbgCritere->commitEdits();
        QVERIFY(model->setData(model->index(0, 1), "80 °C"));
        // The flexibility cell offers 0 to 3 only.
        sheet.dbgCritere->edit(model->index(0, 2));
        // The combo is the cell editor, found as a child of the viewport; it holds four items, "0"
        // to "3", and index 2 chooses 2.
        auto* pick = sheet.dbgCritere->viewport()->findChild<QComboBox*>();
        QVERIFY(pick);
        QCOMPARE(pick->count(), 4);
        QCOMPARE(pick->itemText(3), QString("3"));
        pick->setCurrentIndex(2);
        sheet.dbgCritere->commitEdits();
        QVERIFY(sheet.hasUnsavedChanges());

        // Leaving the grid posts the row.
        sheet.dbgCritere->setFocus();
        sheet.dbgFonction->setFocus();
        // QTRY_VERIFY keeps the event loop running until the post that follows the focus change
        // has happened; the file then holds the whole row.
        QTRY_VERIFY(!d.tblCritere.isEditing());
        QCOMPARE(rows("SELECT CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE FROM Critere"),
                 (QList<QVariantList>{{10, "Température", "80 °C", 2}}));
        QVERIFY(!sheet.hasUnsavedChanges());

        // The second function has its own criteria.
        QVERIFY(d.tblFonction.next());
        QCOMPARE(sheet.lblFonction->text(), QString("Chauffer"));
        QCOMPARE(sheet.dbgCritere->model()->rowCount(), 0);
        clickWithMouse(&sheet, "Ajouter");
        typeInGrid(sheet.dbgCritere, "Durée");
        clickWithMouse(&sheet, "Enregistrer");
        QCOMPARE(one("SELECT CR_FONCTION FROM Critere WHERE CR_NOM = 'Durée'"), QVariant(20));

        // Deleting asks; the links of the criterion go with it.
        const qint64 duree = d.tblCritere.value("CR_COMPTEUR").toLongLong();
        execStatements(
            {QString("INSERT INTO FamilleCritere (FC_FAMILLE, FC_CRITERE) VALUES (1, %1)")
                 .arg(duree)});
        ScriptedPrompts prompts;
        // The refused question leaves both criteria. The accepted one removes Durée and its link,
        // leaving only Température in the file and an empty dataset for this function.
        prompts.no();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 2);
        prompts.yes();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown[0].text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));
        QCOMPARE(rows("SELECT CR_NOM FROM Critere"), (QList<QVariantList>{{"Température"}}));
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 0);
        QVERIFY(d.tblCritere.isEmpty());
        // Nothing to delete: no question.
        clickWithMouse(&sheet, "Supprimer");
        // With nothing to delete no question is asked, so the count stays at two.
        QCOMPARE(prompts.shown.size(), 2);
    }

    // No function exists, so "Ajouter" shows a notice, stores nothing and leaves the table out of
    // edit.
    void criteriaSheetWithoutFunctionAddsNothing() {
        ScriptedPrompts prompts;
        TfrmCritere sheet;
        clickWithMouse(&sheet, "Ajouter");
        QCOMPARE(prompts.notices(), QStringList{"Veuillez sélectionner une fonction !"});
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 0);
        QVERIFY(!fixture->datas.tblCritere.isEditing());
    }

    // While a name is only typed the families list stays as it was. Saving the criteria sheet, by
    // "Enregistrer" or "Valider", rebuilds it in name order.
    void criteriaSheetSaveRebuildsTheFamiliesList() {
        twoFunctions();
        TfrmFamilleCritere families;
        TfrmCritere criteria;
        QCOMPARE(listed(families), QStringList());

        clickWithMouse(&criteria, "Ajouter");
        typeInGrid(criteria.dbgCritere, "Bruit");
        QCOMPARE(listed(families), QStringList()); // not rebuilt yet
        clickWithMouse(&criteria, "Enregistrer");
        QCOMPARE(listed(families), QStringList{"Bruit"});

        clickWithMouse(&criteria, "Ajouter");
        typeInGrid(criteria.dbgCritere, "Autonomie");
        // "Valider" both saves and closes, which the spy counts through the closed signal.
        QSignalSpy closed(&criteria, &Sheet::closed);
        clickWithMouse(&criteria, "Valider");
        QCOMPARE(closed.count(), 1);
        QCOMPARE(listed(families), (QStringList{"Autonomie", "Bruit"}));

        // "Annuler" drops what was typed.
        TfrmCritere again;
        clickWithMouse(&again, "Ajouter");
        typeInGrid(again.dbgCritere, "Oublié");
        clickWithMouse(&again, "Annuler");
        QCOMPARE(one("SELECT COUNT(*) FROM Critere WHERE CR_NOM = 'Oublié'").toInt(), 0);
    }

    // Criterion 5 is linked only to family 99, which has no row, yet it is kept out of the list.
    // The four others are listed by name with level and flexibility, starting with Autonomie, "2
    // h", 3.
    void familiesCommands() {
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        execStatements(
            {"INSERT INTO Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
             "VALUES (1, 10, 'Débit', '2 l/min', 1), (2, 10, 'Bruit', '40 dB', 2), "
             "(3, 20, 'Consommation', '1 kW', 0), (4, 20, 'Autonomie', '2 h', 3), "
             "(5, 20, 'Oubli', NULL, 0)",
             // A link to a family deleted long ago still keeps its criterion out of the list.
             "INSERT INTO FamilleCritere (FC_FAMILLE, FC_CRITERE) VALUES (99, 5)"});
        ScriptedPrompts prompts;
        TfrmFamilleCritere sheet;
        QCOMPARE(listed(sheet), (QStringList{"Autonomie", "Bruit", "Consommation", "Débit"}));
        QCOMPARE(sheet.lstCritere->item(0, 1)->text(), QString("2 h"));
        QCOMPARE(sheet.lstCritere->item(0, 2)->text(), QString("3"));

        // No family: nothing is linked.
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(prompts.notices(), QStringList{"Veuillez sélectionner une famille !"});
        // The only link is still the one to family 99.
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 1);

        // Two families, named in the grid.
        for (const char* name : {"Performances", "Confort"}) {
            clickWithMouse(&sheet, "Ajouter une famille");
            QCOMPARE(d.tblFamille.state(), Dataset::State::Insert);
            // The second "Ajouter une famille" comes while the first is still in Insert; both end
            // up in the file, keys 1 and 2.
            typeInGrid(sheet.dbgFamille, name);
        }
        // Adding a criterion stores the family being typed first.
        QVERIFY(sheet.selectListedCriterion(2));
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(rows("SELECT FA_COMPTEUR, FA_NOM FROM Famille ORDER BY FA_COMPTEUR"),
                 (QList<QVariantList>{{1, "Performances"}, {2, "Confort"}}));
        QCOMPARE(rows("SELECT FC_FAMILLE, FC_CRITERE FROM FamilleCritere WHERE FC_FAMILLE < 99"),
                 (QList<QVariantList>{{2, 2}}));
        QCOMPARE(listed(sheet), (QStringList{"Autonomie", "Consommation", "Débit"}));
        // The next criterion takes the place of the one added.
        QCOMPARE(sheet.critereListe(), qint64(3));
        // A double click adds as well.
        emit sheet.lstCritere->cellDoubleClicked(sheet.lstCritere->currentRow(), 0);
        QCOMPARE(linkNames(), (QStringList{"Bruit", "Consommation"}));
        QCOMPARE(d.tblFamilleCritere.value("FC_NIVEAU_LK").toString(), QString("1 kW"));

        // Performances has no links yet. Linking criteria 1 and 4 empties the list, so the next
        // click adds nothing. Five links remain: the one to 99, two for Confort and two for
        // Performances.
        QVERIFY(d.tblFamille.first());
        QCOMPARE(linkNames(), QStringList());
        QVERIFY(sheet.selectListedCriterion(1));
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QVERIFY(sheet.selectListedCriterion(4));
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(listed(sheet), QStringList());
        // Nothing listed: nothing linked.
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 5);
        // The same criterion may also belong to a second family.
        execStatements({"INSERT INTO FamilleCritere (FC_FAMILLE, FC_CRITERE) VALUES (2, 1)"});

        // "Retirer le critère": the link goes, the criterion stays and is listed again.
        prompts.clear();
        // The link from Performances to criterion 4 is made current. The refused question keeps
        // all six links, the accepted one removes only that link, and Autonomie is listed again.
        QVERIFY(d.tblFamille.first());
        QVERIFY(d.tblFamilleCritere.locate("FC_CRITERE", 4));
        prompts.no();
        clickWithMouse(&sheet, "Retirer le critère");
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 6);
        prompts.yes();
        clickWithMouse(&sheet, "Retirer le critère");
        QCOMPARE(prompts.shown[0].text, QString("Voulez-vous réellement retirer le critère ?"));
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere WHERE FC_CRITERE = 4").toInt(), 0);
        QCOMPARE(one("SELECT CR_NOM FROM Critere WHERE CR_COMPTEUR = 4"), QVariant("Autonomie"));
        QCOMPARE(listed(sheet), QStringList{"Autonomie"});

        // "Supprimer le critère": the criterion and all its links go, its link to the other
        // family too.
        prompts.clear();
        // Criterion 1 is linked to both families; deleting it removes the criterion and both
        // links, and neither table can locate it any more.
        QVERIFY(d.tblFamilleCritere.locate("FC_CRITERE", 1));
        prompts.no();
        clickWithMouse(&sheet, "Supprimer le critère");
        QCOMPARE(one("SELECT COUNT(*) FROM Critere WHERE CR_COMPTEUR = 1").toInt(), 1);
        prompts.yes();
        clickWithMouse(&sheet, "Supprimer le critère");
        QCOMPARE(prompts.shown[0].text,
                 QString("Voulez-vous réellement supprimer définitivement le critère de la base "
                         "de données ?"));
        QCOMPARE(one("SELECT COUNT(*) FROM Critere WHERE CR_COMPTEUR = 1").toInt(), 0);
        QCOMPARE(rows("SELECT FC_FAMILLE FROM FamilleCritere WHERE FC_CRITERE = 1"),
                 QList<QVariantList>());
        QVERIFY(!d.tblListeCritere.locate("CR_COMPTEUR", 1));
        QVERIFY(!d.tblCritere.locate("CR_COMPTEUR", 1));

        // "Supprimer" under the list deletes the listed criterion.
        prompts.clear();
        // Criterion 4 is chosen in the list; after a refusal and an acceptance it is gone.
        // shown[1] is the question asked for the accepted delete.
        QVERIFY(sheet.selectListedCriterion(4));
        prompts.no();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(listed(sheet), QStringList{"Autonomie"});
        prompts.yes();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown[1].text,
                 QString("Voulez-vous réellement supprimer définitivement le critère de la base "
                         "de données ?"));
        QCOMPARE(one("SELECT COUNT(*) FROM Critere WHERE CR_COMPTEUR = 4").toInt(), 0);
        QCOMPARE(listed(sheet), QStringList());

        // "Supprimer la famille": its links first, then the family; its criteria stay and
        // are listed again, the other family keeps its links.
        prompts.clear();
        // Confort held links to criteria 2 and 3. After the yes only the family-99 link remains,
        // three criteria are left, and Bruit and Consommation are listed again. Oubli stays hidden
        // by its family-99 link. Performances becomes current, with no links.
        QVERIFY(d.tblFamille.locate("FA_NOM", "Confort"));
        prompts.no();
        clickWithMouse(&sheet, "Supprimer la famille");
        QCOMPARE(one("SELECT COUNT(*) FROM Famille").toInt(), 2);
        prompts.yes();
        clickWithMouse(&sheet, "Supprimer la famille");
        QCOMPARE(prompts.shown[0].text, QString("Voulez-vous réellement effacer la famille ?"));
        QCOMPARE(rows("SELECT FA_NOM FROM Famille"), (QList<QVariantList>{{"Performances"}}));
        QCOMPARE(rows("SELECT FC_FAMILLE, FC_CRITERE FROM FamilleCritere ORDER BY FC_COMPTEUR"),
                 (QList<QVariantList>{{99, 5}}));
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 3);
        QCOMPARE(listed(sheet), (QStringList{"Bruit", "Consommation"}));
        QCOMPARE(d.tblFamille.value("FA_NOM").toString(), QString("Performances"));
        QCOMPARE(linkNames(), QStringList());
    }

    // The criterion is appended through the shared table while the sheet is hidden. The list only
    // catches up when the sheet is shown again, and the new criterion can then be linked to the
    // only family.
    void activationShowsCriteriaEnteredMeanwhile() {
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        execStatements({"INSERT INTO Famille (FA_NOM) VALUES ('Performances')"});
        TfrmFamilleCritere sheet;
        sheet.show();
        QCOMPARE(listed(sheet), QStringList());
        sheet.hide();
        // Entered elsewhere through the shared criteria table: only the list view and
        // the lookups' source need reading again.
        QVERIFY(d.tblFonction.first());
        QVERIFY(d.tblCritere.append());
        d.tblCritere.setValue("CR_NOM", "Pression");
        QVERIFY(d.tblCritere.post());
        QCOMPARE(listed(sheet), QStringList());
        sheet.show();
        QCOMPARE(listed(sheet), QStringList{"Pression"});
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(linkNames(), QStringList{"Pression"});
    }

    // With no function chosen: flexibility starts at "0", the function label is hidden, and
    // "Valider" gives a notice. The dialog stays open with focus on the function combo and nothing
    // is stored.
    void dialogRefusesWithoutFunction() {
        twoFunctions();
        execStatements({"INSERT INTO Famille (FA_NOM) VALUES ('Performances')"});
        ScriptedPrompts prompts;
        TfrmAjoutCritere dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.cbxFlexibilite->currentText(), QString("0"));
        QVERIFY(!dialog.lblNomFonction->isVisible());
        dialog.edtDesignation->setText("Débit");
        dialog.btnValider->click();
        QCOMPARE(prompts.notices(), QStringList{"Veuillez sélectionner une fonction !"});
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.cbxFonction->hasFocus());
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 0);
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 0);
        QVERIFY(!fixture->datas.tblCritere.isEditing());

        // Choosing a function shows its wording in green.
        dialog.selectFunction(20);
        QCOMPARE(dialog.cbxFonction->currentText(), QString("2"));
        QVERIFY(dialog.lblNomFonction->isVisible());
        QCOMPARE(dialog.lblNomFonction->text(), QString("Chauffer"));
        QCOMPARE(dialog.lblNomFonction->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        dialog.btnAnnuler->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 0);
    }

    // Confort is current when the dialog is opened from the families sheet. The new criterion gets
    // key 1 and function key 20, is linked to family 2, and leaves the function table on key 20.
    void dialogCreatesACriterionOfTheFunctionInTheFamily() {
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        execStatements({"INSERT INTO Famille (FA_COMPTEUR, FA_NOM) VALUES (1, 'Performances'), "
                        "(2, 'Confort')"});
        ScriptedPrompts prompts;
        TfrmFamilleCritere sheet;
        QVERIFY(d.tblFamille.locate("FA_NOM", "Confort"));
        whenDialogOpens([](TfrmAjoutCritere* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Ajout critère"));
            dialog->selectFunction(20);
            dialog->edtDesignation->setText("Bruit");
            dialog->edtNiveau->setText("40 dB");
            dialog->cbxFlexibilite->setCurrentIndex(3);
            dialog->btnValider->click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        });
        findButton(&sheet, "Nouveau critère")->click(); // opens a modal dialog
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(rows("SELECT CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE "
                      "FROM Critere"),
                 (QList<QVariantList>{{1, 20, "Bruit", "40 dB", 3}}));
        QCOMPARE(rows("SELECT FC_FAMILLE, FC_CRITERE FROM FamilleCritere"),
                 (QList<QVariantList>{{2, 1}}));
        // The links show it at once, and it is not listed as without family.
        QCOMPARE(linkNames(), QStringList{"Bruit"});
        QCOMPARE(listed(sheet), QStringList());
        QCOMPARE(d.tblFonction.value("FE_COMPTEUR").toLongLong(), qint64(20));

        // Cancelling writes nothing.
        whenDialogOpens([](TfrmAjoutCritere* dialog) {
            dialog->selectFunction(10);
            dialog->edtDesignation->setText("Débit");
            dialog->btnAnnuler->click();
        });
        findButton(&sheet, "Nouveau critère")->click(); // opens a modal dialog
        QCOMPARE(one("SELECT COUNT(*) FROM Critere").toInt(), 1);
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 1);
    }

    // Each row names a sheet by the window title it must carry.
    void failedSaveKeepsTheSheetOpen_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::newRow("Critères") << "Critères";
        QTest::newRow("Familles de critères") << "Familles de critères";
    }

    void failedSaveKeepsTheSheetOpen() {
        QFETCH(QString, sheetName);
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        execStatements({"INSERT INTO Critere (CR_FONCTION, CR_NOM) VALUES (10, 'Débit')"});
        // busy_timeout 100 makes SQLite give up on a locked file after about 100 ms, so the locked
        // save fails quickly.
        for (QSqlDatabase db : {d.projectDb(), d.parametersDb()})
            QSqlQuery(db).exec("PRAGMA busy_timeout = 100");
        ScriptedPrompts prompts;
        std::unique_ptr<Sheet> sheet;
        QString check, expected;
        // The criteria branch edits a level in the dataset; the families branch types a family
        // name in the grid and commits it, so each sheet has unsaved changes.
        if (sheetName == "Critères") {
            sheet = std::make_unique<TfrmCritere>();
            QVERIFY(d.tblCritere.edit());
            d.tblCritere.setValue("CR_NIVEAU", "3 l/min");
            check = "SELECT CR_NIVEAU FROM Critere";
            expected = "3 l/min";
        } else {
            sheet = std::make_unique<TfrmFamilleCritere>();
            auto* families = static_cast<TfrmFamilleCritere*>(sheet.get());
            findButton(families, "Ajouter une famille")->click();
            typeInGrid(families->dbgFamille, "Performances");
            families->dbgFamille->commitEdits();
            check = "SELECT FA_NOM FROM Famille";
            expected = "Performances";
        }
        QCOMPARE(sheet->windowTitle(), sheetName);
        QSignalSpy closed(sheet.get(), &Sheet::closed);
        QVERIFY(sheet->hasUnsavedChanges());
        {
            // While the study file is held, "Valider" fails. The sheet does not close and shows
            // one error notice naming it, and the changes are kept unsaved.
            FileLock lock(G_Code::StudyPath);
            QVERIFY(lock.locked);
            findButton(sheet.get(), "Valider")->click();
            QCOMPARE(closed.count(), 0);
            QCOMPARE(prompts.notices().size(), 1);
            QCOMPARE(prompts.shown[0].kind, QString("error"));
            QVERIFY2(prompts.lastNotice().startsWith(
                         QString("Les modifications de « %1 » n'ont pas été enregistrées.")
                             .arg(sheetName)),
                     qPrintable(prompts.lastNotice()));
            QVERIFY(sheet->hasUnsavedChanges());
        }
        prompts.clear();
        // Once the lock's scope ends, the same "Valider" saves without a notice and closes the
        // sheet.
        findButton(sheet.get(), "Valider")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(one(check).toString(), expected);
    }

    // Several criteria go into a family with one command, in one transaction; several
    // are deleted with one question.
    void familiesTakeSeveralCriteriaAtOnce() {
        TdmdDatas& d = fixture->datas;
        twoFunctions();
        execStatements(
            {"INSERT INTO Critere (CR_COMPTEUR, CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) "
             "VALUES (1, 10, 'Débit', '2 l/min', 1), (2, 10, 'Bruit', '40 dB', 2), "
             "(3, 20, 'Consommation', '1 kW', 0), (4, 20, 'Autonomie', '2 h', 3), "
             "(5, 20, 'Oubli', NULL, 0)",
             "INSERT INTO Famille (FA_COMPTEUR, FA_NOM) VALUES (1, 'Performances'), "
             "(2, 'Confort')"});
        ScriptedPrompts prompts;
        TfrmFamilleCritere sheet;
        sheet.resize(900, 600);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(listed(sheet),
                 (QStringList{"Autonomie", "Bruit", "Consommation", "Débit", "Oubli"}));
        // Clicks the middle of column 0 of a row, with Ctrl or Shift when asked, as a user
        // selecting in the list would.
        const auto clickRow = [&sheet](int row, Qt::KeyboardModifiers modifiers = {}) {
            QTableWidget* list = sheet.lstCritere;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                              list->visualRect(list->model()->index(row, 0)).center());
        };
        // Counts the criteriaChanged signals sent for the commands below.
        QSignalSpy noticed(&d.events, &StudyEvents::criteriaChanged);
        QVERIFY(d.tblFamille.locate("FA_COMPTEUR", 2));

        // Rows 0, 2 and 3 are Autonomie, Consommation and Débit, keys 4, 3 and 1. They are linked
        // to Confort in that order, with one signal and no question.
        clickRow(0);
        clickRow(2, Qt::ControlModifier);
        clickRow(3, Qt::ControlModifier);
        QCOMPARE(sheet.criteresSelectionnes(), (QList<qint64>{4, 3, 1}));
        clickWithMouse(&sheet, "Ajouter le critère à la famille");
        QCOMPARE(rows("SELECT FC_FAMILLE, FC_CRITERE FROM FamilleCritere ORDER BY FC_COMPTEUR"),
                 (QList<QVariantList>{{2, 4}, {2, 3}, {2, 1}}));
        QCOMPARE(listed(sheet), (QStringList{"Bruit", "Oubli"}));
        QCOMPARE(linkNames(), (QStringList{"Autonomie", "Consommation", "Débit"}));
        QCOMPARE(d.tblFamilleCritere.value("FC_CRITERE_LK").toString(), QString("Débit"));
        QCOMPARE(noticed.count(), 1);
        QCOMPARE(prompts.shown.size(), 0);

        // The file held by another program: none of the selection is linked.
        QVERIFY(d.tblFamille.locate("FA_COMPTEUR", 1));
        // Shift from row 0 to row 1 selects Bruit and Oubli, keys 2 and 5. With the file held,
        // none of them is linked and no signal is sent.
        clickRow(0);
        clickRow(1, Qt::ShiftModifier);
        QCOMPARE(sheet.criteresSelectionnes(), (QList<qint64>{2, 5}));
        {
            FileLock lock(G_Code::StudyPath);
            QVERIFY(lock.locked);
            clickWithMouse(&sheet, "Ajouter le critère à la famille");
        }
        QCOMPARE(one("SELECT COUNT(*) FROM FamilleCritere").toInt(), 3);
        QCOMPARE(listed(sheet), (QStringList{"Bruit", "Oubli"}));
        QCOMPARE(linkNames(), QStringList());
        QCOMPARE(noticed.count(), 1);

        // "Supprimer" under the list: one question for the whole selection.
        prompts.clear();
        // One answer is queued because one question covers both criteria; its text counts 2. Keys
        // 2 and 5 go, leaving 1, 3 and 4, and the signal count reaches two.
        prompts.yes();
        clickRow(0);
        clickRow(1, Qt::ShiftModifier);
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].text,
                 QString("Voulez-vous réellement supprimer définitivement les 2 critères "
                         "sélectionnés de la base de données ?"));
        QCOMPARE(rows("SELECT CR_COMPTEUR FROM Critere ORDER BY CR_COMPTEUR"),
                 (QList<QVariantList>{{1}, {3}, {4}}));
        QCOMPARE(listed(sheet), QStringList());
        QCOMPARE(noticed.count(), 2);
    }

    void lookupsOfTheDataModule() {
        TdmdDatas& d = fixture->datas;
        execStatements({"INSERT INTO Milieu (MI_COMPTEUR, MI_NOM) VALUES (3, 'Utilisateur'), "
                        "(4, 'Énergie')",
                        "INSERT INTO Fonction (FE_NUMERO, FE_NOM, FE_M1, FE_M2) VALUES "
                        "(1, 'Servir', 3, 4), (2, 'Plaire', 3, 0)",
                        "INSERT INTO Caracterisation (CA_COMPTEUR, CA_NOM) VALUES (7, 'Grille A')",
                        "INSERT INTO Changement (CH_NOM, CH_CARACTERISATION) VALUES ('Ch', 7)",
                        "INSERT INTO Taf (TA_NOM, TA_CARACTERISATION) VALUES ('T', 7)",
                        "INSERT INTO Cco (CC_NOM, CC_CARACTERISATION) VALUES ('C', NULL)"});
        // The index is switched so that row 0 is "Servir" and row 1 is "Plaire", as the checks
        // below expect.
        TdmdDatas::setIndexName(d.tblFonction, "IDX_NUMERO");
        // The _LK fields give the name behind a key: FE_M1 3 gives "Utilisateur", FE_M2 4 gives
        // "Énergie", and a NULL key gives a null value.
        QCOMPARE(d.tblFonction.valueAt(0, "FE_M1_LK"), QVariant("Utilisateur"));
        QCOMPARE(d.tblFonction.valueAt(0, "FE_M2_LK"), QVariant("Énergie"));
        QCOMPARE(d.tblFonction.valueAt(1, "FE_M1_LK"), QVariant("Utilisateur"));
        QVERIFY(d.tblFonction.valueAt(1, "FE_M2_LK").isNull()); // 0: no element
        QCOMPARE(d.tblChangement.value("CH_CARACTERISATION_LK"), QVariant("Grille A"));
        QCOMPARE(d.tblTaf.value("TA_CARACTERISATION_LK"), QVariant("Grille A"));
        QVERIFY(d.tblCco.value("CC_CARACTERISATION_LK").isNull());
        QVERIFY(d.tblFonction.isLookupField("FE_M1_LK"));
    }

    // Pictures of the sheets at the size they get in the main window, to look at.
    void pictures() {
        // Skipped unless ZETAN_PICTURES names a folder; grab renders each sheet without showing
        // it, and each picture is saved there.
        const QString folder = qEnvironmentVariable("ZETAN_PICTURES");
        if (folder.isEmpty())
            QSKIP("ZETAN_PICTURES names no folder");
        twoFunctions();
        execStatements(
            {"INSERT INTO Critere (CR_FONCTION, CR_NOM, CR_NIVEAU, CR_FLEXIBILITE) VALUES "
             "(10, 'Débit', '2 l/min', 1), (10, 'Température', '80 °C', 2)",
             "INSERT INTO Famille (FA_NOM) VALUES ('Performances')",
             "INSERT INTO FamilleCritere (FC_FAMILLE, FC_CRITERE) VALUES (1, 1)"});
        TfrmCritere criteria;
        criteria.resize(850, 620);
        const QImage a = criteria.grab().toImage();
        TfrmFamilleCritere families;
        families.resize(850, 620);
        const QImage b = families.grab().toImage();
        QVERIFY(a.save(folder + "/criteres.png"));
        QVERIFY(b.save(folder + "/familles_criteres.png"));
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed for the
// Q_OBJECT class in this .cpp.
QTEST_MAIN(TestCriteria)
#include "test_criteria.moc"
