// The function-cost table layout on plain grids, and the value analysis sheets driven
// through their buttons on a real study file.
#include "BarChart.h"
#include "CaracterisationGrille.h"
#include "DataGrid.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "LibreOffice.h"
#include "MouseClick.h"
#include "NewGridBuilder.h"
#include "NumberFormat.h"
#include "PictureView.h"
#include "RichTextEdit.h"
#include "ScriptedPrompts.h"
#include "SheetAreas.h"
#include "SheetTest.h"
#include "TafGrille.h"
#include "frmAjoutChangement.h"
#include "frmListeTaf.h"
#include "frmSousEnsemble.h"
#include "frmTaf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zetan;
using namespace zetan::testing;
using StudyQueries::StudyFunction;

namespace {

// A generated table without model, as the builder makes it.
QList<int> generateWithoutModel(GridModel& grid, int functionCount,
                                const QList<Taf::SubAssembly>& subAssemblies) {
    // The work grid is prepared and filled with `functionCount` numbered functions first, because
    // generate expects the function columns to be in place; `false` means no model grid, and the
    // returned list holds the cost rows.
    NewGrid::initWorkGrid(grid);
    NewGrid::startWithoutModel(grid, numberedFunctions(functionCount));
    return Taf::generate(grid, false, functionCount, subAssemblies, QStringLiteral("TAF"));
}

// The workbook as LibreOffice computes it, one line of comma-separated values per row,
// quotes dropped (the texts here hold no comma).
QStringList workbookAsCsv(const QString& xlsx, const QString& outDir) {
    // convertedText yields a null string when the conversion fails; the empty list then makes
    // callers' size checks fail instead of indexing past the end.
    const QString csv = convertedText(xlsx, kCsvFilter, "csv", outDir);
    return csv.isNull() ? QStringList() : QString(csv).remove('"').split('\n');
}

} // namespace

// Each test gets a new study from init and loses it in cleanup, so tests share no rows; `d()`,
// `exec`, `refresh` and `inFile` work on that study.
class TestValue : public SheetTest {
    Q_OBJECT

    QString picture(const QString& name, const QColor& colour) {
        // A 40 by 30 plain picture saved in the fixture folder, whose path is handed to the
        // scripted file dialog.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = fixture->folder.filePath(name);
        image.save(path);
        return path;
    }
    // Looked up by object name; null when the sheet has no such button.
    static QAbstractButton* button(QWidget* sheet, const char* name) {
        return sheet->findChild<QAbstractButton*>(name);
    }
    // An empty array for an unreadable file, which then fails any comparison with stored bytes.
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Three functions and two sub-assemblies of costs 1000 and 500 (numbered backwards, so
    // that the number order shows).
    void fillStudy() {
        addSampleFunctions(d());
        exec("Insert into SousEnsemble (SE_NUMERO, SE_NOM, SE_COUT) values "
             "(2, 'Carter', 500), (1, 'Moteur', 1000)");
        refresh();
        // Set after refresh so the reloaded dataset follows IDX_NUMERO; sheets and the generator
        // then meet Moteur (1) before Carter (2).
        TdmdDatas::setIndexName(d().tblSousEnsemble, "IDX_NUMERO");
    }
    // "Ajouter" on the list, the dialog answered with `name`, without model or with the
    // only characterisation grid.
    void addTable(TfrmListeTaf* list, const QString& name, bool withModel = false) {
        bool answered = false;
        // The zero-delay timer is queued before the click; the click runs the modal dialog, whose
        // event loop fires the timer, so the lambda answers from inside the dialog and `answered`
        // proves it appeared.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfrmAjoutChangement*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Nouveau TAF"));
            dialog->edtNom->setText(name);
            // Checking chkSansGrille means no model: withModel false checks the box, true unchecks
            // it.
            dialog->chkSansGrille->setChecked(!withModel);
            dialog->btnValiderClick();
            answered = true;
        });
        findButton(list, "Ajouter")->click();
        QVERIFY(answered);
        // The new table opens at once; these tests go on from the list.
        if (auto* editor = qobject_cast<Sheet*>(list->editeur()))
            editor->closeSheet();
        // Deferred deletions are run so the closed editor is really gone and tableSheet() returns
        // null at the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<GridModel> storedTable(const QString& name) {
        auto grid = std::make_unique<GridModel>();
        // The name goes straight into the query text, so it must hold no quote; the test names
        // here hold none.
        const auto rows = inFile("Select TA_TABLEAU From Taf Where TA_NOM = '" + name + "'");
        if (!rows.isEmpty())
            grid->load(rows[0][0].toByteArray());
        return grid;
    }
    // With ZETAN_SCREENSHOTS set, the sheet's page as the workspace shows it.
    static void screenshot(QWidget* sheet, const QString& name) {
        if (!qEnvironmentVariableIsSet("ZETAN_SCREENSHOTS"))
            return;
        // The page is grabbed only after a short wait, and the file goes to the folder named by
        // the variable as `name`.png.
        QTest::qWait(50); // the charts lay out their axes from the event loop
        sheet->window()->grab().save(qEnvironmentVariable("ZETAN_SCREENSHOTS") + "/" + name +
                                     ".png");
    }
    // Null while no frmTaf sheet is open in the workspace.
    TfrmTaf* tableSheet() { return qobject_cast<TfrmTaf*>(onglets->findSheet("frmTaf")); }

private slots:
    void initTestCase() { registerValueSheets(); }
    // Each test starts on a new study and ends it in cleanup, so data written by one is never seen
    // by the next.
    void init() { QVERIFY(startStudy()); }
    void cleanup() { endStudy(); }

    // --- sub-assemblies and product ---

    void subAssemblyNumbering() {
        auto* sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        QVERIFY(sheet);
        Dataset& se = d().tblSousEnsemble;
        // Rows added in turn get numbers 1, 2 and 3 in that order, with costs 0 as the query
        // shows.
        for (const char* name : {"Moteur", "Carter", "Roue"}) {
            findButton(sheet, "Ajouter")->click();
            QVERIFY(se.setValue("SE_NOM", QString::fromUtf8(name)));
        }
        findButton(sheet, "Enregistrer")->click();
        QCOMPARE(
            inFile("Select SE_NUMERO, SE_NOM, SE_COUT, SE_COUT_PROTO From SousEnsemble "
                   "Order by SE_NUMERO"),
            (QList<QVariantList>{{1, "Moteur", 0, 0}, {2, "Carter", 0, 0}, {3, "Roue", 0, 0}}));

        // The first row cannot go up, the last cannot go down.
        QVERIFY(se.first());
        // Both moves are no-ops at the ends, so the order read back is unchanged.
        findButton(sheet, "Déplace la ligne vers le haut")->click();
        QVERIFY(se.last());
        findButton(sheet, "Déplace la ligne vers le bas")->click();
        QCOMPARE(inFile("Select SE_NOM From SousEnsemble Order by SE_NUMERO"),
                 (QList<QVariantList>{{"Moteur"}, {"Carter"}, {"Roue"}}));

        // A deletion leaves a gap; the next one takes the highest number plus one.
        QVERIFY(se.locate("SE_NOM", "Carter"));
        // "Non" to the confirmation keeps all three rows; "Oui" then removes Carter, leaving
        // numbers 1 and 3.
        prompts->no();
        findButton(sheet, "Supprimer")->click();
        QCOMPARE(se.recordCount(), 3);
        prompts->yes();
        findButton(sheet, "Supprimer")->click();
        QCOMPARE(prompts->shown.last().text,
                 QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?"));
        // Pédale gets 4 (highest 3 plus 1); moving it above Roue swaps their numbers, so Pédale is
        // 3 and Roue 4.
        findButton(sheet, "Ajouter")->click();
        QVERIFY(se.setValue("SE_NOM", "Pédale"));
        QVERIFY(se.setValue("SE_COUT", 12.5));
        // Moving the new last row up swaps its number with the row above.
        findButton(sheet, "Déplace la ligne vers le haut")->click();
        findButton(sheet, "Valider")->click();
        QCOMPARE(inFile("Select SE_NUMERO, SE_NOM, SE_COUT From SousEnsemble Order by SE_NUMERO"),
                 (QList<QVariantList>{{1, "Moteur", 0}, {3, "Pédale", 12.5}, {4, "Roue", 0}}));
        // Valider closes the sheet later, so the check retries until it is gone.
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsemble"));
    }

    void productRowAndPictures() {
        auto* sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        // Valider on an untouched sheet still writes one Produit row, with no name.
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsemble"));
        QCOMPARE(inFile("Select count(*), max(PR_NOM) is null From Produit"),
                 (QList<QVariantList>{{1, 1}}));

        sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        typeText(sheet->edtProduit, "Cafetière");
        const QString red = picture("rouge.png", Qt::red);
        prompts->file(red);
        button(sheet, "btnAjouteImage1")->click();
        QVERIFY(sheet->imgProduit[0]->hasPicture());
        QVERIFY(!sheet->imgProduit[1]->hasPicture());
        // Not in the study until the product row is posted.
        QCOMPARE(inFile("Select PR_IMG1 is null From Produit"), (QList<QVariantList>{{1}}));
        findButton(sheet, "Enregistrer")->click();
        // The picture column holds the chosen file's bytes unchanged.
        QCOMPARE(inFile("Select count(*), PR_NOM, PR_IMG1 From Produit"),
                 (QList<QVariantList>{{1, "Cafetière", bytesOf(red)}}));

        // An unreadable file is refused and changes nothing.
        const QString bad = fixture->folder.filePath("faux.png");
        // Text under a .png name: the picture is refused by its content, not by its extension.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas une image");
        f.close();
        prompts->file(bad);
        button(sheet, "btnAjouteImage2")->click();
        QVERIFY(prompts->lastNotice().contains("n'est pas une image lisible"));
        QVERIFY(!d().tblProduit.isEditing());
        // A cancelled file dialog also leaves the product row out of editing.
        prompts->cancel();
        button(sheet, "btnAjouteImage2")->click();
        QVERIFY(!d().tblProduit.isEditing());

        // Removal asks first; "Non" keeps the picture.
        prompts->no();
        button(sheet, "btnSupprimeImage1")->click();
        QVERIFY(sheet->imgProduit[0]->hasPicture());
        prompts->yes();
        button(sheet, "btnSupprimeImage1")->click();
        QVERIFY(!sheet->imgProduit[0]->hasPicture());
        // The removal puts the row in editing but is not written until Valider posts it; then
        // PR_IMG1 is null.
        QCOMPARE(inFile("Select PR_IMG1 is null From Produit"), (QList<QVariantList>{{0}}));
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsemble"));
        QCOMPARE(inFile("Select count(*), PR_IMG1 is null From Produit"),
                 (QList<QVariantList>{{1, 1}}));

        // Shown again on opening; Escape leaves without posting.
        exec("Update Produit set PR_IMG2 = ?", {bytesOf(red)});
        refresh();
        sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        QVERIFY(sheet->imgProduit[1]->hasPicture());
        screenshot(sheet, "sous-ensembles");
        // The zoom is the picture view's own state; asking for 2 reports 2.0.
        sheet->imgProduit[1]->zoomBy(2);
        QCOMPARE(sheet->imgProduit[1]->zoom(), 2.0);
        sheet->edtProduit->setText("Autre");
        // Escape only reaches the line edit when its window is active and it has the focus; the
        // name typed is then dropped, as the query shows.
        QApplication::setActiveWindow(sheet->window());
        sheet->edtProduit->setFocus();
        QTest::keyClick(sheet->edtProduit, Qt::Key_Escape);
        QTRY_VERIFY(!onglets->findSheet("frmSousEnsemble"));
        QCOMPARE(inFile("Select PR_NOM From Produit"), (QList<QVariantList>{{"Cafetière"}}));
    }

    // --- function-cost tables ---

    void generateOpenAndSave() {
        fillStudy();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        // fillStudy gives three functions and two sub-assemblies, so the table has 3 function
        // columns and two cost blocks.
        addTable(list, "Base");
        // The new table is the list's current row, posted, not opened.
        QCOMPARE(d().tblTaf.value("TA_NOM").toString(), QStringLiteral("Base"));
        QVERIFY(!d().tblTaf.isEditing());
        QVERIFY(!tableSheet());
        // TA_CARACTERISATION is null because the table was made without a model; TA_NB_FONCTION
        // records the 3 functions.
        const auto taf = inFile("Select TA_COMPTEUR, TA_NOM, TA_NB_FONCTION, TA_CARACTERISATION "
                                "is null From Taf");
        QCOMPARE(taf.size(), 1);
        QCOMPARE(taf[0].mid(1), (QVariantList{"Base", 3, 1}));
        // TA_COMPTEUR is the key that Taf_Cout.TC_TAF points back to.
        const qint64 key = taf[0][0].toLongLong();
        // Cost rows as numbered before the two top rows went away.
        QCOMPARE(inFile("Select TC_TAF, TC_ROW From Taf_Cout Order by TC_ROW"),
                 (QList<QVariantList>{{key, 6}, {key, 9}}));
        // Moteur spans rows 2 to 4 and Carter 5 to 7, so the stored cost rows 6 and 9 are rows 4
        // and 7 of the grid, the ones summed in row 8: 1000 plus 500 shown as 1 500,00.
        auto stored = storedTable("Base");
        QCOMPARE(stored->text(1, 2), QStringLiteral("Moteur"));
        QCOMPARE(stored->text(1, 5), QStringLiteral("Carter"));
        QCOMPARE(stored->text(2, 8), QStringLiteral("=B4+B7"));
        QCOMPARE(stored->displayText(2, 8), QStringLiteral("1\u00A0500,00"));
        QCOMPARE(stored->text(9, 1), QStringLiteral("F3 : Résister aux chocs"));

        screenshot(list, "liste-taf");
        // Modifier opens the table sheet and disables the list until the sheet closes.
        findButton(list, "Modifier")->click();
        TfrmTaf* sheet = tableSheet();
        QVERIFY(sheet);
        QVERIFY(!list->isEnabled());
        QCOMPARE(sheet->pgcTaf->currentIndex(), 0);
        // Lists a view's context actions in order, "-" for each separator.
        const auto menu = [](QWidget* view) {
            QStringList texts;
            for (QAction* a : view->actions())
                texts << (a->isSeparator() ? "-" : a->text());
            return texts;
        };
        const QStringList freeze{"Figer les colonnes à gauche", "Annuler figer colonnes", "-",
                                 "Figer les lignes au-dessus", "Annuler figer lignes"};
        // The grid toolbar's edit commands come between the sheet's items and the freezes.
        const QStringList edit{"Défaire",
                               "Rétablir",
                               "-",
                               "Couper",
                               "Copier",
                               "Coller",
                               "Effacer",
                               "Recopier vers le bas",
                               "Recopier vers la droite",
                               "-"};
        QCOMPARE(menu(sheet->grdTaf),
                 QStringList({"Ajouter détail mission", "Supprimer détail mission", "-"}) + edit +
                     freeze);
        QCOMPARE(menu(sheet->grdAnalyse), edit + freeze);
        GridModel* grid = sheet->grille();
        // The generator recorded the newest function: no second column for it.
        QCOMPARE(grid->columnCount(), 10);
        // The cost part's header row keeps its title words whole; the rows under it are
        // not titles.
        const int header = grid->findText("TAF", SearchIn::Column, 1, true).y();
        QVERIFY(header >= 1);
        QVERIFY(sheet->grdTaf->isTitleRow(header) && !sheet->grdTaf->isTitleRow(header + 1));
        QFont bold = sheet->grdTaf->font();
        bold.setBold(true);
        // Each header word, in bold plus 6 pixels, must fit its column's shown width, so headers
        // break only between words.
        for (int col = 1; col < grid->columnCount(); ++col)
            for (const QString& word : grid->text(col, header).split(' ', Qt::SkipEmptyParts))
                QVERIFY2(QFontMetrics(bold).horizontalAdvance(word) + 6 <=
                             sheet->grdTaf->shownWidth(col),
                         qPrintable(word));
        QVERIFY(!sheet->hasUnsavedChanges());
        // Moteur gets 50, 30 and 20 % and Carter 100 % on F1: F1 costs 1000 × 50 % plus 500 × 100
        // %, which is 1000.
        grid->setText(7, 3, "50");
        grid->setText(8, 3, "30");
        grid->setText(9, 3, "20");
        grid->setText(7, 6, "100");
        QCOMPARE(grid->displayText(7, 8), QStringLiteral("1\u00A0000,00"));
        QVERIFY(sheet->hasUnsavedChanges());
        screenshot(sheet, "taf");

        // Detail rows: only under a sub-assembly, removed only from one.
        grid->setCurrentCell(1, 3);
        sheet->actAjouterDetail->trigger();
        QVERIFY(prompts->lastNotice().startsWith("Vous êtes sur une ligne de détail"));
        grid->setCurrentCell(1, 5);
        // Row 5 is Carter's sub-assembly row; its bytes are kept to prove the undo restores them
        // exactly.
        const QByteArray before = grid->save();
        sheet->actAjouterDetail->trigger();
        QCOMPARE(grid->nodeSpan(5), 4);
        // One undo step, given back byte for byte; done again by "Rétablir".
        QVERIFY(grid->undo());
        QCOMPARE(grid->save(), before);
        QVERIFY(grid->redo());
        QCOMPARE(grid->nodeSpan(5), 4);
        // Still on row 5, the master row, so removing is refused; row 8 is the detail just added
        // under Carter.
        sheet->actSupprimerDetail->trigger();
        QVERIFY(prompts->lastNotice().startsWith("Vous êtes sur une ligne \"maître\""));
        grid->setCurrentCell(1, 8);
        prompts->yes();
        sheet->actSupprimerDetail->trigger();
        QCOMPARE(grid->nodeSpan(5), 3);
        // With the detail gone, Carter's formulas refer to its own rows 6 and 7 again.
        QCOMPARE(grid->text(7, 7), QStringLiteral("=B7*(G6/100)"));
        QCOMPARE(grid->text(7, 8), QStringLiteral("=G4+G7"));

        // The analysis tab: the costs per function and the copy of the cost part.
        sheet->pgcTaf->setCurrentIndex(1);
        // One bar per function from the total row: F1 1000, F2 300 (1000 × 30 %), F3 200.
        QCOMPARE(sheet->chtCouts->bars().size(), 3);
        QCOMPARE(sheet->chtCouts->bars()[0].value, 1000.0);
        QCOMPARE(sheet->chtCouts->bars()[1].value, 300.0);
        QCOMPARE(sheet->analyse()->text(1, 1), QStringLiteral("TAF"));
        QCOMPARE(sheet->analyse()->displayText(7, 8), QStringLiteral("1\u00A0000,00"));
        sheet->edtAnalyse->setPlainText("Le moteur coûte cher.");
        screenshot(sheet, "taf-analyse");

        // "Enregistrer" stores the grid and the text, not the pictures.
        findButton(sheet, "Enregistrer")->click();
        // The stored grid already has the typed 50 while both pictures are still null.
        QCOMPARE(storedTable("Base")->text(7, 3), QStringLiteral("50"));
        QCOMPARE(inFile("Select TA_TEXTE like '%moteur%', TA_HISTO_1 is null, TA_HISTO_2 is "
                        "null From Taf"),
                 (QList<QVariantList>{{1, 1, 1}}));
        findButton(sheet, "Valider")->click();
        QTRY_VERIFY(!tableSheet());
        QVERIFY(list->isEnabled());
        // Valider writes both chart pictures as BMP data, starting with "BM", and removes the
        // temporary Histogramme.bmp.
        const auto pictures = inFile("Select TA_HISTO_1, TA_HISTO_2 From Taf");
        for (const QVariant& picture : pictures[0]) {
            QVERIFY(picture.toByteArray().startsWith("BM"));
            QVERIFY(!QImage::fromData(picture.toByteArray()).isNull());
        }
        QVERIFY(!QFile::exists(QDir(G_Code::TempFolder).filePath("Histogramme.bmp")));
    }

    void duplicateAndDelete() {
        fillStudy();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Base");
        addTable(list, "Autre");
        exec("Update Taf set TA_TEXTE = 'texte', TA_HISTO_1 = x'424d' Where TA_NOM = 'Base'");
        refresh();
        QVERIFY(d().tblTaf.locate("TA_NOM", "Base"));
        findButton(list, "Dupliquer")->click();
        // The copy keeps the grid bytes but clears the text, the picture and the model link; it
        // adds no cost rows, so the count stays at 2 per original table, 4 in all.
        QCOMPARE(inFile("Select a.TA_NOM, a.TA_TABLEAU = b.TA_TABLEAU, a.TA_TEXTE is null, "
                        "a.TA_HISTO_1 is null, a.TA_CARACTERISATION is null From Taf a, Taf b "
                        "Where b.TA_NOM = 'Base' and a.TA_NOM like 'Base (%'"),
                 (QList<QVariantList>{{"Base (Copie)", 1, 1, 1, 1}}));
        QCOMPARE(inFile("Select count(*) From Taf_Cout").value(0).value(0).toInt(), 4);

        // Deleting a table takes its cost rows with it, and only them.
        QVERIFY(d().tblTaf.locate("TA_NOM", "Base"));
        const qint64 base = d().tblTaf.value("TA_COMPTEUR").toLongLong();
        // "Non" keeps all three tables: Base, Autre and the copy.
        prompts->no();
        findButton(list, "Supprimer")->click();
        QCOMPARE(inFile("Select count(*) From Taf").value(0).value(0).toInt(), 3);
        prompts->yes();
        findButton(list, "Supprimer")->click();
        QCOMPARE(inFile("Select TA_NOM From Taf Order by TA_NOM"),
                 (QList<QVariantList>{{"Autre"}, {"Base (Copie)"}}));
        // Only Base's two cost rows go; Autre's two remain.
        QCOMPARE(inFile("Select count(*) From Taf_Cout Where TC_TAF = " + QString::number(base))
                     .value(0)
                     .value(0)
                     .toInt(),
                 0);
        QCOMPARE(inFile("Select count(*) From Taf_Cout").value(0).value(0).toInt(), 2);
        // The copy has no cost rows and opens like its source.
        QVERIFY(d().tblTaf.locate("TA_NOM", "Base (Copie)"));
        findButton(list, "Modifier")->click();
        QVERIFY(tableSheet());
        // Opened from its copied grid, the copy shows the same header.
        QCOMPARE(tableSheet()->grille()->text(1, 1), QStringLiteral("TAF"));
        findButton(tableSheet(), "Annuler")->click();
        QTRY_VERIFY(!tableSheet());
    }

    void withModelAndLostGrid() {
        fillStudy();
        // A saved characterisation grid as the model: kept above the cost part.
        GridModel model;
        model.setColumnCount(10);
        model.setRowCount(4);
        model.setText(1, 3, "Confort");
        exec("Insert into Caracterisation (CA_NOM, CA_NB_FONCTION, CA_TABLEAU) values "
             "('Grille', 3, ?)",
             {model.save()});
        refresh();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Modèle", true);
        // TA_CARACTERISATION holds 1 for the table made from the model.
        QCOMPARE(inFile("Select TA_CARACTERISATION From Taf"), (QList<QVariantList>{{1}}));
        auto stored = storedTable("Modèle");
        QCOMPARE(stored->text(1, 3), QStringLiteral("Confort"));
        QCOMPARE(stored->text(1, 5), QStringLiteral("TAF"));
        QCOMPARE(inFile("Select TC_ROW From Taf_Cout Order by TC_ROW"),
                 (QList<QVariantList>{{8}, {11}}));
        QCOMPARE(stored->text(2, 12), QStringLiteral("=B8+B11"));

        // A table whose grid is missing is rebuilt from the families; "Annuler" keeps it
        // missing. A function added since gets its column on opening, counted at once.
        exec("Update Taf set TA_TABLEAU = null");
        exec("Insert into Famille (FA_NOM) values ('Sécurité')");
        refresh();
        findButton(list, "Modifier")->click();
        QCOMPARE(tableSheet()->grille()->text(1, 3), QStringLiteral("Sécurité"));
        QVERIFY(tableSheet()->hasUnsavedChanges());
        findButton(tableSheet(), "Annuler")->click();
        QTRY_VERIFY(!tableSheet());
        QCOMPARE(inFile("Select TA_TABLEAU is null From Taf"), (QList<QVariantList>{{1}}));
    }

    void newFunctionWeightsAndExports() {
        fillStudy();
        // A saved cross-sort result: F1 33 %, F2 50 %, F3 17 %, then the totals.
        GridModel result;
        // Codes in column 0, corrected percentages in column 4; row 4 holds the totals with an
        // empty code.
        result.setColumnCount(5);
        result.setRowCount(5);
        const QStringList corrected{"33", "50", "17", "100"};
        for (int row = 1; row <= 4; ++row) {
            result.setText(0, row, row < 4 ? QString("F%1").arg(row) : QString());
            result.setText(4, row, corrected[row - 1]);
        }
        exec("Insert into TriCroise (TC_CALCUL) values (?)", {result.save()});
        refresh();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Base");
        // F4 is created after the table was made with three functions.
        exec("Insert into Fonction (FE_NUMERO, FE_NOM) values (4, 'Plaire')");
        refresh();

        findButton(list, "Modifier")->click();
        TfrmTaf* sheet = tableSheet();
        // The function created since gets a column, headed in row 1; its count is stored
        // with the grid.
        QCOMPARE(sheet->grille()->columnCount(), 11);
        QCOMPARE(sheet->grille()->text(10, 1), QStringLiteral("F4 : Plaire"));
        QCOMPARE(sheet->grille()->alignment(10, 3), CellAlignment::Centre);
        QVERIFY(sheet->hasUnsavedChanges());
        // The file still says 3 until Enregistrer writes the new count.
        QCOMPARE(inFile("Select TA_NB_FONCTION From Taf"), (QList<QVariantList>{{3}}));
        // The sheet's copy of the cross-sort result: column 4, row 2 is F2's 50.
        QCOMPARE(sheet->triCroise()->text(4, 2), QStringLiteral("50"));
        const QList<chart::Bar> weights = sheet->chtSouhait->bars();
        // Three weight bars: the totals row gives none.
        QCOMPARE(weights.size(), 3);
        QCOMPARE(weights[1].label, QStringLiteral("F2"));
        QCOMPARE(weights[1].value, 50.0);
        QCOMPARE(weights[2].colour, QColor(130, 155, 254));
        sheet->pgcTaf->setCurrentIndex(1);
        screenshot(sheet, "taf-analyse-poids");
        // The new column is in the costs too, with nothing distributed to it.
        QCOMPARE(sheet->chtCouts->bars().size(), 4);
        QCOMPARE(sheet->chtCouts->bars()[3].value, 0.0);
        sheet->pgcTaf->setCurrentIndex(0);

        // The picture needs a name.
        sheet->edtNom->clear();
        d().tblTaf.setValue("TA_NOM", QString());
        sheet->barGrille->exportPicture();
        QCOMPARE(prompts->lastNotice(), QStringLiteral("Veuillez saisir la désignation !"));
        QVERIFY(prompts->allAnswersUsed());
        // Set in the row only: the proposed file is named after it in the documents folder while
        // the file still holds "Base".
        d().tblTaf.setValue("TA_NOM", "Base café");
        const QString png = fixture->folder.filePath("taf.png");
        prompts->file(png);
        sheet->barGrille->exportPicture();
        QCOMPARE(prompts->shown.last().text,
                 "Exporter au format png\n" +
                     QDir(G_Code::DocumentsFolder).filePath("Base café.png"));
        QVERIFY(!QImage(png).isNull());
        QCOMPARE(inFile("Select TA_NOM, TA_NB_FONCTION From Taf"),
                 (QList<QVariantList>{{"Base", 3}}));

        // Moteur's F1 becomes 40 %: 400 in its cost row and in the totals, with Carter's F1 left
        // empty, as rows 3 and 7 of the workbook show beside costs 1000 and 1500.
        sheet->grille()->setText(7, 3, "40");
        const QString xlsx = fixture->folder.filePath("taf.xlsx");
        RecordingDesktop desktop;
        // Unchecked, so the recording desktop must see nothing opened after the export.
        sheet->barGrille->openAfterExport()->setChecked(false);
        prompts->file(xlsx);
        findButton(sheet, "Exporter la grille")->click();
        // The proposed workbook name is Taf.xlsx whatever the table is called.
        QCOMPARE(prompts->shown.last().text,
                 "Exporter la grille\n" + QDir(G_Code::DocumentsFolder).filePath("Taf.xlsx"));
        QVERIFY(desktop.opened.isEmpty());
        const QStringList rows = workbookAsCsv(xlsx, fixture->folder.path());
        QVERIFY(rows.size() >= 8);
        QVERIFY2(rows[0].startsWith("TAF,Coût prévisionnel,,,,Total,F1 : Préparer le café"),
                 qPrintable(rows[0]));
        QVERIFY2(rows[3].startsWith("  Coût,1000.00,,,,400.00,400.00"), qPrintable(rows[3]));
        QVERIFY2(rows[7].startsWith("Total des coûts,1500.00,,,,400.00,400.00"),
                 qPrintable(rows[7]));

        findButton(sheet, "Enregistrer")->click();
        // Enregistrer writes the new name, the count of 4 and the grid with F4's column.
        QCOMPARE(inFile("Select TA_NOM, TA_NB_FONCTION From Taf"),
                 (QList<QVariantList>{{"Base café", 4}}));
        QCOMPARE(storedTable("Base café")->text(10, 1), QStringLiteral("F4 : Plaire"));
    }

    void withoutStudy() {
        // Both actions open at any time: without a study the sheets stay empty and their
        // commands stop with a message.
        d().closeStudy();
        // Without a study, Ajouter shows this single notice; the list's buttons open no sheet.
        auto* sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        findButton(sheet, "Ajouter")->click();
        QCOMPARE(prompts->notices(),
                 QStringList{"La base de données de la table SousEnsemble n'est pas ouverte."});
        findButton(sheet, "Valider")->click();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        findButton(list, "Modifier")->click();
        findButton(list, "Dupliquer")->click();
        findButton(list, "Supprimer")->click();
        QVERIFY(!tableSheet());
        // Pending events run before cleanup ends the study.
        QTest::qWait(0);
    }

    // --- the cost part, on plain grids ---

    void workedExample() {
        GridModel grid;
        const QList<int> costRows = generateWithoutModel(
            grid, 3, {{QStringLiteral("Moteur"), 1000}, {QStringLiteral("Carter"), 500}});
        // Numbered as they were before the two top rows went away.
        QCOMPARE(costRows, (QList<int>{6, 9}));
        // Rows 0 to 8: header 1, Moteur 2 to 4, Carter 5 to 7, totals 8.
        QCOMPARE(grid.rowCount(), 9);
        QCOMPARE(grid.columnCount(), 10);
        QCOMPARE(grid.text(1, 1), QStringLiteral("TAF"));
        QCOMPARE(grid.text(2, 1), QStringLiteral("Coût prévisionnel"));
        QCOMPARE(grid.text(6, 1), QStringLiteral("Total"));
        QCOMPARE(grid.text(7, 1), QStringLiteral("F1 : Fonction 1"));
        QCOMPARE(grid.text(1, 2), QStringLiteral("Moteur"));
        QCOMPARE(grid.text(1, 3), QStringLiteral("  Pourcentage"));
        QCOMPARE(grid.text(1, 4), QStringLiteral("  Coût"));
        QCOMPARE(grid.text(1, 8), QStringLiteral("Total des coûts"));
        // F1's cost for Moteur is its cost B4 times F1's percentage G3; the total column uses F3,
        // the sum of G3 to I3.
        QCOMPARE(grid.text(7, 4), QStringLiteral("=B4*(G3/100)"));
        QCOMPARE(grid.text(6, 4), QStringLiteral("=B4*(F3/100)"));
        QCOMPARE(grid.text(6, 3), QStringLiteral("=SUM(G3:I3)"));
        QCOMPARE(grid.text(2, 2), QStringLiteral("=B4"));
        QCOMPARE(grid.text(6, 2), QStringLiteral("=F4"));
        QCOMPARE(grid.text(2, 8), QStringLiteral("=B4+B7"));
        QCOMPARE(grid.text(6, 8), QStringLiteral("=F4+F7"));
        QCOMPARE(grid.text(9, 8), QStringLiteral("=I4+I7"));
        QCOMPARE(grid.displayText(2, 8), QStringLiteral("1\u00A0500,00"));
        QVERIFY(grid.isNode(2));
        QCOMPARE(grid.nodeSpan(2), 3);
        QVERIFY(grid.isNode(5));
        // Automatic recalculation makes the values below follow each setText without an explicit
        // recalculate.
        QVERIFY(grid.autoRecalculate());

        // Looks.
        QCOMPARE(grid.background(0, 1), Taf::Grey);
        QVERIFY(grid.isBold(1, 1));
        QCOMPARE(grid.alignment(7, 1), CellAlignment::Centre);
        QCOMPARE(grid.rowHeight(1), 50);
        QCOMPARE(grid.background(1, 2), Taf::Yellow);
        QCOMPARE(grid.background(7, 2), QColor());
        QCOMPARE(grid.background(9, 3), Taf::LightGreen);
        QCOMPARE(grid.background(9, 4), Taf::LightOrange);
        QCOMPARE(grid.alignment(2, 4), CellAlignment::Centre);
        QVERIFY(grid.isBold(1, 8));
        QVERIFY(grid.isBold(7, 8));

        // 50 + 30 + 20 = 100 %, so the total column costs all of Moteur's 1000 and F1 gets 500.
        grid.setText(7, 3, QStringLiteral("50"));
        grid.setText(8, 3, QStringLiteral("30"));
        grid.setText(9, 3, QStringLiteral("20"));
        QCOMPARE(grid.displayText(6, 3), QStringLiteral("100,00"));
        QCOMPARE(grid.displayText(6, 4), QStringLiteral("1\u00A0000,00"));
        QCOMPARE(grid.displayText(6, 2), QStringLiteral("1\u00A0000,00"));
        QCOMPARE(grid.displayText(7, 4), QStringLiteral("500,00"));
        // Carter's 100 % on F1 costs 500, bringing F1's total to 500 + 500 = 1000.
        grid.setText(7, 6, QStringLiteral("100"));
        QCOMPARE(grid.displayText(7, 7), QStringLiteral("500,00"));
        QCOMPARE(grid.displayText(7, 8), QStringLiteral("1\u00A0000,00"));

        // What the cost chart shows: the total row, one bar per function.
        const QList<chart::Bar> bars = Taf::costBars(grid);
        // F1 1000, F2 300 (Moteur's 30 %); F3 is checked by label only.
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].label, QStringLiteral("F1"));
        QCOMPARE(bars[0].value, 1000.0);
        QCOMPARE(bars[1].value, 300.0);
        QCOMPARE(bars[2].label, QStringLiteral("F3"));
        QCOMPARE(bars[0].colour, QColor(97, 204, 91));

        // The stored form keeps formulas, looks and groups.
        GridModel back;
        // load reports success; the reloaded grid must show the same formulas, values, groups and
        // colours.
        QVERIFY(back.load(grid.save()));
        QCOMPARE(back.text(7, 4), QStringLiteral("=B4*(G3/100)"));
        QCOMPARE(back.displayText(7, 8), QStringLiteral("1\u00A0000,00"));
        QVERIFY(back.isNode(5));
        QCOMPARE(back.background(9, 4), Taf::LightOrange);
    }

    void withoutSubAssembly() {
        GridModel grid;
        // No sub-assembly gives no cost rows and three rows in all: header, totals and the row 0
        // above.
        QVERIFY(generateWithoutModel(grid, 3, {}).isEmpty());
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.text(1, 1), QStringLiteral("TAF"));
        QCOMPARE(grid.text(1, 2), QStringLiteral("Total des coûts"));
        for (int col : {2, 6, 7, 9})
            QCOMPARE(grid.text(col, 2), QStringLiteral("="));
        QCOMPARE(grid.displayText(2, 2), QString());
        QVERIFY(!grid.hasError(7, 2));
        QCOMPARE(Taf::costBars(grid).size(), 3);
    }

    void manyFunctions_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastLetter");
        // Function columns start at G (7), so the last one is 6 + count: 26 is Z, 27 is AA and 31
        // is AE, checking the move to two letters.
        QTest::newRow("20") << 20 << "Z";
        QTest::newRow("21") << 21 << "AA";
        QTest::newRow("25") << 25 << "AE";
    }
    void manyFunctions() {
        QFETCH(int, count);
        QFETCH(QString, lastLetter);
        GridModel grid;
        generateWithoutModel(grid, count, {{QStringLiteral("Bloc"), 200}});
        QCOMPARE(grid.columnCount(), 7 + count);
        QCOMPARE(grid.text(6, 3), "=SUM(G3:" + lastLetter + "3)");
        const int last = 6 + count;
        QCOMPARE(grid.text(last, 4), "=B4*(" + lastLetter + "3/100)");
        QCOMPARE(grid.text(last, 5), "=" + lastLetter + "4");
        // 2 % each: the percentages total 2 × count, each function costs 200 × 2 % = 4, and the
        // total cost is 4 × count.
        for (int col = 7; col <= last; ++col)
            grid.setText(col, 3, QStringLiteral("2"));
        QCOMPARE(grid.number(6, 3), std::optional<double>(2.0 * count));
        QCOMPARE(grid.number(last, 5), std::optional<double>(4.0));
        QCOMPARE(grid.number(6, 5), std::optional<double>(4.0 * count));
        QCOMPARE(Taf::costBars(grid).last().label, QStringLiteral("F%1").arg(count));
    }

    void withModelAndAnalysisCopy() {
        // A saved characterisation grid of rows 0 to 4 with a weight formula.
        GridModel model;
        // The model's rows 0 to 4 come first; the separator follows at 5, the TAF header at 6,
        // Roue at 7 to 9, so the one cost row is 9.
        model.setColumnCount(9);
        model.setRowCount(5);
        model.setText(7, 1, QStringLiteral("F1 : Porter"));
        model.setText(8, 1, QStringLiteral("F2 : Rouler"));
        model.setText(1, 3, QStringLiteral("Confort"));
        model.setText(7, 3, QStringLiteral("4"));
        model.setText(6, 3, QStringLiteral("=SUM(G3:H3)"));
        NewGrid::ModelGrid chosen{7, QStringLiteral("Base"), 2, model.save()};

        GridModel grid;
        NewGrid::initWorkGrid(grid);
        NewGrid::loadModel(grid, chosen, {}, {});
        const QList<int> costRows =
            Taf::generate(grid, true, 2, {{QStringLiteral("Roue"), 80}}, QStringLiteral("TAF"));
        QCOMPARE(costRows, QList<int>{9});
        QCOMPARE(grid.text(1, 3), QStringLiteral("Confort"));
        QCOMPARE(grid.text(6, 3), QStringLiteral("=SUM(G3:H3)"));
        QCOMPARE(grid.text(1, 5), QString()); // separator
        QCOMPARE(grid.text(1, 6), QStringLiteral("TAF"));
        QCOMPARE(grid.text(8, 6), QStringLiteral("F2 : Rouler"));
        QCOMPARE(grid.text(6, 7), QStringLiteral("=F9"));
        QCOMPARE(grid.text(7, 9), QStringLiteral("=B9*(G8/100)"));
        QCOMPARE(grid.text(2, 10), QStringLiteral("=B9"));
        // F2 at 25 % of Roue's 80 gives 20 in the totals row.
        grid.setText(8, 8, QStringLiteral("25"));
        QCOMPARE(grid.displayText(8, 10), QStringLiteral("20,00"));

        // The analysis copy starts at the separator, the header under it.
        grid.setCollapsed(7, true);
        GridModel copy;
        Taf::analysisCopy(grid, copy, QStringLiteral("TAF"));
        QVERIFY(!grid.isCollapsed(7));
        QCOMPARE(copy.rowCount(), grid.rowCount() - 5);
        QCOMPARE(copy.text(1, 0), QString());
        QCOMPARE(copy.text(1, 1), QStringLiteral("TAF"));
        QCOMPARE(copy.text(1, 2), QStringLiteral("Roue"));
        QCOMPARE(copy.text(7, 4), QStringLiteral("=B4*(G3/100)"));
        QCOMPARE(copy.displayText(8, 5), QStringLiteral("20,00"));
        QCOMPARE(copy.text(2, 5), QStringLiteral("=B4"));

        // A table made without model is copied whole.
        GridModel plain;
        generateWithoutModel(plain, 2, {{QStringLiteral("Roue"), 80}});
        // Without a model there is no separator, so the copy keeps every row.
        Taf::analysisCopy(plain, copy, QStringLiteral("TAF"));
        QCOMPARE(copy.rowCount(), plain.rowCount());
        QCOMPARE(copy.text(1, 1), QStringLiteral("TAF"));
    }

    void weightBars() {
        GridModel result;
        result.setColumnCount(5);
        result.setRowCount(5);
        const QStringList codes{"F1", "F2", "F3"};
        // An empty and a non-number percentage both give 0; the totals row, with no code, gives no
        // bar.
        const QStringList corrected{"33", "", "x"};
        for (int i = 0; i < 3; ++i) {
            result.setText(0, i + 1, codes[i]);
            result.setText(4, i + 1, corrected[i]);
        }
        result.setText(4, 4, QStringLiteral("100"));
        const QList<chart::Bar> bars = Taf::weightBars(result);
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].label, QStringLiteral("F1"));
        QCOMPARE(bars[0].value, 33.0);
        QCOMPARE(bars[1].value, 0.0);
        QCOMPARE(bars[2].value, 0.0);
        QCOMPARE(bars[0].colour, QColor(130, 155, 254));
    }

    // --- numbers typed are numbers kept ---

    // A cost typed in the sub-assembly list, on a new row ("Ajouter") or on a stored one,
    // under the C and the French locale, is stored as the number it states.
    void typedCosts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected"); // the previous cost when refused
        // Two locales × new or stored row × seven texts: 28 rows. A refused text leaves the
        // previous cost: 0 on a new row, the inserted 10 on a stored one.
        for (const char* locale : {"C", "fr_FR"}) {
            for (bool stored : {false, true}) {
                const QVariant before = stored ? QVariant(10.0) : QVariant(0.0);
                const QString row = QStringLiteral("%1 %2 ").arg(
                    locale, stored ? QStringLiteral("stored") : QStringLiteral("new"));
                QTest::newRow(qPrintable(row + "point"))
                    << locale << stored << "1234567.89" << QVariant(1234567.89);
                QTest::newRow(qPrintable(row + "comma"))
                    << locale << stored << "1234567,89" << QVariant(1234567.89);
                QTest::newRow(qPrintable(row + "negative"))
                    << locale << stored << "-12.5" << QVariant(-12.5);
                QTest::newRow(qPrintable(row + "cents"))
                    << locale << stored << "89.15" << QVariant(89.15);
                QTest::newRow(qPrintable(row + "French cents"))
                    << locale << stored << "77,25" << QVariant(77.25);
                QTest::newRow(qPrintable(row + "grouped"))
                    << locale << stored << "12 345,5 €" << QVariant(12345.5);
                QTest::newRow(qPrintable(row + "refused")) << locale << stored << "douze" << before;
            }
        }
    }
    void typedCosts() {
        QFETCH(QString, locale);
        QFETCH(bool, stored);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QLocale::setDefault(QLocale(locale));
        // The destructor puts the C locale back even when a failed check returns early.
        struct Restore {
            ~Restore() { QLocale::setDefault(QLocale::c()); }
        } restore;
        if (stored) {
            exec("Insert into SousEnsemble (SE_NUMERO, SE_NOM, SE_COUT, SE_COUT_PROTO) values "
                 "(1, 'Moteur', 10, 10)");
            refresh();
        }
        auto* sheet = open<TfrmSousEnsemble>("frmSousEnsemble");
        Dataset& se = d().tblSousEnsemble;
        if (!stored) {
            clickWithMouse(sheet, "Ajouter");
            QVERIFY(se.setValue("SE_NOM", "Moteur"));
        }
        DataGrid* grid = sheet->dbgSousEnsemble;
        // The same text goes into columns 1 and 2; the query expects both SE_COUT and
        // SE_COUT_PROTO to hold it.
        for (int column : {1, 2}) {
            const QModelIndex cell = grid->model()->index(se.currentIndex(), column);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            // A text editor, whatever the stored value: no spin box drops the decimals.
            QLineEdit* editor = nullptr;
            // The last visible line edit in the grid is taken as the open editor.
            for (QLineEdit* e : grid->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            QVERIFY(editor);
            editor->selectAll();
            typeText(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        clickWithMouse(sheet, "Enregistrer");
        // Accepted texts are stored as reals; a refused one leaves the integer written on insert
        // or by default.
        QCOMPARE(
            inFile("Select SE_COUT, SE_COUT_PROTO, typeof(SE_COUT) From SousEnsemble"),
            (QList<QVariantList>{{expected, expected, typed == "douze" ? "integer" : "real"}}));
        QCOMPARE(sheet->lblMessage->text().isEmpty(), typed != "douze");
        if (typed == "douze")
            QCOMPARE(sheet->lblMessage->text(),
                     QStringLiteral("« douze » n'est pas un montant : tapez un nombre, par "
                                    "exemple 1234,50 ou 1234.50."));
        // Shown as an amount.
        const QModelIndex cost = grid->model()->index(se.currentIndex(), 2);
        // Column 2 shows the stored cost formatted as money.
        QCOMPARE(cost.data().toString(), fr::money(expected.toDouble()));
    }

    // Percentages typed in a TAF: "50 %" and "50%" are 50; another text is refused with a
    // message; a row that does not total 100 is pointed out in the grid and under the
    // value chart.
    void typedPercentagesAndIncompleteRows() {
        fillStudy();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Base");
        clickWithMouse(list, "Modifier");
        TfrmTaf* sheet = tableSheet();
        QVERIFY(sheet);
        GridModel* grid = sheet->grille();
        // Moteur (number 1) first: row 2 is the sub-assembly, row 3 its percentages.
        QCOMPARE(grid->text(1, 2), QStringLiteral("Moteur"));
        QCOMPARE(grid->text(1, 3), QStringLiteral("  Pourcentage"));
        // Selects the cell, opens its editor, sets the text and confirms with Return.
        auto typeIn = [&](int col, int row, const QString& text) {
            grid->setCurrentCell(col, row);
            sheet->grdTaf->setFocus();
            sheet->grdTaf->editCurrentCell();
            auto* editor = sheet->grdTaf->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // The percent sign is dropped and 12.5 is kept as "12,5"; 50 + 50 + 12.5 = 112.5 in the
        // total column, which is flagged.
        typeIn(7, 3, "50 %");
        typeIn(8, 3, "50%");
        typeIn(9, 3, "12.5");
        QCOMPARE(grid->text(7, 3), QStringLiteral("50"));
        QCOMPARE(grid->text(8, 3), QStringLiteral("50"));
        QCOMPARE(grid->text(9, 3), QStringLiteral("12,5"));
        QVERIFY(sheet->lblMessage->text().isEmpty());
        QCOMPARE(grid->displayText(6, 3), QStringLiteral("112,50"));
        QCOMPARE(sheet->grdTaf->cellRemark(6, 3),
                 "Les pourcentages de « Moteur » font " + fr::percent(112.5) + ".");

        // A text that is no percentage is refused and the cell keeps its number.
        typeIn(9, 3, "beaucoup");
        QCOMPARE(grid->text(9, 3), QStringLiteral("12,5"));
        // The refused text leaves the editor open; Escape closes it, and clearing F3 brings Moteur
        // back to 100 %.
        QVERIFY(sheet->grdTaf->isEditing());
        QCOMPARE(sheet->lblMessage->text(),
                 QStringLiteral("« beaucoup » n'est pas un pourcentage : tapez un nombre, par "
                                "exemple 50, 12,5 ou 50 %."));
        QTest::keyClick(sheet->grdTaf->findChild<QLineEdit*>(), Qt::Key_Escape);
        typeIn(9, 3, "");
        QVERIFY(sheet->lblMessage->text().isEmpty());
        // 100 % makes the row right; Carter, untouched, is still pointed out.
        QVERIFY(sheet->grdTaf->cellRemark(6, 3).isEmpty());
        QVERIFY(!sheet->grdTaf->cellRemark(6, 6).isEmpty());
        // Carter's row, still at 0, was flagged; at 110 % it is the only remark left.
        typeIn(7, 6, "110");
        QCOMPARE(Taf::percentRemarks(*grid),
                 QStringList{QStringLiteral("Les pourcentages de « Carter » font 110") + fr::Space +
                             QStringLiteral("%.")});

        // The value chart says so under the picture.
        sheet->pgcTaf->setCurrentIndex(1);
        // The value chart's label shows the remarks one per line.
        QVERIFY(sheet->lblPourcentages->isVisibleTo(sheet));
        QCOMPARE(sheet->lblPourcentages->text(), Taf::percentRemarks(*grid).join('\n'));
        clickWithMouse(sheet, "Annuler");
        QTRY_VERIFY(!tableSheet());
    }

    // The generator copies each cost whole; the shown text is rounded, the value is not.
    void generatorKeepsFullCosts() {
        // One function and two sub-assemblies with more than two decimals, to show the stored
        // values are not rounded.
        exec("Insert into Fonction (FE_NUMERO, FE_NOM) values (1, 'Chauffer')");
        exec("Insert into SousEnsemble (SE_NUMERO, SE_NOM, SE_COUT) values "
             "(1, 'Vis', 12.345), (2, 'Bloc', 1234567.891)");
        refresh();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Précis");
        const auto grid = storedTable("Précis");
        // Rows: header 1, Vis 2 to 4, Bloc 5 to 7, total 8.
        QCOMPARE(grid->text(1, 4), QStringLiteral("  Coût"));
        QCOMPARE(grid->number(2, 4), 12.345);
        QCOMPARE(grid->number(2, 7), 1234567.891);
        QCOMPARE(grid->displayText(2, 2), QStringLiteral("12,35")); // =B4, halves away from 0
        // The total sums both full costs: 1234567.891 + 12.345 = 1234580.236, shown with two
        // decimals.
        QCOMPARE(grid->number(2, 8), 1234567.891 + 12.345);
        QCOMPARE(grid->displayText(2, 8), fr::number(1234580.236, 2));
    }

    // "Dupliquer" copies the function count with the grid: the copy opens with the
    // source's columns.
    void duplicateThenOpenAddsNoColumn() {
        fillStudy();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Base");
        findButton(list, "Dupliquer")->click();
        // The copy keeps TA_NB_FONCTION at 3, so opening it adds no column and it shows Base's
        // columns.
        QCOMPARE(inFile("Select TA_NB_FONCTION From Taf Where TA_NOM = 'Base (Copie)'"),
                 (QList<QVariantList>{{3}}));
        QVERIFY(d().tblTaf.locate("TA_NOM", "Base (Copie)"));
        clickWithMouse(list, "Modifier");
        QVERIFY(tableSheet());
        QCOMPARE(tableSheet()->grille()->columnCount(), storedTable("Base")->columnCount());
        clickWithMouse(tableSheet(), "Annuler");
        QTRY_VERIFY(!tableSheet());
    }

    // "Valider" wants a name, and one no other table has.
    void tableNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Names are compared trimmed and regardless of case: " autre " is taken by Autre and is
        // quoted as "autre", while a table may keep its own name.
        QTest::newRow("empty") << ""
                               << "Veuillez saisir la désignation !";
        QTest::newRow("spaces only") << "   "
                                     << "Veuillez saisir la désignation !";
        QTest::newRow("taken") << "Autre"
                               << "Le nom « Autre » est déjà pris : veuillez en choisir un autre.";
        QTest::newRow("taken, other case and spaces")
            << " autre "
            << "Le nom « autre » est déjà pris : veuillez en choisir un autre.";
        QTest::newRow("its own name") << "Base"
                                      << "";
        QTest::newRow("new name") << "Variante"
                                  << "";
    }
    void tableNames() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        fillStudy();
        auto* list = open<TfrmListeTaf>("frmListeTaf");
        addTable(list, "Autre");
        addTable(list, "Base");
        clickWithMouse(list, "Modifier");
        TfrmTaf* sheet = tableSheet();
        QVERIFY(sheet);
        // The old name is selected and erased before typing, so the edit holds only `name`.
        sheet->edtNom->setFocus();
        sheet->edtNom->selectAll();
        QTest::keyClick(sheet->edtNom, Qt::Key_Backspace);
        typeText(sheet->edtNom, name);
        clickWithMouse(sheet, "Valider");
        if (message.isEmpty()) {
            QTRY_VERIFY(!tableSheet());
            QCOMPARE(inFile("Select TA_NOM From Taf Order by TA_COMPTEUR"),
                     (QList<QVariantList>{{"Autre"}, {name}}));
            return;
        }
        QVERIFY2(prompts->notices().contains(message), qPrintable(prompts->notices().join('|')));
        // On refusal the sheet stays open, the file keeps both names and the focus returns to the
        // name field.
        QVERIFY(tableSheet());
        QCOMPARE(inFile("Select TA_NOM From Taf Order by TA_COMPTEUR"),
                 (QList<QVariantList>{{"Autre"}, {"Base"}}));
        QCOMPARE(QApplication::focusWidget(), sheet->edtNom);
        clickWithMouse(sheet, "Annuler");
        QTRY_VERIFY(!tableSheet());
    }
};

// The sheets are widgets, so a full application object is needed.
QTEST_MAIN(TestValue)
#include "test_value.moc"
