/*
 * A sheet with three linked lists: the families, the read-only links of the current family (with
 * names looked up through the second criteria view), and a QTableWidget of the criteria without a
 * family, which VisuCritere refills from StudyQueries. Each list row keeps its CR_COMPTEUR in
 * Qt::UserRole; critereListe, criteresSelectionnes and selectListedCriterion read it back. Actions
 * that change links or criteria go through StudyQueries or the links dataset, refresh what shows
 * them, and rebuild the list. Most of them also emit criteriaChanged, which this sheet itself
 * listens to, as do showEvent calls, so the list follows changes made on the criteria sheet.
 */
#include "frmFamilleCritere.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "frmAjoutCritere.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zetan {

namespace {
// Shared by the single-criterion delete from the links grid and the one-key case of the list
// delete.
const QString kDeleteCriterion =
    QStringLiteral("Voulez-vous réellement supprimer définitivement le critère de la base de "
                   "données ?");
}

TfrmFamilleCritere::TfrmFamilleCritere(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmFamilleCritere"));
    setWindowTitle(QStringLiteral("Familles de critères"));
    TdmdDatas& d = dmdDatas();
    // Starts on the first family, so a family is current when the sheet opens.
    d.tblFamille.first();

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    // The left column takes 3 parts of the width and the list on the right takes 2.
    columns->addLayout(left, 3);

    left->addWidget(new TitleBand(QStringLiteral("Famille de critères"), this));
    dbgFamille = new DataGrid(&d.tblFamille, this);
    dbgFamille->setObjectName(QStringLiteral("dbgFamille"));
    dbgFamille->setAccessibleName(QStringLiteral("Familles de critères"));
    dbgFamille->tableModel()->setColumns(
        {{QStringLiteral("FA_NOM"), QStringLiteral("Désignation de la famille")}});
    left->addWidget(dbgFamille, 1);
    navFamille = new Navigator(&d.tblFamille, this);
    navFamille->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                  Navigator::Last | Navigator::Post);
    SheetButtons familyButtons(this, left);
    // The navigator sits in the same row as the family buttons, ahead of the stretch.
    familyButtons.layout()->addWidget(navFamille);
    familyButtons.stretch();
    familyButtons.add(QStringLiteral("Ajouter une famille"),
                      QStringLiteral("Ajoute une nouvelle famille de critère"),
                      [this] { btnAjouterFamilleClick(); });
    familyButtons.add(QStringLiteral("Supprimer la famille"),
                      QStringLiteral("Supprime la famille sélectionnée"),
                      [this] { btnSupprimerFamilleClick(); });

    left->addWidget(new TitleBand(QStringLiteral("Critères de la famille sélectionnée"), this));
    dbgFamilleCritere = new DataGrid(&d.tblFamilleCritere, this);
    dbgFamilleCritere->setObjectName(QStringLiteral("dbgFamilleCritere"));
    dbgFamilleCritere->setAccessibleName(QStringLiteral("Critères de la famille sélectionnée"));
    dbgFamilleCritere->tableModel()->setColumns(
        {{QStringLiteral("FC_CRITERE_LK"), QStringLiteral("Désignation"), true},
         {QStringLiteral("FC_NIVEAU_LK"), QStringLiteral("Niveau"), true},
         {QStringLiteral("FC_FLEXIBILITE_LK"), QStringLiteral("Flex."), true}});
    // The links are never typed in; they are made and removed only through the buttons below, and
    // all three columns are looked-up criterion fields.
    dbgFamilleCritere->tableModel()->setReadOnly(true);
    dbgFamilleCritere->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* linksHeader = dbgFamilleCritere->horizontalHeader();
    linksHeader->setStretchLastSection(false);
    linksHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    linksHeader->setSectionResizeMode(1, QHeaderView::Stretch);
    linksHeader->setSectionResizeMode(2, QHeaderView::Fixed);
    linksHeader->resizeSection(2, 50);
    left->addWidget(dbgFamilleCritere, 1);
    navFamilleCritere = new Navigator(&d.tblFamilleCritere, this);
    navFamilleCritere->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                         Navigator::Last);
    SheetButtons linkButtons(this, left);
    linkButtons.layout()->addWidget(navFamilleCritere);
    linkButtons.stretch();
    linkButtons.add(QStringLiteral("Retirer le critère"),
                    QStringLiteral("Retire le critère sélectionné de la famille"),
                    [this] { btnRetirerCritereClick(); });
    linkButtons.add(QStringLiteral("Nouveau critère"),
                    QStringLiteral("Ajoute un nouveau critère à la famille sélectionnée"),
                    [this] { btnNouveauCritereClick(); });
    linkButtons.add(QStringLiteral("Supprimer le critère"),
                    QStringLiteral("Supprime le critère sélectionné de la base de données"),
                    [this] { btnSupprimerCritereClick(); });

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 2);
    right->addWidget(new TitleBand(QStringLiteral("Critères sans familles"), this));
    // A plain table rather than a dataset grid, because its rows come from a query that
    // VisuCritere reruns each time.
    lstCritere = new QTableWidget(0, 3, this);
    lstCritere->setObjectName(QStringLiteral("lstCritere"));
    lstCritere->setAccessibleName(QStringLiteral("Critères sans familles"));
    lstCritere->setHorizontalHeaderLabels(
        {QStringLiteral("Désignation"), QStringLiteral("Niv."), QStringLiteral("Flex.")});
    lstCritere->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCritere->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several criteria go into a family at once (Ctrl and Shift clicks).
    lstCritere->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstCritere->verticalHeader()->setDefaultSectionSize(22);
    lstCritere->verticalHeader()->hide();
    QHeaderView* listHeader = lstCritere->horizontalHeader();
    listHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    listHeader->setSectionResizeMode(1, QHeaderView::Interactive);
    listHeader->setSectionResizeMode(2, QHeaderView::Fixed);
    listHeader->resizeSection(1, 90);
    listHeader->resizeSection(2, 50);
    // A double click adds the selected criteria to the current family, just as the button below
    // does.
    connect(lstCritere, &QTableWidget::cellDoubleClicked, this,
            [this] { btnAjouterCritereFamilleClick(); });
    right->addWidget(lstCritere, 1);
    SheetButtons listButtons(this, right);
    listButtons.add(QStringLiteral("Ajouter le critère à la famille"),
                    QStringLiteral("Ajoute un nouveauu critère"),
                    [this] { btnAjouterCritereFamilleClick(); });
    listButtons.stretch();
    listButtons.add(QStringLiteral("Supprimer"),
                    QStringLiteral("Supprime le critère sélectionné de la base de données"),
                    [this] { btnSupprimerCritereListeClick(); });

    SheetButtons buttons(this, layout);
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });

    // The links show names read from the second view of the criteria.
    connect(&d.tblListeCritere, &Dataset::dataChanged, dbgFamilleCritere->viewport(),
            qOverload<>(&QWidget::update));
    // The criteria sheet's deletes and attaches emit this signal, so they rebuild the list here
    // too.
    connect(&d.events, &StudyEvents::criteriaChanged, this, &TfrmFamilleCritere::VisuCritere);
    VisuCritere();
}

void TfrmFamilleCritere::VisuCritere() {
    // The current key and row are taken before clearContents deletes the items they are read from.
    const qint64 kept = critereListe();
    const int keptRow = lstCritere->currentRow();
    const QList<StudyQueries::StudyCriterion> criteria = StudyQueries::criteriaWithoutFamily();
    lstCritere->clearContents();
    // clearContents keeps the row count, so setRowCount trims or grows it to the new result.
    lstCritere->setRowCount(static_cast<int>(criteria.size()));
    for (int row = 0; row < criteria.size(); ++row) {
        const StudyQueries::StudyCriterion& c = criteria[row];
        auto* name = new QTableWidgetItem(c.name);
        // The key is kept on the name cell only; every key lookup reads column 0.
        name->setData(Qt::UserRole, c.key);
        lstCritere->setItem(row, 0, name);
        lstCritere->setItem(row, 1, new QTableWidgetItem(c.level));
        lstCritere->setItem(row, 2, new QTableWidgetItem(c.flexibility.toString()));
    }
    // The same criterion stays current; one just added to a family leaves its place to
    // the next, so that several are added in a row.
    if (criteria.isEmpty())
        return;
    // If the kept criterion is still listed, it stays current. Otherwise the same row index is
    // used, clamped to the list: with row 4 current and 6 rows left, row 4 (the next criterion)
    // becomes current; with 3 left, row 2 does; a kept row of -1 gives row 0.
    if (!selectListedCriterion(kept))
        lstCritere->setCurrentCell(std::clamp(keptRow, 0, lstCritere->rowCount() - 1), 0);
}

qint64 TfrmFamilleCritere::critereListe() const {
    const int row = lstCritere->currentRow();
    // -1 means no current row; 0 is the "none" value that callers test with > 0.
    if (row < 0 || !lstCritere->item(row, 0))
        return 0;
    return lstCritere->item(row, 0)->data(Qt::UserRole).toLongLong();
}

QList<qint64> TfrmFamilleCritere::criteresSelectionnes() const {
    QList<int> rows;
    for (const QModelIndex& index : lstCritere->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows follows selection order, and sorting puts the keys in list order. The last key
    // is therefore the lowest selected row, which the add locates afterwards.
    std::sort(rows.begin(), rows.end());
    QList<qint64> keys;
    for (int row : rows)
        if (QTableWidgetItem* item = lstCritere->item(row, 0))
            keys << item->data(Qt::UserRole).toLongLong();
    // With no selected row, the current criterion alone is used, if there is one.
    if (keys.isEmpty() && critereListe() > 0)
        keys << critereListe();
    return keys;
}

bool TfrmFamilleCritere::selectListedCriterion(qint64 key) {
    // Because key > 0 is in the loop condition, a key of 0 or below matches nothing.
    for (int row = 0; key > 0 && row < lstCritere->rowCount(); ++row) {
        if (lstCritere->item(row, 0)->data(Qt::UserRole).toLongLong() == key) {
            lstCritere->setCurrentCell(row, 0);
            return true;
        }
    }
    return false;
}

bool TfrmFamilleCritere::hasFamily() {
    // A family still being typed is committed and posted first, so links are only made to a stored
    // family; a failed post stops the caller.
    dbgFamille->commitEdits();
    Dataset& families = dmdDatas().tblFamille;
    if (!G_Code::PostIfEditing(families))
        return false;
    if (!families.isEmpty())
        return true;
    // A link to no family would hide its criterion from every list.
    prompts().message(QStringLiteral("Veuillez sélectionner une famille !"));
    return false;
}

void TfrmFamilleCritere::refreshCriteria() {
    TdmdDatas& d = dmdDatas();
    // Both criteria views are reloaded: the main one and the one the links take their names from.
    d.tblCritere.refresh();
    d.tblListeCritere.refresh();
    VisuCritere();
}

void TfrmFamilleCritere::btnAjouterFamilleClick() {
    Dataset& families = dmdDatas().tblFamille;
    dbgFamille->commitEdits();
    if (!families.append(this))
        return;
    dbgFamille->setFocus();
    // The new family row is left open for typing in column 0 (FA_NOM).
    dbgFamille->edit(dbgFamille->model()->index(families.currentIndex(), 0));
}

void TfrmFamilleCritere::btnSupprimerFamilleClick() {
    TdmdDatas& d = dmdDatas();
    Dataset& families = d.tblFamille;
    if (families.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement effacer la famille ?")))
        return;
    dbgFamille->commitEdits();
    if (families.state() == Dataset::State::Insert) {
        families.cancel(); // never stored: it has no link
        return;
    }
    // The family and its links go together; its criteria are listed again.
    if (!StudyQueries::deleteFamily(families.value(QStringLiteral("FA_COMPTEUR")).toLongLong()))
        return;
    for (Dataset* shown : {&d.tblFamille, &d.tblFamilleCritere})
        (void)shown->refresh(); // a failure is reported; the file is already right
    VisuCritere();
    // The grids' criterion rows come from the families.
    emit d.events.criteriaChanged();
}

void TfrmFamilleCritere::btnAjouterCritereFamilleClick() {
    const QList<qint64> criteria = criteresSelectionnes();
    if (criteria.isEmpty() || !hasFamily())
        return;
    TdmdDatas& d = dmdDatas();
    Dataset& links = d.tblFamilleCritere;
    // A pending link edit is posted first, and a failed post stops the add before any query runs.
    if (!G_Code::PostIfEditing(links))
        return;
    // All the selected criteria join the family, or none.
    if (!StudyQueries::addCriteriaToFamily(
            d.tblFamille.value(QStringLiteral("FA_COMPTEUR")).toLongLong(), criteria))
        return;
    // A failure is reported; the file is already right. The last one added is shown.
    if (links.refresh())
        (void)links.locate(QStringLiteral("FC_CRITERE"), criteria.last());
    VisuCritere();
    // The grids' criterion rows come from the families.
    emit d.events.criteriaChanged();
}

void TfrmFamilleCritere::btnRetirerCritereClick() {
    Dataset& links = dmdDatas().tblFamilleCritere;
    if (links.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement retirer le critère ?")))
        return;
    (void)links.remove(); // a refusal is reported and the link stays
    // The unlinked criterion may now belong to no family, so the list is rebuilt; no
    // criteriaChanged is emitted here.
    VisuCritere();
}

void TfrmFamilleCritere::btnNouveauCritereClick() {
    // The dialog only opens with a stored current family and no pending link edit.
    if (!hasFamily() || !G_Code::PostIfEditing(dmdDatas().tblFamilleCritere))
        return;
    {
        TfrmAjoutCritere dialog(this);
        // The dialog is destroyed at the end of this block, before the lists are refreshed.
        dialog.exec();
    }
    // The second criteria view gives the links their names, so it is reloaded for the new
    // criterion.
    dmdDatas().tblListeCritere.refresh();
    VisuCritere();
}

void TfrmFamilleCritere::btnSupprimerCritereClick() {
    Dataset& links = dmdDatas().tblFamilleCritere;
    if (links.isEmpty())
        return;
    if (!prompts().question(kDeleteCriterion))
        return;
    // FC_CRITERE is read before any remove, while the link row is still current.
    const QVariant criterion = links.value(QStringLiteral("FC_CRITERE"));
    if (criterion.isNull()) {
        (void)links.remove(); // a link to no criterion: only the link goes
        VisuCritere();
        return;
    }
    // Removes the criterion itself, not only this link.
    deleteCriteria({criterion.toLongLong()});
}

void TfrmFamilleCritere::btnSupprimerCritereListeClick() {
    const QList<qint64> criteria = criteresSelectionnes();
    if (criteria.isEmpty())
        return;
    // One key uses kDeleteCriterion; three keys give "... les 3 critères sélectionnés de la base
    // de données ?".
    if (!prompts().question(criteria.size() == 1
                                ? kDeleteCriterion
                                : QStringLiteral("Voulez-vous réellement supprimer définitivement "
                                                 "les %1 critères sélectionnés de la base de "
                                                 "données ?")
                                      .arg(criteria.size())))
        return;
    deleteCriteria(criteria);
}

void TfrmFamilleCritere::deleteCriteria(const QList<qint64>& criteria) {
    TdmdDatas& d = dmdDatas();
    // Every family link of the criteria goes with them, not only the one shown.
    if (!StudyQueries::deleteCriteria(criteria))
        return;
    (void)d.tblFamilleCritere.refresh(); // a failure is reported; the file is already right
    refreshCriteria();
    emit d.events.criteriaChanged();
}

bool TfrmFamilleCritere::hasUnsavedChanges() const {
    // The links grid is read-only, so only the family grid can hold an uncommitted cell.
    return dmdDatas().tblFamille.isEditing() || dmdDatas().tblFamilleCritere.isEditing() ||
           (dbgFamille && dbgFamille->isEditingCell());
}

bool TfrmFamilleCritere::saveChanges() {
    dbgFamille->commitEdits();
    // && stops at the first failed post: if the family does not post, the links are not tried.
    return G_Code::PostIfEditing(dmdDatas().tblFamille) &&
           G_Code::PostIfEditing(dmdDatas().tblFamilleCritere);
}

void TfrmFamilleCritere::btnEnregistrerClick() {
    save();
}

void TfrmFamilleCritere::btnValiderClick() {
    validate();
}

void TfrmFamilleCritere::btnAnnulerClick() {
    // Drops pending link and family edits, then closes without posting anything.
    dmdDatas().tblFamilleCritere.cancel(this);
    dmdDatas().tblFamille.cancel(this);
    closeSheet();
}

void TfrmFamilleCritere::showEvent(QShowEvent* event) {
    // The base handling runs first, then the names and the list are reloaded for criteria entered
    // while the sheet was hidden.
    Sheet::showEvent(event);
    // Criteria entered meanwhile on the criteria sheet get their names in the links.
    dmdDatas().tblListeCritere.refresh();
    VisuCritere();
}

// The sheet has no state of its own to release on close.
void TfrmFamilleCritere::formClose() {}

} // namespace zetan
