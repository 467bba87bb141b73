/*
 * A list sheet over the shared tblArbre table, read in IDX_NOM order: a grid and a navigator show
 * the trees, and buttons add, delete or open the current tree in a TfrmSaisieArbre editor tab.
 * Both "Ajouter" and "Modifier" go through openEditor, which keeps a QPointer to the editor it
 * opened. While that pointer is set, hasUnsavedChanges and saveChanges leave the pending row to
 * the editor. "Ajouter" appends a row before opening the editor and cancels the row if no editor
 * opens, while "Modifier" first posts any pending edit.
 */
#include "frmListeArbre.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "TitleBand.h"
#include "frmSaisieArbre.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace zetan {

TfrmListeArbre::TfrmListeArbre(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmListeArbre"));
    setWindowTitle(QStringLiteral("Liste arbres fonctionnels"));
    TdmdDatas& d = dmdDatas();
    // The index is set before first(), so the grid opens on the first row in IDX_NOM order.
    TdmdDatas::setIndexName(d.tblArbre, QStringLiteral("IDX_NOM"));
    d.tblArbre.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Liste des arbres fonctionnels"), this));
    dbgArbre = new DataGrid(&d.tblArbre, this);
    dbgArbre->setObjectName(QStringLiteral("dbgArbre"));
    dbgArbre->setAccessibleName(QStringLiteral("Liste des arbres fonctionnels"));
    dbgArbre->tableModel()->setColumns({{QStringLiteral("AR_NOM"), QStringLiteral("Désignation")}});
    dbgArbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgArbre->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgArbre->horizontalHeader()->setStretchLastSection(true);
    // A double click does the same as "Modifier".
    connect(dbgArbre, &QAbstractItemView::doubleClicked, this, [this] { btnModifierClick(); });
    layout->addWidget(dbgArbre, 1);

    navArbre = new Navigator(&d.tblArbre, this);
    // The navigator has no insert or delete button, so rows are added and removed only through the
    // sheet's buttons below.
    navArbre->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                Navigator::Last | Navigator::Post);
    layout->addWidget(navArbre);

    SheetButtons boutons(this, layout);
    boutons.add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute un nouvel arbre fonctionnel"),
                [this] { btnAjouterClick(); });
    boutons.add(QStringLiteral("Supprimer"),
                QStringLiteral("Supprime l'arbre fonctionnel sélectionné"),
                [this] { btnSupprimerClick(); });
    boutons.add(QStringLiteral("Modifier"),
                QStringLiteral("Modifie l'arbre fonctionnel sélectionné"),
                [this] { btnModifierClick(); });
    boutons.stretch();
    boutons.add(QStringLiteral("Fermer"),
                QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
                [this] { btnFermerClick(); });
}

bool TfrmListeArbre::openEditor(bool nouveau) {
    SheetRequest demande;
    demande.name = QStringLiteral("frmSaisieArbre");
    // `nouveau` is captured by value, so the editor is built with it inside whatever tab widget
    // the request hands to `create`.
    demande.create = [nouveau](QWidget* onglet) -> QWidget* {
        return new TfrmSaisieArbre(nouveau, onglet);
    };
    demande.caption = QStringLiteral("Saisie arbre");
    demande.icon = QIcon::fromTheme(QStringLiteral("format-indent-more"));
    demande.needsStudy = true;
    // A null result means no editor opened. The QPointer resets itself when the editor widget is
    // destroyed, so frmSaisieArbre is set only while the editor exists.
    frmSaisieArbre = openEditorSheet(this, demande);
    return frmSaisieArbre != nullptr;
}

void TfrmListeArbre::btnAjouterClick() {
    Dataset& arbre = dmdDatas().tblArbre;
    // Appended for no sheet in particular: the new row is the editor's, whose "Annuler"
    // drops it.
    if (!arbre.append())
        return;
    // Without an editor the new row would stay pending in the shared table.
    if (!openEditor(true))
        arbre.cancel();
}

void TfrmListeArbre::btnModifierClick() {
    Dataset& arbre = dmdDatas().tblArbre;
    if (arbre.isEmpty())
        return;
    // If posting a pending edit is refused, the editor is not opened.
    if (!G_Code::PostIfEditing(arbre))
        return;
    openEditor(false);
}

void TfrmListeArbre::btnSupprimerClick() {
    Dataset& arbre = dmdDatas().tblArbre;
    if (arbre.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)arbre.remove(); // a refusal is reported and the row stays
}

bool TfrmListeArbre::hasUnsavedChanges() const {
    // While the editor is open the pending row is the editor's to save or drop.
    return !frmSaisieArbre && dmdDatas().tblArbre.isEditing();
}

bool TfrmListeArbre::saveChanges() {
    // With the editor open this reports success without posting anything; otherwise it posts a
    // pending edit, if there is one.
    return frmSaisieArbre || G_Code::PostIfEditing(dmdDatas().tblArbre);
}

void TfrmListeArbre::btnFermerClick() {
    validate();
}

} // namespace zetan
