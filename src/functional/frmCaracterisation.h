#pragma once

#include "GridSheet.h"

class QAction;

namespace zetan {

// "Saisie grille": the characterisation grid of the current Caracterisation row, opened
// from the list of grids. Criteria by family in rows, functions in columns; the grid is
// stored whole in CA_TABLEAU, with in CA_NB_FONCTION the function counter it has columns
// up to.
class TfrmCaracterisation : public GridSheet {
    Q_OBJECT
public:
    explicit TfrmCaracterisation(QWidget* parent = nullptr);

    // Buttons of its own.
    void btnGrilleBaseClick();
    // Pop-up menu "Editer la fonction", on the current column.
    void actEditerFonctionExecute();

    GridView* grdCaracterisation = nullptr;
    QAction* actEditerFonction = nullptr;
};

} // namespace zetan
