#pragma once

#include "Sheet.h"

#include <QPointer>

namespace zetan {

class DataGrid;
class Navigator;

// "Liste grilles": the study's characterisation grids, each opened in the grid sheet in
// its own tab; the list stays disabled while the grid sheet is open.
class TfrmListeGrille : public Sheet {
    Q_OBJECT
public:
    explicit TfrmListeGrille(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnModifierClick();
    void btnSupprimerClick();
    void btnDupliquerClick();
    void btnFermerClick();

    // The grid sheet this list opened, while it is open.
    QWidget* editeur() const { return frmCaracterisation; }

    DataGrid* dbgGrille = nullptr;
    Navigator* navGrille = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    bool ouvreEditeur();

    QPointer<QWidget> frmCaracterisation;
};

} // namespace zetan
