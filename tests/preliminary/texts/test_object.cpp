// The object-of-the-study sheet, driven through its buttons on a real study file, and the
// central block of the open function sheet that follows its name.
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "FileLock.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmListeFonction.h"
#include "frmSaisieObjet.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Returns every row of the query run against the study file, so saved values are read back from
// the file itself rather than through the sheet under test.
QList<QVariantList> study(const QString& sql) {
    return queryFile(G_Code::StudyPath, sql);
}

// Focus and select-all come before typing so the new name replaces whatever edtObjet already held
// instead of being appended to it, e.g. "Cafetière" becomes "Théière électrique", not
// "CafetièreThéière électrique".
void typeName(TfrmSaisieObjet& sheet, const QString& name) {
    sheet.edtObjet->setFocus();
    sheet.edtObjet->selectAll();
    typeText(sheet.edtObjet, name);
}

// The sheet's command buttons by name: the drawing toolbar has an "Annuler" (undo) too.
QAbstractButton* command(QWidget* sheet, const char* name) {
    // findChild returns nullptr when no child has that object name, so the names passed below must
    // match the sheet's own widget names.
    return sheet->findChild<QAbstractButton*>(name);
}

// A newly added subject box carries this text; the saved OB_TEXTES is built from box texts, each
// followed by "\r\n\r\n".
const QString subjectText = QStringLiteral("ACTIVITÉ\nSaisissez votre texte...");

} // namespace

class TestObject : public SheetTest {
    Q_OBJECT

private slots:
    // Every test starts from an opened study and closes it at the end.
    void init() { QVERIFY(openStudy()); }
    void cleanup() { closeStudy(); }

    // A fresh sheet has no boxes, an empty name, a read-only explanation and nothing unsaved;
    // "Annuler" after a change still closes at once, without a prompt, and leaves the Objet table
    // empty.
    void firstOpeningThenAnnulerPostsNothing() {
        ScriptedPrompts prompts;
        TfrmSaisieObjet sheet;
        QCOMPARE(sheet.windowTitle(), QString("Objet de l'étude"));
        QVERIFY(sheet.editor()->model().isEmpty());
        QCOMPARE(sheet.edtObjet->text(), QString());
        QVERIFY(!sheet.hasUnsavedChanges());
        auto* label = sheet.findChild<QLabel*>("lblObjet");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Objet de l'étude :"));
        QCOMPARE(sheet.explanation()->toPlainText().isEmpty(), false);
        QVERIFY(sheet.explanation()->isReadOnly());

        // A box drawn is a change, and "Annuler" still stores nothing.
        command(&sheet, "btnAjouterSujet")->click();
        QVERIFY(sheet.hasUnsavedChanges());
        // The spy is attached before the click so the single closed emission is counted.
        QSignalSpy closed(&sheet, &Sheet::closed);
        command(&sheet, "btnAnnuler")->click();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(study("SELECT COUNT(*) FROM Objet")[0][0].toInt(), 0);
        QCOMPARE(prompts.shown.size(), 0);
    }

    void subjectsAndNameAreSavedAndReopened() {
        ScriptedPrompts prompts;
        {
            TfrmSaisieObjet sheet;
            command(&sheet, "btnAjouterSujet")->click();
            const DiagramModel& model = sheet.editor()->model();
            QCOMPARE(model.blockCount(), 1);
            // The block is copied so its rectangle and text can be edited, then handed back
            // through the document's change() under the label "Déplacer".
            DiagramControl box = *model.blockAt(0);
            QCOMPARE(box.rect, QRectF(10, 10, 270, 80));
            QCOMPARE(box.text.text, subjectText);
            QCOMPARE(box.name, QString());
            QCOMPARE(box.pen.colour, QColor(128, 128, 128));
            QCOMPARE(box.pen.width, 2);
            // Moved from the default (10, 10) to (300, 10); the reopened sheet must find it there,
            // which shows the position went into OB_DESSIN.
            box.rect.moveTo(300, 10);
            box.text.text = "Bouilloire\nChauffer l'eau";
            sheet.editor()->document()->change(box, "Déplacer");
            // A second box lands at the default place with the default text, so two blocks are
            // saved.
            command(&sheet, "btnAjouterSujet")->click();
            typeName(sheet, "Théière");
            QVERIFY(sheet.hasUnsavedChanges());
            command(&sheet, "btnValider")->click();
            QCOMPARE(prompts.notices(), QStringList());
        }
        const QList<QVariantList> rows = study("SELECT OB_TEXTE, OB_TEXTES, OB_DESSIN FROM Objet");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QString("Théière"));
        // Box texts are joined in block order: the edited first box, then the untouched second
        // one, each followed by "\r\n\r\n".
        QCOMPARE(rows[0][1].toString(),
                 "Bouilloire\nChauffer l'eau\r\n\r\n" + subjectText + "\r\n\r\n");
        QVERIFY(!rows[0][2].toString().isEmpty());

        TfrmSaisieObjet again;
        QCOMPARE(again.edtObjet->text(), QString("Théière"));
        QCOMPARE(again.editor()->model().blockCount(), 2);
        QCOMPARE(again.editor()->model().blockAt(0)->rect, QRectF(300, 10, 270, 80));
        QVERIFY(!again.hasUnsavedChanges());
    }

    void renamingShowsOnTheOpenFunctionSheet() {
        ScriptedPrompts prompts;
        {
            TfrmSaisieObjet sheet;
            typeName(sheet, "Cafetière");
            command(&sheet, "btnValider")->click();
        }
        TfrmListeFonction functions;
        QVERIFY(findButton(&functions, "Enregistrer"));
        // Saving the function sheet first stores DI_DESSIN, so it can be shown unchanged after the
        // object is renamed.
        findButton(&functions, "Enregistrer")->click();
        const QVariant storedDrawing = study("SELECT DI_DESSIN FROM Diagramme")[0][0];
        // Reads the text of the "ObjetEtude" block, or "(absent)" when the drawing has none, so a
        // missing block fails the comparison with a readable value instead of a null dereference.
        auto centre = [&functions] {
            const DiagramControl* block = functions.editor()->model().findBlock("ObjetEtude");
            return block ? block->text.text : QString("(absent)");
        };
        QCOMPARE(centre(), QString("Cafetière"));

        TfrmSaisieObjet sheet;
        typeName(sheet, "Théière électrique");
        // Not before the save.
        QCOMPARE(centre(), QString("Cafetière"));
        findButton(&sheet, "Enregistrer")->click();
        QCOMPARE(centre(), QString("Théière électrique"));
        // The function drawing is stored by its own sheet only.
        QCOMPARE(study("SELECT DI_DESSIN FROM Diagramme")[0][0], storedDrawing);
        // The button captioned "Enregistrer" is the one named btnEnregistrer.
        QCOMPARE(command(&sheet, "btnEnregistrer"), findButton(&sheet, "Enregistrer"));
        QCOMPARE(study("SELECT OB_TEXTE FROM Objet")[0][0].toString(),
                 QString("Théière électrique"));
        QCOMPARE(prompts.notices(), QStringList());
    }

    void failedSaveKeepsTheSheetAndTheName() {
        // A 100 ms busy timeout on both connections makes a save against the locked file fail
        // quickly instead of waiting.
        for (QSqlDatabase db : {dmdDatas().projectDb(), dmdDatas().parametersDb()})
            QSqlQuery(db).exec("PRAGMA busy_timeout = 100");
        ScriptedPrompts prompts;
        TfrmSaisieObjet sheet;
        command(&sheet, "btnAjouterSujet")->click();
        typeName(sheet, "Moulin à café");
        QSignalSpy closed(&sheet, &Sheet::closed);
        QSignalSpy renamed(&dmdDatas().events, &StudyEvents::objectRenamed);
        {
            // While the study file is held, "Valider" must fail: one notice, no close, no rename
            // event, and the name and box stay on the sheet.
            FileLock lock(G_Code::StudyPath);
            QVERIFY(lock.locked);
            command(&sheet, "btnValider")->click();
            QCOMPARE(closed.count(), 0);
            QCOMPARE(prompts.notices().size(), 1);
            QVERIFY2(prompts.lastNotice().contains("n'ont pas été enregistrées"),
                     qPrintable(prompts.lastNotice()));
            QCOMPARE(renamed.count(), 0);
            QVERIFY(sheet.hasUnsavedChanges());
            QCOMPARE(sheet.edtObjet->text(), QString("Moulin à café"));
            QCOMPARE(sheet.editor()->model().blockCount(), 1);
        }
        // Notices are cleared so the retry can be checked for producing none at all.
        prompts.clear();
        command(&sheet, "btnValider")->click();
        QCOMPARE(prompts.notices(), QStringList());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(renamed.count(), 1);
        // After the lock is released the same click stores one row holding the typed name and the
        // single default box text.
        QCOMPARE(study("SELECT OB_TEXTE, OB_TEXTES FROM Objet"),
                 (QList<QVariantList>{{"Moulin à café", subjectText + "\r\n\r\n"}}));
    }

    void pictureExportWritesABitmap() {
        ScriptedPrompts prompts;
        TfrmSaisieObjet sheet;
        // The sheet is sized, shown and waited on until exposed, so the export and the grab below
        // work on a laid-out window.
        sheet.resize(850, 620);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        command(&sheet, "btnAjouterSujet")->click();
        const QString path = fixture->folder.filePath("Documents/Objet.bmp");
        // Scripts the file dialog's answer, so exportPicture writes to this path without user
        // input.
        prompts.file(path);
        sheet.exportPicture();
        QCOMPARE(prompts.notices(), QStringList());
        // Loading it as BMP and getting a non-null image shows the file is a readable bitmap.
        QImage picture(path, "BMP");
        QVERIFY(!picture.isNull());
        QVERIFY(sheet.grab().save(fixture->folder.filePath("ecran.png")));
        // An extra copy of the screen is saved only when ZETAN_SCREENSHOTS names a folder.
        if (qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            sheet.grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/frmSaisieObjet.png");
    }
};

QTEST_MAIN(TestObject)
#include "test_object.moc"
