#pragma once

#include "Sheet.h"
#include "TafGenerateur.h"

#include <QPointer>

namespace zetan {

class DataGrid;
class Navigator;

// "Liste des TAF": the study's function-cost tables; "Ajouter" names and generates one in
// the new-grid dialog, "Modifier" opens it in its own tab and the list stays disabled
// meanwhile.
class TfrmListeTaf : public Sheet {
    Q_OBJECT
public:
    explicit TfrmListeTaf(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnModifierClick();
    void btnDupliquerClick();
    void btnSupprimerClick();
    void btnFermerClick();

    // The editing sheet this list opened, while it is open.
    QWidget* editeur() const { return frmTaf; }

    DataGrid* dbgTaf = nullptr;
    Navigator* navTaf = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    Taf::CostTableData donnees;
    QPointer<QWidget> frmTaf;
};

} // namespace zetan
