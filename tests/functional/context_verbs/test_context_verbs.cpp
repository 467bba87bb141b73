// The context sheet and the action-verb sheet, driven through their buttons.
#include "DataGrid.h"
#include "DatasetColumn.h"
#include "MouseClick.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmListeVerbe.h"
#include "frmSaisieContexte.h"

#include <QLineEdit>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

// init opens a study before every test and cleanup closes it after; the sheets work on the shared
// tables in fixture->datas, and what they store is checked by queryFile reading the file back with
// its own SQL.
class TestContextVerbs : public SheetTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    // Building the sheet alone puts the empty object table into Insert. "Enregistrer" then stores
    // that row, and "Valider" writes the typed text into the same row, so the file still holds one
    // row.
    void contextCreatesTheObjectRowAndSavesIt() {
        TdmdDatas& d = fixture->datas;
        QVERIFY(d.tblObjet.isEmpty());
        TfrmSaisieContexte sheet;
        QCOMPARE(d.tblObjet.state(), Dataset::State::Insert);
        clickWithMouse(&sheet, "Enregistrer");
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM Objet")[0][0].toInt(), 1);

        // Focus goes to the field first so the typed keys reach it.
        sheet.edtObjet->setFocus();
        typeText(sheet.edtObjet, "Cafetière");
        clickWithMouse(&sheet, "Valider");
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT OB_TEXTE FROM Objet"),
                 (QList<QVariantList>{{"Cafetière"}}));
        // Opening again finds the row and creates no other.
        TfrmSaisieContexte again;
        // The second sheet shows the stored text with the table in Browse: it found the row
        // instead of inserting one.
        QCOMPARE(again.edtObjet->text(), QString("Cafetière"));
        QCOMPARE(d.tblObjet.state(), Dataset::State::Browse);
    }

    void environmentElements() {
        TdmdDatas& d = fixture->datas;
        TfrmSaisieContexte sheet;
        sheet.show();
        // The names go in out of alphabetical order so the sort checked after saving can be seen;
        // each pass checks that the click left the table in Insert before the name is set.
        for (const char* name : {"Utilisateur", "Énergie", "Cuisine"}) {
            clickWithMouse(&sheet, "Ajouter");
            QCOMPARE(d.tblMilieu.state(), Dataset::State::Insert);
            d.tblMilieu.setValue("MI_NOM", name);
        }
        clickWithMouse(&sheet, "Enregistrer");
        // Ordered by name, in French order: the accent does not send "Énergie" last.
        QCOMPARE(columnTexts(d.tblMilieu, "MI_NOM"),
                 (QStringList{"Cuisine", "Énergie", "Utilisateur"}));
        // Column 1 of the element grid carries the caption checked here.
        QCOMPARE(sheet.dbgMilieu->model()->headerData(1, Qt::Horizontal).toString(),
                 QString("Caractéristiques"));

        // ScriptedPrompts answers the confirmation questions in the order they are queued: the
        // first delete is refused and three rows remain, the second is accepted and removes
        // "Utilisateur".
        ScriptedPrompts prompts;
        d.tblMilieu.locate("MI_NOM", "Utilisateur");
        prompts.no();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(d.tblMilieu.recordCount(), 3);
        prompts.yes();
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(columnTexts(d.tblMilieu, "MI_NOM"), (QStringList{"Cuisine", "Énergie"}));
        QCOMPARE(prompts.shown[0].text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));
        // The file holds two rows as well, so the delete reached the file and not only the
        // dataset.
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 2);
    }

    // A row inserted but not saved is dropped by "Annuler", in the dataset and in the file.
    void cancelDropsWhatWasNotSaved() {
        TdmdDatas& d = fixture->datas;
        TfrmSaisieContexte sheet;
        clickWithMouse(&sheet, "Ajouter");
        d.tblMilieu.setValue("MI_NOM", "Provisoire");
        clickWithMouse(&sheet, "Annuler");
        QVERIFY(d.tblMilieu.isEmpty());
        QCOMPARE(queryFile(G_Code::StudyPath, "SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 0);
    }

    // A lone CR or a CR LF splits like LF. Inner empty lines and spaces are kept. A final line
    // break adds no empty line, so "\n" gives one empty line and "" gives none.
    void clipboardLines_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("vide") << "" << QStringList();
        QTest::newRow("a, vide, b") << "a\n\nb" << QStringList{"a", "", "b"};
        QTest::newRow("CR LF et saut final") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        QTest::newRow("CR seuls") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("espaces gardés") << " protéger \n" << QStringList{" protéger "};
        QTest::newRow("un saut de ligne") << "\n" << QStringList{""};
    }

    void clipboardLines() {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, lines);
        // The split is a static call, so no sheet is built.
        QCOMPARE(TfrmListeVerbe::clipboardLines(clipboard), lines);
    }

    // The category typed after "Ajouter" receives the pasted verbs. "a\n\nb\n" splits into three
    // lines by the rules above, giving three verbs in the parameter file, the empty line stored as
    // a NULL name.
    void verbsFromTheClipboard() {
        TdmdDatas& d = fixture->datas;
        TfrmListeVerbe sheet;
        clickWithMouse(&sheet, "Ajouter");
        QTest::keyClicks(sheet.edtDesignation, "Essai");
        setClipboardText("a\n\nb\n");
        clickWithMouse(&sheet, "Ajouter à partir du presse-papier");
        QCOMPARE(d.tblVerbeCategorie.value("VC_NOM").toString(), QString("Essai"));
        QCOMPARE(d.tblVerbe.recordCount(), 3);
        const auto rows = queryFile(G_Code::ParameterFilePath,
                                    "SELECT VE_NOM FROM Verbe WHERE VE_CATEGORIE = (SELECT "
                                    "VC_COMPTEUR FROM Verbe_Categorie WHERE VC_NOM = 'Essai') "
                                    "ORDER BY rowid");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0].toString(), QString("a"));
        QVERIFY(rows[1][0].isNull()); // left out of the function sheet's tree
        QCOMPARE(rows[2][0].toString(), QString("b"));
    }

    // A category that still has verbs is refused with a notice and the category count is
    // unchanged. Index 1 of findButton picks the second button with that caption, the one the test
    // uses for verbs.
    void deletingACategory() {
        TdmdDatas& d = fixture->datas;
        TfrmListeVerbe sheet;
        ScriptedPrompts prompts;
        clickWithMouse(&sheet, "Ajouter");
        d.tblVerbeCategorie.setValue("VC_NOM", "Temporaire");
        findButton(&sheet, "Ajouter", 1)->click();
        d.tblVerbe.setValue("VE_NOM", "tester");
        // The verb is posted explicitly so it is stored before the category delete is tried.
        QVERIFY(d.tblVerbe.post());
        const int categories = d.tblVerbeCategorie.recordCount();

        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(prompts.lastNotice(),
                 QString("Cette catégorie comporte des verbes, veuillez d'abord les supprimer !"));
        QCOMPARE(d.tblVerbeCategorie.recordCount(), categories);

        prompts.clear();
        // Two answers are queued, one for the verb's question and one for the category's.
        // allAnswersUsed checks that both were consumed.
        prompts.yes().yes();
        findButton(&sheet, "Supprimer", 1)->click();
        QVERIFY(d.tblVerbe.isEmpty());
        clickWithMouse(&sheet, "Supprimer");
        QCOMPARE(d.tblVerbeCategorie.recordCount(), categories - 1);
        QCOMPARE(prompts.shown[0].text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));
        QCOMPARE(prompts.shown[1].text,
                 QString("Voullez-vous réellement effacer l'enregistrement ?"));
        QVERIFY(prompts.allAnswersUsed());
    }

    // "Fermer" while a category name is being typed posts it: the table is back in Browse and the
    // parameter file holds the row.
    void closingPostsTypedNames() {
        TdmdDatas& d = fixture->datas;
        TfrmListeVerbe sheet;
        clickWithMouse(&sheet, "Ajouter");
        typeText(sheet.edtDesignation, "Nouvelle catégorie");
        clickWithMouse(&sheet, "Fermer");
        QCOMPARE(d.tblVerbeCategorie.state(), Dataset::State::Browse);
        QCOMPARE(
            queryFile(
                G_Code::ParameterFilePath,
                "SELECT COUNT(*) FROM Verbe_Categorie WHERE VC_NOM = 'Nouvelle catégorie'")[0][0]
                .toInt(),
            1);
    }

    // With the study closed and StudyOpen false, the verb sheet still finds categories and verbs;
    // at least eight categories must already be in the parameter file.
    void verbsWorkWithoutAStudy() {
        fixture->datas.closeStudy();
        G_Code::StudyOpen = false;
        TfrmListeVerbe sheet;
        QVERIFY(fixture->datas.tblVerbeCategorie.recordCount() >= 8);
        QVERIFY(!fixture->datas.tblVerbe.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestContextVerbs)
#include "test_context_verbs.moc"
