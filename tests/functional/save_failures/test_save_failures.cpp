// A save that fails keeps the sheet open with its message, and nothing typed is lost:
// every sheet is driven on a real file that another connection holds locked.
#include "DesktopServices.h"
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "FileLock.h"
#include "GridModel.h"
#include "OutilsBase_frm.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmListeFonction.h"
#include "frmListeVerbe.h"
#include "frmSaisieContexte.h"
#include "frmTriCroise.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

// One sheet's scenario. prepare runs before open, change runs on the shown sheet, and button is
// clicked twice: once under a lock, once without. expected must equal the first value that check
// returns from the locked file.
struct SheetCase {
    std::function<void()> prepare;      // before the sheet opens
    std::function<Sheet*()> open;       // the sheet
    std::function<void(Sheet*)> change; // what the user does
    QString button;                     // "Valider" or "Fermer"
    bool parameterFile = false;         // the file the sheet writes
    QString check;                      // a query whose first value proves the save
    QVariant expected;
};

// Rebuilt on each call; the keys are the data rows' names, listed in QMap key order.
QMap<QString, SheetCase> sheetCases() {
    QMap<QString, SheetCase> cases;
    cases["Contexte"] = {[] {},
                         [] { return new TfrmSaisieContexte; },
                         [](Sheet* s) {
                             // Focus first, then keys, as a user types, so the sheet sees the edit
                             // as typed.
                             auto* sheet = static_cast<TfrmSaisieContexte*>(s);
                             sheet->edtObjet->setFocus();
                             typeText(sheet->edtObjet, "Cafetière");
                         },
                         "Valider",
                         false,
                         "SELECT OB_TEXTE FROM Objet",
                         "Cafetière"};
    cases["Fonctions"] = {[] {},
                          [] { return new TfrmListeFonction; },
                          [](Sheet* s) {
                              DiagramEditor* editor = static_cast<TfrmListeFonction*>(s)->editor();
                              // Inserts a text block into the function diagram. The check's LIKE
                              // yields 1 only once the saved drawing holds that text.
                              editor->document()->insert(
                                  DiagramControl::textBlock(QRectF(20, 20, 120, 40), "Note libre"));
                          },
                          "Valider",
                          false,
                          "SELECT DI_DESSIN LIKE '%Note libre%' FROM Diagramme",
                          1};
    cases["Tri croisé"] = {
        [] {
            // Functions are added in prepare, before open, so the cross-sort sheet is built with
            // them.
            appendFunctions(dmdDatas(), {"Servir", "Chauffer"});
        },
        [] { return new TfrmTriCroise; },
        [](Sheet* s) { static_cast<TfrmTriCroise*>(s)->grilleTriCroise()->setText(1, 1, "H2"); },
        "Valider",
        false,
        "SELECT length(TC_HISTO) > 0 FROM TriCroise",
        1};
    cases["Verbes d'actions"] = {
        [] {},
        [] { return new TfrmListeVerbe; },
        [](Sheet*) {
            // The change goes straight into the categories dataset, not through a widget. The save
            // writes the parameter file, and a failing QVERIFY here returns from this lambda only.
            Dataset& categories = dmdDatas().tblVerbeCategorie;
            QVERIFY(categories.append());
            categories.setValue("VC_NOM", "Catégorie d'essai");
        },
        "Fermer",
        true,
        "SELECT COUNT(*) FROM Verbe_Categorie WHERE VC_NOM = 'Catégorie d''essai'",
        1};
    cases["Outils base"] = {[] {},
                            [] { return new TfrmOutilsBase; },
                            [](Sheet* s) {
                                auto* tool = static_cast<TfrmOutilsBase*>(s);
                                // The "Milieu" table must be listed; selecting it makes
                                // browseTable the table that gets the new row.
                                const auto found =
                                    tool->tableList()->findItems("Milieu", Qt::MatchExactly);
                                QVERIFY(!found.isEmpty());
                                tool->tableList()->setCurrentItem(found.first());
                                QVERIFY(tool->browseTable().append());
                                tool->browseTable().setValue("MI_NOM", "Utilisateur");
                            },
                            "Fermer",
                            false,
                            "SELECT COUNT(*) FROM Milieu WHERE MI_NOM = 'Utilisateur'",
                            1};
    return cases;
}

// Locked writes fail after the busy wait: keep it short on the shared connections.
void shortBusyWait() {
    // Sets SQLite's busy timeout to 100 ms on both shared connections, so a write against the
    // locked file fails after that wait and each locked row stays short.
    for (QSqlDatabase db : {dmdDatas().projectDb(), dmdDatas().parametersDb()})
        QSqlQuery(db).exec("PRAGMA busy_timeout = 100");
}

} // namespace

class TestSaveFailures : public SheetTest {
    Q_OBJECT

private slots:
    // The busy wait is set after the study opens, on the connections that study uses.
    void init() {
        QVERIFY(openStudy());
        shortBusyWait();
    }
    void cleanup() { closeStudy(); }

    // One row per sheet case, named by its key.
    void lockedFileKeepsTheSheetOpen_data() {
        QTest::addColumn<QString>("sheetName");
        for (const QString& name : sheetCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void lockedFileKeepsTheSheetOpen() {
        QFETCH(QString, sheetName);
        const SheetCase c = sheetCases().value(sheetName);
        // The lock goes on the file this sheet writes: the parameter file for the verb sheet, the
        // study otherwise.
        const QString file = c.parameterFile ? G_Code::ParameterFilePath : G_Code::StudyPath;
        ScriptedPrompts prompts;
        c.prepare();
        std::unique_ptr<Sheet> sheet(c.open());
        sheet->resize(1114, 740);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        // The spy is attached before any click, so each counted close comes from this row's
        // clicks.
        QSignalSpy closed(sheet.get(), &Sheet::closed);
        c.change(sheet.get());
        // The sheet must be dirty, or the click would have nothing to save and could not fail.
        QVERIFY(sheet->hasUnsavedChanges());
        // Prompts shown while opening and editing are dropped, so the counts below come from the
        // save alone.
        prompts.clear();

        {
            // The lock lasts until the end of this block. While it is held, the click must fail:
            // no close, the sheet still shown, exactly one error prompt naming unsaved changes,
            // and the changes still pending.
            FileLock lock(file);
            QVERIFY(lock.locked);
            findButton(sheet.get(), c.button)->click();
            QCOMPARE(closed.count(), 0);
            QVERIFY(sheet->isVisible());
            QCOMPARE(prompts.shown.size(), 1);
            QCOMPARE(prompts.shown[0].kind, QString("error"));
            QVERIFY2(prompts.lastNotice().contains("n'ont pas été enregistrées"),
                     qPrintable(prompts.lastNotice()));
            QVERIFY(sheet->hasUnsavedChanges());
        }

        // The lock is gone here; the same button now saves and closes without any notice.
        prompts.clear();
        findButton(sheet.get(), c.button)->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(closed.count(), 1);
        // QList::value yields an empty value on an empty result, so a missing row fails the
        // comparison instead of reading past the list.
        QCOMPARE(queryFile(file, c.check).value(0).value(0), c.expected);
    }

    // The "Enregistrer" button is pressed on an unshown sheet under a lock. It must give exactly
    // one notice naming the sheet, keep the changes pending and not close.
    void enregistrerSaysNothingWasSaved() {
        ScriptedPrompts prompts;
        TfrmListeFonction sheet;
        sheet.editor()->document()->insert(
            DiagramControl::textBlock(QRectF(20, 20, 120, 40), "Note libre"));
        QSignalSpy closed(&sheet, &Sheet::closed);
        {
            FileLock lock(G_Code::StudyPath);
            findButton(&sheet, "Enregistrer")->click();
        }
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY(prompts.lastNotice().startsWith(
            "Les modifications de « Fonctions » n'ont pas été enregistrées."));
        QVERIFY(sheet.hasUnsavedChanges());
        QCOMPARE(closed.count(), 0);
    }

    void pastingVerbsStopsAtTheFirstFailure() {
        ScriptedPrompts prompts;
        TfrmListeVerbe sheet;
        // The categories must have a first row, made current before the paste.
        QVERIFY(dmdDatas().tblVerbeCategorie.first());
        const int before =
            queryFile(G_Code::ParameterFilePath, "SELECT COUNT(*) FROM Verbe")[0][0].toInt();
        // The third line is refused by the file itself.
        QSqlQuery(dmdDatas().parametersDb())
            .exec("CREATE TRIGGER refuse BEFORE INSERT ON Verbe WHEN NEW.VE_NOM = 'refusé' "
                  "BEGIN SELECT RAISE(ABORT, 'verbe refusé'); END");
        // Four lines, the third refused by the trigger. The notice must report 2 of 4 and carry
        // the trigger's message, and the file gains exactly two verbs.
        setClipboardText("coller\nverser\nrefusé\nchauffer\n");
        sheet.btnPressePapierClick();
        QCOMPARE(prompts.notices().size(), 1);
        QVERIFY2(prompts.lastNotice().contains("2 verbe(s) ajouté(s) sur 4"),
                 qPrintable(prompts.lastNotice()));
        QVERIFY(prompts.lastNotice().contains("verbe refusé"));
        QCOMPARE(queryFile(G_Code::ParameterFilePath, "SELECT COUNT(*) FROM Verbe")[0][0].toInt(),
                 before + 2);
        // After the failure the verb table must not be left in edit.
        QVERIFY(!dmdDatas().tblVerbe.isEditing());
    }
};

QTEST_MAIN(TestSaveFailures)
#include "test_save_failures.moc"
