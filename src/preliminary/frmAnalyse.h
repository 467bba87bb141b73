#pragma once

#include "PreliminarySheet.h"

namespace zetan {

// "Analyse de l'écosystème": the six PESTEL factors.
class TfrmAnalyse : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmAnalyse(QWidget* parent = nullptr);
};

} // namespace zetan
