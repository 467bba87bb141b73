#pragma once

#include "Sheet.h"

class QLabel;

namespace zetan {

class DataGrid;
class Navigator;

// "Critères": the criteria of each function, with their level and flexibility.
class TfrmCritere : public Sheet {
    Q_OBJECT
public:
    explicit TfrmCritere(QWidget* parent = nullptr);

    void btnAjouterClick();
    void btnSupprimerClick();
    // Gives the criteria of no function to the current function.
    void btnRattacherClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    QLabel* lblFonction = nullptr;
    DataGrid* dbgFonction = nullptr;
    DataGrid* dbgCritere = nullptr;
    Navigator* navCritere = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    void formClose() override;
    bool saveChanges() override;

private:
    void showFunctionName();
};

} // namespace zetan
