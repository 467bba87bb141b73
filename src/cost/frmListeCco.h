#pragma once

#include "frmListeTaf.h"

namespace zetan {

// "Tableaux CCO": the study's cost-target tables, listed, added through the new-grid
// dialog, opened in "Saisie CCO", duplicated and deleted as the function-cost tables are.
class TfrmListeCco : public TfrmListeTaf {
    Q_OBJECT
public:
    explicit TfrmListeCco(QWidget* parent = nullptr);
};

} // namespace zetan
