#pragma once

#include "BarChart.h"
#include "Sheet.h"
#include "TriCroiseCalcul.h"
#include "TriCroiseCoherence.h"

#include <QImage>
#include <QVariant>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace zetan {

class GridModel;
class GridToolbar;
class GridView;
class RichTextEdit;

// "Tri croisé": the functions compared two by two in a triangular grid, turned into
// points, raw and corrected percentages and a bar chart. The corrected percentages are
// the functions' weights that the cost tables read from TC_CALCUL.
class TfrmTriCroise : public Sheet {
    Q_OBJECT
public:
    explicit TfrmTriCroise(QWidget* parent = nullptr);

    // Brings the grids to the study's functions: their names when the grids were made for
    // them, otherwise both grids laid out again keeping the comparisons of the functions
    // still there, with a message. Run on opening and when the functions change.
    void MajFonction();
    bool hasUnsavedChanges() const override;
    // The two grids when changed; the switch and rows are kept by the workspace.
    QByteArray recoveryState() const override;
    bool restoreRecoveryState(const QByteArray& state) override;

    // Buttons.
    void btnRecreerClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    void actExporterHistoExecute();
    // Lists the contradictions and selects the comparison cells of the first one.
    void btnContradictionsClick();

    // Grid events: a cell made current, cells changed by the user.
    void grdTriCroiseSelectCell(int col, int row);
    void grdTriCroiseCellEdited();
    void grdCalculCellEdited();

    // Both computations (also run by the grid events above).
    void computeAutomatically();
    void computeManually();
    void updateChart();
    // Checks the comparisons for contradictions and shows the result under the results.
    void updateCoherence();
    const TriCroise::Coherence& coherence() const { return m_coherence; }

    GridModel* grilleTriCroise() const { return mdlTriCroise; }
    GridModel* grilleCalcul() const { return mdlCalcul; }

    GridView* grdTriCroise = nullptr;
    GridView* grdCalcul = nullptr;
    QCheckBox* chkManuel = nullptr;
    RichTextEdit* edtExplication = nullptr;
    chart::BarChartView* chtHistogramme = nullptr;
    QAction* actExporterHisto = nullptr;
    QLabel* lblCoherence = nullptr;
    QLabel* lblIndiceCoherence = nullptr;
    QPushButton* btnContradictions = nullptr;

protected:
    void formClose() override;
    bool saveChanges() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    GridToolbar* gridToolbar(GridView* view, const QString& pictureName);
    void openStoredGrids();
    // Both grids from the functions of the study.
    void createGrids();
    // Stores both grids, and `picture` into TC_HISTO unless empty, in one post; false
    // (reported) when the study refused them.
    bool saveGrids(const QByteArray& picture);
    // The chart as a BMP picture through a file in the temporary folder; empty (reported)
    // when that file cannot be written.
    QByteArray chartPictureBytes() const;
    QImage chartPicture() const;
    // The "Nom" column as wide as its longest wording in the pictures and the stored grid;
    // on screen it takes the room the numbers leave.
    void fitNameColumn();
    // Many cell changes (a rebuild, a structure command) give one check.
    void scheduleCoherence();

    GridModel* mdlTriCroise = nullptr;
    GridModel* mdlCalcul = nullptr;
    // Whether the comparison cell selected last may be computed (not grey or silver);
    // nothing is computed before a cell has been selected.
    bool comparisonSelected = false;
    bool selectedLocked = false;
    // The grids differ from what is stored; rebuilt for other functions since the save.
    bool gridsChanged = false;
    bool gridsRebuilt = false;
    // "Valider" also stores the chart picture.
    bool validating = false;
    QVariant manuelAtOpening;
    // The function each code of the grids stands for; saved with them.
    TriCroise::CodeKeys gridKeys;
    TriCroise::Coherence m_coherence;
    bool m_coherenceScheduled = false;
};

} // namespace zetan
