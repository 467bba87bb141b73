/*
 * Edits the current tblArbre row: a name, a rich-text description, and a drawing stored as text in
 * AR_DESSIN, where each study function can appear as a block carrying its key. Opening loads the
 * drawing, brings its blocks in line with the study's functions and, for a new tree, places a
 * block for each function not yet drawn. The undo history is then cleared. The name field and the
 * drawing's root block are kept in step when either loses focus, and a post made then is
 * remembered so Annuler can undo it. Saving stores the drawing and then writes the block wordings
 * back as function names, announcing that through functionsChanged.
 */
#include "frmSaisieArbre.h"

#include "ArbreDessin.h"
#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "DiagramPanel.h"
#include "DiagramToolbar.h"
#include "FailureScope.h"
#include "FieldBindings.h"
#include "FileNames.h"
#include "FonctionLien.h"
#include "G_Code.h"
#include "Prompts.h"
#include "RichTextBinding.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TextFormatCommands.h"
#include "TitleBand.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zetan {

namespace {
// Field names of the tree and function tables used throughout the sheet.
const QString arNom = QStringLiteral("AR_NOM");
const QString arDessin = QStringLiteral("AR_DESSIN");
const QString arCompteur = QStringLiteral("AR_COMPTEUR");
const QString arDescriptif = QStringLiteral("AR_DESCRIPTIF");
const QString feNom = QStringLiteral("FE_NOM");

QList<ArbreDessin::Fonction> fonctionsDeLEtude() {
    // The study's functions in number order as key, number and name; both the refresh of the
    // drawing and the search for undrawn functions use this list.
    QList<ArbreDessin::Fonction> fonctions;
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        fonctions.append({f.key, f.number, f.name});
    return fonctions;
}

// The keys of the functions the drawing shows (gone ones left out).
QSet<qint64> clesDessinees(const DiagramModel& model,
                           const QList<ArbreDessin::Fonction>& fonctions) {
    QSet<qint64> cles;
    // Blocks whose key is zero are not counted as drawn functions.
    for (const ArbreDessin::BlocFonction& b :
         ArbreDessin::blocsFonctions(model.controls(), fonctions))
        if (b.cle)
            cles.insert(b.cle);
    return cles;
}

// Where the blocks of the drawing stand; a new tree keeps the root's place for it.
QRectF placeOccupee(const DiagramModel& model) {
    // The united rect starts empty, so the first block's rect becomes the area. With no block and
    // no root, the area is the root's future rect at (10,10), and the added column goes to its
    // right.
    QRectF occupe;
    for (int i = 0; i < model.blockCount(); ++i)
        occupe = occupe.united(model.blockAt(i)->rect);
    if (!model.findBlock(ArbreDessin::racine))
        occupe = occupe.united(QRectF(QPointF(10, 10), ArbreDessin::tailleOuverture));
    return occupe;
}

DiagramControl blocDe(const ArbreDessin::Fonction& f, const QRectF& place) {
    DiagramControl bloc = ArbreDessin::blocFonction(f.numero, f.nom, place);
    // The block shows the function's number and name, and its ref carries the function's key.
    bloc.ref = ArbreDessin::reference(f.cle);
    return bloc;
}

// A file name proposed from the tree's name, made fit as every proposed name is.
QString nomFichier(const QString& nom) {
    // A blank or whitespace-only name proposes "Arbre"; any other name goes through safeFileName.
    return nom.trimmed().isEmpty() ? QStringLiteral("Arbre") : safeFileName(nom);
}
} // namespace

TfrmSaisieArbre::TfrmSaisieArbre(bool nouveau, QWidget* parent)
    : Sheet(parent), nouveau(nouveau), jamaisEnregistre(nouveau) {
    setObjectName(QStringLiteral("frmSaisieArbre"));
    setWindowTitle(QStringLiteral("Saisie arbre"));
    TdmdDatas& d = dmdDatas();
    // Function edits made elsewhere refill the number list and refresh the blocks; this sheet's
    // own emit in saveChanges reaches this handler too.
    connect(&d.events, &StudyEvents::functionsChanged, this, [this] {
        fillFunctionList();
        followFunctions();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Saisie arbre fonctionnel"), this));

    // The drawing and its toolbar, the tree's own commands first.
    panDessin = new DiagramPanel(this);
    cadDessin = panDessin->editor();
    barreDessin = panDessin->toolbar();
    barreDessin->printAction()->setVisible(false); // "Imprimer" is in the bottom bar
    actAjouteBloc = panDessin->addCommand(QStringLiteral("actAjouteBloc"), QStringLiteral("Bloc"),
                                          QStringLiteral("Ajoute un bloc"));
    connect(actAjouteBloc, &QAction::triggered, this, [this] { addBlock(); });
    actAjouteTexte =
        panDessin->addCommand(QStringLiteral("actAjouteTexte"), QStringLiteral("Texte"),
                              QStringLiteral("Ajoute un texte libre"));
    connect(actAjouteTexte, &QAction::triggered, this, [this] { addFreeText(); });
    actDisposer = panDessin->addCommand(QStringLiteral("actDisposer"), QStringLiteral("Disposer"),
                                        QStringLiteral("Dispose l'arbre à partir de ses liens"));
    connect(actDisposer, &QAction::triggered, this, [this] { layOut(); });
    // The drawing takes the sheet's whole height; the tree's name, description and commands
    // stand in a column at its right.
    auto* corps = new QHBoxLayout;
    layout->addLayout(corps, 1);
    corps->addWidget(panDessin, 1);
    auto* panFiche = new QWidget(this);
    panFiche->setObjectName(QStringLiteral("panFiche"));
    panFiche->setFixedWidth(290);
    corps->addWidget(panFiche);
    auto* colonne = new QVBoxLayout(panFiche);
    colonne->setContentsMargins(0, 0, 0, 0);
    // When the drawing loses focus, the root block's text is carried back into the tree's name.
    connect(cadDessin, &DiagramEditor::focusLost, this, [this] { cadDessinExit(); });

    mnuDessin = panDessin->menu();
    actCopierFond = panDessin->copyFillAction();

    // The tree's name and description.
    auto* lblDesignation = new QLabel(QStringLiteral("Désignation :"), panFiche);
    edtDesignation = new QLineEdit(panFiche);
    edtDesignation->setObjectName(QStringLiteral("edtDesignation"));
    edtDesignation->setAccessibleName(QStringLiteral("Désignation"));
    edtDesignation->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Arbre"), QStringLiteral("AR_NOM")));
    lblDesignation->setBuddy(edtDesignation);
    bindLineEdit(edtDesignation, &d.tblArbre, arNom);
    // The sheet watches the name field for focus loss in eventFilter.
    edtDesignation->installEventFilter(this);
    colonne->addWidget(lblDesignation);
    colonne->addWidget(edtDesignation);

    auto* lblDescription = new QLabel(QStringLiteral("Description :"), panFiche);
    edtDescription = new RichTextEdit(panFiche);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setAccessibleName(QStringLiteral("Description"));
    edtDescription->setMinimumHeight(100);
    lblDescription->setBuddy(edtDescription);
    bindRichTextEdit(edtDescription, &d.tblArbre, arDescriptif);
    cmdTexte = new TextFormatCommands(this);
    cmdTexte->setEditor(edtDescription);
    // A text-only tool button drops the ellipsis unless the icon text keeps it.
    cmdTexte->fontAction()->setIconText(cmdTexte->fontAction()->text());
    QToolBar* barreTexte = cmdTexte->createToolBar(panFiche);
    barreTexte->setObjectName(QStringLiteral("barreTexte"));
    barreTexte->setToolButtonStyle(Qt::ToolButtonTextOnly);
    colonne->addWidget(lblDescription);
    colonne->addWidget(barreTexte);
    colonne->addWidget(edtDescription, 1);

    // Builds a push button in the right-hand column with the same tooltip, status tip and
    // accessible text, runs the action on click and adds it to the given row.
    auto bouton = [panFiche, this](QBoxLayout* ligne, const QString& texte, const QString& aide,
                                   const char* nom, std::function<void()> action) {
        auto* b = new QPushButton(texte, panFiche);
        b->setObjectName(QLatin1String(nom));
        b->setToolTip(aide);
        b->setStatusTip(aide);
        b->setAccessibleName(texte);
        b->setAccessibleDescription(aide);
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        ligne->addWidget(b);
        return b;
    };

    // The functions to place, the links and the drawing's outputs.
    auto* ligneFonction = new QHBoxLayout;
    colonne->addLayout(ligneFonction);
    cbxFonction = new QComboBox(panFiche);
    cbxFonction->setObjectName(QStringLiteral("cbxFonction"));
    cbxFonction->setAccessibleName(QStringLiteral("Numéro de la fonction"));
    cbxFonction->setToolTip(QStringLiteral("Numéro de la fonction à ajouter"));
    cbxFonction->setPlaceholderText(QStringLiteral("N°"));
    cbxFonction->setMinimumContentsLength(4);
    ligneFonction->addWidget(cbxFonction);
    bouton(ligneFonction, QStringLiteral("Ajouter une fonction"),
           QStringLiteral("Ajoute au diagramme la fonction choisie"), "btnAjouterFonction",
           [this] { btnAjouterFonctionClick(); });
    auto* ligneToutes = new QHBoxLayout;
    colonne->addLayout(ligneToutes);
    bouton(ligneToutes, QStringLiteral("Ajouter toutes les fonctions"),
           QStringLiteral("Ajoute au diagramme les fonctions qui n'y sont pas"), "btnAjouterToutes",
           [this] { btnAjouterToutesClick(); });
    bouton(ligneToutes, QStringLiteral("Lien"), QStringLiteral("Ajoute un lien"), "btnLien",
           [this] { btnLienClick(); });
    auto* ligneSorties = new QHBoxLayout;
    colonne->addLayout(ligneSorties);
    bouton(ligneSorties, QStringLiteral("Exporter"), QStringLiteral("Exporte le diagramme"),
           "btnExporter", [this] { btnExporterClick(); });
    bouton(ligneSorties, QStringLiteral("Imprimer"), QStringLiteral("Imprime le diagramme"),
           "btnImprimer", [this] { btnImprimerClick(); });

    auto* ligneFin = new QHBoxLayout;
    colonne->addSpacing(8);
    colonne->addLayout(ligneFin);
    const SheetButtons::EditButtons fin =
        SheetButtons::in(this, ligneFin)
            .addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                   [this] { btnAnnulerClick(); });
    btnEnregistrer = fin.save;
    btnValider = fin.validate;
    btnAnnuler = fin.cancel;

    // The number list is filled before the drawing is opened. Only an existing tree has stored
    // values to snapshot; for a new one cleLigne stays null until a post on leaving a field.
    fillFunctionList();
    openDrawing();
    if (!nouveau)
        rememberRow();
}

// Snapshot of the stored key, name and description that Annuler puts back. Nothing has been stored
// by leaving a field since then, so stockeEnPassant is reset.
void TfrmSaisieArbre::rememberRow() {
    const Dataset& arbre = dmdDatas().tblArbre;
    cleLigne = arbre.value(arCompteur);
    nomEnregistre = arbre.value(arNom);
    descriptifEnregistre = arbre.value(arDescriptif);
    stockeEnPassant = false;
}

// Lets a focus-loss handler tell whether the click that took the focus went to the given button.
bool TfrmSaisieArbre::focusGoingTo(const QPushButton* bouton) const {
    // The widget taking the focus is already the application's focus widget when the
    // one losing it hears of it.
    return bouton && QApplication::focusWidget() == bouton;
}

// Records that a post happened outside Enregistrer and Valider, and reads the row's key after that
// post so Annuler can find the row again.
void TfrmSaisieArbre::noteStoredOnLeaving() {
    stockeEnPassant = true;
    cleLigne = dmdDatas().tblArbre.value(arCompteur);
}

void TfrmSaisieArbre::fillFunctionList() {
    // The choice is kept across the refill by its number; if that number is gone, findData gives
    // -1 and nothing stays selected.
    const QVariant choisi = cbxFonction->currentData();
    cbxFonction->clear();
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        cbxFonction->addItem(QString::number(f.number), f.number);
    cbxFonction->setCurrentIndex(choisi.isValid() ? cbxFonction->findData(choisi) : -1);
}

int TfrmSaisieArbre::insertBlock(const DiagramControl& bloc) {
    // A name taken by another kind of control leaves that block out, with a message.
    QString erreur;
    // On refusal the document's reason is shown and 0 is returned, which callers read as "no
    // block".
    const std::optional<int> id = cadDessin->document()->insert(bloc, &erreur);
    if (!id)
        prompts().error(erreur);
    return id.value_or(0);
}

void TfrmSaisieArbre::openDrawing() {
    DiagramDocument* document = cadDessin->document();
    const QVariant dessin = dmdDatas().tblArbre.value(arDessin);
    QString erreur;
    // An empty stored drawing loads nothing. A failed load sets dessinIllisible, and saveChanges
    // then asks before overwriting the stored text.
    if (!dessin.toString().isEmpty() && !document->loadText(dessin.toString(), &erreur)) {
        dessinIllisible = true;
        prompts().error(QStringLiteral("Le dessin enregistré de l'arbre ne peut pas être lu ; "
                                       "il sera conservé tant que vous ne le remplacez pas.\n") +
                        erreur);
    }

    // The blocks show the functions' present codes and wordings; those of deleted functions
    // are struck through. An old drawing's blocks get their function's key here.
    const QList<ArbreDessin::Fonction> fonctions = fonctionsDeLEtude();
    QString refus;
    // A refused refresh is reported but opening goes on with the drawing as loaded.
    if (!document->change(ArbreDessin::miseAJour(cadDessin->model(), fonctions),
                          QStringLiteral("Suivre les fonctions"), &refus))
        prompts().error(refus);

    if (nouveau) {
        const QSet<qint64> dessinees = clesDessinees(cadDessin->model(), fonctions);
        QList<ArbreDessin::Fonction> manquantes;
        for (const ArbreDessin::Fonction& f : fonctions)
            if (!dessinees.contains(f.cle))
                manquantes.append(f);
        // One place per undrawn function: with three missing, colonneAjout returns three rects and
        // block k takes places[k]. miseEnPlace marks the sheet unsaved even though the undo stack
        // is cleared below.
        const QList<QRectF> places = ArbreDessin::colonneAjout(
            placeOccupee(cadDessin->model()), int(manquantes.size()), ArbreDessin::tailleOuverture);
        for (int k = 0; k < manquantes.size(); ++k)
            if (insertBlock(blocDe(manquantes[k], places[k])))
                miseEnPlace = true;
    }
    // What the sheet set up on opening is not the user's to undo.
    document->undoStack()->clear();
}

void TfrmSaisieArbre::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
    // The setup below runs on the first show only.
    if (dejaMontre)
        return;
    dejaMontre = true;
    // A new tree starts with its name.
    QTimer::singleShot(0, this, [this] {
        if (nouveau)
            edtDesignation->setFocus();
    });
}

bool TfrmSaisieArbre::eventFilter(QObject* watched, QEvent* event) {
    // Focus loss stores nothing while closing or when it goes to Annuler, so cancelling does not
    // first save the name.
    if (watched == edtDesignation && event->type() == QEvent::FocusOut && !isClosing() &&
        !focusGoingTo(btnAnnuler))
        edtDesignationExit();
    return Sheet::eventFilter(watched, event);
}

void TfrmSaisieArbre::edtDesignationExit() {
    Dataset& arbre = dmdDatas().tblArbre;
    // Enregistrer and Valider store the name through saveChanges. Otherwise the row is posted
    // here, and a failed post leaves the root block unchanged. enAttente is read before the post,
    // which ends the editing.
    if (!focusGoingTo(btnEnregistrer) && !focusGoingTo(btnValider)) {
        const bool enAttente = arbre.isEditing();
        if (!G_Code::PostIfEditing(arbre))
            return;
        if (enAttente)
            noteStoredOnLeaving();
    }
    const QString nom = arbre.value(arNom).toString();
    // The root block takes the name; if the drawing has no root, one is inserted carrying it.
    if (const DiagramControl* racine = cadDessin->model().findBlock(ArbreDessin::racine))
        cadDessin->document()->setText(racine->id, nom);
    else
        insertBlock(ArbreDessin::blocRacine(nom));
}

void TfrmSaisieArbre::cadDessinExit() {
    // The same guards as for the name field: nothing is carried while closing or on the way to
    // Annuler.
    if (isClosing() || focusGoingTo(btnAnnuler))
        return;
    const DiagramControl* racine = cadDessin->model().findBlock(ArbreDessin::racine);
    if (!racine)
        return;
    Dataset& arbre = dmdDatas().tblArbre;
    const QString nom = racine->text.text;
    // If the root text already equals the name and the row is not being edited, there is nothing
    // to store.
    if (arbre.value(arNom).toString() == nom && !arbre.isEditing())
        return;
    // A refusal is shown and the name stays typed, to be stored by the next save.
    if (!arbre.setValue(arNom, nom, this))
        return;
    // "Enregistrer" and "Valider" store it with the drawing.
    if (!focusGoingTo(btnEnregistrer) && !focusGoingTo(btnValider) && arbre.post())
        noteStoredOnLeaving();
}

void TfrmSaisieArbre::btnAjouterFonctionClick() {
    // No number chosen: the user is told and focus returns to the list.
    if (cbxFonction->currentIndex() < 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner une fonction !"));
        cbxFonction->setFocus();
        return;
    }
    const int numero = cbxFonction->currentData().toInt();
    const std::optional<StudyQueries::StudyFunction> fonction =
        StudyQueries::functionNumbered(numero);
    // A function counts as present if its key is drawn, or if a control already bears the name
    // FonctionLien gives that number.
    if (fonction &&
        (clesDessinees(cadDessin->model(), fonctionsDeLEtude()).contains(fonction->key) ||
         cadDessin->model().findControl(FonctionLien::nomFonction(numero)))) {
        prompts().message(QStringLiteral("Cette fonction a déjà été ajoutée au diagramme !"));
        return;
    }
    if (!fonction) {
        // Deleted since the list was read.
        fillFunctionList();
        return;
    }
    // The canvas size is used only when it is visible and at least tailleAjout in both directions;
    // otherwise zoneDessin is used. The new block is centred in that area.
    QSizeF zone = cadDessin->canvasSize();
    if (!cadDessin->isVisible() || zone.width() < ArbreDessin::tailleAjout.width() ||
        zone.height() < ArbreDessin::tailleAjout.height())
        zone = zoneDessin;
    const QRectF place(ArbreDessin::centre(zone, ArbreDessin::tailleAjout),
                       ArbreDessin::tailleAjout);
    if (const int id = insertBlock(blocDe({fonction->key, numero, fonction->name}, place))) {
        cadDessin->selectNone();
        // The new block ends up as the only selection.
        cadDessin->select(id);
    }
}

void TfrmSaisieArbre::btnAjouterToutesClick() {
    const QList<ArbreDessin::Fonction> fonctions = fonctionsDeLEtude();
    const QSet<qint64> dessinees = clesDessinees(cadDessin->model(), fonctions);
    QList<ArbreDessin::Fonction> manquantes;
    for (const ArbreDessin::Fonction& f : fonctions)
        if (!dessinees.contains(f.cle))
            manquantes.append(f);
    // With every function already drawn, nothing is added and no empty undo step is made.
    if (manquantes.isEmpty())
        return;
    // In a column at the right of what is drawn, in the functions' order: beside the root
    // of a new tree, as its children would stand.
    const QList<QRectF> places = ArbreDessin::colonneAjout(
        placeOccupee(cadDessin->model()), int(manquantes.size()), ArbreDessin::tailleAjout);
    // The insertions form one macro, so a single undo removes every block just added.
    QUndoStack* pile = cadDessin->document()->undoStack();
    pile->beginMacro(QStringLiteral("Ajouter toutes les fonctions"));
    for (int k = 0; k < manquantes.size(); ++k)
        insertBlock(blocDe(manquantes[k], places[k]));
    pile->endMacro();
}

void TfrmSaisieArbre::layOut() {
    cadDessin->commitTextEdit();
    const DiagramControl* racine = cadDessin->model().findBlock(ArbreDessin::racine);
    QString erreur;
    // The layout starts from the root's id, or 0 when the drawing has no root; a refusal shows its
    // reason.
    if (!cadDessin->document()->layOutTree(racine ? racine->id : 0, QStringLiteral("Disposer"),
                                           &erreur))
        prompts().error(erreur);
}

void TfrmSaisieArbre::followFunctions() {
    // The wordings this sheet just wrote come from the drawing as the user typed them.
    if (ecritLibelles)
        return;
    QString erreur;
    if (!cadDessin->document()->change(
            ArbreDessin::miseAJour(cadDessin->model(), fonctionsDeLEtude()),
            QStringLiteral("Suivre les fonctions"), &erreur))
        prompts().error(erreur);
}

void TfrmSaisieArbre::btnLienClick() {
    // A right-angle line with no ends yet that must be connected; beginInsert lets the user place
    // it.
    DiagramControl lien = DiagramControl::line(ControlKind::RightAngleLine, {}, {});
    lien.requiresConnection = true;
    cadDessin->beginInsert(lien);
}

void TfrmSaisieArbre::addBlock() {
    // A 120 by 60 block handed to beginInsert for the user to place.
    cadDessin->beginInsert(DiagramControl::block(QRectF(0, 0, 120, 60)));
}

void TfrmSaisieArbre::addFreeText() {
    const std::optional<QString> texte =
        prompts().inputText(QStringLiteral("Ajout texte"), QStringLiteral("Texte : "), QString());
    // No result means the dialog was dismissed; an empty text is still inserted as a block.
    if (!texte)
        return;
    cadDessin->selectNone();
    DiagramControl bloc = DiagramControl::textBlock(QRectF(20, 20, 120, 40), *texte);
    bloc.text.hAlign = HAlign::Centre;
    bloc.text.vAlign = VAlign::Centre;
    if (const int id = insertBlock(bloc))
        cadDessin->select(id);
}

void TfrmSaisieArbre::btnExporterClick() {
    // A text being typed in a block is committed first so the export shows it; the same holds for
    // printing.
    cadDessin->commitTextEdit();
    const QString nom = nomFichier(dmdDatas().tblArbre.value(arNom).toString());
    // The proposed file is the tree's fitted name with ".bmp" in the documents folder.
    panDessin->exportPicture(QStringLiteral("Exporter le diagramme"),
                             QDir(G_Code::DocumentsFolder).filePath(nom + QStringLiteral(".bmp")),
                             DiagramEditor::Placement::Trimmed, 3);
}

void TfrmSaisieArbre::btnImprimerClick() {
    cadDessin->commitTextEdit();
    cadDessin->printPreview();
}

bool TfrmSaisieArbre::hasUnsavedChanges() const {
    // Blocks placed on opening, a row in edit, an open block-text editor or undo steps since the
    // last save each count as unsaved.
    return miseEnPlace || dmdDatas().tblArbre.isEditing() || cadDessin->textEditor() ||
           !cadDessin->document()->undoStack()->isClean();
}

QByteArray TfrmSaisieArbre::recoveryState() const {
    return recoveryRowLine(dmdDatas().tblArbre);
}

bool TfrmSaisieArbre::restoreRecoveryState(const QByteArray& state) {
    // Recovery only checks that the saved row id is the current tree row; a missing or different
    // id is refused with a message.
    const std::optional<qint64> id = recoveredRowId(state);
    if (!id || dmdDatas().tblArbre.currentRowId() != *id) {
        prompts().error(QStringLiteral("L'arbre récupéré ne correspond à aucun arbre de l'étude."));
        return false;
    }
    return true;
}

bool TfrmSaisieArbre::saveChanges() {
    cadDessin->commitTextEdit();
    Dataset& arbre = dmdDatas().tblArbre;
    // Declining to replace an unreadable stored drawing reports that it was kept and fails the
    // save, leaving the stored text as it was.
    if (dessinIllisible && !prompts().question(QStringLiteral(
                               "Le dessin enregistré de l'arbre ne pouvait pas être "
                               "lu. Voulez-vous le remplacer par le dessin affiché ?"))) {
        FailureScope::report(QStringLiteral("Le dessin enregistré de l'arbre a été conservé."));
        return false;
    }
    // The name and the description go with the drawing; a refused row stays typed.
    if (!arbre.setValue(arDessin, cadDessin->document()->saveText(), this) || !arbre.post())
        return false;
    // Once the row is stored, the snapshot and clean marks are reset before the labels are
    // written, so a label failure still leaves the tree saved and only fails the call.
    jamaisEnregistre = false;
    rememberRow();
    dessinIllisible = false;
    miseEnPlace = false;
    cadDessin->document()->undoStack()->setClean();
    if (!writeLabels())
        return false;
    // While ecritLibelles is set, followFunctions skips refreshing the blocks from the names just
    // written; the number list is still refilled.
    ecritLibelles = true;
    emit dmdDatas().events.functionsChanged();
    ecritLibelles = false;
    return true;
}

bool TfrmSaisieArbre::writeLabels() {
    Dataset& fonction = dmdDatas().tblFonction;
    if (!G_Code::PostIfEditing(fonction))
        return false;
    TdmdDatas::setIndexName(fonction, QStringLiteral("IDX_NUMERO"));
    const QString feCompteur = QStringLiteral("FE_COMPTEUR");
    // The function table's current row is remembered and found again after the refresh, so its
    // position does not move under other views.
    const QVariant courant = fonction.value(feCompteur);
    const QMap<qint64, QString> libelles =
        ArbreDessin::libellesFonctions(cadDessin->model(), fonctionsDeLEtude());
    for (auto it = libelles.cbegin(); it != libelles.cend(); ++it) {
        // Functions that cannot be located, or whose name already matches the block, are skipped.
        // The first failed set or post cancels that row and stops, and names written earlier stay
        // stored.
        if (!fonction.locate(feCompteur, it.key()) ||
            fonction.value(feNom).toString() == it.value())
            continue;
        if (!fonction.setValue(feNom, it.value()) || !fonction.post()) {
            fonction.cancel();
            return false;
        }
    }
    // The result reports the refresh; relocating the remembered row does not change it.
    const bool lu = fonction.refresh();
    if (!courant.isNull())
        fonction.locate(feCompteur, courant);
    return lu;
}

void TfrmSaisieArbre::btnEnregistrerClick() {
    save();
}

void TfrmSaisieArbre::btnValiderClick() {
    validate();
}

void TfrmSaisieArbre::btnAnnulerClick() {
    // A name or description not yet saved is dropped rather than left pending in the shared
    // table (a new tree whose name was never left goes with it).
    Dataset& arbre = dmdDatas().tblArbre;
    // Typed but unposted edits are dropped, including a new tree whose name field was never left.
    arbre.cancel(this);
    // What leaving a field stored since the last save goes too: a new tree never saved
    // is removed, a tree opened gets back its saved name and description.
    if (stockeEnPassant && !cleLigne.isNull() && arbre.locate(arCompteur, cleLigne)) {
        // A tree never saved is removed. An opened tree's name and description go back to the
        // snapshot, and if that fails the edit is cancelled.
        if (jamaisEnregistre)
            (void)arbre.remove(); // a refusal is reported and the row stays
        else if (!(arbre.setValue(arNom, nomEnregistre, this) &&
                   arbre.setValue(arDescriptif, descriptifEnregistre, this) && arbre.post()))
            arbre.cancel(this);
    }
    // The sheet closes whether or not the restore succeeded.
    closeSheet();
}

int TfrmSaisieArbre::cibleMenu() const {
    // Reports the panel's current menu target.
    return panDessin->menuTarget();
}

} // namespace zetan
