/*
 * Implements the grid sheet on the current row of a grid table. The constructor makes sure the
 * table has a row and creates the grid model. A derived sheet then calls buildWindow and openGrid,
 * in that order, as TfrmCaracterisation does; buildWindow lays out the name edit, follow bar,
 * toolbar, grid and buttons. openGrid loads the grid through the StoredGrid member stockage.
 * Saving checks the name with gridNameAccepted before stockage writes the grid and its counter.
 * hasUnsavedChanges and the recovery pair compare the model with what stockage holds, and
 * cancelling or closing drops the row's pending edits.
 */
#include "GridSheet.h"

#include "AppIcons.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "FileNames.h"
#include "G_Code.h"
#include "GridExcel.h"
#include "GridFollowBar.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zetan {

namespace {

// Filter for the export's save dialog; both letter cases of the extension are listed so either
// kind of file shows.
const QString WorkbookFilter = QStringLiteral("Fichiers Excel (*.xlsx *.XLSX)");

} // namespace

// cfg.table must not be null: it is dereferenced here and by the other methods without a check.
GridSheet::GridSheet(Config config, QWidget* parent)
    : Sheet(parent), cfg(std::move(config)), stockage(*cfg.table, cfg.gridField, cfg.countField) {
    Dataset& table = *cfg.table;
    // Opened without the list on an empty table: the grid needs a row to live in.
    if (table.isActive() && table.isEmpty())
        (void)table.append(); // a refusal is reported; saving tries again
    // The model starts empty; openGrid fills it from the stored bytes or builds the base grid.
    mdlGrille = new GridModel(this);
    // With no source field configured, stockage is given no source.
    if (!cfg.sourceField.isEmpty())
        stockage.setSource(cfg.sourceField, cfg.kind);
}

// Run once from the derived constructor, before openGrid, so that openGrid can refresh the follow
// bar it creates here.
void GridSheet::buildWindow(const QList<QAction*>& menu,
                            const std::function<void(SheetButtons&)>& buttons) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(cfg.title, this));

    auto* ligneNom = new QHBoxLayout;
    layout->addLayout(ligneNom);
    auto* label = new QLabel(QStringLiteral("Nom de la grille :"), this);
    edtNom = new QLineEdit(this);
    edtNom->setObjectName(QStringLiteral("edtNom"));
    edtNom->setAccessibleName(QStringLiteral("Nom de la grille"));
    // The limit comes from the schema, so the edit cannot take more characters than the name field
    // holds.
    edtNom->setMaxLength(schema::fieldMaxLength(cfg.table->tableName(), cfg.nameField));
    label->setBuddy(edtNom);
    // The edit is bound to the name field of the table's current row; pictureFileName and
    // gridNameAccepted read the name back from that row, not from the widget.
    bindLineEdit(edtNom, cfg.table, cfg.nameField);
    ligneNom->addWidget(label);
    ligneNom->addWidget(edtNom, 1);

    grdGrille = new GridView(this);
    grdGrille->setObjectName(cfg.gridName);
    grdGrille->setAccessibleName(cfg.gridLabel);
    grdGrille->setModel(mdlGrille);
    // Column titles and the totals above the criteria: words whole, up to three lines.
    grdGrille->setTitleRowCount(Caracterisation::FirstDataRow);
    // The sheet's own items first; the toolbar adds the freeze items after them.
    for (QAction* action : menu)
        grdGrille->addAction(action);

    GridToolbar::Options options;
    options.commands = GridToolbar::FormatCommands | GridToolbar::StructureCommands |
                       GridToolbar::Freeze | GridToolbar::ExportPicture;
    options.picture = GridToolbar::Picture::Spread;
    // The toolbar asks for the picture's file through this; a nullopt result, when the grid has no
    // name, stops the picture export.
    options.pictureFile = [this] { return pictureFileName(); };
    options.icon = &themeIcon;
    barGrille = new GridToolbar(grdGrille, options, this);
    // The follow bar compares the model with stockage; openGrid refreshes it after loading.
    barSuivi = new GridFollowBar(stockage, *mdlGrille, this);
    layout->addWidget(barSuivi);
    layout->addWidget(barGrille);
    layout->addWidget(grdGrille, 1);

    SheetButtons row(this, layout);
    // The callback is optional; its buttons come before "Exporter la grille".
    if (buttons)
        buttons(row);
    row.add(QStringLiteral("Exporter la grille"),
            QStringLiteral("Exporte la grille au format Excel"), [this] { btnExporterClick(); });
    chkOuvrir = new QCheckBox(QStringLiteral("Ouvrir après exportation"), this);
    chkOuvrir->setObjectName(QStringLiteral("chkOuvrir"));
    chkOuvrir->setAccessibleName(chkOuvrir->text());
    // Checked by default; its state is passed to exportGridToExcel when exporting.
    chkOuvrir->setChecked(true);
    row.layout()->addWidget(chkOuvrir);
    row.stretch();
    row.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                              [this] { btnAnnulerClick(); });
}

void GridSheet::openGrid() {
    // A grid built or widened on opening is the user's to save; a loaded one is as stored.
    // A damaged grid's bytes stay in the study until the user saves another grid.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool opened = stockage.open(*mdlGrille, cfg.variant, &error);
    // The cursor is restored before any error prompt, so the message is not shown under the busy
    // cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!opened)
        prompts().error(error);
    // barSuivi is null when buildWindow has not run.
    if (barSuivi)
        barSuivi->refresh();
}

bool gridNameAccepted(Dataset& table, const QString& keyField, const QString& nameField,
                      const QString& emptyMessage, QWidget* nameEdit) {
    // The name is trimmed first: "  Grille A " is checked as "Grille A", and a name of spaces only
    // counts as empty.
    const QString nom = table.value(nameField).toString().trimmed();
    QString refus;
    if (nom.isEmpty()) {
        refus = emptyMessage;
    } else {
        // A row still being inserted has no key yet, so no row is excluded; a stored row passes
        // its own key so that keeping its name is not refused as taken.
        const bool stored = table.state() != Dataset::State::Insert;
        const std::optional<bool> pris = StudyQueries::gridNameTaken(
            table.tableName(), keyField, nameField, nom,
            stored ? std::optional<qint64>(table.value(keyField).toLongLong()) : std::nullopt);
        // An empty optional means the lookup failed; false is returned with no further prompt and
        // no focus change.
        if (!pris)
            return false; // the failed read was reported
        if (*pris)
            refus = QStringLiteral("Le nom « %1 » est déjà pris : veuillez en choisir un autre.")
                        .arg(nom);
    }
    if (refus.isEmpty())
        return true;
    prompts().message(refus);
    if (nameEdit)
        nameEdit->setFocus();
    return false;
}

void GridSheet::buildBaseGrid() {
    // A failure is reported through FailureScope instead of a prompt.
    if (QString error; !stockage.buildBase(*mdlGrille, cfg.variant, &error))
        FailureScope::report(error);
}

std::optional<QString> GridSheet::pictureFileName() {
    // The name is read from the edit buffer: nothing is posted without the grid.
    const QString nom = cfg.table->value(cfg.nameField).toString().trimmed();
    if (nom.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez saisir le nom de la grille !"));
        edtNom->setFocus();
        return std::nullopt;
    }
    // Example: a grid named "Grille A" gives safeFileName("Grille A") plus ".png" in the documents
    // folder.
    return QDir(G_Code::DocumentsFolder).filePath(safeFileName(nom) + QStringLiteral(".png"));
}

void GridSheet::btnExporterClick() {
    // The proposed name is always "Grille.xlsx"; a cancelled dialog gives no file and nothing is
    // exported.
    const auto file = prompts().saveFileName(
        QStringLiteral("Exporter la grille"),
        QDir(G_Code::DocumentsFolder).filePath(QStringLiteral("Grille.xlsx")), WorkbookFilter);
    if (file)
        exportGridToExcel(*mdlGrille, *file, chkOuvrir->isChecked());
}

bool GridSheet::saveChanges() {
    Dataset& table = *cfg.table;
    // The name is checked only when the table has a row; an empty table gets its row in the next
    // step.
    if (table.isActive() && !table.isEmpty() &&
        !gridNameAccepted(table, StudyQueries::keyField(table.tableName()), cfg.nameField,
                          QStringLiteral("Veuillez saisir le nom de la grille !"), edtNom))
        return false;
    // The row appended here covers an append that was refused in the constructor.
    if (!table.isActive() || (table.isEmpty() && !table.append()))
        return false;
    QString error;
    if (!stockage.save(*mdlGrille, &error)) {
        FailureScope::report(error);
        return false;
    }
    return true;
}

bool GridSheet::hasUnsavedChanges() const {
    // False while there is no model; otherwise true when the row is being edited or the grid
    // differs from what stockage holds.
    return mdlGrille && (cfg.table->isEditing() || stockage.changed(*mdlGrille));
}

QByteArray GridSheet::recoveryState() const {
    // A row never stored has no identity to come back to; its fields are kept apart.
    QByteArray state = mdlGrille ? recoveryRowLine(*cfg.table) : QByteArray();
    // The grid is kept only when it differs from the stored one, after a newline; when the row
    // line is empty, nothing is kept at all.
    if (!state.isEmpty() && stockage.changed(*mdlGrille))
        state += '\n' + mdlGrille->save();
    return state;
}

bool GridSheet::restoreRecoveryState(const QByteArray& state) {
    const std::optional<qint64> id = recoveredRowId(state);
    // The sheet must already be on the recovered row; this method does not move the table to it.
    if (!id || !cfg.table->isActive() || cfg.table->currentRowId() != *id) {
        prompts().error(
            QStringLiteral("La grille récupérée ne correspond à aucune grille de l'étude."));
        return false;
    }
    const QByteArray grid = recoveryRest(state);
    // An empty rest means the grid was unchanged, so the stored grid already loaded stays.
    if (grid.isEmpty())
        return true; // only the row's fields were kept
    QString error;
    if (!mdlGrille->load(grid, &error)) {
        prompts().error(QStringLiteral("La grille récupérée n'a pas pu être lue : %1").arg(error));
        return false;
    }
    // Recalculating rebuilds the derived cells, and markChanged makes hasUnsavedChanges report the
    // restored grid so it is offered for saving.
    mdlGrille->setAutoRecalculate(true);
    mdlGrille->recalculate();
    stockage.markChanged();
    return true;
}

void GridSheet::btnEnregistrerClick() {
    save();
}

void GridSheet::btnValiderClick() {
    validate();
}

void GridSheet::btnAnnulerClick() {
    // The name, the counter and a grid never saved are dropped together.
    if (cfg.table->isEditing())
        cfg.table->cancel();
    closeSheet();
}

void GridSheet::formClose() {
    // Closing without saving drops the row's pending edits, as "Annuler" does.
    if (mdlGrille && cfg.table->isEditing())
        cfg.table->cancel();
}

} // namespace zetan
