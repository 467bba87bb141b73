/*
 * A TfrmTaf working on the cost-target data from Cco::ccoData().
 */
#include "frmCco.h"

#include "CcoGenerateur.h"

namespace zetan {

TfrmCco::TfrmCco(QWidget* parent) : TfrmTaf(Cco::ccoData(), parent) {}

} // namespace zetan
