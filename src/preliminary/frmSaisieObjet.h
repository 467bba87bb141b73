#pragma once

#include "PreliminarySheet.h"

class QLineEdit;

namespace zetan {

// "Objet de l'étude": the name of what the study is about, and its subjects drawn as
// boxes. The name is the object's everywhere else in the study.
class TfrmSaisieObjet : public PreliminarySheet {
    Q_OBJECT
public:
    static PreliminaryForm description();
    explicit TfrmSaisieObjet(QWidget* parent = nullptr);

    QLineEdit* edtObjet = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;
};

} // namespace zetan
