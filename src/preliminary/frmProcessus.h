#pragma once

#include "PreliminarySheet.h"

namespace zetan {

// "Processus": one box per activity.
class TfrmProcessus : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmProcessus(QWidget* parent = nullptr);
};

} // namespace zetan
