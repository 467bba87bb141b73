// The grid sheets' toolbar: its commands on a plain grid, then the buttons as a user
// clicks them, with scripted answers to the questions and dialogs.
#include "GridCommands.h"
#include "GridTestUtil.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "PopupMenuKeys.h"
#include "ScriptedPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zetan;
using namespace zetan::test;
using zetan::testing::MenuKey;

namespace {

const QColor Yellow(255, 230, 128);
const QColor Red(212, 0, 0);

// Columns A..D, rows 1..3 with a formula in D1 summing A1:C1; current cell B2.
void sample(GridModel& grid) {
    // Column 0 and row 0 hold no data in these tests, which put A..D in columns 1 to 4 and rows 1
    // to 3 in rows 1 to 3.
    grid.setColumnCount(5);
    grid.setRowCount(4);
    fill(grid, {"A1:1", "B1:2", "C1:3", "D1:=SUM(A1:C1)", "B2:x", "A3:=B1*2"});
    // Column 2, row 2 is B2, the cell that holds "x".
    grid.setCurrentCell(2, 2);
}

// Starts at column 1, so the result lists A, B and the other columns in order and leaves out
// column 0.
QStringList rowTexts(const GridModel& grid, int row) {
    QStringList texts;
    for (int c = 1; c < grid.columnCount(); ++c)
        texts << grid.text(c, row);
    return texts;
}

// Owns a grid, a view on it and a toolbar built on the view, set up as a user would see them.
struct Bar {
    GridModel grid;
    GridView view;
    GridToolbar* toolbar = nullptr;
    explicit Bar(GridToolbar::Options options = {}) {
        // Options that ask for no commands get every group of commands, so most tests see the full
        // bar.
        if (!options.commands)
            options.commands = GridToolbar::FormatCommands | GridToolbar::StructureCommands |
                               GridToolbar::Freeze | GridToolbar::ExportPicture |
                               GridToolbar::ExportWorkbook;
        sample(grid);
        view.setModel(&grid);
        // The model is set before the toolbar is built, so the toolbar starts on a view that
        // already shows the sample grid.
        toolbar = new GridToolbar(&view, options);
    }
    // The toolbar is deleted in the destructor body, so it goes before the view and grid members
    // it uses, which are destroyed after it.
    ~Bar() { delete toolbar; }
    void click(const QString& name) {
        // QVERIFY2 returns from click on a missing button, so the failure names the button and
        // nothing is clicked.
        QAbstractButton* b = toolbar->button(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    // Searches the view's own actions by text and returns nullptr when none match.
    QAction* menuItem(const QString& text) {
        for (QAction* a : view.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

class TestGridToolbar : public QObject {
    Q_OBJECT
private slots:
    // Commands 0 to 5 are column before, column after, remove column, row before, row after and
    // remove row, each applied with B2 current.
    void structureCommandsOnAPlainGrid_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QString>("a3");
        QTest::addColumn<QPoint>("size");
        const QStringList same{"1", "2", "3", "=SUM(A1:C1)"};
        // A new column before B pushes B1 to C1, so A3's reference becomes C1 and the sum widens
        // to A1:D1.
        QTest::newRow("column before")
            << 0 << QStringList{"1", "", "2", "3", "=SUM(A1:D1)"} << "=C1*2" << QPoint(6, 4);
        // A new column after B leaves A3's reference to B1 as it was, while the sum still widens
        // to D1.
        QTest::newRow("column after")
            << 1 << QStringList{"1", "2", "", "3", "=SUM(A1:D1)"} << "=B1*2" << QPoint(6, 4);
        // Removing B removes the cell A3 refers to, which turns into #REF!, and the sum shrinks to
        // A1:B1.
        QTest::newRow("remove column")
            << 2 << QStringList{"1", "3", "=SUM(A1:B1)"} << "=#REF!*2" << QPoint(4, 4);
        // Row commands leave row 1 and the column count as they were; a3 is not checked for them.
        QTest::newRow("row before") << 3 << same << "" << QPoint(5, 5);
        QTest::newRow("row after") << 4 << same << "" << QPoint(5, 5);
        // Removing row 2 moves row 3 up, so the formula in A3 is found in A2.
        QTest::newRow("remove row") << 5 << same << "" << QPoint(5, 3);
    }
    // Works on GridCommands directly on a grid without a view, to test the commands apart from the
    // buttons.
    void structureCommandsOnAPlainGrid() {
        QFETCH(int, command);
        QFETCH(QStringList, row1);
        QFETCH(QString, a3);
        QFETCH(QPoint, size);
        GridModel grid;
        sample(grid);
        switch (command) {
        case 0:
        case 1:
            GridCommands::insertColumn(grid, command == 1);
            break;
        case 2:
            QVERIFY(GridCommands::removeColumn(grid));
            break;
        case 3:
        case 4:
            GridCommands::insertRow(grid, command == 4);
            break;
        case 5:
            QVERIFY(GridCommands::removeRow(grid));
            break;
        }
        // Row 1 is compared from column A onwards, and the size as columns by rows.
        QCOMPARE(rowTexts(grid, 1), row1);
        QCOMPARE(QPoint(grid.columnCount(), grid.rowCount()), size);
        // Column commands check A3; each row command checks where a moved cell now lies.
        if (command <= 2)
            QCOMPARE(textOf(grid, "A3"), a3);
        else if (command == 3)
            QCOMPARE(textOf(grid, "B3"), "x"); // the current row moved down
        else if (command == 4)
            QCOMPARE(textOf(grid, "B2"), "x");
        else
            QCOMPARE(textOf(grid, "A2"), "=B1*2");
    }

    // Looks apply to the current cell B2 only; setSelectionBackground colours the whole selection;
    // freezing uses the current cell.
    void looksAndFreezesOnAPlainGrid() {
        GridModel grid;
        sample(grid);
        GridCommands::setAlignment(grid, CellAlignment::Right);
        GridCommands::setBold(grid, true);
        GridCommands::setBackground(grid, Yellow);
        QCOMPARE(grid.alignment(2, 2), CellAlignment::Right);
        QVERIFY(grid.isBold(2, 2));
        QCOMPARE(grid.background(2, 2), Yellow);
        // The neighbouring cell A2 is left without colour.
        QCOMPARE(grid.background(1, 2), QColor());
        // An invalid QColor removes the colour instead of setting one.
        GridCommands::setBackground(grid, QColor());
        QVERIFY(!grid.background(2, 2).isValid());

        grid.setSelection({1, 1, 2, 2});
        GridCommands::setSelectionBackground(grid, Red);
        for (const char* cell : {"A1", "B1", "A2", "B2"})
            QCOMPARE(grid.background(cellOf(cell).x(), cellOf(cell).y()), Red);
        // C1 is outside the selection and stays without colour.
        QVERIFY(!grid.background(3, 1).isValid());

        // With C2 current, columns 0 to 2 and rows 0 to 1 are frozen, which gives the 3 and 2
        // checked below.
        grid.setCurrentCell(3, 2);
        GridCommands::freezeColumns(grid);
        GridCommands::freezeRows(grid);
        QCOMPARE(grid.fixedColumnCount(), 3);
        QCOMPARE(grid.fixedRowCount(), 2);
        // Unfreezing goes back to 1, which keeps column 0 and row 0 fixed.
        GridCommands::unfreezeColumns(grid);
        GridCommands::unfreezeRows(grid);
        QCOMPARE(grid.fixedColumnCount(), 1);
        QCOMPARE(grid.fixedRowCount(), 1);
    }

    // Each deletion asks first; the scripted answers are used in order, one per question.
    void deletionsAsk() {
        ScriptedPrompts prompts;
        Bar bar;
        // Queues a "no", so the first deletion is refused and the column count stays at 5.
        prompts.no();
        bar.click("Supprime la colonne sélectionnée");
        QCOMPARE(prompts.shown.last().text,
                 QString("Voulez-vous réellement supprimer la colonne ?"));
        QCOMPARE(bar.grid.columnCount(), 5);
        prompts.yes();
        bar.click("Supprime la colonne sélectionnée");
        QCOMPARE(bar.grid.columnCount(), 4);
        // Two answers are queued in order: the first row deletion is refused and the second is
        // accepted.
        prompts.no().yes();
        bar.click("Supprime la ligne sélectionnée");
        QCOMPARE(prompts.shown.last().text, QString("Voulez-vous réellement supprimer la ligne ?"));
        QCOMPARE(bar.grid.rowCount(), 4);
        bar.click("Supprime la ligne sélectionnée");
        QCOMPARE(bar.grid.rowCount(), 3);
        // Fails if any queued answer was never used.
        QVERIFY(prompts.allAnswersUsed());
    }

    // Clicking a cell makes the buttons show its looks; each button then changes that cell.
    void buttonsFollowTheCellAndSetItsLooks() {
        Bar bar;
        // The spy is live during the direct model calls and the click as well, and the final count
        // of 4 shows that only the four button commands emitted gridChanged.
        QSignalSpy changed(bar.toolbar, &GridToolbar::gridChanged);
        bar.grid.setAlignment(1, 1, CellAlignment::Centre);
        bar.grid.setBold(1, 1, true);
        bar.view.resize(400, 300);
        bar.view.show();
        // A mouse click on A1 makes it the current cell, which the buttons then follow.
        QTest::mouseClick(bar.view.viewport(), Qt::LeftButton, {},
                          bar.view.cellRect(1, 1).center());
        QVERIFY(bar.toolbar->button("Texte centré")->isChecked());
        QVERIFY(!bar.toolbar->button("Texte aligné à gauche")->isChecked());
        QVERIFY(bar.toolbar->button("Texte en gras")->isChecked());

        // Bold is a toggle, so clicking it on a bold cell removes the bold.
        bar.click("Texte en gras");
        QVERIFY(!bar.grid.isBold(1, 1));
        bar.click("Texte aligné à droite");
        QCOMPARE(bar.grid.alignment(1, 1), CellAlignment::Right);
        QVERIFY(!bar.toolbar->button("Texte centré")->isChecked());
        bar.click("Couleur rouge");
        QCOMPARE(bar.grid.background(1, 1), Red);
        // The white button clears the background, leaving an invalid colour, instead of setting
        // white.
        bar.click("Couleur blanche");
        QVERIFY(!bar.grid.background(1, 1).isValid());
        QCOMPARE(changed.count(), 4);

        // The tooltip is the failure message, so a button without an accessible name can be found.
        for (QAbstractButton* b : bar.toolbar->findChildren<QAbstractButton*>())
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->toolTip()));
    }

    // The picker applies its last colour to the selection, here A1 and B1, when clicked, and its
    // menu chooses that colour.
    void cellColourPicker() {
        ScriptedPrompts prompts;
        Bar bar;
        bar.grid.setSelection({1, 1, 2, 1});
        auto* picker = qobject_cast<QToolButton*>(bar.toolbar->button("Couleur des cellules"));
        // The picker must be a QToolButton with a menu attached.
        QVERIFY(picker && picker->menu());
        auto item = [picker](const QString& text) -> QAction* {
            for (QAction* a : picker->menu()->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        QVERIFY(item("Pas de couleur") && item("Automatique"));
        // The picker starts on "Automatique": white.
        picker->click();
        // "Automatique" applies real white, a valid colour, unlike the white button above.
        QCOMPARE(bar.grid.background(2, 1), QColor(Qt::white));

        // The scripted colour dialog answers with this colour, which goes to both selected cells.
        prompts.chooseColour(QColor(10, 20, 30));
        item("Autres couleurs...")->trigger();
        QCOMPARE(prompts.shown.last().kind, QString("colour"));
        QCOMPARE(bar.grid.background(1, 1), QColor(10, 20, 30));
        QCOMPARE(bar.grid.background(2, 1), QColor(10, 20, 30));
        // A cancelled dialog keeps the picker on the colour it had.
        prompts.cancel();
        item("Autres couleurs...")->trigger();
        QCOMPARE(bar.toolbar->pickerColour(), QColor(10, 20, 30));

        // "Pas de couleur" clears the selection's backgrounds.
        item("Pas de couleur")->trigger();
        QVERIFY(!bar.grid.background(1, 1).isValid());
        item("Couleur jaune")->trigger();
        // Moving the current cell to C3 makes it the selection the next click applies to.
        bar.grid.setCurrentCell(3, 3);
        picker->click(); // the colour picked last, on the new selection
        QCOMPARE(bar.grid.background(3, 3), Yellow);
    }

    // Only the structure and picture-export groups are asked for, so the look buttons, the freeze
    // menu items and the open-after-export check are absent.
    void onlyTheCommandsAskedFor() {
        GridToolbar::Options o;
        o.commands = GridToolbar::StructureCommands | GridToolbar::ExportPicture;
        Bar bar(o);
        QVERIFY(!bar.toolbar->button("Texte en gras"));
        QVERIFY(!bar.toolbar->button("Couleur jaune"));
        // Without the workbook export there is no open-after-export check, so this returns null.
        QVERIFY(!bar.toolbar->openAfterExport());
        QVERIFY(!bar.menuItem("Figer les colonnes à gauche"));
        QVERIFY(bar.toolbar->button("Insère une ligne après la ligne sélectionnée"));
        // Five structure buttons, the picture export, and "Défaire"/"Rétablir" on every bar.
        QVERIFY(bar.toolbar->button("Défaire"));
        QVERIFY(bar.toolbar->button("Rétablir"));
        // Five structure buttons plus the picture export make 7 + 2 with undo and redo.
        QCOMPARE(bar.toolbar->findChildren<QAbstractButton*>().size(), 7 + 2);
    }

    // The view uses its own actions as its context menu, so the freeze commands are reached
    // through them.
    void freezeItemsInThePopUpMenu() {
        Bar bar;
        QCOMPARE(bar.view.contextMenuPolicy(), Qt::ActionsContextMenu);
        // C2 current freezes 3 columns and 2 rows, as in looksAndFreezesOnAPlainGrid.
        bar.grid.setCurrentCell(3, 2);
        bar.menuItem("Figer les colonnes à gauche")->trigger();
        bar.menuItem("Figer les lignes au-dessus")->trigger();
        QCOMPARE(bar.grid.fixedColumnCount(), 3);
        QCOMPARE(bar.grid.fixedRowCount(), 2);
        bar.menuItem("Annuler figer colonnes")->trigger();
        bar.menuItem("Annuler figer lignes")->trigger();
        QCOMPARE(bar.grid.fixedColumnCount(), 1);
        QCOMPARE(bar.grid.fixedRowCount(), 1);
    }

    // Each key is used with a different current cell, so the menu position is checked against two
    // cells.
    void popUpMenuFromTheKeyboard_data() {
        QTest::addColumn<MenuKey>("key");
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("menu key") << MenuKey::Menu << QPoint(3, 2);
        QTest::newRow("shift+F10") << MenuKey::ShiftF10 << QPoint(2, 3);
    }
    // The menu opens at the current cell and lists every action of the view; "Effacer" chosen by
    // keys clears the cell.
    void popUpMenuFromTheKeyboard() {
        QFETCH(MenuKey, key);
        QFETCH(QPoint, cell);
        Bar bar;
        bar.view.resize(400, 200);
        bar.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.view));
        bar.grid.setCurrentCell(cell.x(), cell.y());
        bar.grid.setText(cell.x(), cell.y(), "7");

        // F10 alone is not the menu's key.
        bar.view.setFocus();
        // F10 without Shift must open no popup.
        QTest::keyClick(&bar.view, Qt::Key_F10);
        QVERIFY(!QApplication::activePopupWidget());

        // Opens the menu with the key under test and returns it, or null if nothing opened.
        QMenu* menu = testing::openMenuByKey(&bar.view, key);
        QVERIFY(menu);
        // Under the current cell, wherever the mouse is.
        const QRect rect = bar.view.cellRect(cell.x(), cell.y());
        // The position is the bottom centre of the cell, mapped from viewport to global
        // coordinates.
        QCOMPARE(menu->pos(),
                 bar.view.viewport()->mapToGlobal(QPoint(rect.center().x(), rect.bottom())));
        QCOMPARE(testing::accessibleName(menu), QString("Menu de la grille"));
        // The accessible item names must match the non-separator actions, in the same order.
        const QStringList names = testing::accessibleItemNames(menu);
        QStringList items;
        for (QAction* a : bar.view.actions())
            if (!a->isSeparator())
                items << a->text();
        QCOMPARE(names, items);
        for (const char* name : {"Défaire", "Copier", "Effacer", "Figer les lignes au-dessus"})
            QVERIFY2(names.contains(name), qPrintable(name));
        for (const QString& name : names)
            QVERIFY2(!name.isEmpty() && !name.contains('&'), qPrintable(name));

        // Choosing "Effacer" closes the menu and clears the "7" typed into the cell.
        QVERIFY(testing::chooseByKeys(menu, "Effacer"));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(bar.grid.text(cell.x(), cell.y()).isEmpty());
    }

    // A right click outside the selection moves the current cell and opens the menu at the click;
    // inside the selection it leaves the selection alone.
    void popUpMenuUnderTheMouse() {
        Bar bar;
        bar.view.resize(400, 200);
        bar.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.view));
        QWidget* port = bar.view.viewport();
        // A right click outside the selection makes its cell current; the menu opens there.
        const QPoint at = bar.view.cellRect(4, 3).center();
        // The context event is sent between press and release, while the button is still down.
        QTest::mousePress(port, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
        QApplication::sendEvent(port, &request);
        QTest::mouseRelease(port, Qt::RightButton, {}, at);
        // The right press made D3 current.
        QCOMPARE(QPoint(bar.grid.currentColumn(), bar.grid.currentRow()), QPoint(4, 3));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // A menu opened by the mouse appears exactly at the click point.
        QCOMPARE(menu->pos(), port->mapToGlobal(at));
        QCOMPARE(testing::accessibleName(menu), QString("Menu de la grille"));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // Inside a wider selection the selection stays.
        bar.grid.setSelection({1, 1, 3, 3});
        // B2 lies inside the 3 by 3 selection starting at A1.
        const QPoint inside = bar.view.cellRect(2, 2).center();
        QTest::mousePress(port, Qt::RightButton, {}, inside);
        QTest::mouseRelease(port, Qt::RightButton, {}, inside);
        // 3 by 3 = 9: the selection was not reduced to the clicked cell.
        QCOMPARE(bar.grid.selectedCellCount(), 9);
    }

    // The picture kind travels as an int in the data table and is cast back in the test.
    void pictureExport_data() {
        QTest::addColumn<int>("picture");
        QTest::newRow("plain") << int(GridToolbar::Picture::Plain);
        QTest::newRow("spread") << int(GridToolbar::Picture::Spread);
    }
    void pictureExport() {
        QFETCH(int, picture);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        // While refuse is true, the sheet's file callback gives no name, and no dialog may open.
        bool refuse = true;
        GridToolbar::Options o;
        o.commands = GridToolbar::ExportPicture;
        o.picture = GridToolbar::Picture(picture);
        // The callback's name is the one offered in the save dialog; the scripted answer then
        // chooses another file.
        o.pictureFile = [&]() -> std::optional<QString> {
            if (refuse)
                return std::nullopt;
            return dir.filePath("Grille.png");
        };
        Bar bar(o);
        // With the callback refusing, nothing is asked and nothing is written.
        bar.click("Exporte la grille au format png");
        QVERIFY(prompts.shown.isEmpty()); // the sheet refused: no dialog

        refuse = false;
        // The scripted save dialog returns this path, not the offered "Grille.png".
        const QString target = dir.filePath("sortie.png");
        prompts.file(target);
        bar.click("Exporte la grille au format png");
        QCOMPARE(prompts.shown.last().kind, QString("save"));
        // The dialog's text ends with the offered path.
        QVERIFY(prompts.shown.last().text.endsWith(dir.filePath("Grille.png")));
        QImage image;
        QVERIFY(image.load(target, "PNG"));
        // The plain picture draws column 0; the spread one leaves it out (its strip is
        // left transparent on the right).
        const int width = image.width() - 1;
        // For the plain picture that pixel is drawn; for the spread one it is transparent.
        const bool drawnToTheRight = qAlpha(image.pixel(width - 2, 5)) != 0;
        QCOMPARE(drawnToTheRight, o.picture == GridToolbar::Picture::Plain);

        // A path in a folder that does not exist makes the export show an error.
        prompts.file(dir.filePath("absent/sortie.png"));
        bar.click("Exporte la grille au format png");
        QCOMPARE(prompts.shown.last().kind, QString("error"));
    }

    // The workbook export saves, opens the file when the check is on, and asks before writing over
    // an existing file.
    void workbookExport() {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        // Records the URLs that would be opened, so nothing is actually launched.
        RecordingDesktop desktop;
        GridToolbar::Options o;
        o.commands = GridToolbar::ExportWorkbook;
        // The callback gives the name offered in the dialog, and the dialog text must end with it.
        o.workbookFile = [&] { return dir.filePath("Grille.xlsx"); };
        Bar bar(o);
        // The open-after-export check starts on.
        QVERIFY(bar.toolbar->openAfterExport()->isChecked());
        const QString target = dir.filePath("Taf.xlsx");
        prompts.file(target);
        bar.click("Exporter la grille");
        QVERIFY(prompts.shown.last().text.endsWith(dir.filePath("Grille.xlsx")));
        QVERIFY(QFileInfo(target).size() > 0);
        // With the check on, the written file is opened exactly once.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(target)});

        // With the check off, the second export must not open anything.
        bar.toolbar->openAfterExport()->setChecked(false);
        // The target now exists, so after the file answer a question beginning "Le fichier" is
        // asked and answered yes.
        prompts.file(target).yes();
        bar.click("Exporter la grille");
        QVERIFY(prompts.shown.last().text.startsWith("Le fichier"));
        // Still one opened URL: the second export opened nothing.
        QCOMPARE(desktop.opened.size(), 1);
    }
};

QTEST_MAIN(TestGridToolbar)
#include "test_grid_toolbar.moc"
