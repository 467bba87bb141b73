#pragma once

#include "Sheet.h"

class QTableWidget;

namespace zetan {

class DataGrid;
class Navigator;

// "Familles de critères": the families, the criteria of each family, and the criteria
// that belong to no family yet; several of those can be put into a family at once.
class TfrmFamilleCritere : public Sheet {
    Q_OBJECT
public:
    explicit TfrmFamilleCritere(QWidget* parent = nullptr);

    // Rebuilds the list of the criteria without family, keeping the listed criterion.
    void VisuCritere();

    void btnAjouterFamilleClick();
    void btnSupprimerFamilleClick();
    void btnAjouterCritereFamilleClick();
    void btnRetirerCritereClick();
    void btnNouveauCritereClick();
    void btnSupprimerCritereClick();
    void btnSupprimerCritereListeClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();

    // CR_COMPTEUR of the criterion current in the list, 0 when the list is empty.
    qint64 critereListe() const;
    // CR_COMPTEUR of the criteria selected in the list, in list order; the current one
    // when none is selected.
    QList<qint64> criteresSelectionnes() const;
    // Makes the criterion of that key current in the list; false when it is not listed.
    bool selectListedCriterion(qint64 key);

    DataGrid* dbgFamille = nullptr;
    Navigator* navFamille = nullptr;
    DataGrid* dbgFamilleCritere = nullptr;
    Navigator* navFamilleCritere = nullptr;
    QTableWidget* lstCritere = nullptr;

    bool hasUnsavedChanges() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void formClose() override;
    bool saveChanges() override;

private:
    bool hasFamily();
    void refreshCriteria();
    // Deletes the criteria with all their family links, then shows what remains.
    void deleteCriteria(const QList<qint64>& criteria);
};

} // namespace zetan
