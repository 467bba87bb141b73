#pragma once

#include "frmSousEnsemble.h"

namespace zetan {

// "Sous-ensembles CCO": the design-to-target-cost stage's product (name, target cost, two
// pictures) and its sub-assemblies, on tables of their own.
class TfrmSousEnsembleCco : public TfrmSousEnsemble {
    Q_OBJECT
public:
    explicit TfrmSousEnsembleCco(QWidget* parent = nullptr);
};

const SubAssemblySheetConfig& costTargetSubAssemblySheet();

} // namespace zetan
