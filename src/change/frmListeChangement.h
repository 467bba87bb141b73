#pragma once

#include "GridList.h"

namespace zetan {

// "Liste grilles changement": the study's change grids. "Ajouter" goes through the
// new-grid dialog; each grid opens in the change grid sheet in its own tab.
class TfrmListeChangement : public GridList {
    Q_OBJECT
public:
    explicit TfrmListeChangement(QWidget* parent = nullptr);

    void btnAjouterClick() override;
    void btnDupliquerClick() override;
};

} // namespace zetan
