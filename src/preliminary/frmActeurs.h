#pragma once

#include "PreliminarySheet.h"

namespace zetan {

// "Acteurs et enjeux": one box per actor with its stakes.
class TfrmActeurs : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmActeurs(QWidget* parent = nullptr);
};

} // namespace zetan
