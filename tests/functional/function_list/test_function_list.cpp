// The function sheet with its interaction diagram, and the two function dialogs, driven
// through their buttons on a real study file.
#include "DataGrid.h"
#include "DiagramEditor.h"
#include "DiagramPainter.h"
#include "DiagramToolbar.h"
#include "PopupMenuKeys.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetRegistry.h"
#include "SheetTest.h"
#include "StudyFixtures.h"
#include "frmAjoutFonction.h"
#include "frmEditerFonction.h"
#include "frmListeFonction.h"
#include "frmSaisieContexte.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace zetan;
using namespace zetan::testing;

// Registers the two alignment enums with the meta-type system so they can serve as QTest data
// columns and be read back with QFETCH in drawingMenuAlignments.
Q_DECLARE_METATYPE(zetan::HAlign)
Q_DECLARE_METATYPE(zetan::VAlign)

namespace {

// Stands in for the cross-sort sheet: counts the refresh requests.
// Also records the text an input box proposes.
class PromptsAvecProposition : public ScriptedPrompts {
public:
    // Every initial text proposed to an input box, in call order; freeText expects one entry per
    // trigger, the cancelled one included.
    QStringList propositions;
    // Records the proposition before delegating, so the scripted answer still comes from the base
    // class's queue of cancel() and text() calls.
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial) override {
        propositions << initial;
        return ScriptedPrompts::inputText(title, label, initial);
    }
};

// Queries the study file at G_Code::StudyPath; tests use it after a save to check what reached the
// file, each row as a list of column values.
QList<QVariantList> rows(const QString& sql) {
    return queryFile(G_Code::StudyPath, sql);
}

} // namespace

// Each test slot starts from init's fresh study, with three named elements and one object text,
// and ends in cleanup. The helpers drive the function dialogs on a sheet's editor and read that
// sheet's live drawing model, so every check sees what the buttons produced.
class TestFunctionList : public SheetTest {
    Q_OBJECT
    QHash<QString, qint64> milieux; // element name -> MI_COMPTEUR

    // Appends and posts one Milieu row, naming it only when nom is not null, and returns its
    // MI_COMPTEUR, or -1 as soon as append or post fails. A nameless element is still recorded in
    // milieux under nom.toString().
    qint64 ajouteMilieu(const QVariant& nom) {
        if (!d().tblMilieu.append())
            return -1;
        if (!nom.isNull())
            d().tblMilieu.setValue("MI_NOM", nom);
        if (!d().tblMilieu.post())
            return -1;
        // Read after post, once the row is stored; the element's ellipse on the drawing is looked
        // up as "Mi" followed by this number.
        const qint64 cle = d().tblMilieu.value("MI_COMPTEUR").toLongLong();
        milieux.insert(nom.toString(), cle);
        return cle;
    }

    // Adds a function through "Nouvelle fonction"; returns its number (0 when refused).
    int ajouteFonction(TfrmListeFonction& feuille, const QString& nom, const QString& milieu1,
                       const QString& milieu2 = {}) {
        // The dialog is built on the sheet's editor, so accepting it both writes the Fonction row
        // and draws its line, as functionLines checks.
        TfrmAjoutFonction dialogue(feuille.editor(), &feuille);
        dialogue.edtNom->setText(nom);
        // findText gives -1 for a name not offered, and index -1 leaves the combo with no choice;
        // entryDialogRules shows that Valider then refuses.
        dialogue.cbxMilieu1->setCurrentIndex(dialogue.cbxMilieu1->findText(milieu1));
        // Left untouched when empty, so the function has one element and becomes a straight line
        // to the object rather than a curve.
        if (!milieu2.isEmpty())
            dialogue.cbxMilieu2->setCurrentIndex(dialogue.cbxMilieu2->findText(milieu2));
        dialogue.btnValider->click();
        return dialogue.addedNumber();
    }

    // Looks a control up by name in the live model: "Mi" plus a counter for an element ellipse,
    // "ObjetEtude" for the object, "F" plus a number for a function line. Null when absent, which
    // the tests use to check deletions.
    const DiagramControl* controle(TfrmListeFonction& feuille, const QString& nom) {
        return feuille.editor()->model().findControl(nom);
    }
    // Name of the control with that id, or an empty string when the id names nothing; used to
    // check which block a line end is anchored to.
    QString nomBloc(TfrmListeFonction& feuille, int id) {
        const DiagramControl* c = feuille.editor()->model().control(id);
        return c ? c->name : QString();
    }
    // Finds a child button by its object name, such as btnValider or btnSupprimer; null when the
    // widget has none.
    QAbstractButton* bouton(QWidget* feuille, const char* nom) {
        return feuille->findChild<QAbstractButton*>(nom);
    }
    // Linear search of the top-level items by their column-0 text; the first match wins, null when
    // none matches.
    static QTreeWidgetItem* categorie(QTreeWidget* arbre, const QString& nom) {
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            if (arbre->topLevelItem(i)->text(0) == nom)
                return arbre->topLevelItem(i);
        return nullptr;
    }
    // The pairs of blocks of the drawing that overlap ("A/B").
    static QStringList chevauchements(const DiagramModel& model) {
        QStringList paires;
        // Each unordered pair is tested once because j starts after i; with the four blocks of a
        // new study that is 6 pairs.
        for (int i = 0; i < model.blockCount(); ++i)
            for (int j = i + 1; j < model.blockCount(); ++j)
                if (model.blockAt(i)->rect.intersects(model.blockAt(j)->rect))
                    paires << model.blockAt(i)->name + "/" + model.blockAt(j)->name;
        return paires;
    }
    // Numbers and names of the functions in the file, in number order.
    QList<QVariantList> fonctions() {
        // ORDER BY FE_NUMERO makes the comparisons independent of the order the dataset happens to
        // browse in.
        return rows("SELECT FE_NUMERO, FE_NOM FROM Fonction ORDER BY FE_NUMERO");
    }

private slots:
    // Runs before every test slot, so each test starts from a newly opened study holding exactly
    // these elements and one object row.
    void init() {
        QVERIFY(openStudy());
        // Cleared so the map holds only this study's elements; disposerSpreadsTheElements walks
        // over all of its values.
        milieux.clear();
        TdmdDatas::setIndexName(d().tblMilieu, "IDX_NOM");
        ajouteMilieu("Cuisine");
        ajouteMilieu("Utilisateur");
        ajouteMilieu("Énergie");
        // The object row's OB_TEXTE becomes the text of the ObjetEtude ellipse, as
        // newStudyGetsTheDiagram checks.
        QVERIFY(d().tblObjet.append());
        d().tblObjet.setValue("OB_TEXTE", "Cafetière");
        QVERIFY(d().tblObjet.post());
    }
    void cleanup() {
        setSheetHost(nullptr);
        closeStudy();
    }

    // A study without a Diagramme row gets a default drawing when the sheet opens: the object
    // ellipse in the middle and one ellipse per element.
    void newStudyGetsTheDiagram() {
        TfrmListeFonction feuille;
        // The Diagramme row is written at once.
        QCOMPARE(rows("SELECT COUNT(*) FROM Diagramme")[0][0].toInt(), 1);

        const DiagramModel& model = feuille.editor()->model();
        const DiagramControl* objet = model.findBlock("ObjetEtude");
        QVERIFY(objet);
        // Worked: a 250 x 100 ellipse centred in 800 x 360 starts at (800 - 250) / 2 = 275 and
        // (360 - 100) / 2 = 130.
        QCOMPARE(objet->rect, QRectF(275, 130, 250, 100)); // centred in 800 x 360
        QCOMPARE(objet->shape, BlockShape::Ellipse);
        QCOMPARE(objet->pen.width, 3);
        QCOMPARE(objet->text.text, QString("Cafetière"));
        QCOMPARE(objet->font.size, 12);
        QCOMPARE(objet->linkPoints, (QList<LinkPoint>{{LinkSide::Up, {0.5, 0.5}}}));

        // One ellipse per element in the table's order, each from its cascade place
        // (10 + 10 x position) on to the first place that no other block covers.
        const QStringList ordre{"Cuisine", "Utilisateur", "Énergie"};
        for (int i = 0; i < ordre.size(); ++i) {
            // Blocks are found by "Mi" plus the element's MI_COMPTEUR, not by its name, so a
            // renamed element keeps its block.
            const DiagramControl* bloc = model.findBlock("Mi" + QString::number(milieux[ordre[i]]));
            QVERIFY2(bloc, qPrintable(ordre[i]));
            // Only the first ellipse has a fixed spot; the second's cascade place at 20,20 would
            // overlap the first 150 x 80 ellipse at 10,10, so later ones are only bounded from
            // below.
            if (i == 0)
                QCOMPARE(bloc->rect, QRectF(10, 10, 150, 80));
            QCOMPARE(bloc->rect.size(), QSizeF(150, 80));
            QVERIFY(bloc->rect.left() >= 10 && bloc->rect.top() >= 10 + 10 * i);
            QVERIFY2(chevauchements(model).isEmpty(), qPrintable(chevauchements(model).join(", ")));
            QCOMPARE(bloc->shape, BlockShape::Ellipse);
            QCOMPARE(bloc->text.text, ordre[i]);
            // Five link points per element ellipse, the last one at the centre; lines anchor to
            // index 0, as functionLines checks.
            QCOMPARE(bloc->linkPoints.size(), 5);
            QCOMPARE(bloc->linkPoints.last().position, QPointF(0.5, 0.5));
        }
        // Three element ellipses plus the object, and nothing else.
        QCOMPARE(model.blockCount(), 4);
        // Setting up the drawing is not an undoable change.
        QVERIFY(!feuille.editor()->document()->undoStack()->canUndo());

        // Saved and opened again: the same blocks, none added twice.
        findButton(&feuille, "Enregistrer")->click();
        TfrmListeFonction encore;
        QCOMPARE(encore.editor()->model().blockCount(), 4);
        QCOMPARE(rows("SELECT COUNT(*) FROM Diagramme")[0][0].toInt(), 1);
    }

    void elementNamesFollowTheContextSheet() {
        {
            TfrmListeFonction feuille;
            // Valider on the first sheet stores the drawing, so the last sheet loads it instead of
            // laying out anew; that is why the block keeps its cascade place at 10,10.
            bouton(&feuille, "btnValider")->click();
        }
        {
            // The rename goes through the context sheet's own dataset and its Enregistrer button,
            // not through the function sheet.
            TfrmSaisieContexte contexte;
            QVERIFY(d().tblMilieu.locate("MI_NOM", "Cuisine"));
            d().tblMilieu.setValue("MI_NOM", "Cuisine équipée");
            findButton(&contexte, "Enregistrer")->click();
        }
        TfrmListeFonction feuille;
        // The stored block keeps its name built from the counter; only its text follows the new
        // MI_NOM.
        const DiagramControl* bloc = controle(feuille, "Mi" + QString::number(milieux["Cuisine"]));
        QCOMPARE(bloc->text.text, QString("Cuisine équipée"));
        QCOMPARE(bloc->rect.topLeft(), QPointF(10, 10)); // the stored block, relabelled
    }

    // Each row gives the text put on the Cuisine ellipse and the MI_NOM expected in the file; an
    // empty text is expected to be stored as NULL.
    void ellipseTextsAreWrittenBack_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QVariant>("enregistre");
        QTest::newRow("nouveau nom")
            << "Cuisine du restaurant" << QVariant("Cuisine du restaurant");
        QTest::newRow("vide") << "" << QVariant();
    }
    void ellipseTextsAreWrittenBack() {
        QFETCH(QString, texte);
        QFETCH(QVariant, enregistre);
        TfrmListeFonction feuille;
        DiagramDocument* document = feuille.editor()->document();
        const qint64 cuisine = milieux["Cuisine"];
        // setText on the document changes the label; Enregistrer must then write ellipse labels
        // back to the Milieu and Objet rows.
        document->setText(controle(feuille, "Mi" + QString::number(cuisine))->id, texte);
        document->setText(controle(feuille, "ObjetEtude")->id, "Moulin à café");
        findButton(&feuille, "Enregistrer")->click();

        const auto nom =
            rows("SELECT MI_NOM FROM Milieu WHERE MI_COMPTEUR = " + QString::number(cuisine));
        // Null-ness is compared as well as text, because a null and an empty value give the same
        // toString().
        QCOMPARE(nom[0][0].isNull(), enregistre.isNull());
        QCOMPARE(nom[0][0].toString(), enregistre.toString());
        QCOMPARE(rows("SELECT OB_TEXTE FROM Objet"), (QList<QVariantList>{{"Moulin à café"}}));
        // Relabelling never adds or removes Milieu rows, even when the text is empty.
        QCOMPARE(rows("SELECT COUNT(*) FROM Milieu")[0][0].toInt(), 3);
    }

    void renamingEllipsesThatReorderTheElements() {
        TfrmListeFonction feuille;
        DiagramDocument* document = feuille.editor()->document();
        // Both new names move their rows in the name order.
        document->setText(controle(feuille, "Mi" + QString::number(milieux["Cuisine"]))->id, "Zoo");
        document->setText(controle(feuille, "Mi" + QString::number(milieux["Utilisateur"]))->id,
                          "Usine");
        findButton(&feuille, "Enregistrer")->click();
        // Ordered by MI_COMPTEUR, the list shows each counter kept the text given to its own
        // ellipse: Cuisine became Zoo, Utilisateur became Usine, Énergie unchanged, though both
        // rows moved in name order.
        QCOMPARE(rows("SELECT MI_NOM FROM Milieu ORDER BY MI_COMPTEUR"),
                 (QList<QVariantList>{{"Zoo"}, {"Usine"}, {"Énergie"}}));
    }

    // The label follows the objectRenamed event; the dataset change alone is posted first, and the
    // ellipse is checked only after the event is emitted.
    void objectSheetRelabelsTheObject() {
        TfrmListeFonction feuille;
        d().tblObjet.setValue("OB_TEXTE", "Théière");
        QVERIFY(d().tblObjet.post());
        emit d().events.objectRenamed("Théière");
        QCOMPARE(controle(feuille, "ObjetEtude")->text.text, QString("Théière"));
    }

    void numberingAndDeleting() {
        TfrmListeFonction feuille;
        // Numbers start at 1 and go up by one for each accepted dialog.
        QCOMPARE(ajouteFonction(feuille, "Préparer le café", "Utilisateur"), 1);
        QCOMPARE(ajouteFonction(feuille, "Se brancher", "Énergie"), 2);
        QCOMPARE(ajouteFonction(feuille, "Tenir sur le plan", "Cuisine", "Utilisateur"), 3);

        ScriptedPrompts prompts;
        // Supprimer acts on the dataset's current row, so F2's row is made current first.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 2));
        // A "no" answer must leave both the row and its line in place.
        prompts.no();
        bouton(&feuille, "btnSupprimer")->click();
        QCOMPARE(fonctions().size(), 3);
        QVERIFY(controle(feuille, "F2"));

        prompts.yes();
        bouton(&feuille, "btnSupprimer")->click();
        // shown[0] is the first, refused question; both deletions ask with the same wording.
        QCOMPARE(prompts.shown[0].text, QString("Voulez-vous réellement effacer la fonction ?"));
        QVERIFY(!controle(feuille, "F2"));
        // The neighbouring functions keep their numbers and their lines.
        QVERIFY(controle(feuille, "F1") && controle(feuille, "F3"));
        QCOMPARE(fonctions(),
                 (QList<QVariantList>{{1, "Préparer le café"}, {3, "Tenir sur le plan"}}));

        // Numbers are never compacted.
        QCOMPARE(ajouteFonction(feuille, "Chauffer l'eau", "Énergie"), 4);
        // The new line is F4, following the 4 given to the row rather than the freed 2.
        QVERIFY(controle(feuille, "F4"));

        // A function whose line is missing is deleted all the same.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 4));
        // F4's line is removed from the drawing first, so Supprimer must delete a row whose line
        // is already gone.
        feuille.editor()->select(controle(feuille, "F4")->id);
        feuille.editor()->deleteSelection();
        prompts.yes();
        bouton(&feuille, "btnSupprimer")->click();
        QCOMPARE(fonctions().size(), 2);
    }

    void functionLines_data() {
        QTest::addColumn<QString>("milieu2");
        QTest::addColumn<bool>("effacer");   // press the erase button of "Milieu 2 :"
        QTest::addColumn<bool>("confirmer"); // answer to its question
        QTest::addColumn<bool>("courbe");
        // A curve is expected only when a second element is still chosen at Valider: the refused
        // erase keeps Énergie, the confirmed one drops it.
        QTest::newRow("un milieu") << "" << false << false << false;
        QTest::newRow("deux milieux") << "Énergie" << false << false << true;
        QTest::newRow("milieu 2 effacé") << "Énergie" << true << true << false;
        QTest::newRow("effacement refusé") << "Énergie" << true << false << true;
    }
    void functionLines() {
        QFETCH(QString, milieu2);
        QFETCH(bool, effacer);
        QFETCH(bool, confirmer);
        QFETCH(bool, courbe);
        TfrmListeFonction feuille;
        ScriptedPrompts prompts;
        {
            TfrmAjoutFonction dialogue(feuille.editor(), &feuille);
            dialogue.edtNom->setText("Être rangée");
            dialogue.cbxMilieu1->setCurrentIndex(dialogue.cbxMilieu1->findText("Cuisine"));
            if (!milieu2.isEmpty())
                dialogue.cbxMilieu2->setCurrentIndex(dialogue.cbxMilieu2->findText(milieu2));
            if (effacer) {
                if (confirmer)
                    prompts.yes();
                else
                    prompts.no();
                // The erase button asks first; the answer queued on prompts before the click
                // decides whether cbxMilieu2 is cleared.
                dialogue.btnEffacerMilieu2->click();
                QCOMPARE(prompts.shown.last().text,
                         QString("Voulez-vous réellement effacer le milieu numéro 2 ?"));
            }
            dialogue.btnValider->click();
            QCOMPARE(dialogue.result(), int(QDialog::Accepted));
        }
        const qint64 cuisine = milieux["Cuisine"];
        const qint64 energie = milieux["Énergie"];
        // Read from the file after the dialog has closed, so these are the stored values.
        const auto ligne = rows("SELECT FE_NUMERO, FE_NOM, FE_M1, FE_M2, FE_MILIEUX FROM Fonction");
        QCOMPARE(ligne.size(), 1);
        QCOMPARE(ligne[0][0].toInt(), 1);
        QCOMPARE(ligne[0][1].toString(), QString("Être rangée"));
        QCOMPARE(ligne[0][2].toLongLong(), cuisine);
        // With one element FE_M2 reads as 0 and FE_MILIEUX holds just the first name; with two it
        // joins both with " <> ".
        QCOMPARE(ligne[0][3].toLongLong(), courbe ? energie : 0);
        QCOMPARE(ligne[0][4].toString(),
                 courbe ? QString("Cuisine <> Énergie") : QString("Cuisine"));

        const DiagramModel& model = feuille.editor()->model();
        const DiagramControl* lien = model.findControl("F1");
        QVERIFY(lien);
        // One element gives a straight green line from the element to the object; two give a blue
        // curve between the two ellipses. The third DiagramPen field is true only for the curve.
        QCOMPARE(lien->kind, courbe ? ControlKind::Curve : ControlKind::Line);
        QCOMPARE(lien->pen, courbe ? (DiagramPen{QColor(0, 0, 255), 4, true})
                                   : (DiagramPen{QColor(0, 128, 0), 4, false}));
        QVERIFY(lien->requiresConnection);
        QCOMPARE(lien->text.text, QString("F1"));
        QCOMPARE(lien->font.size, 8);
        QVERIFY(lien->font.bold);
        QCOMPARE(lien->font.colour, QColor(0, 128, 0));
        // Both ends use link point 0 of their block.
        QCOMPARE(nomBloc(feuille, lien->source.blockId), "Mi" + QString::number(cuisine));
        QCOMPARE(lien->source.linkIndex, 0);
        QCOMPARE(nomBloc(feuille, lien->target.blockId),
                 courbe ? "Mi" + QString::number(energie) : QString("ObjetEtude"));
        QCOMPARE(lien->target.linkIndex, 0);
        // Behind everything, selected; a curve brings the object back in front.
        QCOMPARE(model.order().first(), lien->id);
        QCOMPARE(feuille.editor()->selection(), QList<int>{lien->id});
        // For a curve the object ellipse ends up last in the order, that is in front.
        if (courbe)
            QCOMPARE(nomBloc(feuille, model.order().last()), QString("ObjetEtude"));
        // One undo step takes the whole line away.
        feuille.editor()->document()->undoStack()->undo();
        QVERIFY(!model.findControl("F1"));
        QCOMPARE(model.blockCount(), 4);
    }

    void savedDiagramReloadsWithItsLinks() {
        {
            TfrmListeFonction feuille;
            ajouteFonction(feuille, "Préparer le café", "Utilisateur");
            ajouteFonction(feuille, "Tenir sur le plan", "Cuisine", "Énergie");
            // btnValider stores the drawing before the first sheet is destroyed, so the second
            // sheet reloads the links from the file.
            bouton(&feuille, "btnValider")->click();
        }
        TfrmListeFonction feuille;
        const DiagramModel& model = feuille.editor()->model();
        const DiagramControl* f1 = model.findControl("F1");
        const DiagramControl* f2 = model.findControl("F2");
        QVERIFY(f1 && f2);
        QCOMPARE(nomBloc(feuille, f1->target.blockId), QString("ObjetEtude"));
        QCOMPARE(f2->kind, ControlKind::Curve);
        QCOMPARE(nomBloc(feuille, f2->target.blockId), "Mi" + QString::number(milieux["Énergie"]));

        // The ends still follow their ellipses.
        DiagramControl energie = *model.findBlock("Mi" + QString::number(milieux["Énergie"]));
        // A copy of the block is moved and handed to change(), which applies it to the document as
        // a step named "Déplacer".
        energie.rect.moveTo(400, 300);
        feuille.editor()->document()->change(energie, "Déplacer");
        // Worked: the 150 x 80 ellipse now at 400,300 puts its link point 0 at x 400 + 75 = 475, y
        // 300, its top centre, so the stored end follows the moved block.
        QCOMPARE(model.endPoint(model.findControl("F2")->target), QPointF(475, 300));
    }

    void movingSwapsNumbersOnly() {
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "A", "Cuisine");
        ajouteFonction(feuille, "B", "Utilisateur");
        ajouteFonction(feuille, "C", "Énergie");
        const int lienC = controle(feuille, "F3")->id;
        // Monter acts on the current row, here function 3.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 3));
        bouton(&feuille, "btnMonter")->click();
        // Only the numbers swap: C goes from 3 to 2 and B from 2 to 3, each name staying with its
        // row.
        QCOMPARE(fonctions(), (QList<QVariantList>{{1, "A"}, {2, "C"}, {3, "B"}}));
        QCOMPARE(d().tblFonction.value("FE_NOM").toString(), QString("C"));
        // The drawing keeps the names given at creation.
        QCOMPARE(controle(feuille, "F3")->id, lienC);

        // Recréer works from the current row, now number 2; a control named F2 (B's line) is still
        // on the drawing, so nothing is added and a notice is shown.
        ScriptedPrompts prompts;
        feuille.actRecreerLien->trigger();
        QCOMPARE(prompts.lastNotice(), QString("Le lien existe déjà !"));
        // Seven controls: four blocks and three lines.
        QCOMPARE(feuille.editor()->model().count(), 7);

        // Once the stale line is deleted, the link is drawn again from the row.
        feuille.editor()->select(controle(feuille, "F2")->id);
        // Once B's old line is gone, Recréer draws F2 from the current row, which is C, so it
        // starts at Énergie.
        feuille.editor()->deleteSelection();
        feuille.actRecreerLien->trigger();
        QCOMPARE(nomBloc(feuille, controle(feuille, "F2")->source.blockId),
                 "Mi" + QString::number(milieux["Énergie"]));

        // Down at the last row changes nothing.
        d().tblFonction.last();
        // The last row has nothing below it, so the numbers are expected unchanged.
        bouton(&feuille, "btnDescendre")->click();
        QCOMPARE(fonctions(), (QList<QVariantList>{{1, "A"}, {2, "C"}, {3, "B"}}));
    }

    // "Recréer le lien" from the keyboard: the list's menu opens under its current row.
    void linkMenuFromTheKeyboard() {
        // Shown at a fixed size so visualRect and mapToGlobal give real geometry for the menu
        // position check.
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "A", "Cuisine");
        ajouteFonction(feuille, "B", "Utilisateur");
        feuille.resize(1000, 700);
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        feuille.editor()->select(controle(feuille, "F2")->id);
        feuille.editor()->deleteSelection();
        QVERIFY(!controle(feuille, "F2"));
        // F2's row is made current so the menu opens under it and acts on it.
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 2));

        DataGrid* liste = feuille.dbgFonction;
        QMenu* menu = testing::openMenuByKey(liste, testing::MenuKey::ShiftF10);
        QVERIFY(menu);
        QCOMPARE(testing::accessibleName(menu), QString("Menu de la liste des fonctions"));
        const QRect row = liste->visualRect(liste->currentIndex());
        // The menu's top-left is expected at the horizontal centre of the current row, on its
        // bottom edge, mapped from viewport to screen coordinates.
        QCOMPARE(menu->pos(),
                 liste->viewport()->mapToGlobal(QPoint(row.center().x(), row.bottom())));
        // Chosen by keyboard; the recreated F2 starts at B's element, Utilisateur.
        QVERIFY(testing::chooseByKeys(menu, "Recréer le lien"));
        QVERIFY(controle(feuille, "F2"));
        QCOMPARE(nomBloc(feuille, controle(feuille, "F2")->source.blockId),
                 "Mi" + QString::number(milieux["Utilisateur"]));
    }

    void linesThatCannotBeAnchored() {
        TfrmListeFonction feuille;
        ScriptedPrompts prompts;
        // An element added after the sheet opened has no ellipse yet.
        ajouteMilieu("Voisinage");
        // The row is still numbered 1 and kept, even though its line cannot be drawn.
        QCOMPARE(ajouteFonction(feuille, "Ne pas gêner", "Voisinage"), 1);
        QCOMPARE(prompts.lastNotice(),
                 QString("Impossible de dessiner le lien F1 : le milieu extérieur n'a pas "
                         "d'ellipse sur le dessin."));
        QCOMPARE(fonctions().size(), 1); // the row stays
        // Still four: the three original ellipses and the object, with no line and no ellipse for
        // Voisinage.
        QCOMPARE(feuille.editor()->model().count(), 4);

        // The object's ellipse removed by hand, with the line.
        ajouteFonction(feuille, "Plaire", "Utilisateur");
        // Before this the model holds the four original blocks and F2 (F1 was never drawn);
        // removing the object and F2 leaves three, and Recréer adds nothing to them.
        feuille.editor()->select(
            {controle(feuille, "ObjetEtude")->id, controle(feuille, "F2")->id});
        feuille.editor()->deleteSelection();
        QVERIFY(d().tblFonction.locate("FE_NUMERO", 2));
        feuille.actRecreerLien->trigger();
        QCOMPARE(prompts.lastNotice(), QString("Impossible de dessiner le lien F2 : l'objet de "
                                               "l'étude n'a pas d'ellipse sur le dessin."));
        QCOMPARE(feuille.editor()->model().count(), 3);
    }

    void entryDialogRules() {
        // An element row with no name; the sheet still draws an ellipse for it, but the dialog
        // does not offer it.
        ajouteMilieu(QVariant()); // no name: not offered
        TfrmListeFonction feuille;
        ScriptedPrompts prompts;
        {
            TfrmAjoutFonction dialogue(feuille.editor(), &feuille);
            QCOMPARE(dialogue.windowTitle(), QString("Nouvelle fonction"));
            QVERIFY(!(dialogue.windowFlags() & Qt::WindowCloseButtonHint));
            QStringList offerts;
            for (int i = 0; i < dialogue.cbxMilieu2->count(); ++i)
                offerts << dialogue.cbxMilieu2->itemText(i);
            // The named elements are offered sorted, the nameless one left out.
            QCOMPARE(offerts, (QStringList{"Cuisine", "Énergie", "Utilisateur"})); // French order
            // Both getters read 0 while no element is chosen.
            QCOMPARE(dialogue.milieu1(), qint64(0));
            QCOMPARE(dialogue.milieu2(), qint64(0));
            dialogue.edtNom->setText("Sans milieu");
            // Without a first element Valider shows a notice and the dialog is not accepted.
            dialogue.btnValider->click();
            QCOMPARE(prompts.lastNotice(), QString("Veuillez sélectionner le milieu numéro 1 !"));
            QCOMPARE(dialogue.result(), int(QDialog::Rejected));
        }
        {
            TfrmAjoutFonction dialogue(feuille.editor(), &feuille);
            dialogue.cbxMilieu1->setCurrentIndex(0);
            // Annuler after choosing an element writes no row and draws no line.
            dialogue.btnAnnuler->click();
        }
        QVERIFY(fonctions().isEmpty());
        // Five controls: four element ellipses, the nameless one included, and the object.
        QCOMPARE(feuille.editor()->model().count(), 5);
    }

    void addingThroughTheSheet() {
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "Préparer", "Cuisine");
        // A wording being typed is saved before the dialog opens.
        d().tblFonction.setValue("FE_NOM", "Préparer le café");
        // btnAjouter opens the dialog modally, so the dialog is driven from a zero-delay timer
        // that fires inside its event loop; vu proves the timer actually ran.
        bool vu = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialogue = qobject_cast<TfrmAjoutFonction*>(QApplication::activeModalWidget());
            QVERIFY(dialogue);
            vu = true;
            dialogue->edtNom->setText("Se ranger");
            dialogue->cbxMilieu1->setCurrentIndex(dialogue->cbxMilieu1->findText("Utilisateur"));
            dialogue->btnValider->click();
        });
        bouton(&feuille, "btnAjouter")->click();
        QVERIFY(vu);
        // Row 1 carries the wording typed before the click, so that edit was posted before the new
        // row was added.
        QCOMPARE(fonctions(), (QList<QVariantList>{{1, "Préparer le café"}, {2, "Se ranger"}}));
        QCOMPARE(d().tblFonction.value("FE_NUMERO").toInt(), 2); // the new row is current
    }

    void clickingARowSelectsItsLine() {
        TfrmListeFonction feuille;
        // Tall enough for the eight-row list and a drawing that holds both ellipses.
        feuille.resize(1000, 900);
        // Shown and laid out so the grid's cell geometry is real for the mouse click.
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        ajouteFonction(feuille, "A", "Cuisine");
        ajouteFonction(feuille, "B", "Énergie");
        DataGrid* grille = feuille.dbgFonction;
        // A cell of the first row, whose function is F1.
        const QRect cellule = grille->visualRect(grille->model()->index(0, 1));
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
        QCOMPARE(feuille.editor()->selection(), QList<int>{controle(feuille, "F1")->id});
        // Rows two wording lines high.
        QCOMPARE(grille->verticalHeader()->sectionSize(0),
                 2 * grille->fontMetrics().lineSpacing() + 6);
        // The drawing shows from its top left, where the ellipses are.
        QTRY_VERIFY(feuille.editor()->view()->mapToScene(QPoint(0, 0)).x() <= 1);
        // Together with the retried x check, the top-left viewport pixel maps to within one scene
        // unit of the origin on both axes.
        QVERIFY(feuille.editor()->view()->mapToScene(QPoint(0, 0)).y() <= 1);

        // A row without a line leaves nothing selected.
        feuille.editor()->select(controle(feuille, "F2")->id);
        // F2's line is removed so the second row has no line to select.
        feuille.editor()->deleteSelection();
        // ObjetEtude is selected beforehand, so an empty selection after the click shows the click
        // cleared it.
        feuille.editor()->select(controle(feuille, "ObjetEtude")->id);
        const QRect seconde = grille->visualRect(grille->model()->index(1, 1));
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, seconde.center());
        QVERIFY(feuille.editor()->selection().isEmpty());
    }

    void verbTree() {
        Dataset& categories = d().tblVerbeCategorie;
        QVERIFY(categories.append());
        categories.setValue("VC_NOM", "Zz essai");
        QVERIFY(categories.post());
        // Three verbs, the middle one nameless, posted right after Zz essai; the test expects the
        // named two under that category.
        for (const QVariant& verbe : {QVariant("tester"), QVariant(), QVariant("contrôler")}) {
            QVERIFY(d().tblVerbe.append());
            if (!verbe.isNull())
                d().tblVerbe.setValue("VE_NOM", verbe);
            QVERIFY(d().tblVerbe.post());
        }
        QVERIFY(categories.append());
        categories.setValue("VC_NOM", "Zz vide");
        QVERIFY(categories.post());
        // A nameless category, expected to be left out of the tree.
        QVERIFY(categories.append()); // no name: left out
        QVERIFY(categories.post());

        TfrmListeFonction feuille;
        const int n = feuille.tvVerbe->topLevelItemCount();
        QTreeWidgetItem* essai = categorie(feuille.tvVerbe, "Zz essai");
        QTreeWidgetItem* vide = categorie(feuille.tvVerbe, "Zz vide");
        QVERIFY(essai && vide);
        // Children are sorted, so contrôler comes before tester.
        QCOMPARE(essai->childCount(), 2); // the verb without a name is left out
        QCOMPARE(essai->child(0)->text(0), QString("contrôler"));
        QCOMPARE(essai->child(1)->text(0), QString("tester"));
        QCOMPARE(vide->childCount(), 0);
        // No top-level entry has an empty label, which is how the nameless category is checked.
        for (int i = 0; i < n; ++i)
            QVERIFY(!feuille.tvVerbe->topLevelItem(i)->text(0).isEmpty());
    }

    void appendingVerbs_data() {
        QTest::addColumn<QVariant>("nom");
        QTest::addColumn<QString>("noeud"); // "verbe", "categorie" (has verbs), "vide" (none)
        QTest::addColumn<QVariant>("attendu");
        // Worked rows: a null wording plus a verb gives just "Informer"; "Permettre" plus a verb
        // appends it after a comma; a category with verbs changes nothing; a category without
        // verbs appends its own name.
        QTest::newRow("nom vide") << QVariant() << "verbe" << QVariant("Informer");
        QTest::newRow("nom existant")
            << QVariant("Permettre") << "verbe" << QVariant("Permettre, Informer");
        QTest::newRow("catégorie avec verbes")
            << QVariant("Permettre") << "categorie" << QVariant("Permettre");
        QTest::newRow("catégorie sans verbe")
            << QVariant("Permettre") << "vide" << QVariant("Permettre, Zz vide");
    }
    void appendingVerbs() {
        QFETCH(QVariant, nom);
        QFETCH(QString, noeud);
        QFETCH(QVariant, attendu);
        Dataset& categories = d().tblVerbeCategorie;
        QVERIFY(categories.append());
        categories.setValue("VC_NOM", "Zz essai");
        QVERIFY(categories.post());
        QVERIFY(d().tblVerbe.append());
        d().tblVerbe.setValue("VE_NOM", "Informer");
        QVERIFY(d().tblVerbe.post());
        QVERIFY(categories.append());
        categories.setValue("VC_NOM", "Zz vide");
        QVERIFY(categories.post());

        TfrmListeFonction feuille;
        // The added function is the current row, so the double-click edits its FE_NOM.
        ajouteFonction(feuille, nom.toString(), "Utilisateur");
        QTreeWidgetItem* essai = categorie(feuille.tvVerbe, "Zz essai");
        QTreeWidgetItem* item = noeud == "verbe"       ? essai->child(0)
                                : noeud == "categorie" ? essai
                                                       : categorie(feuille.tvVerbe, "Zz vide");
        // Emitting the tree's signal directly stands in for a real double-click and needs no shown
        // widget.
        emit feuille.tvVerbe->itemDoubleClicked(item, 0);
        // Compared as QVariant, so a null wording must stay distinguishable from the expected
        // text.
        QCOMPARE(d().tblFonction.value("FE_NOM"), attendu);
        // Saved with the sheet.
        findButton(&feuille, "Enregistrer")->click();
        // The new wording reaches the file only through the sheet's save.
        QCOMPARE(rows("SELECT FE_NOM FROM Fonction")[0][0], attendu);
    }

    void verbWithoutFunction() {
        TfrmListeFonction feuille;
        ScriptedPrompts prompts;
        QTreeWidgetItem* verbe = nullptr;
        // Takes the first verb of the first category that has any, whatever the study starts with.
        for (int i = 0; i < feuille.tvVerbe->topLevelItemCount() && !verbe; ++i)
            if (feuille.tvVerbe->topLevelItem(i)->childCount() > 0)
                verbe = feuille.tvVerbe->topLevelItem(i)->child(0);
        QVERIFY(verbe);
        // Called directly as a slot; with no function row it must not create one and shows a
        // notice instead.
        feuille.tvVerbeDblClick(verbe);
        QVERIFY(d().tblFonction.isEmpty());
        QCOMPARE(prompts.lastNotice(), QString("Veuillez d'abord ajouter une fonction !"));
    }

    void freeText() {
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "A", "Cuisine");
        PromptsAvecProposition prompts;
        // A cancelled box adds nothing: five controls remain, four blocks and F1.
        prompts.cancel();
        feuille.actAjouteTexte->trigger();
        QCOMPARE(feuille.editor()->model().count(), 5);

        prompts.text("Remarque");
        feuille.actAjouteTexte->trigger();
        // Both triggers proposed F1, the only function's line name, as the initial text.
        QCOMPARE(prompts.propositions, (QStringList{"F1", "F1"}));
        QCOMPARE(prompts.shown.last().text, QString("Ajout texte\nTexte : "));
        // The new text block is left as the only selection.
        const QList<int> choisis = feuille.editor()->selection();
        QCOMPARE(choisis.size(), 1);
        const DiagramControl* texte = feuille.editor()->model().control(choisis.first());
        QCOMPARE(texte->kind, ControlKind::TextBlock);
        QCOMPARE(texte->text.text, QString("Remarque"));
        // Placed at 20,20 with its text centred both ways.
        QCOMPARE(texte->rect.topLeft(), QPointF(20, 20));
        QCOMPARE(texte->text.hAlign, HAlign::Centre);
        QCOMPARE(texte->text.vAlign, VAlign::Centre);
    }

    // Each row gives the action's object name, the alignment set beforehand and the one expected
    // after; only the axis the action concerns changes, so "milieu" keeps Left and sets the
    // vertical to Centre.
    void drawingMenuAlignments_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<HAlign>("horizontalAvant");
        QTest::addColumn<VAlign>("verticalAvant");
        QTest::addColumn<HAlign>("horizontal");
        QTest::addColumn<VAlign>("vertical");
        QTest::newRow("gauche") << "actAlignerGauche" << HAlign::Right << VAlign::Top
                                << HAlign::Left << VAlign::Top;
        QTest::newRow("centrer") << "actCentrer" << HAlign::Right << VAlign::Top << HAlign::Centre
                                 << VAlign::Top;
        QTest::newRow("droite") << "actAlignerDroite" << HAlign::Left << VAlign::Bottom
                                << HAlign::Right << VAlign::Bottom;
        QTest::newRow("haut") << "actAlignerHaut" << HAlign::Left << VAlign::Bottom << HAlign::Left
                              << VAlign::Top;
        QTest::newRow("milieu") << "actAlignerMilieu" << HAlign::Left << VAlign::Top << HAlign::Left
                                << VAlign::Centre;
        QTest::newRow("bas") << "actAlignerBas" << HAlign::Right << VAlign::Top << HAlign::Right
                             << VAlign::Bottom;
    }
    void drawingMenuAlignments() {
        QFETCH(QString, action);
        QFETCH(HAlign, horizontalAvant);
        QFETCH(VAlign, verticalAvant);
        QFETCH(HAlign, horizontal);
        QFETCH(VAlign, vertical);
        TfrmListeFonction feuille;
        DiagramControl objet = *controle(feuille, "ObjetEtude");
        objet.text.hAlign = horizontalAvant;
        objet.text.vAlign = verticalAvant;
        // The starting alignment is applied as a document change before the block is selected.
        feuille.editor()->document()->change(objet, "Préparer");
        feuille.editor()->select(objet.id);
        // With the object selected, cibleMenu reports its id as the target of the drawing menu.
        QCOMPARE(feuille.cibleMenu(), objet.id);
        // Looked up by object name; the action is then triggered directly.
        feuille.findChild<QAction*>(action)->trigger();
        const DiagramControl* apres = controle(feuille, "ObjetEtude");
        QCOMPARE(apres->text.hAlign, horizontal);
        QCOMPARE(apres->text.vAlign, vertical);
    }

    void drawingMenuTarget() {
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "A", "Cuisine");
        DiagramEditor* editeur = feuille.editor();
        DiagramControl objet = *controle(feuille, "ObjetEtude");
        objet.fill = QColor(255, 200, 0);
        editeur->document()->change(objet, "Couleur");

        // The pop-up menu only comes with a block to act on.
        QGraphicsView* vue = editeur->view();
        // With nothing selected the request must not show the drawing menu.
        emit vue->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(!feuille.mnuDessin->isVisible());
        editeur->select(objet.id);
        emit vue->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(feuille.mnuDessin->isVisible());
        feuille.mnuDessin->hide();
        // Copier fond takes the selected block's fill into the toolbar's fill colour.
        QVERIFY(feuille.actCopierFond->isEnabled());
        feuille.actCopierFond->trigger();
        QCOMPARE(feuille.toolbar()->fillColour(), QColor(255, 200, 0));

        // A free text is a target, without a fill colour to copy.
        PromptsAvecProposition prompts;
        // The free text is added through its action, which leaves it selected.
        prompts.text("Note");
        feuille.actAjouteTexte->trigger();
        QCOMPARE(feuille.cibleMenu(), editeur->selection().first());
        QVERIFY(!feuille.actCopierFond->isEnabled());

        // A line is none.
        editeur->select(controle(feuille, "F1")->id);
        // cibleMenu is 0 both for a selected line and for an empty selection.
        QCOMPARE(feuille.cibleMenu(), 0);
        editeur->selectNone();
        QCOMPARE(feuille.cibleMenu(), 0);
    }

    void disposerSpreadsTheElements() {
        // Six elements: the three of every test and three more, all opened on the cascade.
        for (const char* nom : {"Normes", "Eau", "Air ambiant"})
            ajouteMilieu(nom);
        // The sheet opens after the three extra elements exist, so all six get cascade ellipses.
        TfrmListeFonction feuille;
        ajouteFonction(feuille, "Chauffer l'eau", "Cuisine", "Énergie");
        ajouteFonction(feuille, "Être manipulée", "Utilisateur");
        DiagramEditor* editeur = feuille.editor();
        const DiagramModel& model = editeur->model();
        // Seven blocks: six element ellipses and the object.
        QCOMPARE(model.blockCount(), 7);
        // The saved text before the layout is compared after the undo, and the stack size shows
        // the layout took one step.
        const QString avant = editeur->document()->saveText();
        const int pas = editeur->document()->undoStack()->count();

        // In the toolbar and in the drawing pop-up menu.
        QVERIFY(feuille.mnuDessin->actions().contains(feuille.actDisposer));
        QVERIFY(feuille.toolbar()->commandBar()->actions().contains(feuille.actDisposer));
        feuille.actDisposer->trigger();
        QVERIFY2(chevauchements(model).isEmpty(), qPrintable(chevauchements(model).join(", ")));
        QCOMPARE(editeur->document()->undoStack()->count(), pas + 1);
        // The lines still end on their ellipses, wherever these went.
        for (const char* nom : {"F1", "F2"}) {
            // Each end must stay anchored and its end point must lie inside its block's rect grown
            // by one unit on each side.
            const DiagramControl* lien = controle(feuille, nom);
            QVERIFY(lien->source.anchored() && lien->target.anchored());
            for (const LineEnd& bout : {lien->source, lien->target}) {
                const QRectF bloc = model.control(bout.blockId)->rect.adjusted(-1, -1, 1, 1);
                QVERIFY2(bloc.contains(model.endPoint(bout)), nom);
            }
        }
        // The elements ring the object.
        const QPointF centre = controle(feuille, "ObjetEtude")->rect.center();
        // Every element in milieux, the three extra ones included, must sit more than 120 units
        // from the object's centre.
        for (qint64 cle : std::as_const(milieux)) {
            const QRectF r = model.findBlock("Mi" + QString::number(cle))->rect;
            QVERIFY(QLineF(r.center(), centre).length() > 120);
        }

        // One "Annuler" of the toolbar puts everything back.
        feuille.toolbar()->undoAction()->trigger();
        // The toolbar's undo restores the exact saved text, so the whole layout was a single step.
        QCOMPARE(editeur->document()->saveText(), avant);
    }

    void drawingToolsAtTheDefaultSize() {
        // The program's window opens at 1114 x 740: every drawing tool shows and serves.
        TfrmListeFonction feuille;
        // Every tool is looked up by accessible name; each must be visible, enabled and lie wholly
        // inside the sheet's rect, so none is clipped.
        feuille.resize(1114, 740);
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        feuille.editor()->select(controle(feuille, "ObjetEtude")->id);
        const QStringList outils{"Ajoute un bloc",
                                 "Ajoute un texte libre",
                                 "Enregistre le diagramme dans une image",
                                 "Dispose les milieux extérieurs autour de l'objet",
                                 "Supprime l'élément sélectionné",
                                 "Aperçu avant impression du dessin",
                                 "Met l'élément au premier plan",
                                 "Met l'élément en arrière-plan",
                                 "Choisit la police de l'élément (Ctrl+F)",
                                 "Police de carractères",
                                 "Taille de caractère",
                                 "Couleur de texte",
                                 "Couleur de fond",
                                 "Dégradé",
                                 "Style de brosse",
                                 "Ombre portée",
                                 "Line style",
                                 "Couleur de trait",
                                 "Line width",
                                 "Transparence",
                                 "Zoom affichage"};
        const QList<QWidget*> widgets = feuille.toolbar()->findChildren<QWidget*>();
        for (const QString& nom : outils) {
            auto it = std::find_if(widgets.cbegin(), widgets.cend(),
                                   [&](QWidget* w) { return w->accessibleName() == nom; });
            QVERIFY2(it != widgets.cend(), qPrintable(nom));
            QWidget* outil = *it;
            QVERIFY2(outil->isVisible(), qPrintable(nom + " caché"));
            QVERIFY2(outil->isEnabled(), qPrintable(nom + " inactif"));
            // The tool's rect mapped into sheet coordinates.
            const QRect place(outil->mapTo(&feuille, QPoint(0, 0)), outil->size());
            QVERIFY2(feuille.rect().contains(place), qPrintable(nom + " coupé"));
        }
    }

    void newLineBetweenTwoElementsShows() {
        TfrmListeFonction feuille;
        feuille.resize(1114, 740);
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        QCOMPARE(ajouteFonction(feuille, "Chauffer l'eau", "Cuisine", "Énergie"), 1);
        const DiagramModel& model = feuille.editor()->model();
        const DiagramControl* lien = controle(feuille, "F1");
        QVERIFY(lien);
        // The curve's bounds must not reach negative coordinates, must fit in the scene rect, and
        // the curve's midpoint must lie in the visible part of the view.
        const QRectF trace = diagram::controlBounds(model, *lien);
        QVERIFY2(trace.top() >= 0 && trace.left() >= 0,
                 qPrintable(QString("tracé en %1,%2").arg(trace.left()).arg(trace.top())));
        QGraphicsView* vue = feuille.editor()->view();
        QVERIFY(vue->sceneRect().contains(trace));
        const QRectF visible = vue->mapToScene(vue->viewport()->rect()).boundingRect();
        QVERIFY(visible.contains(diagram::linePath(model, *lien).pointAtPercent(0.5)));
    }

    void pictureExport() {
        TfrmListeFonction feuille;
        feuille.resize(1000, 700);
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        ajouteFonction(feuille, "A", "Cuisine", "Énergie");
        const QString fichier = fixture->folder.filePath("Documents/export.bmp");
        ScriptedPrompts prompts;
        // A cancelled save box writes nothing; the box proposes Diagramme.bmp in the study's
        // Documents folder.
        prompts.cancel();
        feuille.actExporter->trigger();
        QVERIFY(!QFile::exists(fichier));
        QCOMPARE(prompts.shown.last().text,
                 "Enregistrer le diagramme\n" +
                     fixture->folder.filePath("Documents/Diagramme.bmp"));

        prompts.file(fichier);
        feuille.actExporter->trigger();
        QFile brut(fichier);
        QVERIFY(brut.open(QIODevice::ReadOnly));
        // A BMP file starts with the two bytes "BM".
        QCOMPARE(brut.read(2), QByteArray("BM"));
        QImage image(fichier);
        QVERIFY(!image.isNull());
        int couleurs = 0;
        // Sampling every second pixel in both directions, more than 100 non-white samples show the
        // drawing was painted rather than left blank.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    ++couleurs;
        QVERIFY(couleurs > 100);

        // A folder that cannot be written gets a message, not a crash.
        prompts.file(fixture->folder.filePath("absent/Diagramme.bmp"));
        // A path in a folder that does not exist must end in an error message.
        feuille.actExporter->trigger();
        QCOMPARE(prompts.shown.last().kind, QString("error"));
    }

    void placingABlock() {
        TfrmListeFonction feuille;
        feuille.resize(1000, 700);
        feuille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&feuille));
        DiagramEditor* editeur = feuille.editor();
        const int avant = editeur->model().blockCount();
        feuille.actAjouteBloc->trigger();
        QVERIFY(editeur->isInserting());
        // Scene point 600,250 converted to viewport coordinates for the mouse press and release.
        const QPoint ici = editeur->view()->mapFromScene(QPointF(600, 250));
        QTest::mousePress(editeur->view()->viewport(), Qt::LeftButton, {}, ici);
        QTest::mouseRelease(editeur->view()->viewport(), Qt::LeftButton, {}, ici);
        // Insertion mode ends after one block.
        QVERIFY(!editeur->isInserting()); // one block only
        QCOMPARE(editeur->model().blockCount(), avant + 1);
        const DiagramControl* bloc = editeur->model().control(editeur->selection().value(0));
        QVERIFY(bloc);
        QCOMPARE(bloc->kind, ControlKind::Block);
        // Worked: 600 is already 75 x 8; 250 falls to 248, that is 31 x 8; the new block is 120 x
        // 60.
        QCOMPARE(bloc->rect, QRectF(600, 248, 120, 60)); // on the 8-pixel grid
    }

    void openedFromTheFunctionsAction() {
        // The sheets are registered first; the entry for actListeFonction must name
        // frmListeFonction and build that sheet under the given parent widget.
        registerFunctionalSheets();
        const SheetEntry* entree = SheetRegistry::instance().find("actListeFonction");
        QVERIFY(entree);
        QCOMPARE(entree->sheetName, QString("frmListeFonction"));
        QWidget onglet;
        QVERIFY(qobject_cast<TfrmListeFonction*>(entree->create(&onglet)));
    }

    void savingRefreshesTheCrossSort() {
        // The open sheets that show functions hear of every save.
        TfrmListeFonction feuille;
        // Counts every functionsChanged emission from the study's events: one per Enregistrer and
        // one more for Valider.
        QSignalSpy changements(&d().events, &StudyEvents::functionsChanged);
        findButton(&feuille, "Enregistrer")->click();
        QCOMPARE(changements.count(), 1);
        findButton(&feuille, "Valider")->click();
        QCOMPARE(changements.count(), 2);
    }

    void cancelKeepsTheRowButNotItsLine() {
        {
            TfrmListeFonction feuille;
            ajouteFonction(feuille, "A", "Cuisine");
            d().tblFonction.setValue("FE_NOM", "A, Informer"); // as a verb leaves it
            // Annuler drops the unsaved wording; the row posted by the dialog stays named "A".
            bouton(&feuille, "btnAnnuler")->click();
        }
        QCOMPARE(fonctions(), (QList<QVariantList>{{1, "A"}}));
        // The dataset is left browsing, not editing.
        QCOMPARE(d().tblFonction.state(), Dataset::State::Browse);
        TfrmListeFonction feuille;
        // The reopened drawing lacks F1; Recréer draws it again from the first row, as a straight
        // line since that row has one element.
        QVERIFY(!controle(feuille, "F1"));
        d().tblFonction.first();
        feuille.actRecreerLien->trigger();
        QCOMPARE(controle(feuille, "F1")->kind, ControlKind::Line);
    }

    void damagedStoredDiagram() {
        // A Diagramme row whose DI_DESSIN cannot be loaded as a drawing.
        QVERIFY(d().tblDiagramme.append());
        d().tblDiagramme.setValue("DI_DESSIN", "pas un dessin");
        QVERIFY(d().tblDiagramme.post());
        ScriptedPrompts prompts;
        {
            TfrmListeFonction feuille;
            // Opening shows an error and falls back to a fresh four-block drawing.
            QCOMPARE(prompts.shown.value(0).kind, QString("error"));
            QCOMPARE(feuille.editor()->model().blockCount(), 4); // a fresh drawing to work on
            // Answering "no" keeps the damaged text in the file; "yes" overwrites it, so the next
            // opening shows no error.
            prompts.no();
            findButton(&feuille, "Enregistrer")->click();
            QCOMPARE(rows("SELECT DI_DESSIN FROM Diagramme"),
                     (QList<QVariantList>{{"pas un dessin"}}));
            prompts.yes();
            findButton(&feuille, "Enregistrer")->click();
        }
        prompts.clear();
        TfrmListeFonction feuille;
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(feuille.editor()->model().blockCount(), 4);
    }

    void editingAFunction() {
        {
            TfrmListeFonction feuille;
            ajouteFonction(feuille, "A", "Cuisine");
            ajouteFonction(feuille, "B", "Cuisine");
            ajouteFonction(feuille, "Informer", "Utilisateur");
        }
        d().tblFonction.first();
        ScriptedPrompts prompts;
        // For a number with no row, goToFunction returns false and shows a notice.
        QVERIFY(!TfrmEditerFonction::goToFunction(9, "F9"));
        QCOMPARE(prompts.lastNotice(), QString("Impossible de trouver la fonction F9 !"));

        // For an existing number it makes that row current.
        QVERIFY(TfrmEditerFonction::goToFunction(3, "F3"));
        QCOMPARE(d().tblFonction.value("FE_NUMERO").toInt(), 3);
        QString entete;
        {
            // The callback receives the new heading only on Valider; after Annuler entete stays
            // empty and the row keeps its wording.
            TfrmEditerFonction dialogue("F3", "Informer", nullptr,
                                        [&](const QString& texte) { entete = texte; });
            QCOMPARE(dialogue.windowTitle(), QString("Fonction F3"));
            QCOMPARE(dialogue.edtTexte->text(), QString("Informer"));
            dialogue.btnAnnuler->click();
            QCOMPARE(dialogue.result(), int(QDialog::Rejected));
        }
        QVERIFY(entete.isEmpty());
        QCOMPARE(fonctions()[2][1].toString(), QString("Informer"));
        {
            TfrmEditerFonction dialogue("F3", "Informer", nullptr,
                                        [&](const QString& texte) { entete = texte; });
            dialogue.edtTexte->clear();
            // typeText enters the new wording into the emptied field.
            typeText(dialogue.edtTexte, "Informer l'usager");
            dialogue.btnValider->click();
            QCOMPARE(dialogue.result(), int(QDialog::Accepted));
        }
        // The heading reads "F3 : " plus the new text, and row 3 in the file holds that text.
        QCOMPARE(entete, QString("F3 : Informer l'usager"));
        QCOMPARE(fonctions(), (QList<QVariantList>{{1, "A"}, {2, "B"}, {3, "Informer l'usager"}}));
    }
};

// QTEST_MAIN provides main with a QApplication for the widgets; the moc include is needed because
// the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestFunctionList)
#include "test_function_list.moc"
