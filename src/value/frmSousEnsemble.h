#pragma once

#include "DatasetTableModel.h"
#include "Sheet.h"

#include <QList>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace zetan {

class DataGrid;
class Navigator;
class PictureView;
class TdmdDatas;

// What tells the sub-assembly sheets of the two stages apart: each stage has its own
// product and sub-assemblies; the design-to-target-cost one gives the product a target
// cost and its sub-assemblies no cost.
struct SubAssemblySheetConfig {
    QString sheetName;
    QString caption;
    Dataset TdmdDatas::*product;
    Dataset TdmdDatas::*subAssemblies;
    QList<DatasetTableModel::Column> columns;
    QStringList zeroOnAdd;   // the cost fields "Ajouter" sets to 0
    QString targetCostField; // edited as "Coût :" beside the name; none when empty
};
const SubAssemblySheetConfig& valueSubAssemblySheet();

// "Sous-ensembles": the product (its name and two pictures) and its sub-assemblies in
// SE_NUMERO order with their prototype and industrial costs.
class TfrmSousEnsemble : public Sheet {
    Q_OBJECT
public:
    explicit TfrmSousEnsemble(QWidget* parent = nullptr);
    TfrmSousEnsemble(const SubAssemblySheetConfig& config, QWidget* parent);

    void btnAjouterClick();
    void btnSupprimerClick();
    void btnHautClick();
    void btnBasClick();
    // Tab 0 or 1: "Ajoute une image", "Supprime l'image".
    void btnAjouteImageClick(int tab);
    void btnSupprimeImageClick(int tab);
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    QLineEdit* edtProduit = nullptr;
    QLineEdit* edtCout = nullptr; // the target cost, when the stage has one
    QTabWidget* tabImages = nullptr;
    PictureView* imgProduit[2] = {nullptr, nullptr};
    DataGrid* dbgSousEnsemble = nullptr;
    // Under the list: why the last amount typed was refused.
    QLabel* lblMessage = nullptr;
    Navigator* navSousEnsemble = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;
    // Where a stage's own list commands go: the row under the list, at this index (after
    // "Supprimer").
    QBoxLayout* listCommands = nullptr;
    int stageCommandsIndex = 0;

private:
    Dataset& produit() const;
    Dataset& sousEnsembles() const;

    const SubAssemblySheetConfig& config;
};

} // namespace zetan
