#pragma once

#include "Sheet.h"

#include <QSize>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zetan {

class DataGrid;
struct DiagramControl;
class DiagramEditor;
class DiagramPanel;
class DiagramToolbar;
class Navigator;

// "Fonctions": the numbered functions of the study, the action verbs to word them, and
// the interaction diagram: the object of the study ("ObjetEtude") in the middle, one
// ellipse per environment element ("Mi" + key), one line per function ("F" + number).
// The drawing lives in the sheet until saved into the Diagramme table.
class TfrmListeFonction : public Sheet {
    Q_OBJECT
public:
    // The area the object's ellipse is centred in when the sheet creates it: the sheet is
    // built before it is shown, when its view has no size yet.
    static constexpr QSize zoneDessin{800, 360};

    explicit TfrmListeFonction(QWidget* parent = nullptr);

    // Rebuilds the verb tree from the parameter file (named categories and verbs).
    void ListeVerbe();
    // Loads the stored drawing and brings its ellipses up to date with the study.
    void OuvreDiagramme();
    // Stores the drawing in DI_DESSIN; false (reported) when it could not be stored.
    bool SauveDiagramme();
    // Saves the function row, the drawing, and the ellipse texts back into the object and
    // the environment elements, then tells the other sheets that the functions changed.
    // Stops at the first failure.
    bool SauverModif();
    bool hasUnsavedChanges() const override;
    // The drawing in its text form: what "Enregistrer" would store in DI_DESSIN.
    QByteArray recoveryState() const override;
    bool restoreRecoveryState(const QByteArray& state) override;

    // Relabels "ObjetEtude" with the object's designation (when the object sheet renames
    // it through the study events).
    void updateStudyObject();

    void btnAjouterClick();
    void btnSupprimerClick();
    void btnMonterClick();
    void btnDescendreClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    void redrawLink();
    void addBlock();
    // "Disposer": the environment ellipses evenly around the object's, as one undo step.
    void spreadAround();
    void addFreeText();
    void exportPicture();
    void selectLink(int row);
    void tvVerbeDblClick(QTreeWidgetItem* item);

    DiagramEditor* editor() const { return cadDessin; }
    DiagramToolbar* toolbar() const { return barreDessin; }
    // The block the drawing pop-up menu acts on, 0 when none.
    int cibleMenu() const;

    DataGrid* dbgFonction = nullptr;
    Navigator* navFonction = nullptr;
    QTreeWidget* tvVerbe = nullptr;
    QAction* actRecreerLien = nullptr;
    QAction* actAjouteBloc = nullptr;
    QAction* actAjouteTexte = nullptr;
    QAction* actImprimer = nullptr; // the toolbar's print preview
    QAction* actExporter = nullptr;
    QAction* actDisposer = nullptr;   // toolbar and drawing pop-up menu
    QMenu* mnuDessin = nullptr;       // the panel's pop-up menu
    QAction* actCopierFond = nullptr; // in it

protected:
    bool saveChanges() override;

private:
    int currentNumber() const;

    DiagramPanel* panDessin = nullptr;
    DiagramEditor* cadDessin = nullptr;    // the panel's
    DiagramToolbar* barreDessin = nullptr; // the panel's
    // The stored drawing could not be read: it is only replaced when the user agrees.
    bool dessinIllisible = false;
    // The drawing on screen came back from a copy kept against a crash: unsaved until stored.
    bool dessinRecupere = false;
};

} // namespace zetan
