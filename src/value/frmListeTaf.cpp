/*
 * List sheet for cost tables: a grid and a navigator over the table dataset, with buttons to add,
 * edit, duplicate, delete and close. The delegating constructor binds the list to the Taf data and
 * the TfrmTaf editor; the other takes any CostTableData and editor factory. Adding runs the
 * new-grid dialog and then opens the editor; editing opens an editor sheet through
 * openEditorSheet. frmTaf holds that sheet, and while it is set, unsaved-change handling is left
 * to it.
 */
#include "frmListeTaf.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "frmAjoutChangement.h"
#include "frmTaf.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace zetan {

TfrmListeTaf::TfrmListeTaf(QWidget* parent)
    : TfrmListeTaf(
          Taf::tafData(), [](QWidget* onglet) -> QWidget* { return new TfrmTaf(onglet); }, parent) {
}

TfrmListeTaf::TfrmListeTaf(const Taf::CostTableData& data, EditorFactory editor, QWidget* parent)
    : Sheet(parent), donnees(data), creeEditeur(std::move(editor)) {
    setObjectName(data.config.listName);
    setWindowTitle(data.config.listCaption);
    const Taf::CostTableConfig& c = donnees.config;
    // Puts the dataset on its first row before the grid and the navigator are attached to it.
    donnees.table.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(c.listTitle, this));
    dbgTaf = new DataGrid(&donnees.table, this);
    dbgTaf->setObjectName(QStringLiteral("dbgTaf"));
    dbgTaf->setAccessibleName(c.listTitle);
    dbgTaf->tableModel()->setColumns({{c.nameField, QStringLiteral("Désignation")}});
    dbgTaf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTaf->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTaf->horizontalHeader()->setStretchLastSection(true);
    // A double-click does the same as the Modifier button.
    connect(dbgTaf, &QAbstractItemView::doubleClicked, this, [this] { btnModifierClick(); });
    layout->addWidget(dbgTaf, 1);

    navTaf = new Navigator(&donnees.table, this);
    navTaf->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                              Navigator::Last | Navigator::Post);
    layout->addWidget(navTaf);

    SheetButtons boutons(this, layout);
    boutons.add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute un nouveau tableau"),
                [this] { btnAjouterClick(); });
    boutons.add(QStringLiteral("Modifier"), QStringLiteral("Modifie le tableau sélectionné"),
                [this] { btnModifierClick(); });
    boutons.add(QStringLiteral("Dupliquer"), QStringLiteral("Duplique le tableau sélectionné"),
                [this] { btnDupliquerClick(); });
    boutons.add(QStringLiteral("Supprimer"), QStringLiteral("Supprime le tableau sélectionné"),
                [this] { btnSupprimerClick(); });
    boutons.stretch();
    boutons.add(QStringLiteral("Fermer"), QStringLiteral("Ferme la fenêtre"),
                [this] { btnFermerClick(); });
}

void TfrmListeTaf::btnAjouterClick() {
    if (!G_Code::PostIfEditing(donnees.table))
        return;
    // The count is taken before the dialog, so the editor opens only when the dialog has really
    // added a row.
    const qint64 avant = donnees.table.recordCount();
    TfrmAjoutChangement dialogue(this);
    dialogue.vfTypeGrille = donnees.config.gridType;
    // The usual next step is typing in the new table: it opens at once, on its row (the
    // writer leaves the stored row current). A model grid deleted meanwhile writes nothing.
    if (dialogue.exec() == QDialog::Accepted && donnees.table.recordCount() > avant)
        btnModifierClick();
}

void TfrmListeTaf::btnModifierClick() {
    // There is nothing to edit on an empty table, and a pending edit that cannot be posted stops
    // the opening.
    if (donnees.table.isEmpty() || !G_Code::PostIfEditing(donnees.table))
        return;
    SheetRequest demande;
    demande.name = donnees.config.sheetName;
    demande.create = creeEditeur;
    demande.caption = donnees.config.sheetCaption;
    demande.icon = QIcon::fromTheme(QStringLiteral("accessories-calculator"));
    demande.needsStudy = true;
    // frmTaf keeps the opened sheet; hasUnsavedChanges and saveChanges defer to it while it is
    // set.
    frmTaf = openEditorSheet(this, demande);
}

void TfrmListeTaf::btnDupliquerClick() {
    Dataset& table = donnees.table;
    const Taf::CostTableConfig& c = donnees.config;
    if (table.isEmpty() || !G_Code::PostIfEditing(table))
        return;
    // The source's name and grid are read by its key through StudyQueries, before append moves the
    // current row away from it.
    const std::optional<StudyQueries::StoredGridRow> source = StudyQueries::storedGridRow(
        c.table, c.keyField, c.nameField, c.gridField, table.value(c.keyField).toLongLong());
    // The grid's function count goes with it, or the copy's first opening would give the
    // newest function a second column.
    const QVariant functionCount = table.value(c.countField);
    // With no source, or an append that fails, nothing is written.
    if (!source || !table.append())
        return;
    // Name, grid and count only: the text, the pictures and the cost rows stay with the source.
    const bool copied =
        table.setValue(c.nameField, source->name.toString() + QStringLiteral(" (Copie)")) &&
        table.setValue(c.gridField, source->grid) && table.setValue(c.countField, functionCount) &&
        table.post();
    // A failed set or post cancels the appended row, so no half-filled copy is left.
    if (!copied)
        table.cancel();
}

void TfrmListeTaf::btnSupprimerClick() {
    Dataset& table = donnees.table;
    const Taf::CostTableConfig& c = donnees.config;
    if (table.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        return;
    // The table's cost rows are deleted first, keyed on the current row; the row itself is removed
    // only when that succeeds.
    if (StudyQueries::deleteCostRows({c.costTable, c.costOwner, c.costRow},
                                     table.value(c.keyField).toLongLong()))
        (void)table.remove(); // a refusal is reported and the row stays
    // The cost dataset is refreshed whether or not the row was removed.
    donnees.costs.refresh();
}

bool TfrmListeTaf::hasUnsavedChanges() const {
    // While the editing sheet is open the pending row is its to save or drop.
    return !frmTaf && donnees.table.isEditing();
}

// While the editor is open this answers true and leaves the saving to it; otherwise a pending edit
// is posted.
bool TfrmListeTaf::saveChanges() {
    return frmTaf || G_Code::PostIfEditing(donnees.table);
}

void TfrmListeTaf::btnFermerClick() {
    validate();
}

} // namespace zetan
