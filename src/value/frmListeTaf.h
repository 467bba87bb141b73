#pragma once

#include "Sheet.h"
#include "TafGenerateur.h"

#include <QPointer>
#include <functional>

namespace zetan {

class DataGrid;
class Navigator;

// "Liste des TAF": the study's function-cost tables; "Ajouter" names and generates one in
// the new-grid dialog and opens it, "Modifier" opens the selected one in its own tab; the
// list stays disabled while a table is open.
class TfrmListeTaf : public Sheet {
    Q_OBJECT
public:
    explicit TfrmListeTaf(QWidget* parent = nullptr);
    // The same list over another kind of cost table, opening its editing sheet with `editor`.
    using EditorFactory = std::function<QWidget*(QWidget* tab)>;
    TfrmListeTaf(const Taf::CostTableData& data, EditorFactory editor, QWidget* parent);

    void btnAjouterClick();
    void btnModifierClick();
    void btnDupliquerClick();
    void btnSupprimerClick();
    void btnFermerClick();

    // The editing sheet this list opened, while it is open.
    QWidget* editeur() const { return frmTaf; }

    DataGrid* dbgTaf = nullptr;
    Navigator* navTaf = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    bool saveChanges() override;

private:
    Taf::CostTableData donnees;
    EditorFactory creeEditeur;
    QPointer<QWidget> frmTaf;
};

} // namespace zetan
