#pragma once

#include "Sheet.h"

#include <QStringList>

class QLineEdit;

namespace zetan {

class DataGrid;

// "Verbes d'actions": the shared vocabulary of action verbs, by category, kept in the
// parameter file. Works with no study open.
class TfrmListeVerbe : public Sheet {
    Q_OBJECT
public:
    explicit TfrmListeVerbe(QWidget* parent = nullptr);

    void btnAjouterCategorieClick();
    void btnSupprimerCategorieClick();
    void btnAjouterVerbeClick();
    void btnSupprimerVerbeClick();
    void btnPressePapierClick();
    void btnFermerClick();

    // The clipboard text as verb lines: CR, LF or CR LF end a line, a final line break
    // adds no empty line, nothing is trimmed.
    static QStringList clipboardLines(const QString& text);

    DataGrid* dbgCategorie = nullptr;
    DataGrid* dbgVerbe = nullptr;
    QLineEdit* edtDesignation = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    void formClose() override;
    bool saveChanges() override;

private:
    bool hasCategory();
};

} // namespace zetan
