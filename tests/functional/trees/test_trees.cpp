// The functional trees: the list and the tree editor driven through their buttons on a
// real study file, in a small workspace of tabs; results read back with plain SQL.
#include "ArbreDessin.h"
#include "DataGrid.h"
#include "DiagramEditor.h"
#include "DiagramText.h"
#include "FileLock.h"
#include "GridModel.h"
#include "MouseClick.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "SheetTest.h"
#include "TextFormatCommands.h"
#include "frmListeArbre.h"
#include "frmSaisieArbre.h"
#include "frmTriCroise.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextBlock>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;

namespace {

// Reads the study file on disk through plain SQL, so assertions see what was really written rather
// than what the sheets' open tables hold in memory.
QList<QVariantList> rows(const QString& sql) {
    return queryFile(G_Code::StudyPath, sql);
}

// Collects the texts of column `col` from row 1 down, leaving row 0 out. For the cross sort's
// calculation grid this gives the wordings followed by "Totaux".
QStringList column(const GridModel& grid, int col) {
    QStringList texts;
    for (int r = 1; r < grid.rowCount(); ++r)
        texts << grid.text(col, r);
    return texts;
}

// Delivers the deletions queued with deleteLater at once, without running an event loop, so a
// sheet that closed itself is really destroyed before the list or its `editeur()` is checked.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each slot runs on a fresh study that init sets up and cleanup ends. `onglets`, `prompts` and
// `fixture` come from SheetTest. `prompts` answers the dialogs as scripted and records every
// message shown, and many tests expect it to hold no notices at the end.
class TestTrees : public SheetTest {
    Q_OBJECT

    // The list, opened like its action does, and the editor it opens with `button`.
    TfrmListeArbre* openList() {
        // The static_cast assumes the widget returned for "frmListeArbre" is the TfrmListeArbre
        // built by the factory given here.
        return static_cast<TfrmListeArbre*>(onglets->openSheet(
            {"frmListeArbre", [](QWidget* tab) { return new TfrmListeArbre(tab); },
             "Liste arbres fonctionnels", QIcon(), true}));
    }
    static TfrmSaisieArbre* openEditor(TfrmListeArbre* list, const QString& button) {
        findButton(list, button)->click();
        // qobject_cast yields null when the list opened nothing or something else, which is why
        // every caller QVERIFYs the result.
        return qobject_cast<TfrmSaisieArbre*>(list->editeur());
    }
    // A stored tree: name and drawing typed in a new tree, then "Valider".
    void storeTree(const QString& name) {
        // Each call opens the list again, so two calls store two trees in the order given.
        // doubleClickOpensTheCurrentTree relies on that order for row 1.
        TfrmListeArbre* list = openList();
        TfrmSaisieArbre* editor = openEditor(list, "Ajouter");
        QVERIFY(editor);
        // The name field must hold the focus, so that the later click on "Valider" really takes it
        // away and the leaving is seen.
        QVERIFY(focus(editor->edtDesignation));
        typeText(editor->edtDesignation, name);
        // Leaving the name for "Valider" puts it on the root block first.
        clickWithMouse(editor, "Valider");
        // The editor closes on "Valider". Flushing its deletion lets the re-enabled list be
        // checked.
        processDeferredDeletes();
        QVERIFY(list->isEnabled());
    }
    // Looks a block up by its name in the editor's model. It returns null when no block has that
    // name, as with a struck block whose name was cleared.
    static const DiagramControl* block(TfrmSaisieArbre* editor, const QString& name) {
        return editor->editor()->model().findBlock(name);
    }
    // Types `text` into the block named `name` in place, as a double click lets the user.
    static void retype(TfrmSaisieArbre* editor, const QString& name, const QString& text) {
        const DiagramControl* b = block(editor, name);
        QVERIFY(b);
        // Opens the in-place text editor on the block, as a double click would. The QVERIFY after
        // it checks that one really came up.
        editor->editor()->editText(b->id);
        QVERIFY(editor->editor()->textEditor());
        // This only sets the editor's text. The tests then move the focus or click a button before
        // they check where the new text went.
        editor->editor()->textEditor()->setPlainText(text);
    }
    // Gives the keyboard focus to `widget` in its shown, active window.
    static bool focus(QWidget* widget) {
        QWidget* window = widget->window();
        window->activateWindow();
        // Gives up when the window never becomes active, since a widget in an inactive window
        // would not report having the focus.
        if (!QTest::qWaitForWindowActive(window))
            return false;
        widget->setFocus();
        // Delivers the focus events now, so whatever reacts to leaving the previous field has run
        // before hasFocus is read.
        QCoreApplication::processEvents();
        return widget->hasFocus();
    }

private slots:
    void init() {
        // Every test starts from a new study holding the three sample functions F1 to F3:
        // "Préparer le café", "Permettre l'accès" and "Résister aux chocs". The expected texts
        // below refer to them.
        QVERIFY(startStudy());
        appendFunctions(d(), kSampleFunctions, 1);
    }
    void cleanup() { endStudy(); }

    void theActionOpensTheList() {
        // Emptying the registry first means the lookup can only find what registerFunctionalSheets
        // adds.
        SheetRegistry::instance().clear();
        registerFunctionalSheets();
        const SheetEntry* entry = SheetRegistry::instance().find("actArbre");
        QVERIFY(entry);
        QCOMPARE(entry->sheetName, QString("frmListeArbre"));
        // Created without a parent and owned by the unique_ptr, so it is destroyed when the test
        // ends instead of staying in the workspace.
        std::unique_ptr<QWidget> sheet(entry->create(nullptr));
        QCOMPARE(sheet->windowTitle(), QString("Liste arbres fonctionnels"));
    }

    void newTreeLaysOutItsFunctionsAndTakesItsRoot() {
        TfrmListeArbre* list = openList();
        TfrmSaisieArbre* editor = openEditor(list, "Ajouter");
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QString("Saisie arbre"));
        // The list stays disabled while its editor is open. It is checked enabled again once the
        // editor is gone, at the end.
        QVERIFY(!list->isEnabled());
        // A new tree counts as unsaved before anything is typed.
        QVERIFY(editor->hasUnsavedChanges());

        const DiagramModel& model = editor->editor()->model();
        // The three functions are laid out at once, but no root yet: the root only appears once
        // the tree has a name.
        QCOMPARE(model.count(), 3);
        const QStringList texts{"F1 : Préparer le café", "F2 : Permettre l'accès",
                                "F3 : Résister aux chocs"};
        for (int k = 0; k < 3; ++k) {
            const DiagramControl* f = model.findBlock(QString("F%1").arg(k + 1));
            QVERIFY(f);
            // In a column at the right of the root's place, in the functions' order.
            QCOMPARE(f->rect, QRectF(320, 10 + 100 * k, 250, 80));
            QCOMPARE(f->text.text, texts[k]);
            QCOMPARE(f->text.hAlign, HAlign::Left);
            QCOMPARE(f->linkPoints, ArbreDessin::quatrePoints());
        }
        QVERIFY(!model.findBlock("Descriptif"));
        // Nothing the sheet laid out is the user's to undo.
        QVERIFY(!editor->editor()->document()->undoStack()->canUndo());

        // The name gets the focus; leaving it posts the row and adds the root.
        QVERIFY(QTest::qWaitFor([&] { return editor->edtDesignation->hasFocus(); }));
        typeText(editor->edtDesignation, "Arbre de la cafetière");
        QVERIFY(focus(editor->editor()->view()));
        // The row is posted with an empty drawing. The drawing is only filled on "Valider", as
        // checked at the end.
        QCOMPARE(rows("SELECT AR_NOM, AR_DESSIN FROM Arbre"),
                 (QList<QVariantList>{{"Arbre de la cafetière", ""}}));
        const DiagramControl* root = model.findBlock("Descriptif");
        QVERIFY(root);
        // The root takes the free place at the left, x 10, with the functions' size of 250 by 80.
        // 10 + 250 = 260 leaves 60 before the column at 320.
        QCOMPARE(root->rect, QRectF(10, 10, 250, 80));
        QCOMPARE(root->text.text, QString("Arbre de la cafetière"));
        QCOMPARE(root->pen.colour, QColor(Qt::blue));
        QCOMPARE(root->pen.width, 2);
        QCOMPARE(root->linkPoints, ArbreDessin::quatrePoints());

        // Renaming the root on the drawing renames the tree once the canvas is left.
        retype(editor, "Descriptif", "Arbre du moulin");
        QVERIFY(focus(editor->edtDesignation));
        // Both the stored row and the name field follow the root's new text.
        QCOMPARE(rows("SELECT AR_NOM FROM Arbre")[0][0].toString(), QString("Arbre du moulin"));
        QCOMPARE(editor->edtDesignation->text(), QString("Arbre du moulin"));

        clickWithMouse(editor, "Valider");
        processDeferredDeletes();
        QVERIFY(list->isEnabled());
        // After the deferred deletion the list no longer reports an editor.
        QVERIFY(!list->editeur());
        // The drawing was empty when the name was first posted. It is only written by "Valider".
        QVERIFY(!rows("SELECT AR_DESSIN FROM Arbre")[0][0].toString().isEmpty());
        QCOMPARE(prompts->notices(), QStringList());
    }

    // "Annuler" clicked with the mouse: the click takes the focus from the field being
    // typed in, whose leaving stores the row, before the command runs. `stored`: a tree
    // "Arbre" saved before opening it with "Modifier"; `typed`: a new name; `left`: the
    // name left for the description first (which stores it); `expected`: the trees after.
    void annulerClickedTakesBackTheTree_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new tree, untouched") << false << "" << false << QStringList{};
        QTest::newRow("new tree, name typed")
            << false << "Arbre du moulin" << false << QStringList{};
        // The row of a new tree whose name was left is already posted, as checked in the test, and
        // "Annuler" must still remove it.
        QTest::newRow("new tree, name typed and left")
            << false << "Arbre du moulin" << true << QStringList{};
        // For a stored tree the rename is taken back even when leaving the name posted it, so
        // "Arbre" remains.
        QTest::newRow("tree renamed") << true << "Arbre du moulin" << false << QStringList{"Arbre"};
        QTest::newRow("tree renamed and left")
            << true << "Arbre du moulin" << true << QStringList{"Arbre"};
    }
    void annulerClickedTakesBackTheTree() {
        QFETCH(bool, stored);
        QFETCH(QString, typed);
        QFETCH(bool, left);
        QFETCH(QStringList, expected);
        if (stored)
            storeTree("Arbre");
        TfrmListeArbre* list = openList();
        TfrmSaisieArbre* editor = openEditor(list, stored ? "Modifier" : "Ajouter");
        QVERIFY(editor);
        QVERIFY(focus(editor->edtDesignation));
        if (!typed.isEmpty()) {
            // Selecting all first makes the typed name replace the stored one instead of adding to
            // it.
            editor->edtDesignation->selectAll();
            typeText(editor->edtDesignation, typed);
        }
        if (left) {
            QVERIFY(focus(editor->edtDescription));
            // Leaving the name posts it. A new tree's row, or the renamed stored one, holds
            // `typed` before "Annuler" is clicked.
            QCOMPARE(rows("SELECT AR_NOM FROM Arbre"), (QList<QVariantList>{{typed}}));
        }
        // The canvas's undo button is also called "Annuler": the sheet's is the push button.
        clickWithMouse(editor->findChild<QPushButton*>("btnAnnuler"));
        processDeferredDeletes();
        QVERIFY(list->isEnabled());
        // After the cancel the tree table is out of edit mode, whatever the leaving left it in.
        QVERIFY(!d().tblArbre.isEditing());
        QStringList names;
        // IFNULL turns a nameless row into "(sans nom)", so a row left behind without a name still
        // shows up in the comparison.
        for (const QVariantList& row : rows("SELECT IFNULL(AR_NOM, '(sans nom)') FROM Arbre"))
            names << row[0].toString();
        QCOMPARE(names, expected);
        QCOMPARE(prompts->notices(), QStringList());
    }

    // The stored wording is what follows the first colon, trimmed. "F2 : Durée : 5 ans" splits at
    // the first colon only and gives "Durée : 5 ans". "  F2:Ouvrir  " gives "Ouvrir". A text with
    // no colon leaves the function's wording as it was.
    void wordingsWrittenBackIntoTheFunctions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new wording") << "F2 : Autoriser l'accès"
                                     << "Autoriser l'accès";
        QTest::newRow("colon kept in the wording") << "F2 : Durée : 5 ans"
                                                   << "Durée : 5 ans";
        QTest::newRow("spaces around trimmed") << "  F2:Ouvrir  "
                                               << "Ouvrir";
        QTest::newRow("empty wording") << "F2 :"
                                       << "";
        QTest::newRow("no colon changes nothing") << "F2"
                                                  << "Permettre l'accès";
    }

    void wordingsWrittenBackIntoTheFunctions() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        storeTree("Arbre");
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        // The block's text changes in place, and it reaches the Fonction table only when
        // "Enregistrer" saves.
        retype(editor, "F2", typed);
        // A free text that merely looks like a code only counts with a function behind it.
        prompts->text("F9 : Aucune fonction");
        // addFreeText takes its text from the prompt scripted just before.
        editor->addFreeText();
        clickWithMouse(editor, "Enregistrer");

        QStringList names;
        for (const QVariantList& row :
             rows("SELECT FE_NUMERO || ' ' || IFNULL(FE_NOM, '') FROM Fonction ORDER BY FE_NUMERO"))
            names << row[0].toString();
        // There are still three functions numbered 1 to 3: the "F9" free text created no function
        // and renamed none.
        QCOMPARE(names, (QStringList{"1 Préparer le café", "2 " + stored, "3 Résister aux chocs"}));
        // "Enregistrer" saves without closing and leaves nothing unsaved.
        QVERIFY(!editor->hasUnsavedChanges());
        QCOMPARE(prompts->notices(), QStringList());
    }

    void crossSortFollowsTheNewWordings() {
        // The cross sort is built before the change, so the test shows it following wordings
        // written afterwards, not only those present when it was created.
        TfrmTriCroise crossSort;
        // A user's entry in the cross sort grid, which has to survive the update.
        crossSort.grilleTriCroise()->setText(1, 1, "H2");
        storeTree("Arbre");
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        retype(editor, "F2", "F2 : Autoriser l'accès");
        clickWithMouse(editor, "Valider");

        // Column 1 of the calculation grid lists the wordings from row 1 on, with the new F2
        // wording in place, then the totals row.
        QCOMPARE(
            column(*crossSort.grilleCalcul(), 1),
            (QStringList{"Préparer le café", "Autoriser l'accès", "Résister aux chocs", "Totaux"}));
        QCOMPARE(crossSort.grilleTriCroise()->text(1, 1), QString("H2"));
        QCOMPARE(prompts->notices(), QStringList());
    }

    void addingFunctionsOneByOneOrAll() {
        // A tree added straight through the table, with a name but no drawing, so the editor opens
        // on an empty canvas without a root.
        QVERIFY(d().tblArbre.append());
        d().tblArbre.setValue("AR_NOM", "Vide");
        QVERIFY(d().tblArbre.post());
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        const DiagramModel& model = editor->editor()->model();
        QVERIFY(model.isEmpty());
        // The combo offers the three functions' numbers.
        QCOMPARE(editor->cbxFonction->count(), 3);

        // Nothing chosen.
        clickWithMouse(editor, "Ajouter une fonction");
        // With no function chosen, the click only shows a notice and draws nothing.
        QCOMPARE(prompts->lastNotice(), QString("Veuillez sélectionner une fonction !"));
        QVERIFY(model.isEmpty());

        // F1 centred in the visible canvas, then refused a second time.
        editor->cbxFonction->setCurrentIndex(editor->cbxFonction->findText("1"));
        clickWithMouse(editor, "Ajouter une fonction");
        const QSizeF zone = editor->editor()->canvasSize();
        const DiagramControl* f1 = model.findBlock("F1");
        QVERIFY(f1);
        // Here the block is 250 by 100, not the 80 of the laid-out column. centre() gives its top
        // left for the visible canvas size.
        QCOMPARE(f1->rect, QRectF(ArbreDessin::centre(zone, {250, 100}), QSizeF(250, 100)));
        QCOMPARE(f1->text.text, QString("F1 : Préparer le café"));
        const QRectF placeF1 = f1->rect;
        // A second click on the same function is refused and adds nothing.
        clickWithMouse(editor, "Ajouter une fonction");
        QCOMPARE(prompts->lastNotice(),
                 QString("Cette fonction a déjà été ajoutée au diagramme !"));
        QCOMPARE(model.count(), 1);

        // The others in a column at the right of what is drawn, clear of F1.
        clickWithMouse(editor, "Ajouter toutes les fonctions");
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.findBlock("F1")->rect, placeF1);
        // The column starts 60 past the right edge of what is drawn, here F1's right edge. F3's
        // top is 130: 10, plus F2's height of 100, plus a gap of 20.
        const double column = placeF1.right() + 60;
        QCOMPARE(model.findBlock("F2")->rect, QRectF(column, 10, 250, 100));
        QCOMPARE(model.findBlock("F3")->rect, QRectF(column, 130, 250, 100));
        QCOMPARE(model.findBlock("F3")->linkPoints, ArbreDessin::quatrePoints());
        // One step to undo them.
        editor->editor()->document()->undoStack()->undo();
        // Only F1 remains: it was added by its own earlier step, which this undo leaves alone.
        QCOMPARE(model.count(), 1);
    }

    // centre puts the top left at half the difference between zone and block, rounded half to
    // even. With a 250 by 100 block, 801 by 331 gives 551/2 = 275.5 → 276 and 231/2 = 115.5 → 116.
    // 803 by 333 gives 276.5 → 276 and 116.5 → 116. A zone smaller than the block gives negative
    // coordinates: (100 − 250)/2 = −75 and (50 − 100)/2 = −25.
    void centringRoundsHalvesToEven_data() {
        QTest::addColumn<QSizeF>("zone");
        QTest::addColumn<QPointF>("topLeft");
        QTest::newRow("whole") << QSizeF(800, 330) << QPointF(275, 115);
        QTest::newRow("halves up to even") << QSizeF(801, 331) << QPointF(276, 116);
        QTest::newRow("halves down to even") << QSizeF(803, 333) << QPointF(276, 116);
        QTest::newRow("smaller than the block") << QSizeF(100, 50) << QPointF(-75, -25);
    }

    void centringRoundsHalvesToEven() {
        QFETCH(QSizeF, zone);
        QFETCH(QPointF, topLeft);
        QCOMPARE(ArbreDessin::centre(zone, {250, 100}), topLeft);
    }

    // decoupe splits at the first colon into a trimmed code and wording. The number is what
    // follows the code's first letter, whatever that letter is, and is 0 when it does not read as
    // a number. A text without a colon is all code, as with the root's "Descriptif". Lines after
    // the first stay in the wording.
    void splittingABlockText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("wording");
        QTest::addColumn<int>("number");
        QTest::newRow("function") << "F12 : Nettoyer"
                                  << "F12"
                                  << "Nettoyer" << 12;
        QTest::newRow("root") << "Descriptif"
                              << "Descriptif"
                              << "" << 0;
        QTest::newRow("unreadable number") << "Fx : texte"
                                           << "Fx"
                                           << "texte" << 0;
        QTest::newRow("any first letter") << "A3: texte"
                                          << "A3"
                                          << "texte" << 3;
        QTest::newRow("several lines") << "F1 : un\ndeux"
                                       << "F1"
                                       << "un\ndeux" << 1;
    }

    void splittingABlockText() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, wording);
        QFETCH(int, number);
        const ArbreDessin::Libelle l = ArbreDessin::decoupe(text);
        QCOMPARE(l.code, code);
        QCOMPARE(l.libelle, wording);
        QCOMPARE(l.numero, number);
    }

    void drawingAndDescriptionReloadIdentically() {
        storeTree("Arbre");
        TfrmListeArbre* list = openList();
        TfrmSaisieArbre* editor = openEditor(list, "Modifier");
        QVERIFY(editor);
        DiagramDocument* document = editor->editor()->document();
        const int root = block(editor, "Descriptif")->id;
        const int f1 = block(editor, "F1")->id;
        DiagramControl link =
            DiagramControl::line(ControlKind::RightAngleLine, {root, 1, {}}, {f1, 0, {}});
        link.requiresConnection = true;
        document->insert(link);
        prompts->text("Note");
        // The free text comes from the scripted prompt "Note".
        editor->addFreeText();

        RichTextEdit* description = editor->edtDescription;
        QVERIFY(focus(description));
        typeText(description, "Première ligne");
        description->selectAll();
        // The font dialog is scripted, so triggering the font action applies bold 14 point DejaVu
        // Sans to the selected line.
        prompts->chooseFont(QFont("DejaVu Sans", 14, QFont::Bold));
        editor->formatTexte()->fontAction()->trigger();
        editor->formatTexte()->alignCenterAction()->trigger();
        clickWithMouse(editor, "Valider");
        processDeferredDeletes();
        const QString drawing = rows("SELECT AR_DESSIN FROM Arbre")[0][0].toString();
        const QString rtf = rows("SELECT AR_DESCRIPTIF FROM Arbre")[0][0].toString();
        // "\b" is the RTF bold control word, so the stored description kept the bold.
        QVERIFY(rtf.contains("\\b"));

        editor = openEditor(list, "Modifier");
        // Reopening and saving gives exactly the stored text. The six controls are the root, three
        // functions, the link and the note.
        QCOMPARE(editor->editor()->document()->saveText(), drawing);
        QCOMPARE(editor->editor()->model().count(), 6);
        QCOMPARE(editor->edtDescription->rtf(), rtf);
        const QTextBlock first = editor->edtDescription->document()->firstBlock();
        QCOMPARE(first.text(), QString("Première ligne"));
        // Only the horizontal alignment bits are compared, so any vertical flag is left out.
        QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(first.begin().fragment().charFormat().font().bold());
        // Opening a stored tree leaves nothing unsaved.
        QVERIFY(!editor->hasUnsavedChanges());
    }

    void openingShowsTheFunctionsPresentWordings() {
        storeTree("Arbre");
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 2));
        d().tblFonction.setValue("FE_NOM", "Ouvrir la porte");
        // The wording changes after the tree was stored, through the app's own function table.
        QVERIFY(d().tblFonction.post());
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        // The block shows the wording present at opening, not the one saved in the drawing.
        QCOMPARE(block(editor, "F2")->text.text, QString("F2 : Ouvrir la porte"));
    }

    void deletingATreeLeavesTheFunctions_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << true << QStringList{"Second"};
        QTest::newRow("no") << false << QStringList{"Premier", "Second"};
    }

    void deletingATreeLeavesTheFunctions() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        storeTree("Premier");
        storeTree("Second");
        TfrmListeArbre* list = openList();
        // Makes "Premier" the current tree, the one "Supprimer" acts on.
        QVERIFY(d().tblArbre.locate("AR_NOM", "Premier"));
        // The answer is scripted before the click, because the question is asked during it.
        yes ? prompts->yes() : prompts->no();
        clickWithMouse(list, "Supprimer");

        QCOMPARE(prompts->shown.last().kind, QString("question"));
        QCOMPARE(prompts->shown.last().text,
                 QString("Voulez-vous réellement effacer l'enregistrement ?"));
        QStringList names;
        for (const QVariantList& row : rows("SELECT AR_NOM FROM Arbre ORDER BY AR_NOM"))
            names << row[0].toString();
        QCOMPARE(names, left);
        // Whether the answer is yes or no, the three functions remain.
        QCOMPARE(rows("SELECT COUNT(*) FROM Fonction")[0][0].toInt(), 3);
    }

    void doubleClickOpensTheCurrentTree() {
        storeTree("Premier");
        storeTree("Second");
        TfrmListeArbre* list = openList();
        // Row 1 holds "Second", the second tree stored.
        const QModelIndex second = list->dbgArbre->model()->index(1, 0);
        list->dbgArbre->setCurrentIndex(second);
        // The signal is emitted directly instead of by a real double click. The list opens the
        // current row, set on the line before.
        emit list->dbgArbre->doubleClicked(second);
        auto* editor = qobject_cast<TfrmSaisieArbre*>(list->editeur());
        QVERIFY(editor);
        QCOMPARE(editor->edtDesignation->text(), QString("Second"));
        QCOMPARE(block(editor, "Descriptif")->text.text, QString("Second"));
    }

    void exportTrimsTheDrawing() {
        // The name holds a colon, which the proposed file name must replace.
        storeTree("Arbre : la cafetière");
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        const QString file = fixture->folder.filePath("arbre.bmp");
        // The save dialog is scripted to answer with a file in the test's own folder.
        prompts->file(file);
        clickWithMouse(editor, "Exporter");

        QCOMPARE(prompts->notices(), QStringList());
        // Proposed from the tree's name, in the documents folder, without the colon.
        QCOMPARE(prompts->shown.last().text,
                 "Exporter le diagramme\n" +
                     QDir(G_Code::DocumentsFolder).filePath("Arbre _ la cafetière.bmp"));
        QImage picture(file);
        QVERIFY(!picture.isNull());
        // The root at 10, the functions' column up to 570; three white pixels all round.
        auto blankColumn = [&](int x) {
            for (int y = 0; y < picture.height(); ++y)
                if (picture.pixelColor(x, y) != Qt::white)
                    return false;
            return true;
        };
        // Columns 0 to 2 are blank and column 3 is not, and the same holds at the right edge. The
        // picture spans the drawing's bounds, 570 − 10 = 560 wide, plus three pixels on each side:
        // 566, with 2 pixels of slack.
        QVERIFY(blankColumn(2));
        QVERIFY(!blankColumn(3));
        QVERIFY(blankColumn(picture.width() - 3));
        QVERIFY(!blankColumn(picture.width() - 4));
        QVERIFY(qAbs(picture.width() - (560 + 6)) <= 2);
    }

    // Functions renamed, moved and deleted behind a stored tree: on opening each block shows
    // its own function's present code and wording where it stood; a deleted function's block
    // is struck through, named nowhere, and never renames the function that took its code.
    void blocksFollowTheirFunctionsOnOpening() {
        storeTree("Arbre");
        QHash<qint64, QRectF> places; // by function key
        // Records each function block's rect under its function key, as stored before any function
        // is changed.
        for (const auto& row : rows("SELECT AR_DESSIN FROM Arbre")) {
            const auto controls = diagramFromText(row[0].toString());
            QVERIFY(controls);
            for (const DiagramControl& c : *controls)
                if (const auto key = ArbreDessin::cleDe(c))
                    places.insert(*key, c.rect);
        }
        // One keyed block per sample function.
        QCOMPARE(places.size(), 3);

        // Key 2 is renamed. Keys 1 and 3 then swap numbers in three steps: key 1 goes to 9, key 3
        // takes 1, and the last update sets key 1 to 3. That leaves F3 on key 1 and F1 on key 3.
        exec("Update Fonction set FE_NOM = 'Autoriser l''accès' where FE_COMPTEUR = 2");
        exec("Update Fonction set FE_NUMERO = 9 where FE_COMPTEUR = 1");
        exec("Update Fonction set FE_NUMERO = 1 where FE_COMPTEUR = 3");
        exec("Update Fonction set FE_NUMERO = 3 where FE_COMPTEUR = 9 or FE_COMPTEUR = 1");
        // Called after writing behind the app's tables and before any sheet reads them again.
        refresh();
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        const QHash<qint64, QString> texts{{1, "F3 : Préparer le café"},
                                           {2, "F2 : Autoriser l'accès"},
                                           {3, "F1 : Résister aux chocs"}};
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            // Each block is looked up by the first two characters of its expected text, which is
            // its new code.
            const DiagramControl* b = block(editor, it.value().left(2));
            QVERIFY(b);
            QCOMPARE(ArbreDessin::cleDe(*b), std::optional<qint64>(it.key()));
            QCOMPARE(b->text.text, it.value());
            // Each block stays where the stored drawing put it, though its code changed.
            QCOMPARE(b->rect, places.value(it.key()));
            QVERIFY(!b->font.strikeOut);
        }
        // Bringing the blocks up to date on opening does not count as a change to save.
        QVERIFY(!editor->hasUnsavedChanges());
        // Closed without saving, so the next opening starts from the stored drawing again.
        clickWithMouse(editor->findChild<QPushButton*>("btnAnnuler"));
        processDeferredDeletes();

        // F2 deleted, and F1 (key 3) takes number 2.
        exec("Delete from Fonction where FE_COMPTEUR = 2");
        exec("Update Fonction set FE_NUMERO = 2 where FE_COMPTEUR = 3");
        refresh();
        editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        const DiagramModel& reopened = editor->editor()->model();
        const DiagramControl* gone = nullptr;
        // The struck block is found by the key it still carries, since it no longer has a name to
        // look it up by.
        for (const DiagramControl& c : reopened.controls())
            if (ArbreDessin::cleDe(c) == std::optional<qint64>(2))
                gone = reopened.control(c.id);
        QVERIFY(gone);
        const QRectF goneAt = gone->rect;
        QVERIFY(gone->font.strikeOut);
        QVERIFY(gone->name.isEmpty());
        QCOMPARE(gone->hint,
                 QString("La fonction « Permettre l'accès » de ce bloc a été supprimée."));
        QCOMPARE(goneAt, places.value(2));
        // The name F2 now belongs to key 3's block, not the struck one.
        QCOMPARE(block(editor, "F2")->text.text, QString("F2 : Résister aux chocs"));
        clickWithMouse(editor, "Enregistrer");
        QCOMPARE(prompts->notices(), QStringList());
        // Saving left the remaining function rows as they were: nothing was written from the
        // struck block.
        QCOMPARE(rows("SELECT FE_COMPTEUR, FE_NUMERO, FE_NOM FROM Fonction ORDER BY FE_COMPTEUR"),
                 (QList<QVariantList>{{1, 3, "Préparer le café"}, {3, 2, "Résister aux chocs"}}));
        // The stored drawing keeps the struck block with its key.
        const auto stored = diagramFromText(rows("SELECT AR_DESSIN FROM Arbre")[0][0].toString());
        // diagramFromText yields nothing when the text cannot be read, which the QVERIFY catches.
        QVERIFY(stored);
        QVERIFY(std::any_of(stored->cbegin(), stored->cend(), [](const DiagramControl& c) {
            return c.font.strikeOut && ArbreDessin::cleDe(c) == std::optional<qint64>(2);
        }));
        // The function can be drawn again under the code the struck block gave up.
        editor->cbxFonction->setCurrentIndex(editor->cbxFonction->findText("2"));
        clickWithMouse(editor, "Ajouter une fonction");
        QCOMPARE(prompts->lastNotice(),
                 QString("Cette fonction a déjà été ajoutée au diagramme !"));
    }

    // A drawing stored before blocks kept their function's key: each block is matched once,
    // by its wording, then by its code; a block matching nothing is struck through.
    void oldBlocksAreMatchedByWordingThenCode() {
        // A drawing built by hand in the old form: its function blocks come from blocFonction with
        // no key reference set.
        QVERIFY(d().tblArbre.append());
        d().tblArbre.setValue("AR_NOM", "Ancien");
        QList<DiagramControl> old{ArbreDessin::blocRacine("Ancien")};
        old << ArbreDessin::blocFonction(2, "Préparer le café", QRectF(300, 10, 250, 80))
            << ArbreDessin::blocFonction(3, "Ancien libellé", QRectF(300, 110, 250, 80))
            << ArbreDessin::blocFonction(7, "Disparue", QRectF(300, 210, 250, 80));
        // Ids 1 to 4 in order, so control(2) to control(4) below are the three function blocks,
        // after the root.
        for (int i = 0; i < old.size(); ++i)
            old[i].id = i + 1;
        d().tblArbre.setValue("AR_DESSIN", diagramToText(old));
        QVERIFY(d().tblArbre.post());
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        const DiagramModel& model = editor->editor()->model();
        // Matched by wording: the block coded F2 carries function 1's wording, so it becomes F1
        // and keeps its place.
        QCOMPARE(model.control(2)->text.text, QString("F1 : Préparer le café"));
        QCOMPARE(model.control(2)->rect, QRectF(300, 10, 250, 80));
        // No function has the wording "Ancien libellé", so the code F3 picks function 3, whose
        // wording and key the block takes.
        QCOMPARE(model.control(3)->text.text, QString("F3 : Résister aux chocs"));
        QCOMPARE(ArbreDessin::cleDe(*model.control(3)), std::optional<qint64>(3));
        // F7 matches neither a wording nor a code, so it is struck through and its hint names its
        // own old wording.
        QVERIFY(model.control(4)->font.strikeOut);
        QCOMPARE(model.control(4)->hint,
                 QString("La fonction « Disparue » de ce bloc a été supprimée."));
        // No block was matched to function 2, so nothing is called F2.
        QVERIFY(!model.findBlock("F2"));
    }

    // Matching blocks to functions: a key drawn twice counts once; of two functions with
    // the same wording, an old block takes the one of its own number; a bare user block
    // is no function block.
    void blocksAreMatchedOnceEach() {
        const QList<ArbreDessin::Fonction> fonctions{
            {1, 1, "Ouvrir"}, {2, 2, "Ouvrir"}, {3, 3, "Fermer"}};
        QList<DiagramControl> controls;
        auto add = [&](DiagramControl c) {
            c.id = int(controls.size()) + 1;
            controls << c;
        };
        DiagramControl keyed = ArbreDessin::blocFonction(3, "Fermer", {});
        // Setting ref gives the block function key 3, so it is matched by key and not by wording.
        keyed.ref = ArbreDessin::reference(3);
        add(keyed);
        // A second copy with another name but the same key.
        keyed.name = "F30";
        add(keyed);                                      // the same key again
        add(ArbreDessin::blocFonction(2, "Ouvrir", {})); // old, two "Ouvrir"
        add(DiagramControl::block({}));                  // a user's block
        QList<qint64> keys;
        for (const ArbreDessin::BlocFonction& b : ArbreDessin::blocsFonctions(controls, fonctions))
            keys << b.cle;
        // The keyed block gets 3, and its copy gets 0 because key 3 is already taken. The old
        // block numbered 2 takes the function numbered 2 of the two called "Ouvrir". The user's
        // plain block gives no entry.
        QCOMPARE(keys, (QList<qint64>{3, 0, 2}));
    }

    // "Disposer": the tree laid out from its links, as one step the user can undo exactly.
    void disposerLaysTheTreeOut() {
        storeTree("Arbre");
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        QVERIFY(editor);
        DiagramDocument* doc = editor->editor()->document();
        auto link = [&](const QString& from, const QString& to) {
            // Each link runs from the source's link point 1 to the target's point 0 and is
            // inserted as its own step.
            const LineEnd a{block(editor, from)->id, 1, {}};
            const LineEnd b{block(editor, to)->id, 0, {}};
            QVERIFY(doc->insert(DiagramControl::line(ControlKind::RightAngleLine, a, b)));
        };
        link("Descriptif", "F1");
        link("F1", "F3");
        // Root → F1 → F3 and root → F2, with F1 linked first.
        link("Descriptif", "F2");
        // F2 above F1 for the user.
        DiagramControl f2 = *block(editor, "F2");
        // Moving F2 above F1 on the canvas makes it the first of the root's children, as the
        // layout must keep.
        f2.rect.moveTop(0);
        QVERIFY(doc->change(f2, "Déplacer"));
        // The drawing and the undo depth before the layout, used to check that it is one step and
        // that undo restores it exactly.
        const QString before = doc->saveText();
        const int steps = doc->undoStack()->count();

        clickWithMouse(editor, "Disposer");
        // The whole layout adds exactly one entry to the undo stack.
        QCOMPARE(doc->undoStack()->count(), steps + 1);
        const DiagramModel& m = editor->editor()->model();
        const QRectF root = block(editor, "Descriptif")->rect, r1 = block(editor, "F1")->rect,
                     r2 = block(editor, "F2")->rect, r3 = block(editor, "F3")->rect;
        // The root is at x 10, each level sits to the right of its parent, and siblings share a
        // left edge.
        QCOMPARE(root.left(), 10.0);
        QCOMPARE(r1.left(), r2.left());
        QVERIFY(r1.left() > root.right() && r3.left() > r1.right());
        QVERIFY(r2.bottom() < r1.top());            // sibling order kept
        QCOMPARE(r3.center().y(), r1.center().y()); // an only child in line
        // No two blocks overlap after the layout.
        for (int i = 0; i < m.blockCount(); ++i)
            for (int j = i + 1; j < m.blockCount(); ++j)
                QVERIFY(!m.blockAt(i)->rect.intersects(m.blockAt(j)->rect));
        // Every line is still anchored to blocks at both ends.
        for (const DiagramControl& c : m.controls())
            if (isLineKind(c.kind))
                QVERIFY(c.source.anchored() && c.target.anchored());
        QVERIFY(editor->hasUnsavedChanges());
        doc->undoStack()->undo();
        QCOMPARE(doc->saveText(), before);
    }

    void failedSaveKeepsEverything() {
        storeTree("Arbre");
        TfrmSaisieArbre* editor = openEditor(openList(), "Modifier");
        retype(editor, "F2", "F2 : Autoriser l'accès");
        QVERIFY(focus(editor->edtDesignation));
        editor->edtDesignation->selectAll();
        typeText(editor->edtDesignation, "Arbre renommé");
        {
            // Holding the study file locked makes the save done by "Valider" fail.
            FileLock lock(G_Code::StudyPath);
            QVERIFY(lock.locked);
            clickWithMouse(editor, "Valider");
            // Exactly one notice says that the changes of the sheet titled "Saisie arbre" were not
            // saved.
            QCOMPARE(prompts->notices().size(), 1);
            QVERIFY(prompts->lastNotice().startsWith(
                "Les modifications de « Saisie arbre » n'ont pas été enregistrées."));
        }
        // The lock was released when its scope ended, so the next save can go through.
        processDeferredDeletes();
        // The editor is still in the workspace, with both the rename and the block text still
        // pending.
        QVERIFY(qobject_cast<TfrmSaisieArbre*>(onglets->findSheet("frmSaisieArbre")));
        QVERIFY(editor->hasUnsavedChanges());
        // Second try without the lock: both the tree's name and F2's wording are stored.
        clickWithMouse(editor, "Valider");
        QCOMPARE(rows("SELECT AR_NOM FROM Arbre")[0][0].toString(), QString("Arbre renommé"));
        QCOMPARE(rows("SELECT FE_NOM FROM Fonction WHERE FE_NUMERO = 2")[0][0].toString(),
                 QString("Autoriser l'accès"));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestTrees)
#include "test_trees.moc"
