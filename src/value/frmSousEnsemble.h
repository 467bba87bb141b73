#pragma once

#include "Sheet.h"

class QLineEdit;
class QTabWidget;
class QToolButton;

namespace zetan {

class DataGrid;
class Navigator;
class PictureView;

// "Sous-ensembles": the product (its name and two pictures) and its sub-assemblies in
// SE_NUMERO order with their prototype and industrial costs.
class TfrmSousEnsemble : public Sheet {
    Q_OBJECT
public:
    explicit TfrmSousEnsemble(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnSupprimerClick();
    void btnHautClick();
    void btnBasClick();
    // Tab 0 or 1: "Ajoute une image", "Supprime l'image".
    void btnAjouteImageClick(int tab);
    void btnSupprimeImageClick(int tab);
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    QLineEdit* edtProduit = nullptr;
    QTabWidget* tabImages = nullptr;
    PictureView* imgProduit[2] = {nullptr, nullptr};
    DataGrid* dbgSousEnsemble = nullptr;
    Navigator* navSousEnsemble = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;
};

} // namespace zetan
