#pragma once

#include "Sheet.h"

class QAction;
class QCheckBox;
class QLineEdit;

namespace zetan {

class GridModel;
class GridToolbar;
class GridView;

// "Saisie grille": the characterisation grid of the current Caracterisation row, opened
// from the list of grids. Criteria by family in rows, functions in columns; the grid is
// stored whole in CA_TABLEAU, with in CA_NB_FONCTION the function counter it has columns
// up to.
class TfrmCaracterisation : public Sheet {
    Q_OBJECT
public:
    explicit TfrmCaracterisation(QWidget* parent = nullptr);

    bool hasUnsavedChanges() const override;

    // Buttons.
    void btnGrilleBaseClick();
    void btnExporterClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    // Pop-up menu "Editer la fonction", on the current column.
    void actEditerFonctionExecute();

    GridModel* grille() const { return mdlCaracterisation; }

    QLineEdit* edtNom = nullptr;
    GridView* grdCaracterisation = nullptr;
    GridToolbar* barGrille = nullptr;
    QCheckBox* chkOuvrir = nullptr;
    QAction* actEditerFonction = nullptr;

protected:
    void formClose() override;
    bool saveChanges() override;

private:
    void buildWindow();
    void ouvreGrille();
    // Lays out the base grid from the families and functions and keeps its counter.
    void construitGrilleBase();
    void ajouteColonneNouvelleFonction();
    // The picture's proposed file; nullopt (said) when the grid has no name.
    std::optional<QString> fichierImage();

    GridModel* mdlCaracterisation = nullptr;
    // The grid differs from what is stored.
    bool grilleModifiee = false;
};

} // namespace zetan
