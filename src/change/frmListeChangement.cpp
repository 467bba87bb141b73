/*
 * A GridList over tblChangement that opens each row in a TfrmChangement tab. Adding goes through
 * the new-grid dialog with grid type "CHANGEMENT". Duplicating reads the stored row and copies its
 * fields into a newly appended row.
 */
#include "frmListeChangement.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "StudyQueries.h"
#include "frmAjoutChangement.h"
#include "frmChangement.h"

namespace zetan {

namespace {

// The editor factory builds a TfrmChangement inside the tab widget it is given.
GridList::Config configuration() {
    GridList::Config c;
    c.table = &dmdDatas().tblChangement;
    c.nameField = QStringLiteral("CH_NOM");
    c.title = QStringLiteral("Liste des grilles - projet de changement");
    c.addHint = QStringLiteral("Ajoute une nouvelle grille de changement");
    c.editor.name = QStringLiteral("frmChangement");
    c.editor.create = [](QWidget* onglet) -> QWidget* { return new TfrmChangement(onglet); };
    c.editor.caption = QStringLiteral("Saisie grille changement");
    c.editor.icon = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    c.editor.needsStudy = true;
    return c;
}

} // namespace

TfrmListeChangement::TfrmListeChangement(QWidget* parent) : GridList(configuration(), parent) {
    setObjectName(QStringLiteral("frmListeChangement"));
    setWindowTitle(QStringLiteral("Liste grilles changement"));
}

void TfrmListeChangement::btnAjouterClick() {
    // A row being edited is stored first; if that fails, no dialog opens.
    if (!G_Code::PostIfEditing(table()))
        return;
    TfrmAjoutChangement dialogue(this);
    dialogue.vfTypeGrille = QStringLiteral("CHANGEMENT");
    dialogue.exec();
}

void TfrmListeChangement::btnDupliquerClick() {
    Dataset& ch = table();
    // An empty table has no current row to copy.
    if (ch.isEmpty() || !G_Code::PostIfEditing(ch))
        return;
    // The stored row is read by its CH_COMPTEUR. An empty result stops before anything is
    // appended, so a failed read leaves no new row.
    const std::optional<StudyQueries::StoredChange> grille =
        StudyQueries::changeGrid(ch.value(QStringLiteral("CH_COMPTEUR")).toLongLong());
    if (!grille || !ch.append())
        return;
    // The stored values go over as they are: the grid's bytes are never read as a grid.
    const bool copied =
        ch.setValue(QStringLiteral("CH_NOM"),
                    grille->name.toString() + QStringLiteral(" (Copie)")) &&
        ch.setValue(QStringLiteral("CH_NB_FONCTION"), grille->functions) &&
        ch.setValue(QStringLiteral("CH_CARACTERISATION"), grille->characterisation) &&
        ch.setValue(QStringLiteral("CH_TABLEAU"), grille->grid) && ch.post();
    // The && chain stops at the first failed set or post, and cancel then drops the appended row,
    // so no half-copied row stays pending.
    if (!copied)
        ch.cancel();
}

} // namespace zetan
