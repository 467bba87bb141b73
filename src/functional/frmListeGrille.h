#pragma once

#include "GridList.h"

namespace zetan {

// "Liste grilles": the study's characterisation grids, each opened in the grid sheet in
// its own tab; the list stays disabled while the grid sheet is open.
class TfrmListeGrille : public GridList {
    Q_OBJECT
public:
    explicit TfrmListeGrille(QWidget* parent = nullptr);

    void btnAjouterClick() override;
    void btnDupliquerClick() override;
};

} // namespace zetan
