#pragma once

#include "PreliminarySheet.h"

namespace zetan {

// "Idée de départ": the starting idea by the six questions who, what, where, when, how, why.
class TfrmIdeeDepart : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmIdeeDepart(QWidget* parent = nullptr);
};

} // namespace zetan
