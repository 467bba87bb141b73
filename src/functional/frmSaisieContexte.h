#pragma once

#include "Sheet.h"

class QLineEdit;
class QPushButton;

namespace zetan {

class DataGrid;
class Navigator;

// "Contexte": the designation of the object of the study and its environment elements.
class TfrmSaisieContexte : public Sheet {
    Q_OBJECT
public:
    explicit TfrmSaisieContexte(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnSupprimerClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    QLineEdit* edtObjet = nullptr;
    DataGrid* dbgMilieu = nullptr;
    Navigator* navMilieu = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    void formClose() override;
    bool saveChanges() override;
};

} // namespace zetan
