#pragma once

#include "Sheet.h"

#include <QPointer>

namespace zetan {

class DataGrid;
class Navigator;

// "Liste arbres fonctionnels": the study's functional trees, each opened in the tree
// editor in its own tab; the list stays disabled while the editor is open.
class TfrmListeArbre : public Sheet {
    Q_OBJECT
public:
    explicit TfrmListeArbre(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnSupprimerClick();
    void btnModifierClick();
    void btnFermerClick();

    // The editor this list opened, while it is open.
    QWidget* editeur() const { return frmSaisieArbre; }

    DataGrid* dbgArbre = nullptr;
    Navigator* navArbre = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    // Opens the editor on the current row; `nouveau` for a row just appended.
    bool openEditor(bool nouveau);

    QPointer<QWidget> frmSaisieArbre;
};

} // namespace zetan
