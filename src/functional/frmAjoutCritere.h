#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zetan {

// "Ajout critère": creates a criterion of the chosen function and links it to the family
// current in the shared tables. Shown modally from the families sheet.
class TfrmAjoutCritere : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAjoutCritere(QWidget* parent = nullptr);

    // FE_COMPTEUR of the chosen function, 0 when none is chosen.
    qint64 fonction() const;
    // Chooses the function of that key in the selector (-1 chooses none).
    void selectFunction(qint64 key);

    void btnValiderClick();
    void btnAnnulerClick();

    // CR_COMPTEUR of the criterion "Valider" added, 0 when none was added.
    qint64 addedCriterion() const { return ajoute; }

    QComboBox* cbxFonction = nullptr;
    QLabel* lblNomFonction = nullptr;
    QLineEdit* edtDesignation = nullptr;
    QLineEdit* edtNiveau = nullptr;
    QComboBox* cbxFlexibilite = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    void showFunctionName();
    qint64 ajoute = 0;
};

} // namespace zetan
