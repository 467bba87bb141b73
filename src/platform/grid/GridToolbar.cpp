/*
 * Builds a row of tool buttons for a grid view, chosen by the option flags, and adds edit and
 * freeze actions to the view's context menu and shortcuts. Buttons that change cells run their
 * command inside a GridUndoGroup named after the button, then emit gridChanged; row and column
 * deletions and the colour picker open their own groups instead. showCellState sets the alignment
 * and bold buttons from the model's current cell, and showUndoState enables undo and redo from the
 * model's undo stack. The model is reached through the view, so without a view the buttons do
 * nothing.
 */
#include "GridToolbar.h"

#include "DesktopServices.h"
#include "GridCommands.h"
#include "GridExcel.h"
#include "GridSnapshot.h"
#include "GridView.h"
#include "Prompts.h"
#include "SafeWrite.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QUndoStack>

namespace zetan {

namespace {

// Both letter cases are listed for file systems where the pattern's case matters.
const QString PngFilter = QStringLiteral("Fichiers png (*.png *.PNG)");
const QString WorkbookFilter = QStringLiteral("Fichiers Excel (*.xlsx *.XLSX)");
// The picker's default: the colour a cell has when nobody chose one.
const QColor Automatic(255, 255, 255);

// An invalid colour gets a white square crossed by a diagonal, the no-colour mark; the grey
// outline spans pixels 1 to 14, leaving a margin in the 16-pixel icon.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::white));
    p.drawRect(1, 1, 13, 13);
    if (!colour.isValid())
        p.drawLine(2, 14, 14, 2); // crossed out: no colour
    return QIcon(pixmap);
}

// A letter in place of a theme icon that is missing, so that no button is blank.
QIcon letterIcon(const QString& name) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Only the first letter, upper-cased, is drawn; an empty name draws nothing.
    p.drawText(pixmap.rect(), Qt::AlignCenter, name.left(1).toUpper());
    return QIcon(pixmap);
}

} // namespace

// The picker starts on Automatic, so its main button first applies white.
GridToolbar::GridToolbar(GridView* view, Options options, QWidget* parent)
    : QWidget(parent), m_view(view), m_options(std::move(options)), m_pickerColour(Automatic) {
    // Without a caller's icon source, theme icons are used, a letter standing in for each one the
    // theme lacks.
    if (!m_options.icon)
        m_options.icon = [](const QString& name) {
            const QIcon icon = QIcon::fromTheme(name);
            return icon.isNull() ? letterIcon(name) : icon;
        };
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    const Commands shown = m_options.commands;
    // Each button's change is one undo step, named after the button.
    auto changed = [this](auto&& command) {
        // The clicked button is the sender; addButton gave it its hint as accessible name, which
        // becomes the undo step's name, or an empty name when the slot is reached otherwise. With
        // no model the click does nothing.
        return [this, command] {
            if (GridModel* g = grid()) {
                const auto* b = qobject_cast<const QAbstractButton*>(sender());
                GridUndoGroup step(*g, b ? b->accessibleName() : QString());
                command(*g);
                emit gridChanged();
            }
        };
    };

    // Undo and redo are made whatever the options ask for.
    m_undo = addButton(QStringLiteral("edit-undo"), QStringLiteral("Défaire"), [this] { undo(); });
    m_undo->setToolTip(QStringLiteral("Défait la dernière modification (Ctrl+Z)"));
    m_redo = addButton(QStringLiteral("edit-redo"), QStringLiteral("Rétablir"), [this] { redo(); });
    m_redo->setToolTip(QStringLiteral("Rétablit la modification annulée (Ctrl+Y)"));

    if (shown & Align) {
        const struct {
            const char* icon;
            const char* hint;
            CellAlignment alignment;
        } aligns[] = {
            {"format-justify-left", "Texte aligné à gauche", CellAlignment::Left},
            {"format-justify-center", "Texte centré", CellAlignment::Centre},
            {"format-justify-right", "Texte aligné à droite", CellAlignment::Right},
        };
        for (int i = 0; i < 3; ++i) {
            const CellAlignment a = aligns[i].alignment;
            // A checkable button has already toggled itself when clicked, so clicking the checked
            // one would uncheck it; showCellState, called after the command, checks only the
            // button matching the cell's new alignment.
            m_alignButtons[i] =
                addButton(QString::fromUtf8(aligns[i].icon), QString::fromUtf8(aligns[i].hint),
                          changed([this, a](GridModel& g) {
                              GridCommands::setAlignment(g, a);
                              showCellState();
                          }),
                          true);
        }
    }
    // isChecked already holds the state after the click, so the button's new state is what the
    // selection gets.
    if (shown & Bold)
        m_bold = addButton(
            QStringLiteral("format-text-bold"), QStringLiteral("Texte en gras"),
            changed([this](GridModel& g) { GridCommands::setBold(g, m_bold->isChecked()); }), true);
    if (shown & Colours)
        for (const GridCommands::NamedColour& c : GridCommands::colourButtons()) {
            QToolButton* b =
                addButton(QString(), c.hint, changed([colour = c.colour](GridModel& g) {
                              GridCommands::setBackground(g, colour);
                          }));
            // A colour that is not valid shows as a plain white swatch here, without the crossed
            // mark.
            b->setIcon(swatch(c.colour.isValid() ? c.colour : Qt::white));
        }
    if (shown & CellColour) {
        m_picker = addButton(QString(), QStringLiteral("Couleur des cellules"),
                             [this] { pickColour(m_pickerColour); });
        // The button's main part reapplies the last picked colour, and its arrow opens the menu
        // that picks another.
        m_picker->setPopupMode(QToolButton::MenuButtonPopup);
        auto* menu = new QMenu(m_picker);
        menu->addAction(swatch(QColor()), QStringLiteral("Pas de couleur"), this,
                        [this] { pickColour(QColor()); });
        menu->addAction(swatch(Automatic), QStringLiteral("Automatique"), this,
                        [this] { pickColour(Automatic); });
        // Invalid entries are skipped, the no-colour entry above already covering them.
        for (const GridCommands::NamedColour& c : GridCommands::colourButtons())
            if (c.colour.isValid())
                menu->addAction(swatch(c.colour), c.hint, this,
                                [this, colour = c.colour] { pickColour(colour); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Autres couleurs..."), this, [this] { pickOtherColour(); });
        m_picker->setMenu(menu);
        // Called only once m_picker is set, since updatePickerIcon does nothing without it.
        updatePickerIcon();
    }
    // Not wrapped in changed: deleteColumn asks for confirmation before opening its own undo step,
    // so a refusal leaves no step behind.
    if (shown & DeleteColumn)
        addButton(QStringLiteral("edit-delete"), QStringLiteral("Supprime la colonne sélectionnée"),
                  [this] { deleteColumn(); });
    if (shown & InsertColumns) {
        addButton(QStringLiteral("go-previous"),
                  QStringLiteral("Insère une colonne avant la colonne sélectionnée"),
                  changed([](GridModel& g) { GridCommands::insertColumn(g, false); }));
        addButton(QStringLiteral("go-next"),
                  QStringLiteral("Insère une colonne après la colonne sélectionnée"),
                  changed([](GridModel& g) { GridCommands::insertColumn(g, true); }));
    }
    if (shown & DeleteRow)
        addButton(QStringLiteral("list-remove"), QStringLiteral("Supprime la ligne sélectionnée"),
                  [this] { deleteRow(); });
    if (shown & InsertRows) {
        addButton(QStringLiteral("go-up"),
                  QStringLiteral("Insère une ligne avant la ligne sélectionnée"),
                  changed([](GridModel& g) { GridCommands::insertRow(g, false); }));
        addButton(QStringLiteral("go-down"),
                  QStringLiteral("Insère une ligne après la ligne sélectionnée"),
                  changed([](GridModel& g) { GridCommands::insertRow(g, true); }));
    }
    if (shown & ExportPicture)
        addButton(QStringLiteral("document-save-as"),
                  QStringLiteral("Exporte la grille au format png"), [this] { exportPicture(); });
    if (shown & ExportWorkbook) {
        QToolButton* b = addButton(QString(), QStringLiteral("Exporte la grille au format Excel"),
                                   [this] { exportWorkbook(); });
        // Shown as text only; its accessible name becomes that text, replacing the hint addButton
        // set, so button() finds it by text or by tooltip.
        b->setText(QStringLiteral("Exporter la grille"));
        b->setAccessibleName(b->text());
        b->setAccessibleDescription(b->toolTip());
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Checked by default: the exported workbook is opened unless the user unticks it.
        m_openAfter = new QCheckBox(QStringLiteral("Ouvrir après exportation"), this);
        m_openAfter->setAccessibleName(m_openAfter->text());
        m_openAfter->setChecked(true);
        m_row->addWidget(m_openAfter);
    }
    m_row->addStretch();

    // Edit actions come before the freeze actions, which add a separator first when the view
    // already has actions.
    if (m_view)
        addEditActions(m_view);
    if (shown & Freeze && m_view)
        addFreezeActions(m_view);
    if (m_view) {
        connect(m_view, &GridView::cellSelected, this, [this] { showCellState(); });
        if (GridModel* g = grid()) {
            // The connections follow the model the view has now; both undo stack signals refresh
            // the undo and redo states.
            connect(g->undoStack(), &QUndoStack::indexChanged, this, [this] { showUndoState(); });
            connect(g->undoStack(), &QUndoStack::cleanChanged, this, [this] { showUndoState(); });
        }
    }
    // Sets the initial checked and enabled states before any signal has come.
    showCellState();
    showUndoState();
}

void GridToolbar::addEditActions(GridView* view) {
    // A separator goes first only when the view already has actions, so the menu never starts with
    // one.
    if (!view->actions().isEmpty()) {
        auto* separator = new QAction(view);
        separator->setSeparator(true);
        view->addAction(separator);
    }
    // The keys work on the grid itself; in the cell editor they are the editor's.
    auto add = [this, view](const QString& text, const QList<QKeySequence>& keys,
                            const std::function<void()>& run) {
        auto* action = new QAction(text, view);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        // Each action belongs to the view, but the connection has the toolbar as context and ends
        // when the toolbar is destroyed.
        connect(action, &QAction::triggered, this, run);
        view->addAction(action);
        return action;
    };
    m_undoAction = add(QStringLiteral("Défaire"), {QKeySequence::Undo}, [this] { undo(); });
    // Ctrl+Y and Ctrl+Shift+Z whatever the desktop's own redo key; each key once, or Qt
    // finds the shortcut ambiguous.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // If the desktop's redo list is only Ctrl+Shift+Z, the result is Ctrl+Shift+Z then Ctrl+Y.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(key))
            redoKeys << key;
    m_redoAction = add(QStringLiteral("Rétablir"), redoKeys, [this] { redo(); });
    auto* separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    // Cut, paste, clear and fill emit gridChanged only when the view reports a change; copy leaves
    // the grid as it is and emits nothing.
    add(QStringLiteral("Couper"), {QKeySequence::Cut}, [this] {
        if (m_view && m_view->cut())
            emit gridChanged();
    });
    add(QStringLiteral("Copier"), {QKeySequence::Copy}, [this] {
        if (m_view)
            m_view->copy();
    });
    add(QStringLiteral("Coller"), {QKeySequence::Paste}, [this] {
        if (m_view && m_view->paste())
            emit gridChanged();
    });
    add(QStringLiteral("Effacer"), {QKeySequence::Delete}, [this] {
        if (m_view && m_view->clearSelection())
            emit gridChanged();
    });
    add(QStringLiteral("Recopier vers le bas"), {QKeySequence(Qt::CTRL | Qt::Key_D)}, [this] {
        if (m_view && m_view->fillDown())
            emit gridChanged();
    });
    add(QStringLiteral("Recopier vers la droite"), {QKeySequence(Qt::CTRL | Qt::Key_R)}, [this] {
        if (m_view && m_view->fillRight())
            emit gridChanged();
    });
    // Right-clicking the view shows these actions as its context menu.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void GridToolbar::undo() {
    if (m_view && m_view->undo())
        emit gridChanged();
    // Called even when nothing was undone: the buttons follow the current cell, whose alignment
    // and bold may have been restored.
    showCellState();
}

void GridToolbar::redo() {
    if (m_view && m_view->redo())
        emit gridChanged();
    showCellState();
}

void GridToolbar::showUndoState() {
    const GridModel* g = grid();
    const bool canUndo = g && g->canUndo(), canRedo = g && g->canRedo();
    m_undo->setEnabled(canUndo);
    m_redo->setEnabled(canRedo);
    // The actions exist only when a view was given; undo and redo are always made together.
    if (m_undoAction) {
        m_undoAction->setEnabled(canUndo);
        m_redoAction->setEnabled(canRedo);
    }
}

GridModel* GridToolbar::grid() const {
    return m_view ? m_view->model() : nullptr;
}

QToolButton* GridToolbar::addButton(const QString& icon, const QString& hint,
                                    const std::function<void()>& run, bool checkable) {
    auto* button = new QToolButton(this);
    if (!icon.isEmpty())
        button->setIcon(m_options.icon(icon));
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // The hint is also the accessible name: changed() names undo steps after it and button() looks
    // buttons up by it.
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    connect(button, &QToolButton::clicked, this, run);
    m_row->addWidget(button);
    return button;
}

void GridToolbar::addFreezeActions(GridView* view) {
    const struct {
        const char* text;
        void (*run)(GridModel&);
    } items[] = {
        {"Figer les colonnes à gauche", &GridCommands::freezeColumns},
        {"Annuler figer colonnes", &GridCommands::unfreezeColumns},
        {"Figer les lignes au-dessus", &GridCommands::freezeRows},
        {"Annuler figer lignes", &GridCommands::unfreezeRows},
    };
    for (int i = 0; i < 4; ++i) {
        // Separators go before the column pair when the view already has actions, and always
        // between the column and row pairs.
        if (i == 2 || (i == 0 && !view->actions().isEmpty())) {
            auto* separator = new QAction(view);
            separator->setSeparator(true);
            view->addAction(separator);
        }
        auto* action = new QAction(QString::fromUtf8(items[i].text), view);
        // Each run takes the model the view has when the action is triggered.
        connect(action, &QAction::triggered, this, [this, run = items[i].run] {
            if (GridModel* g = grid()) {
                run(*g);
                emit gridChanged();
            }
        });
        view->addAction(action);
    }
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void GridToolbar::showCellState() {
    GridModel* g = grid();
    if (!g)
        return;
    const int col = g->currentColumn(), row = g->currentRow();
    // The three alignment buttons are made together, so testing the first tells whether they
    // exist.
    if (m_alignButtons[0]) {
        const CellAlignment a = g->alignment(col, row);
        m_alignButtons[0]->setChecked(a == CellAlignment::Left);
        m_alignButtons[1]->setChecked(a == CellAlignment::Centre);
        m_alignButtons[2]->setChecked(a == CellAlignment::Right);
    }
    if (m_bold)
        m_bold->setChecked(g->isBold(col, row));
}

void GridToolbar::deleteColumn() {
    GridModel* g = grid();
    // A current column out of range, or no model, means nothing to delete and no question asked.
    if (!g || g->currentColumn() < 0 || g->currentColumn() >= g->columnCount())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement supprimer la colonne ?")))
        return;
    GridUndoGroup step(*g, QStringLiteral("Supprimer la colonne"));
    // gridChanged is emitted only when the removal reports success.
    if (GridCommands::removeColumn(*g))
        emit gridChanged();
}

void GridToolbar::deleteRow() {
    GridModel* g = grid();
    if (!g || g->currentRow() < 0 || g->currentRow() >= g->rowCount())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement supprimer la ligne ?")))
        return;
    GridUndoGroup step(*g, QStringLiteral("Supprimer la ligne"));
    if (GridCommands::removeRow(*g))
        emit gridChanged();
}

void GridToolbar::pickColour(const QColor& colour) {
    // The colour is kept for the picker's main button even when there is no model to apply it to.
    m_pickerColour = colour;
    updatePickerIcon();
    if (GridModel* g = grid()) {
        GridUndoGroup step(*g, QStringLiteral("Couleur des cellules"));
        GridCommands::setSelectionBackground(*g, colour);
        emit gridChanged();
    }
}

void GridToolbar::pickOtherColour() {
    // The dialog opens on the last colour, or on Automatic after no colour; cancelling leaves both
    // picker and cells as they were.
    if (const auto colour = prompts().colour(m_pickerColour.isValid() ? m_pickerColour : Automatic))
        pickColour(*colour);
}

void GridToolbar::updatePickerIcon() {
    if (m_picker)
        m_picker->setIcon(swatch(m_pickerColour));
}

void GridToolbar::exportPicture() {
    GridModel* g = grid();
    if (!g)
        return;
    // A pictureFile callback returning no value cancels the export; without a callback the dialog
    // opens with no proposed name.
    std::optional<QString> proposed =
        m_options.pictureFile ? m_options.pictureFile() : std::optional<QString>(QString());
    if (!proposed)
        return;
    const auto file =
        prompts().saveFileName(QStringLiteral("Exporter au format png"), *proposed, PngFilter);
    if (!file)
        return;
    QString error;
    // Pictures are drawn at scale 1; a failed write shows the message the snapshot function filled
    // in.
    const bool written = m_options.picture == Picture::Spread
                             ? SpreadGridSnapshot(*file, *g, 1, &error)
                             : GridSnapshot(*file, *g, 1, &error);
    if (!written)
        prompts().error(error);
}

void GridToolbar::exportWorkbook() {
    GridModel* g = grid();
    if (!g)
        return;
    const QString proposed =
        m_options.workbookFile ? m_options.workbookFile() : QStringLiteral("Grille.xlsx");
    const auto file =
        prompts().saveFileName(QStringLiteral("Exporter la grille"), proposed, WorkbookFilter);
    // When there is no checkbox the workbook is opened.
    if (file)
        exportGridToExcel(*g, *file, !m_openAfter || m_openAfter->isChecked());
}

QAbstractButton* GridToolbar::button(const QString& name) const {
    // Searches every descendant button; the first whose accessible name or tooltip equals name
    // wins.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->accessibleName() == name || b->toolTip() == name)
            return b;
    return nullptr;
}

// Checks the target first, then asks before replacing an existing file, writes, and opens the file
// only after a successful write; a refusal, a declined replacement or a failed write returns
// false, and failures show their message.
bool exportGridToExcel(const GridModel& grid, const QString& fileName, bool openAfter) {
    QString refusal;
    if (!SafeWrite::checkOutputTarget(fileName, &refusal)) {
        prompts().error(refusal);
        return false;
    }
    if (QFileInfo::exists(fileName) &&
        !prompts().question(QStringLiteral("Le fichier %1 existe déjà \nVoulez-vous le remplacer ?")
                                .arg(QDir::toNativeSeparators(fileName))))
        return false;
    QString error;
    if (!writeGridWorkbook(grid, fileName, &error)) {
        prompts().error(error);
        return false;
    }
    if (openAfter)
        desktop().openFile(fileName);
    return true;
}

} // namespace zetan
