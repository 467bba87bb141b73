/*
 * Builds the characterisation grid sheet: a GridSheet on the Caracterisation table with a "Grille
 * de base" button that rebuilds the grid and a pop-up item that renames the function of the
 * current column. The constructor keeps the base's order: configuration, then buildWindow, then
 * openGrid.
 */
#include "frmCaracterisation.h"

#include "Datas_dmd.h"
#include "GridModel.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "frmEditerFonction.h"

#include <QAction>

namespace zetan {

namespace {

// Called in the constructor's initialiser list, so it can use only the shared datasets and no
// member.
GridSheet::Config configuration() {
    GridSheet::Config c;
    c.table = &dmdDatas().tblCaracterisation;
    c.nameField = QStringLiteral("CA_NOM");
    c.gridField = QStringLiteral("CA_TABLEAU");
    c.countField = QStringLiteral("CA_NB_FONCTION");
    c.sourceField = QStringLiteral("CA_SOURCE");
    c.kind = StudyQueries::GridKind::Characterisation;
    c.title = QStringLiteral("Caractérisation des fonctions");
    c.gridName = QStringLiteral("grdCaracterisation");
    c.gridLabel = QStringLiteral("Grille de caractérisation");
    c.variant = Caracterisation::Variant::Characterisation;
    return c;
}

} // namespace

TfrmCaracterisation::TfrmCaracterisation(QWidget* parent) : GridSheet(configuration(), parent) {
    setObjectName(QStringLiteral("frmCaracterisation"));
    setWindowTitle(QStringLiteral("Saisie grille"));
    actEditerFonction = new QAction(QStringLiteral("Editer la fonction"), this);
    connect(actEditerFonction, &QAction::triggered, this, [this] { actEditerFonctionExecute(); });
    buildWindow({actEditerFonction}, [this](SheetButtons& buttons) {
        buttons.add(QStringLiteral("Grille de base"),
                    QStringLiteral("Efface la grille existante et crée une nouvelle grille à "
                                   "partir des familles de critères"),
                    [this] { btnGrilleBaseClick(); });
    });
    // Another name for the base's grid view.
    grdCaracterisation = grdGrille;
    openGrid();
}

void TfrmCaracterisation::btnGrilleBaseClick() {
    if (!prompts().question(
            QStringLiteral("Voulez-vous réellement supprimer les données de la grille ?")))
        return;
    {
        // The grid typed so far comes back with "Défaire".
        GridUndoGroup step(*grille(), QStringLiteral("Grille de base"));
        buildBaseGrid();
    }
    // Marks the grid as differing from the stored one, so the sheet reports unsaved changes.
    markChanged();
}

void TfrmCaracterisation::actEditerFonctionExecute() {
    GridModel* grid = grille();
    const int col = grid->currentColumn();
    const Caracterisation::HeaderParts entete =
        Caracterisation::splitHeader(grid->text(col, Caracterisation::TitleRow));
    if (entete.number <= 0) {
        prompts().message(
            QStringLiteral("L'intitulé de la colonne ne correspont pas à une fonction !"));
        return;
    }
    // If the function cannot be reached, nothing is edited.
    if (!TfrmEditerFonction::goToFunction(entete.number, entete.code))
        return;
    // The callback captures the grid and the column as they were when the item was used, and
    // writes the new wording into that column's title as one undo step.
    TfrmEditerFonction dialogue(entete.code, entete.text, this, [grid, col](const QString& texte) {
        GridUndoGroup step(*grid, QStringLiteral("Editer la fonction"));
        grid->setText(col, Caracterisation::TitleRow, texte);
    });
    // The function sheet and the cross-sort show the new wording too.
    if (dialogue.exec() == QDialog::Accepted)
        emit dmdDatas().events.functionsChanged();
}

} // namespace zetan
