#pragma once

#include "Sheet.h"

#include <QList>

class QTabWidget;

namespace zetan {

class RichTextEdit;
class TextFormatCommands;

// "Textes explicatifs": the explanatory text of each method sheet, one tab per text of
// the parameter file's single `Explication` row.
class TfrmSaisieExplication : public Sheet {
    Q_OBJECT
public:
    explicit TfrmSaisieExplication(QWidget* parent = nullptr);

    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    // The edit of the active tab.
    RichTextEdit* activeEditor() const;
    // The edit of `column` (EX_IDEE ... EX_TRICROISE), or nullptr.
    RichTextEdit* editor(const QString& column) const;

    QTabWidget* pgcTextes = nullptr;
    TextFormatCommands* formatTexte = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    QList<RichTextEdit*> editeurs;
};

} // namespace zetan
