#pragma once

#include "Sheet.h"

#include <QPointer>

namespace zetan {

class DataGrid;
class Dataset;
class Navigator;

// A list of the study's grids of one kind, each opened in its grid sheet in its own tab;
// the list stays disabled while the grid sheet is open. "Ajouter" and "Dupliquer" are the
// kind's own.
class GridList : public Sheet {
    Q_OBJECT
public:
    struct Config {
        Dataset* table = nullptr;
        QString nameField; // shown as "Désignation grille"
        QString title;     // the title band
        QString addHint;   // "Ajouter"'s hint
        SheetRequest editor;
    };

    GridList(Config config, QWidget* parent = nullptr);

    virtual void btnAjouterClick() = 0;
    void btnModifierClick();
    void btnSupprimerClick();
    virtual void btnDupliquerClick() = 0;
    void btnFermerClick();

    // The grid sheet this list opened, while it is open.
    QWidget* editeur() const { return frmEditeur; }

    DataGrid* dbgGrille = nullptr;
    Navigator* navGrille = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;
    bool openEditor();
    Dataset& table() const { return *cfg.table; }

private:
    Config cfg;
    QPointer<QWidget> frmEditeur;
};

} // namespace zetan
