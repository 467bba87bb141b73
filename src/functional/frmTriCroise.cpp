/*
 * Weighs the study's functions against one another on a comparison grid and derives points,
 * percentages and a bar chart on a result grid, with a check of whether the comparisons contradict
 * each other. The grids are read from the study's single TriCroise row (TC_GRILLE, TC_CALCUL,
 * TC_FONCTIONS) or built from the functions. gridKeys records which functions the grids stand for,
 * so MajFonction can rebuild them, keeping surviving comparisons, when functions change. Editing a
 * comparison recomputes everything unless "Manuel" is on; in that case editing the result grid
 * recomputes only the percentages. Saving posts the grids and keys in one row post and then the
 * Objet row holding the switch; "Valider" also stores a BMP picture of the chart.
 */
#include "frmTriCroise.h"

#include "AppIcons.h"
#include "BarChart.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "PopupMenu.h"
#include "Prompts.h"
#include "RichTextEdit.h"
#include "SafeWrite.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "TriCroiseCalcul.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace zetan {

namespace {

// Filter offered by the chart's PNG export dialog.
const QString PngFilter = QStringLiteral("Fichiers png (*.png *.PNG)");

// Keeps the order functionsByNumber gives; the grids and gridKeys are built from this list, so its
// order is the order of their rows.
QList<TriCroise::FunctionRow> studyFunctions() {
    QList<TriCroise::FunctionRow> functions;
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        functions.append({f.number, f.name, f.key});
    return functions;
}

} // namespace

TfrmTriCroise::TfrmTriCroise(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmTriCroise"));
    setWindowTitle(QStringLiteral("Tri croisé"));

    // Without a study there is nothing to weigh: the sheet only offers to close.
    if (!G_Code::StudyOpen) {
        prompts().message(QStringLiteral("Veuillez ouvrir une étude !"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new TitleBand(QStringLiteral("Tri croisé"), this));
        layout->addStretch();
        SheetButtons buttons(this, layout);
        buttons.stretch();
        buttons.add(QStringLiteral("Fermer"), QStringLiteral("Ferme la fenêtre"),
                    [this] { closeSheet(); });
        return;
    }

    TdmdDatas& d = dmdDatas();
    // The switch lives in the single Objet row, which must exist for it to be kept.
    if (d.tblObjet.isActive() && d.tblObjet.isEmpty())
        (void)d.tblObjet.append(this); // a refusal is reported; the switch then stays off
    // Kept so that hasUnsavedChanges counts a pending Objet edit only when the switch really
    // differs from its value at opening.
    manuelAtOpening = d.tblObjet.value(QStringLiteral("OB_TC_MANUEL"));

    buildWindow();
    openStoredGrids();
    // Anything that changes a grid from now on is the user's to save.
    for (GridModel* grid : {mdlTriCroise, mdlCalcul}) {
        connect(grid, &GridModel::cellChanged, this, [this] { gridsChanged = true; });
        connect(grid, &GridModel::gridReset, this, [this] { gridsChanged = true; });
    }
    // Contradictions are about the comparisons, whatever the points say (manual mode too).
    connect(mdlTriCroise, &GridModel::cellChanged, this, [this] { scheduleCoherence(); });
    connect(mdlTriCroise, &GridModel::gridReset, this, [this] { scheduleCoherence(); });
    // The grids were filled before the connections above existed, so the first check is made
    // directly.
    updateCoherence();
    // Functions changed elsewhere while the sheet is open are followed at once.
    connect(&d.events, &StudyEvents::functionsChanged, this, [this] { MajFonction(); });
}

// The picture path is computed inside the lambda at each export, so it uses DocumentsFolder as it
// is at that moment.
GridToolbar* TfrmTriCroise::gridToolbar(GridView* view, const QString& pictureName) {
    GridToolbar::Options options;
    options.commands = GridToolbar::StructureCommands | GridToolbar::ExportPicture;
    options.pictureFile = [pictureName]() -> std::optional<QString> {
        return QDir(G_Code::DocumentsFolder).filePath(pictureName);
    };
    options.icon = &themeIcon;
    return new GridToolbar(view, options, this);
}

void TfrmTriCroise::buildWindow() {
    TdmdDatas& d = dmdDatas();
    mdlTriCroise = new GridModel(this);
    mdlCalcul = new GridModel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Tri croisé"), this));
    auto* panes = new QHBoxLayout;
    layout->addLayout(panes, 1);

    // Left: the comparisons and the stage's explanation.
    auto* left = new QVBoxLayout;
    panes->addLayout(left, 1);
    grdTriCroise = new GridView(this);
    grdTriCroise->setObjectName(QStringLiteral("grdTriCroise"));
    grdTriCroise->setAccessibleName(QStringLiteral("Grille de comparaison des fonctions"));
    grdTriCroise->setModel(mdlTriCroise);
    left->addWidget(gridToolbar(grdTriCroise, QStringLiteral("Tri croisé.png")));
    left->addWidget(grdTriCroise, 3);
    edtExplication = new RichTextEdit(this);
    edtExplication->setObjectName(QStringLiteral("edtExplication"));
    edtExplication->setAccessibleName(QStringLiteral("Explications"));
    edtExplication->setReadOnly(true);
    edtExplication->setRtf(d.tblExplication.value(QStringLiteral("EX_TRICROISE")).toString());
    left->addWidget(edtExplication, 2);

    // Right: the results, the manual switch and the chart.
    auto* right = new QVBoxLayout;
    panes->addLayout(right, 1);
    grdCalcul = new GridView(this);
    grdCalcul->setObjectName(QStringLiteral("grdCalcul"));
    grdCalcul->setAccessibleName(QStringLiteral("Grille de calcul des poids"));
    grdCalcul->setModel(mdlCalcul);
    // The wordings take the room the numbers leave, so that "% corrigé" always shows.
    grdCalcul->setStretchColumn(TriCroise::ColName, 60);
    // With no horizontal scroll bar, the grid must fit its width, and the stretched name column is
    // the one that gives way.
    grdCalcul->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridToolbar* resultBar = gridToolbar(grdCalcul, QStringLiteral("Tri croisé (calcul).png"));
    right->addWidget(resultBar);
    chkManuel = new QCheckBox(QStringLiteral("Manuel"), this);
    chkManuel->setObjectName(QStringLiteral("chkManuel"));
    chkManuel->setToolTip(QStringLiteral("Calcul manuel"));
    chkManuel->setAccessibleName(QStringLiteral("Manuel"));
    chkManuel->setAccessibleDescription(QStringLiteral("Calcul manuel"));
    // The box edits the Objet row, which is why saving posts tblObjet and "Annuler" cancels it.
    bindCheckBox(chkManuel, &d.tblObjet, QStringLiteral("OB_TC_MANUEL"));
    resultBar->row()->addWidget(chkManuel);
    right->addWidget(grdCalcul, 2);
    // Long wordings shown whole when the pointer rests on them.
    grdCalcul->viewport()->installEventFilter(this);

    // Under the results: whether the comparisons hold together.
    auto* coherenceRow = new QHBoxLayout;
    lblCoherence = new QLabel(this);
    lblCoherence->setObjectName(QStringLiteral("lblCoherence"));
    coherenceRow->addWidget(lblCoherence);
    coherenceRow->addStretch();
    btnContradictions = new QPushButton(QStringLiteral("Voir les contradictions"), this);
    btnContradictions->setObjectName(QStringLiteral("btnContradictions"));
    btnContradictions->setAccessibleName(btnContradictions->text());
    btnContradictions->setToolTip(
        QStringLiteral("Liste les comparaisons qui se contredisent et sélectionne leurs cellules"));
    connect(btnContradictions, &QPushButton::clicked, this, [this] { btnContradictionsClick(); });
    coherenceRow->addWidget(btnContradictions);
    right->addLayout(coherenceRow);
    lblIndiceCoherence = new QLabel(this);
    lblIndiceCoherence->setObjectName(QStringLiteral("lblIndiceCoherence"));
    lblIndiceCoherence->setWordWrap(true);
    right->addWidget(lblIndiceCoherence);

    chtHistogramme = new chart::BarChartView(TriCroise::chartStyle(), this);
    chtHistogramme->setObjectName(QStringLiteral("chtHistogramme"));
    chtHistogramme->setAccessibleName(QStringLiteral("Histogramme des poids"));
    // Parented to the chart, so the action goes with it; ActionsContextMenu shows it on a right
    // click.
    actExporterHisto = new QAction(QStringLiteral("Exporter au format png"), chtHistogramme);
    chtHistogramme->addAction(actExporterHisto);
    chtHistogramme->setContextMenuPolicy(Qt::ActionsContextMenu);
    PopupMenu::install(chtHistogramme, QStringLiteral("Menu de l'histogramme"),
                       PopupMenu::middle(chtHistogramme));
    connect(actExporterHisto, &QAction::triggered, this, [this] { actExporterHistoExecute(); });
    right->addWidget(chtHistogramme, 3);

    // The selected cell is tracked so that a following edit knows whether it hit a locked
    // comparison.
    connect(grdTriCroise, &GridView::cellSelected, this,
            [this](int col, int row) { grdTriCroiseSelectCell(col, row); });
    connect(grdTriCroise, &GridView::cellEdited, this, [this] { grdTriCroiseCellEdited(); });
    connect(grdCalcul, &GridView::cellEdited, this, [this] { grdCalculCellEdited(); });

    SheetButtons buttons(this, layout);
    buttons.add(QStringLiteral("Re-créer grilles"),
                QStringLiteral("Efface les grilles existantes et crée de nouvelles grilles à "
                               "partir des fonctions"),
                [this] { btnRecreerClick(); });
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
}

void TfrmTriCroise::openStoredGrids() {
    Dataset& tc = dmdDatas().tblTriCroise;
    // The study's single row is posted at the first save.
    if (tc.isActive() && tc.isEmpty())
        (void)tc.append(); // a refusal is reported; saving tries again

    // An empty TC_GRILLE means no grid was ever stored, and the first branch builds both grids.
    const QByteArray grille = tc.value(QStringLiteral("TC_GRILLE")).toByteArray();
    const QByteArray calcul = tc.value(QStringLiteral("TC_CALCUL")).toByteArray();
    // Grids stored before their functions' keys were kept stand for the functions that
    // now carry their codes.
    gridKeys = TriCroise::readCodeKeys(tc.value(QStringLiteral("TC_FONCTIONS")).toString())
                   .value_or(TriCroise::codeKeys(studyFunctions()));
    QString error;
    if (grille.isEmpty()) {
        createGrids();
    } else if (!mdlTriCroise->load(grille, &error)) {
        // The stored bytes stay in the study until the user saves new grids.
        prompts().error(QStringLiteral("La grille de comparaison enregistrée n'a pas pu être "
                                       "lue : %1\nDe nouvelles grilles sont créées à partir "
                                       "des fonctions.")
                            .arg(error));
        createGrids();
    } else if (calcul.isEmpty()) {
        // A comparison grid without its results: the result grid is laid out afresh.
        TriCroise::buildResultGrid(*mdlCalcul, studyFunctions());
    }
    // This runs whatever branch ran above: stored result bytes are loaded even over a result grid
    // just built.
    if (!calcul.isEmpty() && !mdlCalcul->load(calcul, &error))
        prompts().error(
            QStringLiteral("La grille des résultats enregistrée n'a pas pu être lue : %1")
                .arg(error));
    // MajFonction then reconciles the loaded grids with today's functions; when it rebuilds them
    // it sets gridsRebuilt, and the line below turns that into unsaved changes.
    updateChart();
    MajFonction();
    fitNameColumn();
    gridsChanged = gridsRebuilt;
}

void TfrmTriCroise::createGrids() {
    const QList<TriCroise::FunctionRow> functions = studyFunctions();
    TriCroise::buildComparisonGrid(*mdlTriCroise, functions);
    TriCroise::buildResultGrid(*mdlCalcul, functions);
    // The keys now match the new grids, so a following MajFonction finds nothing to rebuild.
    gridKeys = TriCroise::codeKeys(functions);
    fitNameColumn();
    // Old cell positions no longer mean anything, so the selection state is cleared.
    comparisonSelected = false;
    selectedLocked = false;
    updateChart();
    if (functions.isEmpty())
        prompts().message(QStringLiteral(
            "L'étude ne contient aucune fonction : les grilles sont vides.\nAjoutez des "
            "fonctions, puis cliquez sur « Re-créer grilles »."));
}

void TfrmTriCroise::MajFonction() {
    // This does nothing before the window is built or once the study is closed.
    if (!mdlCalcul || !G_Code::StudyOpen)
        return;
    const bool manual = chkManuel->isChecked();
    const QList<TriCroise::FunctionRow> functions = studyFunctions();
    const TriCroise::GridChanges changes =
        TriCroise::followFunctions(*mdlTriCroise, *mdlCalcul, functions, gridKeys, manual);
    // The keys are reset even when nothing was rebuilt, so the next call compares against the
    // functions as they are now.
    gridKeys = TriCroise::codeKeys(functions);
    fitNameColumn();
    if (!changes.rebuilt)
        return;
    // Rebuilt grids differ from what is stored, so at opening they count as unsaved.
    gridsRebuilt = true;
    comparisonSelected = false;
    selectedLocked = false;
    // The grids are recomputed in the current mode; in manual mode only the percentages follow the
    // typed points.
    if (manual)
        computeManually();
    else
        computeAutomatically();
    QString text = QStringLiteral("Les fonctions ont changé depuis la création des grilles du "
                                  "tri croisé : les grilles ont été refaites, avec les "
                                  "comparaisons des fonctions toujours présentes.");
    if (!changes.added.isEmpty())
        text += QStringLiteral("\nFonctions ajoutées : ") + changes.added.join(", ");
    if (!changes.removed.isEmpty())
        text += QStringLiteral("\nFonctions supprimées : ") + changes.removed.join(", ");
    // A rebuild with no function added or removed can only come from a change of order.
    if (changes.added.isEmpty() && changes.removed.isEmpty())
        text += QStringLiteral("\nL'ordre des fonctions a changé.");
    prompts().message(text);
}

void TfrmTriCroise::btnRecreerClick() {
    if (prompts().question(
            QStringLiteral("Voulez-vous réellement effacer les grilles existantes ?")))
        createGrids();
}

void TfrmTriCroise::grdTriCroiseSelectCell(int col, int row) {
    comparisonSelected = true;
    // The cell's background tells whether it is locked; grdTriCroiseCellEdited uses this to skip
    // recomputing.
    selectedLocked = TriCroise::isLockedColour(mdlTriCroise->background(col, row));
}

void TfrmTriCroise::grdTriCroiseCellEdited() {
    // There is no recompute when the edit did not follow a comparison cell selection, when that
    // cell is locked, or in manual mode, where points are typed in the result grid.
    if (!comparisonSelected || selectedLocked || chkManuel->isChecked())
        return;
    computeAutomatically();
}

void TfrmTriCroise::grdCalculCellEdited() {
    computeManually();
}

void TfrmTriCroise::computeAutomatically() {
    // Points come from the comparisons first; percentages are then computed with the manual flag
    // off, and the chart is redrawn from the results.
    TriCroise::computePoints(*mdlTriCroise, *mdlCalcul);
    TriCroise::computePercentages(*mdlCalcul, false);
    updateChart();
}

void TfrmTriCroise::computeManually() {
    // In manual mode only the percentages are derived, from the points the user typed.
    TriCroise::computePercentages(*mdlCalcul, true);
    updateChart();
}

void TfrmTriCroise::updateChart() {
    chtHistogramme->setBars(TriCroise::chartBarsOf(TriCroise::chartBars(*mdlCalcul)));
}

void TfrmTriCroise::fitNameColumn() {
    const QFontMetrics plain(grdCalcul->font());
    QFont boldFont = grdCalcul->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    int width = 190; // the column's width at creation, the least it keeps
    // Row 0 is skipped and every other name is measured in its own weight plus 12 pixels; for
    // example, a bold name 250 pixels wide gives a 262-pixel column.
    for (int row = 1; row < mdlCalcul->rowCount(); ++row) {
        const QString name = mdlCalcul->displayText(TriCroise::ColName, row);
        const QFontMetrics& metrics = mdlCalcul->isBold(TriCroise::ColName, row) ? bold : plain;
        width = std::max(width, metrics.horizontalAdvance(name) + 12);
    }
    // The width is set only when it changes.
    if (mdlCalcul->columnWidth(TriCroise::ColName) != width)
        mdlCalcul->setColumnWidth(TriCroise::ColName, width);
    // Every result row shows, the totals included; the chart takes the rest.
    int height = 2 * grdCalcul->frameWidth();
    for (int row = 0; row < mdlCalcul->rowCount(); ++row)
        height += mdlCalcul->rowHeight(row);
    grdCalcul->setMinimumHeight(height);
}

bool TfrmTriCroise::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && grdCalcul && watched == grdCalcul->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint cell = grdCalcul->cellAt(help->pos());
        // Row 0 and positions outside any cell give no text.
        const QString text =
            cell.x() >= 0 && cell.y() > 0 ? mdlCalcul->displayText(cell.x(), cell.y()) : QString();
        // An empty cell hides a tip that is already showing.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, grdCalcul->viewport(),
                               grdCalcul->cellRect(cell.x(), cell.y()));
        // The event is consumed, so the viewport shows no tip of its own.
        return true;
    }
    return Sheet::eventFilter(watched, event);
}

void TfrmTriCroise::scheduleCoherence() {
    // Only one check is queued at a time.
    if (m_coherenceScheduled)
        return;
    m_coherenceScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct updateCoherence in between clears the flag, which turns this queued call
            // into a no-op.
            if (m_coherenceScheduled)
                updateCoherence();
        },
        Qt::QueuedConnection);
}

void TfrmTriCroise::updateCoherence() {
    // The flag is cleared first, so a change arriving during the check can queue a new one.
    m_coherenceScheduled = false;
    if (!mdlTriCroise)
        return;
    m_coherence = TriCroise::checkCoherence(*mdlTriCroise);
    lblCoherence->setText(TriCroise::coherenceSummary(m_coherence));
    lblIndiceCoherence->setText(TriCroise::coherenceIndexText(m_coherence) + QStringLiteral(". ") +
                                TriCroise::coherenceExplanation());
    // The button is offered only when there is something to list.
    btnContradictions->setEnabled(!m_coherence.contradictions.isEmpty());
}

void TfrmTriCroise::btnContradictionsClick() {
    // The check is run now rather than waiting for a queued one, so the list matches the grid as
    // it is.
    updateCoherence();
    const QList<TriCroise::Contradiction>& found = m_coherence.contradictions;
    if (found.isEmpty()) {
        prompts().message(TriCroise::coherenceSummary(m_coherence));
        return;
    }
    // The grid selects rectangles: the smallest one that holds the three cells.
    const QList<QPoint>& cells = found.first().cells;
    // For example, cells (2,5), (5,7) and (2,7) give columns 2 to 5 and rows 5 to 7.
    CellRange range{cells[0].x(), cells[0].y(), cells[0].x(), cells[0].y()};
    for (const QPoint& cell : cells) {
        range.col1 = std::min(range.col1, cell.x());
        range.row1 = std::min(range.row1, cell.y());
        range.col2 = std::max(range.col2, cell.x());
        range.row2 = std::max(range.row2, cell.y());
    }
    // The current cell is the first one, so keyboard moves start there.
    mdlTriCroise->setCurrentCell(cells[0].x(), cells[0].y());
    mdlTriCroise->setSelection(range);
    grdTriCroise->scrollToCell(cells[0].x(), cells[0].y());
    grdTriCroise->setFocus();
    // As if the user had clicked that comparison cell.
    grdTriCroiseSelectCell(cells[0].x(), cells[0].y());
    // A long list is cut so that the message stays on the screen.
    constexpr int Shown = 30;
    QStringList lines;
    for (int i = 0; i < std::min(int(found.size()), Shown); ++i)
        lines << found[i].text() + (found[i].strong ? QStringLiteral("  (forte)") : QString());
    // The remainder counts from contradictionCount; with 42 contradictions, 30 lines are shown
    // followed by "… et 12 autres".
    if (m_coherence.contradictionCount > Shown)
        lines << QStringLiteral("… et %1 autres").arg(m_coherence.contradictionCount - Shown);
    prompts().message(TriCroise::coherenceSummary(m_coherence) + QStringLiteral(" :\n") +
                      lines.join('\n') +
                      QStringLiteral("\n\nLes cellules de la première sont sélectionnées "
                                     "dans la grille de comparaison."));
}

bool TfrmTriCroise::saveGrids(const QByteArray& picture) {
    TdmdDatas& d = dmdDatas();
    Dataset& tc = d.tblTriCroise;
    // One post for the whole row: the grids, and the chart picture when there is one.
    const bool saved =
        tc.isActive() && (!tc.isEmpty() || tc.append()) &&
        tc.setValue(QStringLiteral("TC_GRILLE"), mdlTriCroise->save()) &&
        tc.setValue(QStringLiteral("TC_CALCUL"), mdlCalcul->save()) &&
        tc.setValue(QStringLiteral("TC_FONCTIONS"), TriCroise::codeKeysText(gridKeys)) &&
        (picture.isEmpty() || tc.setValue(QStringLiteral("TC_HISTO"), picture)) && tc.post();
    // The "Manuel" switch is one of the changes the user asked to keep.
    if (!saved || !G_Code::PostIfEditing(d.tblObjet))
        return false;
    // Both flags are cleared only when both rows were posted.
    gridsChanged = false;
    gridsRebuilt = false;
    return true;
}

bool TfrmTriCroise::saveChanges() {
    // The chart picture is refreshed only by "Valider"; when it cannot be made the grids
    // are still stored, and the sheet stays open.
    QByteArray picture;
    // validating is true only while btnValiderClick runs save().
    if (validating)
        picture = chartPictureBytes();
    // A missing picture makes the save report failure, so btnValiderClick does not close, even
    // though the grids were stored.
    return saveGrids(picture) && (!validating || !picture.isEmpty());
}

QByteArray TfrmTriCroise::recoveryState() const {
    // Without a study, or with no change since the last save, nothing is kept.
    if (!mdlCalcul || !gridsChanged)
        return {};
    // Each line ends in a newline, and Base64 contains none, so restoreRecoveryState can split on
    // '\n'; the lines are the marker, the comparisons, the results and the keys.
    return "grilles\n" + mdlTriCroise->save().toBase64() + '\n' + mdlCalcul->save().toBase64() +
           '\n' + TriCroise::codeKeysText(gridKeys).toUtf8() + '\n';
}

bool TfrmTriCroise::restoreRecoveryState(const QByteArray& state) {
    const QList<QByteArray> lines = state.split('\n');
    // The marker and both grids are required; the keys line is optional.
    if (!mdlCalcul || lines.size() < 3 || lines[0] != "grilles") {
        prompts().error(QStringLiteral("Les grilles du tri croisé récupérées sont illisibles."));
        return false;
    }
    // Both grids are read before either is replaced: a damaged copy leaves the sheet as it is.
    GridModel comparaisons;
    GridModel resultats;
    QString error;
    if (!comparaisons.load(QByteArray::fromBase64(lines[1]), &error) ||
        !resultats.load(QByteArray::fromBase64(lines[2]), &error)) {
        prompts().error(
            QStringLiteral("Les grilles du tri croisé récupérées sont illisibles : %1").arg(error));
        return false;
    }
    (void)mdlTriCroise->load(QByteArray::fromBase64(lines[1]), &error);
    (void)mdlCalcul->load(QByteArray::fromBase64(lines[2]), &error);
    // A copy made before the keys were kept stands for the functions read at opening.
    if (lines.size() > 3)
        if (const auto keys = TriCroise::readCodeKeys(QString::fromUtf8(lines[3])))
            gridKeys = *keys;
    updateChart();
    // Following the functions as they are now comes before gridsChanged is set, so the restored
    // grids count as unsaved either way.
    MajFonction();
    fitNameColumn();
    gridsChanged = true;
    return true;
}

bool TfrmTriCroise::hasUnsavedChanges() const {
    if (!mdlCalcul)
        return false;
    const TdmdDatas& d = dmdDatas();
    // The switch counts only while the Objet row is being edited and its value differs from
    // opening, so another sheet's edits of that row alone do not count.
    return gridsChanged || d.tblTriCroise.isEditing() ||
           (d.tblObjet.isEditing() &&
            d.tblObjet.value(QStringLiteral("OB_TC_MANUEL")) != manuelAtOpening);
}

QImage TfrmTriCroise::chartPicture() const {
    // The chart as the user sees it, or a readable size while it has never been shown.
    return chtHistogramme->picture(chtHistogramme->pictureSize());
}

QByteArray TfrmTriCroise::chartPictureBytes() const {
    // The folder is created first, and the file is removed in every case; when no bytes were read,
    // the failure goes to FailureScope and the empty array is returned.
    QDir().mkpath(G_Code::TempFolder);
    const QString file = QDir(G_Code::TempFolder).filePath(QStringLiteral("Histogramme.bmp"));
    const QImage image = chartPicture();
    QByteArray bytes;
    QFile picture(file);
    if (image.save(file, "BMP") && picture.open(QIODevice::ReadOnly)) {
        bytes = picture.readAll();
        picture.close();
    }
    QFile::remove(file);
    if (bytes.isEmpty())
        FailureScope::report(QStringLiteral("Impossible d'écrire le fichier « %1 ».").arg(file));
    return bytes;
}

void TfrmTriCroise::btnEnregistrerClick() {
    save();
}

void TfrmTriCroise::btnValiderClick() {
    validating = true;
    const bool saved = save();
    validating = false;
    if (saved)
        closeSheet();
}

void TfrmTriCroise::btnAnnulerClick() {
    TdmdDatas& d = dmdDatas();
    // The grid models are left as they are, since the sheet closes.
    if (d.tblTriCroise.isEditing())
        d.tblTriCroise.cancel();
    // The switch goes back; what another open sheet changed in the object row stays.
    d.tblObjet.cancel(this);
    closeSheet();
}

void TfrmTriCroise::actExporterHistoExecute() {
    const auto file = prompts().saveFileName(
        QStringLiteral("Exporter au format png"),
        QDir(G_Code::DocumentsFolder).filePath(QStringLiteral("Tri croisé (histogramme).png")),
        PngFilter);
    // No name means the user dismissed the dialog.
    if (!file)
        return;
    SafeWrite::OutputFile out(*file);
    QString error;
    // A failure in open or commit fills error; when only the PNG encoding failed, error stays
    // empty and out.failure builds the message.
    if (!out.open(&error) || !chartPicture().save(out.device(), "PNG") || !out.commit(&error))
        prompts().error(
            error.isEmpty()
                ? out.failure(QStringLiteral("Impossible d'écrire le fichier « %1 ».").arg(*file))
                : error);
}

void TfrmTriCroise::formClose() {
    // Only the three saves write the cross-sort row; a row never saved is dropped.
    Dataset& tc = dmdDatas().tblTriCroise;
    // A row appended by openStoredGrids and never posted is dropped here.
    if (mdlCalcul && tc.isEditing())
        tc.cancel();
}

} // namespace zetan
