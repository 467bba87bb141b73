/*
 * Edits the study's object designation and its list of environment elements on one sheet. The line
 * edit is bound to OB_TEXTE of the single Objet row, and the grid and its navigator show the
 * Milieu table with its index set to IDX_NOM. "Ajouter" and "Supprimer" act on Milieu only. Saving
 * first commits any cell still open in the grid, then posts both shared tables. "Annuler" drops
 * this sheet's pending edits in both tables before closing.
 */
#include "frmSaisieContexte.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "TitleBand.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zetan {

TfrmSaisieContexte::TfrmSaisieContexte(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmSaisieContexte"));
    setWindowTitle(QStringLiteral("Contexte"));
    TdmdDatas& d = dmdDatas();

    // The object's single row exists from the moment the sheet opens.
    if (d.tblObjet.isEmpty() && !d.tblObjet.append(this))
        return;
    // The index is chosen before first(), so the cursor starts on the first row in that index's
    // order.
    TdmdDatas::setIndexName(d.tblMilieu, QStringLiteral("IDX_NOM"));
    d.tblMilieu.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Objet de l'étude"), this));
    edtObjet = new QLineEdit(this);
    edtObjet->setObjectName(QStringLiteral("edtObjet"));
    edtObjet->setAccessibleName(QStringLiteral("Objet de l'étude"));
    // The edit takes its limit from the schema, so it cannot hold more text than OB_TEXTE stores.
    edtObjet->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Objet"), QStringLiteral("OB_TEXTE")));
    bindLineEdit(edtObjet, &d.tblObjet, QStringLiteral("OB_TEXTE"));
    layout->addWidget(edtObjet);

    layout->addWidget(new TitleBand(QStringLiteral("Liste des milieux extérieurs"), this));
    dbgMilieu = new DataGrid(&d.tblMilieu, this);
    dbgMilieu->setObjectName(QStringLiteral("dbgMilieu"));
    dbgMilieu->setAccessibleName(QStringLiteral("Liste des milieux extérieurs"));
    dbgMilieu->tableModel()->setColumns(
        {{QStringLiteral("MI_NOM"), QStringLiteral("Désignation")},
         {QStringLiteral("MI_CARACTERISTIQUE"), QStringLiteral("Caractéristiques")}});
    dbgMilieu->setWordWrap(true);
    dbgMilieu->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows grow to fit their text.
    dbgMilieu->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(dbgMilieu, 1);

    navMilieu = new Navigator(&d.tblMilieu, this);
    navMilieu->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                 Navigator::Last | Navigator::Post);
    layout->addWidget(navMilieu);

    SheetButtons buttons(this, layout);
    buttons.add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute un nouvel enregistrement"),
                [this] { btnAjouterClick(); });
    buttons.add(QStringLiteral("Supprimer"),
                QStringLiteral("Supprime l'enregistrement sélectionné"),
                [this] { btnSupprimerClick(); });
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
}

void TfrmSaisieContexte::btnAjouterClick() {
    Dataset& milieu = dmdDatas().tblMilieu;
    // On a refused append nothing opens; otherwise the new row is current, and its first column
    // (MI_NOM, "Désignation") opens for typing.
    if (!milieu.append(this))
        return;
    dbgMilieu->setFocus();
    dbgMilieu->edit(dbgMilieu->model()->index(milieu.currentIndex(), 0));
}

void TfrmSaisieContexte::btnSupprimerClick() {
    Dataset& milieu = dmdDatas().tblMilieu;
    // With no row there is nothing to delete, so no question is asked.
    if (milieu.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)milieu.remove(); // a refusal is reported and the row stays
}

bool TfrmSaisieContexte::hasUnsavedChanges() const {
    // A cell still open in the grid counts as unsaved even before its text reaches tblMilieu.
    return dmdDatas().tblObjet.isEditing() || dmdDatas().tblMilieu.isEditing() ||
           (dbgMilieu && dbgMilieu->isEditingCell());
}

bool TfrmSaisieContexte::saveChanges() {
    // Committing first puts text typed in an open cell into tblMilieu before that table is posted.
    dbgMilieu->commitEdits();
    // Both tables are tried, so that one failure does not keep the other unsaved.
    const bool objet = G_Code::PostIfEditing(dmdDatas().tblObjet);
    const bool milieu = G_Code::PostIfEditing(dmdDatas().tblMilieu);
    return objet && milieu;
}

void TfrmSaisieContexte::btnEnregistrerClick() {
    save();
}

void TfrmSaisieContexte::btnValiderClick() {
    validate();
}

void TfrmSaisieContexte::btnAnnulerClick() {
    // The sheet's edits not yet saved are dropped rather than left pending in the shared
    // tables; another open sheet's stay.
    dmdDatas().tblMilieu.cancel(this);
    dmdDatas().tblObjet.cancel(this);
    closeSheet();
}

void TfrmSaisieContexte::formClose() {}

} // namespace zetan
