#include "frmListeGrille.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "frmCaracterisation.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace zetan {

TfrmListeGrille::TfrmListeGrille(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmListeGrille"));
    setWindowTitle(QStringLiteral("Liste grilles"));
    TdmdDatas& d = dmdDatas();
    d.tblCaracterisation.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Liste des grilles de caractérisation"), this));
    dbgGrille = new DataGrid(&d.tblCaracterisation, this);
    dbgGrille->setObjectName(QStringLiteral("dbgGrille"));
    dbgGrille->setAccessibleName(QStringLiteral("Liste des grilles de caractérisation"));
    dbgGrille->tableModel()->setColumns(
        {{QStringLiteral("CA_NOM"), QStringLiteral("Désignation grille")}});
    dbgGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgGrille->horizontalHeader()->setStretchLastSection(true);
    connect(dbgGrille, &QAbstractItemView::doubleClicked, this, [this] { btnModifierClick(); });
    layout->addWidget(dbgGrille, 1);

    navGrille = new Navigator(&d.tblCaracterisation, this);
    navGrille->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                 Navigator::Last | Navigator::Post);
    layout->addWidget(navGrille);

    SheetButtons boutons(this, layout);
    boutons.add(QStringLiteral("Ajouter"),
                QStringLiteral("Ajoute une nouvelle grille de caracterisation"),
                [this] { btnAjouterClick(); });
    boutons.add(QStringLiteral("Modifier"), QStringLiteral("Modifie la grille sélectionnée"),
                [this] { btnModifierClick(); });
    boutons.add(QStringLiteral("Supprimer"), QStringLiteral("Supprime la grille sélectionnée"),
                [this] { btnSupprimerClick(); });
    boutons.add(QStringLiteral("Dupliquer"), QStringLiteral("Duplique la grille sélectionnée"),
                [this] { btnDupliquerClick(); });
    boutons.stretch();
    boutons.add(QStringLiteral("Fermer"), QStringLiteral("Ferme la fenêtre"),
                [this] { btnFermerClick(); });
}

bool TfrmListeGrille::ouvreEditeur() {
    SheetRequest demande;
    demande.name = QStringLiteral("frmCaracterisation");
    demande.create = [](QWidget* onglet) -> QWidget* { return new TfrmCaracterisation(onglet); };
    demande.caption = QStringLiteral("Saisie grille");
    demande.icon = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    demande.needsStudy = true;
    frmCaracterisation = openEditorSheet(this, demande);
    return frmCaracterisation != nullptr;
}

void TfrmListeGrille::btnAjouterClick() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (!G_Code::PostIfEditing(ca) || !ca.append())
        return;
    // Without a grid sheet the new row would stay pending in the shared table.
    if (!ouvreEditeur())
        ca.cancel();
}

void TfrmListeGrille::btnModifierClick() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (ca.isEmpty() || !G_Code::PostIfEditing(ca))
        return;
    ouvreEditeur();
}

void TfrmListeGrille::btnSupprimerClick() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (ca.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)ca.remove(); // a refusal is reported and the row stays
}

void TfrmListeGrille::btnDupliquerClick() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (ca.isEmpty() || !G_Code::PostIfEditing(ca))
        return;
    const std::optional<StudyQueries::StoredCharacterisation> grille =
        StudyQueries::characterisationGrid(ca.value(QStringLiteral("CA_COMPTEUR")).toLongLong());
    if (!grille)
        return;
    if (!ca.append())
        return;
    // The stored values go over as they are: the grid's bytes are never read as a grid.
    const bool copied = ca.setValue(QStringLiteral("CA_NOM"),
                                    grille->name.toString() + QStringLiteral(" (Copie)")) &&
                        ca.setValue(QStringLiteral("CA_NB_FONCTION"), grille->functions) &&
                        ca.setValue(QStringLiteral("CA_TABLEAU"), grille->grid) && ca.post();
    if (!copied)
        ca.cancel();
}

bool TfrmListeGrille::hasUnsavedChanges() const {
    // While the grid sheet is open the pending row is its to save or drop.
    return !frmCaracterisation && dmdDatas().tblCaracterisation.isEditing();
}

bool TfrmListeGrille::saveChanges() {
    return frmCaracterisation || G_Code::PostIfEditing(dmdDatas().tblCaracterisation);
}

void TfrmListeGrille::btnFermerClick() {
    if (save())
        closeSheet();
}

} // namespace zetan
