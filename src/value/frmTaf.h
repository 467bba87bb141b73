#pragma once

#include "Sheet.h"
#include "StoredGrid.h"
#include "TafGenerateur.h"

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zetan {

class GridModel;
class GridToolbar;
class GridFollowBar;
class GridView;
class RichTextEdit;
class TextFormatCommands;
class ValueChartView;
namespace chart {
class BarChartView;
}

// "Saisie TAF": the function-cost table of the current Taf row. Tab "TAF" edits the grid;
// tab "Analyse" sets the cross-sort weights beside the function costs, with a read-only
// copy of the cost part and the analysis text.
class TfrmTaf : public Sheet {
    Q_OBJECT
public:
    explicit TfrmTaf(QWidget* parent = nullptr);
    // The same sheet over another kind of cost table.
    TfrmTaf(const Taf::CostTableData& data, QWidget* parent);

    bool hasUnsavedChanges() const override;
    // The row's key, its designation and analysis text while they are being edited, and
    // the grid in its stream form.
    QByteArray recoveryState() const override;
    // Only onto the row the state was taken from.
    bool restoreRecoveryState(const QByteArray& state) override;
    // The key of the row a recovery state belongs to.
    static std::optional<qint64> recoveredKey(const QByteArray& state);

    // Pop-up menu of the grid.
    void actAjouterDetailExecute();
    void actSupprimerDetailExecute();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    // Writes the value chart to a PNG file the user chooses.
    void btnExporterValeurClick();
    // What showing the "Analyse" tab does: the cost chart, the analysis copy and the
    // sub-assembly cost table when the kind of table has one.
    void updateCostChart();
    void showAnalysis();

    GridModel* grille() const { return mdlTaf; }
    GridModel* analyse() const { return mdlAnalyse; }
    GridModel* triCroise() const { return mdlTriCroise; }
    GridModel* sousEnsembles() const { return mdlSousEnsembles; }

    QLineEdit* edtNom = nullptr;
    QTabWidget* pgcTaf = nullptr;
    GridView* grdTaf = nullptr;
    // Under the grid: why the last text typed in a cell was refused.
    QLabel* lblMessage = nullptr;
    GridToolbar* barGrille = nullptr;
    // Above the grid when it no longer matches the study.
    GridFollowBar* barSuivi = nullptr;
    GridView* grdTriCroise = nullptr;
    GridView* grdAnalyse = nullptr;
    GridView* grdSousEnsembles = nullptr; // the sub-assembly cost table, when there is one
    chart::BarChartView* chtSouhait = nullptr;
    chart::BarChartView* chtCouts = nullptr;
    RichTextEdit* edtAnalyse = nullptr;
    TextFormatCommands* formatTexte = nullptr;
    QAction* actAjouterDetail = nullptr;
    QAction* actSupprimerDetail = nullptr;
    // The value chart, on the analysis tab of a function-cost table only.
    ValueChartView* vueValeur = nullptr;
    // Under the value chart: the sub-assemblies whose percentages do not total 100.
    QLabel* lblPourcentages = nullptr;
    QTableWidget* tblIndices = nullptr;
    QPushButton* btnExporterValeur = nullptr;

protected:
    void formClose() override;
    bool saveChanges() override;

private:
    void buildWindow();
    QWidget* ongletTaf();
    QWidget* ongletAnalyse();
    void openGrid();
    void loadCrossSortResults();
    std::optional<QString> pictureFileName();
    // Null for the kinds of table that have no value chart.
    QWidget* valuePanel(QWidget* parent);
    // The value chart and its index table from the grid and the cross-sort weights.
    void showValue();
    // Stores the charts (and the sub-assembly table) as pictures in the row being edited;
    // false on failure.
    bool storeCharts();

    Taf::CostTableData donnees;
    // The grid's row: what is stored, its counter, whether the grid differs from it.
    StoredGrid stockage;
    GridModel* mdlTaf = nullptr;
    GridModel* mdlAnalyse = nullptr;
    GridModel* mdlTriCroise = nullptr;
    GridModel* mdlSousEnsembles = nullptr;
    // "Valider" stores the chart pictures too.
    bool avecGraphiques = false;
};

} // namespace zetan
