/*
 * A list sheet of stored grids over the dataset given in its configuration, with Ajouter,
 * Modifier, Supprimer, Dupliquer and Fermer buttons. Modifier posts any pending edit on the table
 * before opening the configured editor sheet, whose pointer is kept in frmEditeur. While that
 * pointer is set, unsaved changes on the table are left to the editor: hasUnsavedChanges reports
 * none and saveChanges succeeds without posting.
 */
#include "GridList.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "TitleBand.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace zetan {

GridList::GridList(Config config, QWidget* parent) : Sheet(parent), cfg(std::move(config)) {
    Dataset& t = *cfg.table;
    // Puts the table on its first row before the grid and the navigator are attached to it.
    t.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(cfg.title, this));
    dbgGrille = new DataGrid(&t, this);
    dbgGrille->setObjectName(QStringLiteral("dbgGrille"));
    dbgGrille->setAccessibleName(cfg.title);
    dbgGrille->tableModel()->setColumns({{cfg.nameField, QStringLiteral("Désignation grille")}});
    // Rows are not edited in place; a double click opens the editor, as Modifier does.
    dbgGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgGrille->horizontalHeader()->setStretchLastSection(true);
    connect(dbgGrille, &QAbstractItemView::doubleClicked, this, [this] { btnModifierClick(); });
    layout->addWidget(dbgGrille, 1);

    navGrille = new Navigator(&t, this);
    // The navigator gets no insert or delete button, so deleting goes through Supprimer, which
    // asks first.
    navGrille->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                 Navigator::Last | Navigator::Post);
    layout->addWidget(navGrille);

    SheetButtons boutons(this, layout);
    boutons.add(QStringLiteral("Ajouter"), cfg.addHint, [this] { btnAjouterClick(); });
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

// frmEditeur is null when the editor sheet could not be opened, and the result tells the caller.
bool GridList::openEditor() {
    frmEditeur = openEditorSheet(this, cfg.editor);
    return frmEditeur != nullptr;
}

void GridList::btnModifierClick() {
    Dataset& t = *cfg.table;
    // An empty table has nothing to modify, and a pending edit that fails to post keeps the editor
    // closed.
    if (t.isEmpty() || !G_Code::PostIfEditing(t))
        return;
    openEditor();
}

void GridList::btnSupprimerClick() {
    Dataset& t = *cfg.table;
    if (t.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)t.remove(); // a refusal is reported and the row stays
}

bool GridList::hasUnsavedChanges() const {
    // While the grid sheet is open the pending row is its to save or drop.
    return !frmEditeur && cfg.table->isEditing();
}

// With the editor open this reports success and leaves the pending row to the editor; otherwise it
// posts any pending edit.
bool GridList::saveChanges() {
    return frmEditeur || G_Code::PostIfEditing(*cfg.table);
}

void GridList::btnFermerClick() {
    validate();
}

} // namespace zetan
