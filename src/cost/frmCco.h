#pragma once

#include "frmTaf.h"

namespace zetan {

// "Saisie CCO": the cost-target table of the current Cco row. Tab "CCO" edits the grid;
// tab "Analyse" adds to the function-cost table's analysis the sub-assembly cost table.
class TfrmCco : public TfrmTaf {
    Q_OBJECT
public:
    explicit TfrmCco(QWidget* parent = nullptr);
};

} // namespace zetan
