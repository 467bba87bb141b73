#pragma once

#include "GridSheet.h"

class QAction;
class QPushButton;

namespace zetan {

// "Saisie grille changement": the change grid of the current Changement row, opened from
// the list of change grids. A characterisation grid carried on with the missions of a
// change project, each a node row with its detail rows; stored whole in CH_TABLEAU.
class TfrmChangement : public GridSheet {
    Q_OBJECT
public:
    explicit TfrmChangement(QWidget* parent = nullptr);

    void btnAjouterMissionClick();
    void btnExporterMasquesClick();
    // Pop-up menu, on the current row.
    void actAjouterDetailExecute();
    void actSupprimerDetailExecute();

    QAction* actAjouterDetail = nullptr;
    QAction* actSupprimerDetail = nullptr;
};

} // namespace zetan
