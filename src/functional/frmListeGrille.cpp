/*
 * Sets up the characterisation-grid list as a GridList over the shared tblCaracterisation table,
 * with its name column and the editor tab that opens each grid, and overrides adding and
 * duplicating. Adding appends a row and hands it to the editor. Duplicating reads the current
 * grid's stored values and appends a copy.
 */
#include "frmListeGrille.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "StudyQueries.h"
#include "frmCaracterisation.h"

namespace zetan {

namespace {

GridList::Config configuration() {
    GridList::Config c;
    c.table = &dmdDatas().tblCaracterisation;
    c.nameField = QStringLiteral("CA_NOM");
    c.title = QStringLiteral("Liste des grilles de caractérisation");
    c.addHint = QStringLiteral("Ajoute une nouvelle grille de caracterisation");
    c.editor.name = QStringLiteral("frmCaracterisation");
    // The editor is a TfrmCaracterisation built inside the tab widget it is given; needsStudy
    // marks it as needing an open study.
    c.editor.create = [](QWidget* onglet) -> QWidget* { return new TfrmCaracterisation(onglet); };
    c.editor.caption = QStringLiteral("Saisie grille");
    c.editor.icon = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    c.editor.needsStudy = true;
    return c;
}

} // namespace

TfrmListeGrille::TfrmListeGrille(QWidget* parent) : GridList(configuration(), parent) {
    setObjectName(QStringLiteral("frmListeGrille"));
    setWindowTitle(QStringLiteral("Liste grilles"));
}

void TfrmListeGrille::btnAjouterClick() {
    Dataset& ca = table();
    // A row still being edited is stored before append moves to the new one; if that post or the
    // append fails, nothing is added.
    if (!G_Code::PostIfEditing(ca) || !ca.append())
        return;
    // Without a grid sheet the new row would stay pending in the shared table.
    if (!openEditor())
        ca.cancel();
}

void TfrmListeGrille::btnDupliquerClick() {
    Dataset& ca = table();
    if (ca.isEmpty() || !G_Code::PostIfEditing(ca))
        return;
    // The copy's values are read back from storage by the current row's CA_COMPTEUR; when no grid
    // comes back, no row is appended.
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
    // A failed set or post cancels the appended row, so no half-built copy stays pending; a grid
    // named "A" is copied as "A (Copie)".
    if (!copied)
        ca.cancel();
}

} // namespace zetan
