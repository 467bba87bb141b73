/*
 * Builds the editing sheet of one cost table. The first tab holds a grid of function costs. The
 * second holds the analysis: cross-sort results, two bar charts, an optional sub-assembly cost
 * table, a value-index panel for the plain TAF table only, and a rich-text commentary. A storage
 * object reads the grid from, and writes it to, the table row's grid field; construction builds
 * the widgets, opens that grid, loads the cross-sort grid and only then turns recalculation on.
 * The analysis is refreshed each time its tab is shown. Saving checks the name and stores the
 * grid, and on Valider the chart pictures too; recoveryState and restoreRecoveryState carry an
 * unsaved grid across sessions.
 */
#include "frmTaf.h"

#include "GridFollowBar.h"

#include "AppIcons.h"
#include "BarChart.h"
#include "CaracterisationGrille.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "FileNames.h"
#include "G_Code.h"
#include "GridModel.h"
#include "GridSheet.h"
#include "GridSnapshot.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "Prompts.h"
#include "RichTextBinding.h"
#include "RichTextEdit.h"
#include "SafeWrite.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TextFormatCommands.h"
#include "ValueChart.h"
#include "ValueChartView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {

// Keeps a grid view from editing: no typing, no double-click editor.
class ReadOnlyGrid : public QObject {
public:
    using QObject::QObject;

protected:
    // Swallows double-clicks and keys that would start or change an edit: printable text, F2,
    // Delete, Backspace, Return and Enter. Arrow keys carry no printable text and still move the
    // selection.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool edits = !key->text().isEmpty() && key->text().at(0).isPrint();
            if (edits || key->key() == Qt::Key_F2 || key->key() == Qt::Key_Delete ||
                key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                key->key() == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Mouse events reach a view's viewport while key events reach the view, so the one filter,
// parented to the view, is installed on both.
void makeReadOnly(GridView* view) {
    view->setReadOnly(true); // paste, cut, fill and Delete too
    auto* filter = new ReadOnlyGrid(view);
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
}

} // namespace

TfrmTaf::TfrmTaf(QWidget* parent) : TfrmTaf(Taf::tafData(), parent) {}

// stockage is built from donnees's table and field names, so donnees must be initialised first.
TfrmTaf::TfrmTaf(const Taf::CostTableData& data, QWidget* parent)
    : Sheet(parent), donnees(data),
      stockage(donnees.table, donnees.config.gridField, donnees.config.countField) {
    stockage.setDamagedMessage(QStringLiteral("Le tableau enregistré n'a pas pu être lu : %1"));
    // The source field is set only when the config names one.
    if (!donnees.config.sourceField.isEmpty())
        stockage.setSource(donnees.config.sourceField, donnees.config.kind);
    setObjectName(donnees.config.sheetName);
    setWindowTitle(donnees.config.sheetCaption);
    // buildWindow must come first: openGrid fills mdlTaf, and loadCrossSortResults draws into
    // chtSouhait, which the analysis tab creates. Recalculation starts only once both grids are
    // in, with one full pass.
    buildWindow();
    openGrid();
    loadCrossSortResults();
    mdlTaf->setAutoRecalculate(true);
    mdlTaf->recalculate();
    pgcTaf->setCurrentIndex(0);
}

void TfrmTaf::buildWindow() {
    mdlTaf = new GridModel(this);
    mdlAnalyse = new GridModel(this);
    mdlTriCroise = new GridModel(this);
    // mdlSousEnsembles stays null without a subAssemblyTable function, and its null decides
    // whether the sub-assembly grid is built.
    if (donnees.config.subAssemblyTable)
        mdlSousEnsembles = new GridModel(this);
    auto* layout = new QVBoxLayout(this);
    pgcTaf = new QTabWidget(this);
    pgcTaf->setObjectName(QStringLiteral("pgcTaf"));
    pgcTaf->setAccessibleName(donnees.config.sheetCaption);
    pgcTaf->addTab(ongletTaf(), donnees.config.header);
    pgcTaf->addTab(ongletAnalyse(), QStringLiteral("Analyse"));
    // Index 1 is the Analyse tab: each time it is shown, its content is rebuilt from the current
    // grid.
    connect(pgcTaf, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showAnalysis();
    });
    layout->addWidget(pgcTaf, 1);

    SheetButtons buttons(this, layout);
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { btnAnnulerClick(); });
}

QWidget* TfrmTaf::ongletTaf() {
    const Taf::CostTableConfig& c = donnees.config;
    auto* page = new QWidget(pgcTaf);
    auto* layout = new QVBoxLayout(page);
    auto* ligneNom = new QHBoxLayout;
    layout->addLayout(ligneNom);
    auto* label = new QLabel(QStringLiteral("Désignation :"), page);
    edtNom = new QLineEdit(page);
    edtNom->setObjectName(QStringLiteral("edtNom"));
    edtNom->setAccessibleName(QStringLiteral("Désignation"));
    edtNom->setMaxLength(schema::fieldMaxLength(donnees.table.tableName(), c.nameField));
    label->setBuddy(edtNom);
    bindLineEdit(edtNom, &donnees.table, c.nameField);
    ligneNom->addWidget(label);
    ligneNom->addWidget(edtNom, 1);

    grdTaf = new GridView(page);
    grdTaf->setObjectName(QStringLiteral("grdTaf"));
    grdTaf->setAccessibleName(c.gridTitle);
    grdTaf->setModel(mdlTaf);
    // Typed text is vetted by Taf::checkInput; a refusal reaches lblMessage through inputRefused.
    grdTaf->setInputCheck([this](int col, int row, const QString& typed, QString* message) {
        return Taf::checkInput(*mdlTaf, col, row, typed, message);
    });
    grdTaf->setCellRemark(
        [this](int col, int row) { return Taf::percentRemark(*mdlTaf, col, row); });
    // The model's titles on top (when the table was made from one: the cost part's header
    // is not first) and that header keep their words whole.
    grdTaf->setTitleRows([this, header = c.header](int row) {
        // A row is a title when column 1 holds the header. When row 1 does not hold it, rows
        // before Caracterisation::FirstDataRow are titles too; when row 1 does, only header rows
        // are.
        return mdlTaf->text(1, row) == header ||
               (row < Caracterisation::FirstDataRow && mdlTaf->text(1, 1) != header);
    });
    // First in the pop-up menu; the toolbar adds the freeze items after them.
    actAjouterDetail = new QAction(QStringLiteral("Ajouter détail mission"), grdTaf);
    connect(actAjouterDetail, &QAction::triggered, this, [this] { actAjouterDetailExecute(); });
    actSupprimerDetail = new QAction(QStringLiteral("Supprimer détail mission"), grdTaf);
    connect(actSupprimerDetail, &QAction::triggered, this, [this] { actSupprimerDetailExecute(); });
    grdTaf->addAction(actAjouterDetail);
    grdTaf->addAction(actSupprimerDetail);

    GridToolbar::Options options;
    options.commands = GridToolbar::FormatCommands | GridToolbar::StructureCommands |
                       GridToolbar::Freeze | GridToolbar::ExportPicture |
                       GridToolbar::ExportWorkbook;
    options.picture = GridToolbar::Picture::Spread;
    // Returns nullopt when the table has no name, which stops the export.
    options.pictureFile = [this] { return pictureFileName(); };
    options.workbookFile = [this] {
        return QDir(G_Code::DocumentsFolder).filePath(donnees.config.workbookFile);
    };
    options.icon = &themeIcon;
    barGrille = new GridToolbar(grdTaf, options, page);
    // The follow bar compares mdlTaf with what stockage holds.
    barSuivi = new GridFollowBar(stockage, *mdlTaf, page);
    if (donnees.config.groups)
        barSuivi->setCostGroups(&donnees.config.groups());
    layout->addWidget(barSuivi);
    layout->addWidget(barGrille);
    layout->addWidget(grdTaf, 1);
    lblMessage = new QLabel(page);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAccessibleName(QStringLiteral("Message de saisie"));
    lblMessage->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    connect(grdTaf, &GridView::inputRefused, lblMessage, &QLabel::setText);
    connect(grdTaf, &GridView::cellEdited, lblMessage, &QLabel::clear);
    layout->addWidget(lblMessage);
    return page;
}

QWidget* TfrmTaf::ongletAnalyse() {
    const Taf::CostTableConfig& c = donnees.config;
    auto* page = new QWidget(pgcTaf);
    auto* layout = new QVBoxLayout(page);
    auto* haut = new QSplitter(Qt::Horizontal, page);

    auto* gauche = new QSplitter(Qt::Vertical, haut);
    grdTriCroise = new GridView(gauche);
    grdTriCroise->setObjectName(QStringLiteral("grdTriCroise"));
    grdTriCroise->setAccessibleName(QStringLiteral("Résultat du tri croisé"));
    grdTriCroise->setModel(mdlTriCroise);
    makeReadOnly(grdTriCroise);
    grdAnalyse = new GridView(gauche);
    grdAnalyse->setObjectName(QStringLiteral("grdAnalyse"));
    grdAnalyse->setAccessibleName(QStringLiteral("Analyse des coûts"));
    grdAnalyse->setModel(mdlAnalyse);
    grdAnalyse->setCellRemark(
        [this](int col, int row) { return Taf::percentRemark(*mdlAnalyse, col, row); });
    grdAnalyse->setTitleRows(
        [this, header = c.header](int row) { return mdlAnalyse->text(1, row) == header; });
    makeReadOnly(grdAnalyse);
    // Only the freeze pairs of the pop-up menu: the toolbar itself is not shown.
    GridToolbar::Options gel;
    gel.commands = GridToolbar::Freeze;
    (new GridToolbar(grdAnalyse, gel, page))->hide();

    auto* droite = new QSplitter(Qt::Vertical, haut);
    // The value chart takes a third place, right of the charts.
    QWidget* valeur = valuePanel(haut);
    chart::BarChartStyle souhait;
    souhait.colour = Taf::WeightColour;
    souhait.title = QStringLiteral("Souhait en %");
    souhait.valueLabels = true;
    chtSouhait = new chart::BarChartView(souhait, droite);
    chtSouhait->setObjectName(QStringLiteral("chtSouhait"));
    chtSouhait->setAccessibleName(souhait.title);
    chart::BarChartStyle couts;
    couts.colour = Taf::CostColour;
    couts.title = QStringLiteral("Coûts en €");
    couts.valueLabels = true;
    couts.hanging = true;
    chtCouts = new chart::BarChartView(couts, droite);
    chtCouts->setObjectName(QStringLiteral("chtCouts"));
    chtCouts->setAccessibleName(couts.title);
    if (mdlSousEnsembles) {
        grdSousEnsembles = new GridView(droite);
        grdSousEnsembles->setObjectName(QStringLiteral("grdSousEnsembles"));
        grdSousEnsembles->setAccessibleName(QStringLiteral("Coûts des sous-ensembles"));
        grdSousEnsembles->setModel(mdlSousEnsembles);
        makeReadOnly(grdSousEnsembles);
        // Fills the sub-assembly table once now; showAnalysis refills it on each visit.
        c.subAssemblyTable(*mdlTaf, *mdlSousEnsembles);
    }
    // The charts need room for their value labels and axis.
    haut->setSizes({460, 380});
    layout->addWidget(haut, 4);
    // With a value panel there are three panes, so the two sizes above are replaced.
    if (valeur)
        haut->setSizes({270, 230, 350});

    // The text under the charts, or under the analysis grid when a sub-assembly table
    // shares the right-hand side with the charts.
    auto* blocTexte = new QWidget(page);
    auto* texteLayout = new QVBoxLayout(blocTexte);
    texteLayout->setContentsMargins(0, 0, 0, 0);
    auto* ligneTexte = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Analyse :"), blocTexte);
    formatTexte = new TextFormatCommands(this);
    QToolBar* barre = formatTexte->createToolBar(blocTexte);
    barre->setObjectName(QStringLiteral("tlbTexte"));
    // A tool button drops the trailing dots of its action's text; the caption keeps them.
    if (auto* texte = qobject_cast<QToolButton*>(barre->widgetForAction(formatTexte->fontAction())))
        texte->setText(formatTexte->fontAction()->text());
    ligneTexte->addWidget(label);
    ligneTexte->addStretch();
    ligneTexte->addWidget(barre);
    texteLayout->addLayout(ligneTexte);
    edtAnalyse = new RichTextEdit(blocTexte);
    edtAnalyse->setObjectName(QStringLiteral("edtAnalyse"));
    edtAnalyse->setAccessibleName(QStringLiteral("Analyse"));
    label->setBuddy(edtAnalyse);
    bindRichTextEdit(edtAnalyse, &donnees.table, c.textField);
    formatTexte->setEditor(edtAnalyse);
    texteLayout->addWidget(edtAnalyse, 1);
    // The left side then holds three panes: cross sort, analysis, text.
    if (grdSousEnsembles) {
        gauche->addWidget(blocTexte);
        gauche->setSizes({130, 230, 200});
        // The charts keep the room their axes need; the table scrolls.
        droite->setSizes({210, 210, 140});
    } else {
        layout->addWidget(blocTexte, 1);
    }
    return page;
}

void TfrmTaf::openGrid() {
    const Dataset& table = donnees.table;
    // The base layout needs a row to record its counter in.
    std::optional<Caracterisation::Variant> base;
    // The base layout is used only when the config asks for it and the table has a current row.
    if (donnees.config.baseLayout && table.isActive() && !table.isEmpty())
        base = Caracterisation::Variant::ChangeAndCost;
    // A grid built or widened on opening is the user's to save; a loaded one is as stored.
    // A damaged grid's bytes stay in the study until the user saves another grid.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool opened = stockage.open(*mdlTaf, base, &error);
    // The cursor is restored before any error dialog opens.
    QGuiApplication::restoreOverrideCursor();
    if (!opened)
        prompts().error(error);
    if (barSuivi)
        barSuivi->refresh();
}

void TfrmTaf::loadCrossSortResults() {
    // Without a stored cross-sort grid the model stays empty, and the weight chart is drawn from
    // that empty model.
    const QByteArray stored = StudyQueries::crossSortResultGrid();
    if (!stored.isEmpty()) {
        QString error;
        if (!mdlTriCroise->load(stored, &error))
            prompts().error(
                QStringLiteral("La grille des résultats du tri croisé n'a pas pu être lue : %1")
                    .arg(error));
    }
    chtSouhait->setBars(Taf::weightBars(*mdlTriCroise));
}

void TfrmTaf::updateCostChart() {
    const Taf::CostTableConfig& c = donnees.config;
    // A table's own costBars, when set, replaces the default Taf::costBars.
    chtCouts->setBars(c.costBars ? c.costBars(*mdlTaf) : Taf::costBars(*mdlTaf));
}

void TfrmTaf::showAnalysis() {
    const Taf::CostTableConfig& c = donnees.config;
    updateCostChart();
    // Copies the cost grid into the analysis model under the table's header.
    Taf::analysisCopy(*mdlTaf, *mdlAnalyse, c.header);
    if (mdlSousEnsembles)
        c.subAssemblyTable(*mdlTaf, *mdlSousEnsembles);
}

void TfrmTaf::actAjouterDetailExecute() {
    const int row = mdlTaf->currentRow();
    if (!mdlTaf->isNode(row)) {
        prompts().message(QStringLiteral(
            "Vous êtes sur une ligne de détail, veuillez sélectionner une ligne \"maître\" !"));
        return;
    }
    // The insertion is grouped as one named undo step; the child row goes in after the node's
    // span.
    GridUndoGroup step(*mdlTaf, QStringLiteral("Ajouter détail mission"));
    mdlTaf->insertChildRow(row, mdlTaf->nodeSpan(row));
}

void TfrmTaf::actSupprimerDetailExecute() {
    const int row = mdlTaf->currentRow();
    if (mdlTaf->isNode(row)) {
        prompts().message(QStringLiteral(
            "Vous êtes sur une ligne \"maître\", veuillez sélectionner une ligne de détail !"));
        return;
    }
    if (prompts().question(QStringLiteral("Voulez-vous réellement supprimer la ligne ?"))) {
        GridUndoGroup step(*mdlTaf, QStringLiteral("Supprimer détail mission"));
        // The undo group exists only if the user confirms, so a refusal leaves no empty step.
        mdlTaf->removeChildRow(row);
    }
}

std::optional<QString> TfrmTaf::pictureFileName() {
    Dataset& table = donnees.table;
    // The name is read from the edit buffer: nothing is posted without the grid.
    const QString nom = table.value(donnees.config.nameField).toString().trimmed();
    if (nom.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez saisir la désignation !"));
        pgcTaf->setCurrentIndex(0);
        edtNom->setFocus();
        return std::nullopt;
    }
    // Built as safeFileName of the trimmed name plus ".png" in the documents folder.
    return QDir(G_Code::DocumentsFolder).filePath(safeFileName(nom) + QStringLiteral(".png"));
}

bool TfrmTaf::saveChanges() {
    const Taf::CostTableConfig& c = donnees.config;
    Dataset& table = donnees.table;
    // With no current row there is nothing to check or store, and the save counts as done.
    if (!table.isActive() || table.isEmpty())
        return true; // no table to store into
    if (!gridNameAccepted(table, c.keyField, c.nameField,
                          QStringLiteral("Veuillez saisir la désignation !"), edtNom)) {
        pgcTaf->setCurrentIndex(0);
        return false;
    }
    QString error;
    if (!stockage.save(*mdlTaf, &error)) {
        FailureScope::report(error);
        return false;
    }
    // Chart pictures are written only on Valider, after the grid was stored.
    return !avecGraphiques || storeCharts();
}

bool TfrmTaf::storeCharts() {
    const Taf::CostTableConfig& c = donnees.config;
    Dataset& table = donnees.table;
    // All pictures pass through one file; each is read back into its field before the next
    // overwrites it.
    const QString dossier = c.picturesInDocuments ? G_Code::DocumentsFolder : G_Code::TempFolder;
    const QString fichier = QDir(dossier).filePath(QStringLiteral("Histogramme.bmp"));
    // The costs as the grid holds them now, whether or not the analysis tab was shown.
    updateCostChart();
    const chart::BarChartView* graphiques[] = {chtSouhait, chtCouts};
    for (int i = 0; i < c.pictures.size(); ++i) {
        // Removed before each write, so a failed write cannot leave the previous picture's bytes
        // to be read.
        QFile::remove(fichier);
        // The third picture is the sub-assembly cost table.
        const bool ecrit =
            i < 2 ? chart::saveBarChart(fichier, graphiques[i]->bars(), graphiques[i]->style(),
                                        graphiques[i]->pictureSize(), "BMP")
                  : mdlSousEnsembles && GridSnapshot(fichier, *mdlSousEnsembles, 1.0);
        if (!ecrit) {
            FailureScope::report(
                QStringLiteral("L'image du graphique n'a pas pu être écrite dans %1.")
                    .arg(fichier));
            return false;
        }
        QFile in(fichier);
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        in.close();
        if (!table.setValue(c.pictures[i], bytes))
            return false;
    }
    QFile::remove(fichier);
    // The fields are posted only after every picture is set; an early return leaves the row in
    // edit.
    return table.post();
}

bool TfrmTaf::hasUnsavedChanges() const {
    // The null check covers a call before buildWindow created the model.
    return mdlTaf && (donnees.table.isEditing() || stockage.changed(*mdlTaf));
}

namespace {

// "cle: 12", then "nom: " and "texte: " in base 64 when the row is being edited, a blank
// line and the grid stream.
struct EtatRecupere {
    // The row's key; 0 until a "cle" line is read.
    qint64 cle = 0;
    std::optional<QString> nom;
    std::optional<QString> texte;
    QByteArray grille;
};

// The header ends at the first blank line and must hold a "cle" line that parses; unknown fields
// are skipped. "cle: 12\n\nGRID" gives key 12, no name or text, and "GRID" as the grid stream. A
// line without ": " after at least one character rejects the whole state, as does a header that is
// empty.
std::optional<EtatRecupere> litEtat(const QByteArray& state) {
    const qsizetype fin = state.indexOf("\n\n");
    if (fin < 0)
        return std::nullopt;
    EtatRecupere etat;
    bool cle = false;
    for (const QByteArray& ligne : state.left(fin).split('\n')) {
        const qsizetype deuxPoints = ligne.indexOf(": ");
        const QByteArray nomChamp = ligne.left(deuxPoints), valeur = ligne.mid(deuxPoints + 2);
        if (deuxPoints <= 0)
            return std::nullopt;
        if (nomChamp == "cle")
            etat.cle = valeur.toLongLong(&cle);
        else if (nomChamp == "nom")
            etat.nom = QString::fromUtf8(QByteArray::fromBase64(valeur));
        else if (nomChamp == "texte")
            etat.texte = QString::fromUtf8(QByteArray::fromBase64(valeur));
    }
    if (!cle)
        return std::nullopt;
    etat.grille = state.mid(fin + 2);
    return etat;
}

} // namespace

// Empty when there is no current row. Name and text go in base 64, so a newline in them cannot end
// the header early.
QByteArray TfrmTaf::recoveryState() const {
    const Taf::CostTableConfig& c = donnees.config;
    const Dataset& table = donnees.table;
    if (!table.isActive() || table.isEmpty())
        return {};
    // The key written here is what restoreRecoveryState matches against the current row.
    QByteArray state = "cle: " + QByteArray::number(table.value(c.keyField).toLongLong()) + '\n';
    if (table.isEditing()) {
        state += "nom: " + table.value(c.nameField).toString().toUtf8().toBase64() + '\n';
        state += "texte: " + table.value(c.textField).toString().toUtf8().toBase64() + '\n';
    }
    return state + '\n' + mdlTaf->save();
}

std::optional<qint64> TfrmTaf::recoveredKey(const QByteArray& state) {
    const std::optional<EtatRecupere> etat = litEtat(state);
    if (!etat)
        return std::nullopt;
    return etat->cle;
}

bool TfrmTaf::restoreRecoveryState(const QByteArray& state) {
    const Taf::CostTableConfig& c = donnees.config;
    Dataset& table = donnees.table;
    const std::optional<EtatRecupere> etat = litEtat(state);
    if (!etat || !table.isActive() || table.isEmpty() ||
        table.value(c.keyField).toLongLong() != etat->cle) {
        prompts().error(QStringLiteral("Le tableau récupéré ne correspond à aucun tableau de "
                                       "l'étude."));
        return false;
    }
    QString error;
    if (!mdlTaf->load(etat->grille, &error)) {
        prompts().error(QStringLiteral("Le tableau récupéré n'a pas pu être lu : %1").arg(error));
        return false;
    }
    mdlTaf->setAutoRecalculate(true);
    mdlTaf->recalculate();
    // Marked changed so that hasUnsavedChanges reports the restored grid until it is saved.
    stockage.markChanged();
    // A refusal is reported; the grid is back whatever happens to the fields.
    if (etat->nom)
        (void)table.setValue(c.nameField, *etat->nom, this);
    if (etat->texte)
        (void)table.setValue(c.textField, *etat->texte, this);
    return true;
}

void TfrmTaf::btnEnregistrerClick() {
    save();
}

void TfrmTaf::btnValiderClick() {
    // The charts go with the grid, under the one message of a failed save.
    avecGraphiques = true;
    const bool saved = save();
    avecGraphiques = false;
    if (saved)
        closeSheet();
}

void TfrmTaf::btnAnnulerClick() {
    if (donnees.table.isEditing())
        donnees.table.cancel();
    closeSheet();
}

// Drops an unposted name or text, so it is not left pending in the shared table after the sheet
// closes.
void TfrmTaf::formClose() {
    if (mdlTaf && donnees.table.isEditing())
        donnees.table.cancel();
}

QWidget* TfrmTaf::valuePanel(QWidget* parent) {
    // The value index compares a function's cost with its weight: a cost-target table
    // spreads a target by those very weights and has nothing to compare.
    if (donnees.config.table != Taf::tafConfig().table)
        return nullptr;
    auto* panneau = new QWidget(parent);
    auto* layout = new QVBoxLayout(panneau);
    layout->setContentsMargins(0, 0, 0, 0);
    vueValeur = new ValueChartView(panneau);
    vueValeur->setObjectName(QStringLiteral("vueValeur"));
    vueValeur->setAccessibleName(QStringLiteral("Graphique de valeur"));
    layout->addWidget(vueValeur, 3);
    lblPourcentages = new QLabel(panneau);
    lblPourcentages->setObjectName(QStringLiteral("lblPourcentages"));
    lblPourcentages->setAccessibleName(QStringLiteral("Pourcentages incomplets"));
    lblPourcentages->setWordWrap(true);
    lblPourcentages->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    lblPourcentages->hide();
    layout->addWidget(lblPourcentages);
    auto* explication = new QLabel(
        QStringLiteral("Indice de valeur = importance % ÷ part du coût %. La bande autour de la "
                       "diagonale (indice 1) va de 0,7 à 1,3 (±30 %) ; en rouge, les fonctions "
                       "hors de la bande. Sans tri croisé, toutes les importances sont nulles."),
        panneau);
    explication->setObjectName(QStringLiteral("lblValeur"));
    explication->setWordWrap(true);
    QFont petite = explication->font();
    petite.setPointSizeF(petite.pointSizeF() * 0.85);
    explication->setFont(petite);
    layout->addWidget(explication);
    tblIndices = new QTableWidget(0, 4, panneau);
    tblIndices->setObjectName(QStringLiteral("tblIndices"));
    tblIndices->setAccessibleName(QStringLiteral("Indices de valeur"));
    tblIndices->setHorizontalHeaderLabels({QStringLiteral("Fonction"),
                                           QStringLiteral("Importance %"), QStringLiteral("Coût %"),
                                           QStringLiteral("Indice de valeur")});
    tblIndices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblIndices->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblIndices->verticalHeader()->hide();
    tblIndices->verticalHeader()->setDefaultSectionSize(tblIndices->fontMetrics().height() + 6);
    tblIndices->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tblIndices, 2);
    btnExporterValeur = new QPushButton(QStringLiteral("Exporter le graphique de valeur"), panneau);
    btnExporterValeur->setObjectName(QStringLiteral("btnExporterValeur"));
    btnExporterValeur->setToolTip(QStringLiteral("Exporte le graphique de valeur au format png"));
    connect(btnExporterValeur, &QPushButton::clicked, this, [this] { btnExporterValeurClick(); });
    layout->addWidget(btnExporterValeur);
    // A second handler on the tab change; both this one and the analysis refresh run when tab 1 is
    // shown.
    connect(pgcTaf, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showValue();
    });
    return panneau;
}

void TfrmTaf::showValue() {
    if (!vueValeur)
        return;
    const QList<ValueChart::ValuePoint> points =
        ValueChart::points(*mdlTaf, ValueChart::weightsOf(*mdlTriCroise));
    vueValeur->setPoints(points);
    // The costs a sub-assembly does not spread whole are missing from the chart.
    const QStringList remarques = Taf::percentRemarks(*mdlTaf);
    lblPourcentages->setText(remarques.join(QLatin1Char('\n')));
    lblPourcentages->setVisible(!remarques.isEmpty());
    // The table lists the points by index order. The index text is coloured only when an index
    // exists and falls outside the band.
    const QList<ValueChart::ValuePoint> tries = ValueChart::sortedByIndex(points);
    tblIndices->setRowCount(int(tries.size()));
    for (int row = 0; row < tries.size(); ++row) {
        const ValueChart::ValuePoint& p = tries[row];
        const QStringList texts{p.code, ValueChart::percentText(p.importance),
                                ValueChart::percentText(p.cost), ValueChart::indexText(p)};
        for (int col = 0; col < texts.size(); ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            item->setTextAlignment(col == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
            if (col == 3 && p.index && !p.inside)
                item->setForeground(ValueChart::OutsideColour);
            tblIndices->setItem(row, col, item);
        }
    }
}

void TfrmTaf::btnExporterValeurClick() {
    const std::optional<QString> fichier = prompts().saveFileName(
        QStringLiteral("Exporter le graphique de valeur"),
        QDir(G_Code::DocumentsFolder).filePath(QStringLiteral("Graphique de valeur.png")),
        QStringLiteral("Fichiers png (*.png *.PNG)"));
    if (!fichier)
        return;
    // The grid as it stands, even when the tab was not shown since the last change.
    showValue();
    // The output is written through SafeWrite and only committed after the PNG save succeeds.
    SafeWrite::OutputFile sortie(*fichier);
    QString erreur;
    if (!sortie.open(&erreur) ||
        !ValueChart::render(vueValeur->points(), QSize(900, 650)).save(sortie.device(), "PNG") ||
        !sortie.commit(&erreur))
        prompts().error(
            erreur.isEmpty()
                ? sortie.failure(
                      QStringLiteral("Impossible d'écrire le fichier « %1 ».").arg(*fichier))
                : erreur);
}

} // namespace zetan
