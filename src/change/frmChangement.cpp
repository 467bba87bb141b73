/*
 * Change-project sheet: a GridSheet bound to the Changement table, with a button that adds
 * missions, actions that add and remove mission details, and a mask export. Each grid edit runs
 * inside a GridUndoGroup, so one "Défaire" takes it back whole. The constructor creates the
 * actions before buildWindow receives them, sets which rows show as titles, and only then calls
 * openGrid.
 */
#include "frmChangement.h"

#include "ChangementGrille.h"
#include "Datas_dmd.h"
#include "GridModel.h"
#include "GridView.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "frmExportMasque.h"

#include <QAction>

namespace zetan {

namespace {

// Binds the sheet's name, grid, function count and source to the CH_ columns of tblChangement.
GridSheet::Config configuration() {
    GridSheet::Config c;
    c.table = &dmdDatas().tblChangement;
    c.nameField = QStringLiteral("CH_NOM");
    c.gridField = QStringLiteral("CH_TABLEAU");
    c.countField = QStringLiteral("CH_NB_FONCTION");
    c.sourceField = QStringLiteral("CH_SOURCE");
    c.kind = StudyQueries::GridKind::Change;
    c.title = QStringLiteral("Projet de changement");
    c.gridName = QStringLiteral("grdChangement");
    c.gridLabel = QStringLiteral("Grille de changement");
    c.variant = Caracterisation::Variant::ChangeAndCost;
    return c;
}

} // namespace

TfrmChangement::TfrmChangement(QWidget* parent) : GridSheet(configuration(), parent) {
    setObjectName(QStringLiteral("frmChangement"));
    setWindowTitle(QStringLiteral("Saisie grille changement"));
    actAjouterDetail = new QAction(QStringLiteral("Ajouter détail mission"), this);
    connect(actAjouterDetail, &QAction::triggered, this, [this] { actAjouterDetailExecute(); });
    actSupprimerDetail = new QAction(QStringLiteral("Supprimer détail mission"), this);
    connect(actSupprimerDetail, &QAction::triggered, this, [this] { actSupprimerDetailExecute(); });
    buildWindow({actAjouterDetail, actSupprimerDetail}, [this](SheetButtons& buttons) {
        buttons.add(QStringLiteral("Ajouter mission"),
                    QStringLiteral("Ajoute une mission à la fin de la grille"),
                    [this] { btnAjouterMissionClick(); });
        buttons.add(QStringLiteral("Exporter masques projet"),
                    QStringLiteral("Exporte les masques de prjet de changement"),
                    [this] { btnExporterMasquesClick(); });
    });
    // The change project's heading, further down, shows its titles as the top rows do.
    GridModel* grid = grille();
    // The predicate holds the grid pointer, not the sheet; rows above FirstDataRow and
    // change-header rows further down count as title rows.
    grdGrille->setTitleRows([grid](int row) {
        return row < Caracterisation::FirstDataRow || Changement::isChangeHeader(*grid, row);
    });
    openGrid();
}

void TfrmChangement::btnAjouterMissionClick() {
    const std::optional<QString> nom =
        prompts().inputText(QStringLiteral("Ajout mission"), QStringLiteral("Nom de la mission : "),
                            QStringLiteral("MISSION"));
    // A cancelled input or an empty name adds nothing and opens no undo step.
    if (!nom || nom->isEmpty())
        return;
    // One undo step, so that "Défaire" takes the mission away and keeps what came before.
    GridUndoGroup step(*grille(), QStringLiteral("Ajouter mission"));
    Changement::addMission(*grille(), *nom);
}

void TfrmChangement::actAjouterDetailExecute() {
    GridModel& grid = *grille();
    GridUndoGroup step(grid, QStringLiteral("Ajouter détail mission"));
    // A negative result means the current row could not take a detail, which the message reads as
    // a detail line.
    if (Changement::addDetail(grid, grid.currentRow()) < 0)
        prompts().message(QStringLiteral("Vous êtes sur une ligne  de détail, veuillez "
                                         "sélectionner une ligne \"maître\" !"));
}

void TfrmChangement::actSupprimerDetailExecute() {
    GridModel& grid = *grille();
    const int row = grid.currentRow();
    // Only detail lines can be removed; the question comes before the undo group, so a refusal
    // records no step.
    if (grid.isNode(row)) {
        prompts().message(QStringLiteral("Vous êtes sur une ligne \"maître\", veuillez "
                                         "sélectionner une ligne de détail !"));
        return;
    }
    if (prompts().question(QStringLiteral("Voulez-vous réellement supprimer la ligne ?"))) {
        GridUndoGroup step(grid, QStringLiteral("Supprimer détail mission"));
        Changement::removeDetail(grid, row);
    }
}

void TfrmChangement::btnExporterMasquesClick() {
    // The export dialog runs modally on the stack over the current grid.
    TfrmExportMasque dialogue(*grille(), this);
    dialogue.exec();
}

} // namespace zetan
