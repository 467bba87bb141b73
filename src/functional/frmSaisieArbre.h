#pragma once

#include "Sheet.h"

#include <QSize>
#include <QVariant>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zetan {

struct DiagramControl;
class DiagramEditor;
class DiagramPanel;
class DiagramToolbar;
class RichTextEdit;
class TextFormatCommands;

// "Saisie arbre": one functional tree of the current Arbre row. The drawing holds a root
// block "Descriptif" carrying the tree's name and one block per function ("F" + number,
// "F2 : wording"); wordings changed on the drawing are written back into the functions
// when saving. The drawing is stored only by saving.
class TfrmSaisieArbre : public Sheet {
    Q_OBJECT
public:
    // Where a block added by "Ajouter une fonction" is centred while the canvas is not
    // shown yet and has no size of its own.
    static constexpr QSize zoneDessin{800, 330};

    // `nouveau`: the current Arbre row was just appended; its drawing gets one block per
    // function and the name gets the focus.
    explicit TfrmSaisieArbre(bool nouveau, QWidget* parent = nullptr);

    void btnAjouterFonctionClick();
    void btnAjouterToutesClick();
    void btnLienClick();
    void btnExporterClick();
    void btnImprimerClick();
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    void addBlock();
    void addFreeText();
    // "Disposer": the drawing laid out as a tree from its links, the root at the left.
    void layOut();
    // The function blocks follow the functions: codes, wordings, deleted ones struck.
    void followFunctions();
    // Leaving "Désignation :": the row is posted and the root block follows the name.
    void edtDesignationExit();
    // The canvas lost the focus: the root block's text becomes the tree's name.
    void cadDessinExit();

    bool hasUnsavedChanges() const override;
    // The tree's row: its drawing, description and fields are kept by the workspace.
    QByteArray recoveryState() const override;
    bool restoreRecoveryState(const QByteArray& state) override;

    DiagramEditor* editor() const { return cadDessin; }
    DiagramToolbar* toolbar() const { return barreDessin; }
    TextFormatCommands* formatTexte() const { return cmdTexte; }
    int cibleMenu() const;

    QLineEdit* edtDesignation = nullptr;
    RichTextEdit* edtDescription = nullptr;
    QComboBox* cbxFonction = nullptr;
    QAction* actAjouteBloc = nullptr;
    QAction* actAjouteTexte = nullptr;
    QAction* actDisposer = nullptr;
    QMenu* mnuDessin = nullptr;       // the panel's pop-up menu
    QAction* actCopierFond = nullptr; // in it

protected:
    bool saveChanges() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openDrawing();
    void fillFunctionList();
    // Writes the wordings of the function blocks back into Fonction.
    bool writeLabels();
    int insertBlock(const DiagramControl& bloc);

    // Whether the focus is going to that button of the sheet: a click on "Annuler" is no
    // leaving of a field to go on typing, and stores nothing; "Enregistrer" and "Valider"
    // store the row themselves, with one message when that fails.
    bool focusGoingTo(const QPushButton* bouton) const;
    // Leaving a field stored the row: "Annuler" takes that back.
    void noteStoredOnLeaving();
    // The name and description as the user last saved them (or found them).
    void rememberRow();

    bool nouveau;
    // A new tree no save has stored yet.
    bool jamaisEnregistre;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* btnEnregistrer = nullptr;
    QPushButton* btnValider = nullptr;
    // Since the last save, leaving a field stored the row with this AR_COMPTEUR.
    bool stockeEnPassant = false;
    QVariant cleLigne;
    QVariant nomEnregistre;
    QVariant descriptifEnregistre;
    DiagramPanel* panDessin = nullptr;
    DiagramEditor* cadDessin = nullptr;    // the panel's
    DiagramToolbar* barreDessin = nullptr; // the panel's
    TextFormatCommands* cmdTexte = nullptr;
    // The stored drawing could not be read: it is only replaced when the user agrees.
    bool dessinIllisible = false;
    // The blocks a new tree opens with are not stored yet, though nobody can undo them.
    bool miseEnPlace = false;
    bool dejaMontre = false;
    bool ecritLibelles = false; // the sheet is telling the others of the wordings it wrote
};

} // namespace zetan
