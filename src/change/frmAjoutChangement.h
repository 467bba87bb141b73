#pragma once

#include "NewGridBuilder.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zetan {

// The new-grid dialog: names a new grid and picks the characterisation grid it starts
// from, or none. `vfTypeGrille` chooses what is made: "TAF" and "CCO" through the writers
// their areas registered (NewGrid::registerWriter), anything else a change grid. Modal;
// each opening starts afresh.
class TfrmAjoutChangement : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAjoutChangement(QWidget* parent = nullptr);

    QString vfTypeGrille;

    void btnValiderClick();
    void btnAnnulerClick();

    QLabel* lblModele = nullptr;
    QComboBox* cbxModele = nullptr;
    QLabel* lblNom = nullptr;
    QLineEdit* edtNom = nullptr;
    QCheckBox* chkSansGrille = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Title and name label of the grid type.
    void applyType();
    bool writeGrid(const QString& nom, const std::optional<NewGrid::ModelGrid>& modele);
};

} // namespace zetan
