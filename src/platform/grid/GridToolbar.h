#pragma once

#include "GridModel.h"

#include <QFlags>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QToolButton;

namespace zetan {

class GridView;

// The toolbar of every grid sheet, configured with the commands the sheet shows. The
// buttons act on the view's grid through GridCommands; deletions ask first. The four
// freeze commands go to the grid's pop-up menu, as the sheets show them there.
// Every toolbar starts with "Défaire" and "Rétablir" (enabled as the grid's undo stack
// allows) and puts the edit commands in the grid's pop-up menu with their keys: Défaire
// (Ctrl+Z), Rétablir (Ctrl+Y, Ctrl+Shift+Z), Couper, Copier, Coller, Effacer, Recopier
// vers le bas (Ctrl+D), Recopier vers la droite (Ctrl+R). Each change a button makes is
// one undo step.
//
//   GridToolbar::Options o;
//   o.commands = GridToolbar::FormatCommands | GridToolbar::StructureCommands |
//                GridToolbar::ExportPicture;
//   o.picture = GridToolbar::Picture::Spread;
//   o.pictureFile = [this]() -> std::optional<QString> { ... nullopt refuses ... };
//   layout->addWidget(new GridToolbar(view, o, this));
class GridToolbar : public QWidget {
    Q_OBJECT
public:
    enum Command : unsigned {
        Align = 1u << 0,         // left, centre, right (one group)
        Bold = 1u << 1,          // "Texte en gras"
        Colours = 1u << 2,       // the six colour buttons
        CellColour = 1u << 3,    // "Couleur des cellules" and its menu
        InsertColumns = 1u << 4, // before and after the current column
        DeleteColumn = 1u << 5,
        InsertRows = 1u << 6,
        DeleteRow = 1u << 7,
        Freeze = 1u << 8,          // the grid's pop-up menu
        ExportPicture = 1u << 9,   // "Exporte la grille au format png"
        ExportWorkbook = 1u << 10, // "Exporter la grille" and "Ouvrir après exportation"
    };
    Q_DECLARE_FLAGS(Commands, Command)
    static constexpr Commands FormatCommands =
        Commands::fromInt(Align | Bold | Colours | CellColour);
    static constexpr Commands StructureCommands =
        Commands::fromInt(InsertColumns | DeleteColumn | InsertRows | DeleteRow);

    // Which picture the png export writes: every cell as shown (GridSnapshot), or a
    // formula grid's titles and data (SpreadGridSnapshot).
    enum class Picture { Plain, Spread };

    struct Options {
        Commands commands;
        Picture picture = Picture::Plain;
        // The file proposed by the png export (a full path); nullopt refuses the export
        // (the sheet has said why).
        std::function<std::optional<QString>()> pictureFile;
        // The file proposed by "Exporter la grille".
        std::function<QString()> workbookFile;
        // Icons by theme name; the sheets pass their own so every toolbar looks alike.
        std::function<QIcon(const QString&)> icon;
    };

    GridToolbar(GridView* view, Options options, QWidget* parent = nullptr);

    GridModel* grid() const;
    QHBoxLayout* row() const { return m_row; }

    // The commands as their buttons run them (questions and dialogs included).
    void deleteColumn();
    void deleteRow();
    void undo();
    void redo();
    void exportPicture();
    void exportWorkbook();
    // "Couleur des cellules": the colour it applies, and the menu's choices.
    QColor pickerColour() const { return m_pickerColour; }
    void pickColour(const QColor& colour);
    void pickOtherColour();

    // The button with that hint (icon buttons) or caption; nullptr when not shown.
    QAbstractButton* button(const QString& name) const;
    QCheckBox* openAfterExport() const { return m_openAfter; }

    // The alignment and bold buttons take the state of the current cell.
    void showCellState();

signals:
    // A command changed the grid.
    void gridChanged();

private:
    QToolButton* addButton(const QString& icon, const QString& hint,
                           const std::function<void()>& run, bool checkable = false);
    void addFreezeActions(GridView* view);
    void addEditActions(GridView* view);
    void showUndoState();
    void updatePickerIcon();

    QPointer<GridView> m_view;
    Options m_options;
    QHBoxLayout* m_row = nullptr;
    QToolButton* m_alignButtons[3] = {nullptr, nullptr, nullptr};
    QToolButton* m_bold = nullptr;
    QToolButton* m_picker = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QCheckBox* m_openAfter = nullptr;
    QColor m_pickerColour;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GridToolbar::Commands)

// The sheets' "Exporter la grille" once the file is chosen: asks before replacing an
// existing file, writes the workbook (writeGridWorkbook), shows a failure through the
// prompts and opens the file afterwards when `openAfter` is set. Returns true when the
// workbook was written.
bool exportGridToExcel(const GridModel& grid, const QString& fileName, bool openAfter);

} // namespace zetan
