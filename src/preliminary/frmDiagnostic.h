#pragma once

#include "PreliminarySheet.h"

namespace zetan {

// "Diagnostic situation actuelle": strengths, weaknesses, opportunities and threats (SWOT).
class TfrmDiagnostic : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmDiagnostic(QWidget* parent = nullptr);
};

} // namespace zetan
