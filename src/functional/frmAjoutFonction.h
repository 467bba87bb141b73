#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zetan {

class DiagramEditor;

// "Nouvelle fonction": adds a function between one or two environment elements and
// draws its line on the function sheet's canvas `dessin` (not saved here: the function
// sheet saves its drawing). Shown modally; "Valider" posts the new Fonction row, numbered
// after the largest FE_NUMERO, and closes.
class TfrmAjoutFonction : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAjoutFonction(DiagramEditor* dessin, QWidget* parent = nullptr);

    // Key (MI_COMPTEUR) of the chosen element, 0 when none is chosen.
    qint64 milieu1() const;
    qint64 milieu2() const;

    void btnEffacerMilieu2Click();
    void btnValiderClick();
    void btnAnnulerClick();

    // FE_NUMERO of the row "Valider" added, 0 when none was added.
    int addedNumber() const { return ajoute; }

    QLineEdit* edtNom = nullptr;
    QComboBox* cbxMilieu1 = nullptr;
    QComboBox* cbxMilieu2 = nullptr;
    QToolButton* btnEffacerMilieu2 = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    void fillEnvironmentLists();
    DiagramEditor* dessin;
    int ajoute = 0;
};

} // namespace zetan
