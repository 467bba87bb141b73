#pragma once

#include "CaracterisationGrille.h"
#include "Sheet.h"
#include "StoredGrid.h"

#include <QList>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLineEdit;

namespace zetan {

class Dataset;
class GridModel;
class GridToolbar;
class GridView;
class GridFollowBar;
class SheetButtons;

// Before a grid table's row is stored: its name is required and unique among the grids
// of its kind (the rows of `table`). A refusal shows `emptyMessage`, or says the name is
// taken, and puts the focus in `nameEdit`; false then.
bool gridNameAccepted(Dataset& table, const QString& keyField, const QString& nameField,
                      const QString& emptyMessage, QWidget* nameEdit);

// A grid sheet on the current row of its table: the name edit, the grid with its toolbar
// and pop-up menu, "Exporter la grille" and the save buttons. The grid is stored whole in
// the table's grid field, with in its count field the function counter the grid has
// columns up to. The characterisation grids and the change grids are this sheet with
// their own table, texts and commands.
class GridSheet : public Sheet {
    Q_OBJECT
public:
    struct Config {
        Dataset* table = nullptr;
        QString nameField;   // CA_NOM
        QString gridField;   // CA_TABLEAU
        QString countField;  // CA_NB_FONCTION
        QString sourceField; // CA_SOURCE: what the grid was built from
        StudyQueries::GridKind kind = StudyQueries::GridKind::Characterisation;
        QString title;     // the title band
        QString gridName;  // the grid's object name ("grdCaracterisation")
        QString gridLabel; // the grid's accessible name
        Caracterisation::Variant variant = Caracterisation::Variant::Characterisation;
    };

    GridSheet(Config config, QWidget* parent = nullptr);

    bool hasUnsavedChanges() const override;
    // The grid's row and, when changed, the grid itself: the sheet opens again on that row
    // after a crash.
    QByteArray recoveryState() const override;
    bool restoreRecoveryState(const QByteArray& state) override;

    void btnExporterClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    GridModel* grille() const { return mdlGrille; }

    QLineEdit* edtNom = nullptr;
    GridView* grdGrille = nullptr;
    GridToolbar* barGrille = nullptr;
    // Above the grid when it no longer matches the study.
    GridFollowBar* barSuivi = nullptr;
    QCheckBox* chkOuvrir = nullptr;

protected:
    // Lays out the window: `menu` goes first in the grid's pop-up menu (before the freeze
    // items), `buttons` adds the sheet's own buttons before "Exporter la grille".
    void buildWindow(const QList<QAction*>& menu,
                     const std::function<void(SheetButtons&)>& buttons);
    // Loads the stored grid (or builds the base grid) and adds the newest function's column.
    void openGrid();
    // Lays out the base grid from the families and functions and keeps its counter.
    void buildBaseGrid();
    void markChanged() { stockage.markChanged(); }
    const Config& config() const { return cfg; }

    void formClose() override;
    bool saveChanges() override;

private:
    // The picture's proposed file; nullopt (said) when the grid has no name.
    std::optional<QString> pictureFileName();

    Config cfg;
    // The grid's row: what is stored, its counter, whether the grid differs from it.
    StoredGrid stockage;
    GridModel* mdlGrille = nullptr;
};

} // namespace zetan
