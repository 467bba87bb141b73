/*
 * A TfrmListeTaf on the cost-target data that opens each row in a TfrmCco built inside the given
 * tab.
 */
#include "frmListeCco.h"

#include "CcoGenerateur.h"
#include "frmCco.h"

namespace zetan {

TfrmListeCco::TfrmListeCco(QWidget* parent)
    : TfrmListeTaf(
          Cco::ccoData(), [](QWidget* onglet) -> QWidget* { return new TfrmCco(onglet); }, parent) {
}

} // namespace zetan
