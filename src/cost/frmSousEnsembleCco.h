#pragma once

#include "frmSousEnsemble.h"

class QPushButton;

namespace zetan {

// "Sous-ensembles CCO": the design-to-target-cost stage's product (name, target cost, two
// pictures) and its sub-assemblies, on tables of their own. "Reprendre les sous-ensembles
// du TAF" fills them from the value analysis in one step.
class TfrmSousEnsembleCco : public TfrmSousEnsemble {
    Q_OBJECT
public:
    explicit TfrmSousEnsembleCco(QWidget* parent = nullptr);

    void btnReprendreTafClick();

    QPushButton* btnReprendreTaf = nullptr;
};

const SubAssemblySheetConfig& costTargetSubAssemblySheet();

} // namespace zetan
