/*
 * Builds the action-verb sheet and its buttons. The left column is a read-only grid of
 * tblVerbeCategorie. The right column has a line edit bound to the current category's VC_NOM and
 * an editable grid of tblVerbe. The category-delete check treats tblVerbe as holding the current
 * category's verbs. Adding or pasting verbs first stores a category still being typed and requires
 * that one exist. Leaving through saveChanges commits a cell being typed and posts both tables.
 */
#include "frmListeVerbe.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "DesktopServices.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "TitleBand.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zetan {

TfrmListeVerbe::TfrmListeVerbe(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmListeVerbe"));
    setWindowTitle(QStringLiteral("Verbes d'actions"));
    TdmdDatas& d = dmdDatas();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Liste des verbes d'actions"), this));
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto* categoriesLabel = new QLabel(QStringLiteral("Catégories :"), this);
    left->addWidget(categoriesLabel);
    dbgCategorie = new DataGrid(&d.tblVerbeCategorie, this);
    dbgCategorie->setObjectName(QStringLiteral("dbgCategorie"));
    dbgCategorie->setAccessibleName(QStringLiteral("Catégories"));
    dbgCategorie->tableModel()->setColumns(
        {{QStringLiteral("VC_NOM"), QStringLiteral("Désignation")}});
    // Category names are typed in edtDesignation, bound below, not in this grid.
    dbgCategorie->tableModel()->setReadOnly(true);
    categoriesLabel->setBuddy(dbgCategorie);
    left->addWidget(dbgCategorie, 1);
    SheetButtons categoryButtons(this, left);
    categoryButtons
        .add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute une nouvelle catégorie"),
             [this] { btnAjouterCategorieClick(); })
        ->setObjectName(QStringLiteral("btnAjouterCategorie"));
    categoryButtons
        .add(QStringLiteral("Supprimer"), QStringLiteral("Supprime la catégorie sélectionnée"),
             [this] { btnSupprimerCategorieClick(); })
        ->setObjectName(QStringLiteral("btnSupprimerCategorie"));
    categoryButtons.stretch();

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* nameLabel = new QLabel(QStringLiteral("Désignation :"), this);
    right->addWidget(nameLabel);
    edtDesignation = new QLineEdit(this);
    edtDesignation->setObjectName(QStringLiteral("edtDesignation"));
    edtDesignation->setAccessibleName(QStringLiteral("Désignation"));
    // The field's length comes from the schema, so a typed name cannot exceed the stored column.
    edtDesignation->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Verbe_Categorie"), QStringLiteral("VC_NOM")));
    nameLabel->setBuddy(edtDesignation);
    bindLineEdit(edtDesignation, &d.tblVerbeCategorie, QStringLiteral("VC_NOM"));
    right->addWidget(edtDesignation);
    auto* verbsLabel = new QLabel(QStringLiteral("Liste des verbes :"), this);
    right->addWidget(verbsLabel);
    dbgVerbe = new DataGrid(&d.tblVerbe, this);
    dbgVerbe->setObjectName(QStringLiteral("dbgVerbe"));
    dbgVerbe->setAccessibleName(QStringLiteral("Liste des verbes"));
    dbgVerbe->tableModel()->setColumns({{QStringLiteral("VE_NOM"), QStringLiteral("Désignation")}});
    verbsLabel->setBuddy(dbgVerbe);
    right->addWidget(dbgVerbe, 1);
    SheetButtons verbButtons(this, right);
    verbButtons
        .add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute un nouveau verbe"),
             [this] { btnAjouterVerbeClick(); })
        ->setObjectName(QStringLiteral("btnAjouterVerbe"));
    verbButtons
        .add(QStringLiteral("Supprimer"), QStringLiteral("Supprime le verbe sélectionné"),
             [this] { btnSupprimerVerbeClick(); })
        ->setObjectName(QStringLiteral("btnSupprimerVerbe"));
    verbButtons
        .add(QStringLiteral("Ajouter à partir du presse-papier"),
             QStringLiteral("Ajoute un nouveau verbe"), [this] { btnPressePapierClick(); })
        ->setObjectName(QStringLiteral("btnPressePapier"));
    verbButtons.stretch();

    SheetButtons closing(this, layout);
    closing.stretch();
    closing
        .add(QStringLiteral("Fermer"),
             QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
             [this] { btnFermerClick(); })
        ->setObjectName(QStringLiteral("btnFermer"));
}

// Returns true when at least one category exists; otherwise it tells the user and returns false,
// and the callers add nothing.
bool TfrmListeVerbe::hasCategory() {
    if (!dmdDatas().tblVerbeCategorie.isEmpty())
        return true;
    // A verb outside any category would be shown nowhere.
    prompts().message(QStringLiteral("Veuillez d'abord créer une catégorie !"));
    return false;
}

void TfrmListeVerbe::btnAjouterCategorieClick() {
    // The new category row stays in edit until something posts it, such as adding a verb or saving
    // the sheet; focus goes to the field where its name is typed.
    if (!dmdDatas().tblVerbeCategorie.append())
        return;
    edtDesignation->setFocus();
}

void TfrmListeVerbe::btnSupprimerCategorieClick() {
    TdmdDatas& d = dmdDatas();
    if (d.tblVerbeCategorie.isEmpty())
        return;
    // Deleting is refused while tblVerbe shows any row, so no verb is left without its category.
    if (!d.tblVerbe.isEmpty()) {
        prompts().message(QStringLiteral(
            "Cette catégorie comporte des verbes, veuillez d'abord les supprimer !"));
        return;
    }
    if (prompts().question(QStringLiteral("Voullez-vous réellement effacer l'enregistrement ?")))
        (void)d.tblVerbeCategorie.remove(); // a refusal is reported and the row stays
}

void TfrmListeVerbe::btnAjouterVerbeClick() {
    TdmdDatas& d = dmdDatas();
    // A category still being typed is stored before a verb is added under it; if that post fails,
    // no verb is added.
    if (!G_Code::PostIfEditing(d.tblVerbeCategorie) || !hasCategory())
        return;
    if (!d.tblVerbe.append())
        return;
    dbgVerbe->setFocus();
    // An editor opens on the new row's first column, so the name can be typed at once.
    dbgVerbe->edit(dbgVerbe->model()->index(d.tblVerbe.currentIndex(), 0));
}

void TfrmListeVerbe::btnSupprimerVerbeClick() {
    Dataset& verbs = dmdDatas().tblVerbe;
    if (verbs.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)verbs.remove(); // a refusal is reported and the row stays
}

// For "a\r\nb\n", CR LF becomes LF, the final LF is chopped and the result is ["a","b"]. An empty
// text gives no line, but a lone "\n" gives one empty line, because the text held a break.
QStringList TfrmListeVerbe::clipboardLines(const QString& text) {
    QString normalised = text;
    // CR LF must be replaced before a lone CR, or each CR LF would turn into two breaks and add an
    // empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace('\r', '\n');
    if (normalised.endsWith('\n'))
        normalised.chop(1);
    if (normalised.isEmpty() && !text.contains('\n') && !text.contains('\r'))
        return {};
    return normalised.split('\n');
}

void TfrmListeVerbe::btnPressePapierClick() {
    TdmdDatas& d = dmdDatas();
    const QStringList lines = clipboardLines(clipboardText());
    if (lines.isEmpty() || !hasCategory())
        return;
    // A cell being typed in the verb grid reaches the dataset first, so the post below stores it
    // rather than losing it.
    dbgVerbe->commitEdits();
    int added = 0;
    QString reasons;
    {
        // Failures reported while the scope lives are gathered and read through text() before the
        // scope ends, to be shown in one message.
        FailureScope failures;
        if (G_Code::PostIfEditing(d.tblVerbeCategorie) && G_Code::PostIfEditing(d.tblVerbe)) {
            for (const QString& line : lines) {
                // Each line is inserted, named and posted in turn; the first failure stops the
                // loop, so added counts only stored verbs.
                if (!d.tblVerbe.insert() || !d.tblVerbe.setValue(QStringLiteral("VE_NOM"), line) ||
                    !d.tblVerbe.post())
                    break;
                ++added;
            }
        }
        reasons = failures.text();
    }
    // If either table's pending post fails, the loop never runs: added stays 0 and the error below
    // still reports why.
    if (added == lines.size())
        return;
    // The line that failed is not left pending: the count below is what was stored.
    if (d.tblVerbe.state() == Dataset::State::Insert)
        d.tblVerbe.cancel();
    prompts().error(QStringLiteral("Le collage s'est arrêté au premier échec : %1 verbe(s) "
                                   "ajouté(s) sur %2.\n\n%3")
                        .arg(added)
                        .arg(lines.size())
                        .arg(reasons));
}

bool TfrmListeVerbe::hasUnsavedChanges() const {
    // A pending row in either table or an open cell editor in either grid counts as unsaved.
    return dmdDatas().tblVerbe.isEditing() || dmdDatas().tblVerbeCategorie.isEditing() ||
           (dbgVerbe && dbgVerbe->isEditingCell()) ||
           (dbgCategorie && dbgCategorie->isEditingCell());
}

bool TfrmListeVerbe::saveChanges() {
    // Leaving never loses a typed name.
    dbgVerbe->commitEdits();
    // Both posts run before their results are combined, so a failing verb post does not skip the
    // category post.
    const bool verbs = G_Code::PostIfEditing(dmdDatas().tblVerbe);
    const bool categories = G_Code::PostIfEditing(dmdDatas().tblVerbeCategorie);
    return verbs && categories;
}

void TfrmListeVerbe::btnFermerClick() {
    validate();
}

// The sheet has no work of its own to do when it closes.
void TfrmListeVerbe::formClose() {}

} // namespace zetan
