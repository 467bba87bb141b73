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
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zetan {

namespace {
const QString arNom = QStringLiteral("AR_NOM");
const QString arDessin = QStringLiteral("AR_DESSIN");
const QString arCompteur = QStringLiteral("AR_COMPTEUR");
const QString arDescriptif = QStringLiteral("AR_DESCRIPTIF");
const QString feNumero = QStringLiteral("FE_NUMERO");
const QString feNom = QStringLiteral("FE_NOM");

// A file name proposed from the tree's name, made fit as every proposed name is.
QString nomFichier(const QString& nom) {
    return nom.trimmed().isEmpty() ? QStringLiteral("Arbre") : safeFileName(nom);
}
} // namespace

TfrmSaisieArbre::TfrmSaisieArbre(bool nouveau, QWidget* parent)
    : Sheet(parent), nouveau(nouveau), jamaisEnregistre(nouveau) {
    setObjectName(QStringLiteral("frmSaisieArbre"));
    setWindowTitle(QStringLiteral("Saisie arbre"));
    TdmdDatas& d = dmdDatas();
    connect(&d.events, &StudyEvents::functionsChanged, this, [this] { fillFunctionList(); });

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
    layout->addWidget(panDessin, 1);
    connect(cadDessin, &DiagramEditor::focusLost, this, [this] { cadDessinExit(); });

    mnuDessin = panDessin->menu();
    actCopierFond = panDessin->copyFillAction();

    // The tree's name and description.
    auto* fiche = new QGridLayout;
    layout->addLayout(fiche);
    auto* lblDesignation = new QLabel(QStringLiteral("Désignation :"), this);
    edtDesignation = new QLineEdit(this);
    edtDesignation->setObjectName(QStringLiteral("edtDesignation"));
    edtDesignation->setAccessibleName(QStringLiteral("Désignation"));
    edtDesignation->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Arbre"), QStringLiteral("AR_NOM")));
    lblDesignation->setBuddy(edtDesignation);
    bindLineEdit(edtDesignation, &d.tblArbre, arNom);
    edtDesignation->installEventFilter(this);
    fiche->addWidget(lblDesignation, 0, 0);
    fiche->addWidget(edtDesignation, 0, 1);

    auto* lblDescription = new QLabel(QStringLiteral("Description :"), this);
    edtDescription = new RichTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setAccessibleName(QStringLiteral("Description"));
    // Room for the four format buttons beside it; the canvas takes the rest.
    edtDescription->setFixedHeight(100);
    lblDescription->setBuddy(edtDescription);
    bindRichTextEdit(edtDescription, &d.tblArbre, arDescriptif);
    cmdTexte = new TextFormatCommands(this);
    cmdTexte->setEditor(edtDescription);
    // A text-only tool button drops the ellipsis unless the icon text keeps it.
    cmdTexte->fontAction()->setIconText(cmdTexte->fontAction()->text());
    QToolBar* barreTexte = cmdTexte->createToolBar(this);
    barreTexte->setObjectName(QStringLiteral("barreTexte"));
    barreTexte->setOrientation(Qt::Vertical);
    barreTexte->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fiche->addWidget(lblDescription, 1, 0, Qt::AlignTop);
    fiche->addWidget(edtDescription, 1, 1);
    fiche->addWidget(barreTexte, 1, 2, Qt::AlignTop);
    fiche->setColumnStretch(1, 1);

    auto bouton = [this](QBoxLayout* ligne, const QString& texte, const QString& aide,
                         const char* nom, std::function<void()> action) {
        auto* b = new QPushButton(texte, this);
        b->setObjectName(QLatin1String(nom));
        b->setToolTip(aide);
        b->setStatusTip(aide);
        b->setAccessibleName(texte);
        b->setAccessibleDescription(aide);
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        ligne->addWidget(b);
        return b;
    };
    // The sheet's own buttons stand beside the name and the description, where the
    // window's width leaves them room.
    auto* colonneBoutons = new QVBoxLayout;
    fiche->addLayout(colonneBoutons, 0, 3, 2, 1);
    const SheetButtons::EditButtons fin =
        SheetButtons::in(this, colonneBoutons)
            .addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                   [this] { btnAnnulerClick(); });
    btnEnregistrer = fin.save;
    btnValider = fin.validate;
    btnAnnuler = fin.cancel;
    colonneBoutons->addStretch();

    // The functions to place and the drawing's outputs.
    auto* ligneFonctions = new QHBoxLayout;
    layout->addLayout(ligneFonctions);
    cbxFonction = new QComboBox(this);
    cbxFonction->setObjectName(QStringLiteral("cbxFonction"));
    cbxFonction->setAccessibleName(QStringLiteral("Numéro de la fonction"));
    cbxFonction->setToolTip(QStringLiteral("Numéro de la fonction à ajouter"));
    cbxFonction->setPlaceholderText(QStringLiteral("N°"));
    cbxFonction->setMinimumContentsLength(4);
    ligneFonctions->addWidget(cbxFonction);
    bouton(ligneFonctions, QStringLiteral("Ajouter une fonction"),
           QStringLiteral("Ajoute au diagramme la fonction choisie"), "btnAjouterFonction",
           [this] { btnAjouterFonctionClick(); });
    bouton(ligneFonctions, QStringLiteral("Ajouter toutes les fonctions"),
           QStringLiteral("Ajoute au diagramme les fonctions qui n'y sont pas"), "btnAjouterToutes",
           [this] { btnAjouterToutesClick(); });
    bouton(ligneFonctions, QStringLiteral("Lien"), QStringLiteral("Ajoute un lien"), "btnLien",
           [this] { btnLienClick(); });
    ligneFonctions->addStretch();
    bouton(ligneFonctions, QStringLiteral("Exporter"), QStringLiteral("Exporte le diagramme"),
           "btnExporter", [this] { btnExporterClick(); });
    bouton(ligneFonctions, QStringLiteral("Imprimer"), QStringLiteral("Imprime le diagramme"),
           "btnImprimer", [this] { btnImprimerClick(); });

    fillFunctionList();
    openDrawing();
    if (!nouveau)
        rememberRow();
}

void TfrmSaisieArbre::rememberRow() {
    const Dataset& arbre = dmdDatas().tblArbre;
    cleLigne = arbre.value(arCompteur);
    nomEnregistre = arbre.value(arNom);
    descriptifEnregistre = arbre.value(arDescriptif);
    stockeEnPassant = false;
}

bool TfrmSaisieArbre::focusGoingTo(const QPushButton* bouton) const {
    // The widget taking the focus is already the application's focus widget when the
    // one losing it hears of it.
    return bouton && QApplication::focusWidget() == bouton;
}

void TfrmSaisieArbre::noteStoredOnLeaving() {
    stockeEnPassant = true;
    cleLigne = dmdDatas().tblArbre.value(arCompteur);
}

void TfrmSaisieArbre::fillFunctionList() {
    const QVariant choisi = cbxFonction->currentData();
    cbxFonction->clear();
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        cbxFonction->addItem(QString::number(f.number), f.number);
    cbxFonction->setCurrentIndex(choisi.isValid() ? cbxFonction->findData(choisi) : -1);
}

int TfrmSaisieArbre::insertBlock(const DiagramControl& bloc) {
    // A name taken by another kind of control leaves that block out, with a message.
    QString erreur;
    const std::optional<int> id = cadDessin->document()->insert(bloc, &erreur);
    if (!id)
        prompts().error(erreur);
    return id.value_or(0);
}

void TfrmSaisieArbre::openDrawing() {
    DiagramDocument* document = cadDessin->document();
    const QVariant dessin = dmdDatas().tblArbre.value(arDessin);
    QString erreur;
    if (!dessin.toString().isEmpty() && !document->loadText(dessin.toString(), &erreur)) {
        dessinIllisible = true;
        prompts().error(QStringLiteral("Le dessin enregistré de l'arbre ne peut pas être lu ; "
                                       "il sera conservé tant que vous ne le remplacez pas.\n") +
                        erreur);
    }

    // The blocks show the functions' present wordings.
    const QList<StudyQueries::StudyFunction> fonctions = StudyQueries::functionsByNumber();
    for (const StudyQueries::StudyFunction& f : fonctions) {
        if (const DiagramControl* bloc =
                cadDessin->model().findBlock(FonctionLien::nomFonction(f.number)))
            document->setText(bloc->id, ArbreDessin::texteFonction(f.number, f.name));
    }

    if (nouveau) {
        for (int k = 0; k < fonctions.size(); ++k) {
            const StudyQueries::StudyFunction& f = fonctions[k];
            if (cadDessin->model().findControl(FonctionLien::nomFonction(f.number)))
                continue;
            const QRectF place(ArbreDessin::cascade(k), ArbreDessin::tailleOuverture);
            if (insertBlock(ArbreDessin::blocFonction(f.number, f.name, place)))
                miseEnPlace = true;
        }
    }
    // What the sheet set up on opening is not the user's to undo.
    document->undoStack()->clear();
}

void TfrmSaisieArbre::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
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
    if (watched == edtDesignation && event->type() == QEvent::FocusOut && !isClosing() &&
        !focusGoingTo(btnAnnuler))
        edtDesignationExit();
    return Sheet::eventFilter(watched, event);
}

void TfrmSaisieArbre::edtDesignationExit() {
    Dataset& arbre = dmdDatas().tblArbre;
    if (!focusGoingTo(btnEnregistrer) && !focusGoingTo(btnValider)) {
        const bool enAttente = arbre.isEditing();
        if (!G_Code::PostIfEditing(arbre))
            return;
        if (enAttente)
            noteStoredOnLeaving();
    }
    const QString nom = arbre.value(arNom).toString();
    if (const DiagramControl* racine = cadDessin->model().findBlock(ArbreDessin::racine))
        cadDessin->document()->setText(racine->id, nom);
    else
        insertBlock(ArbreDessin::blocRacine(nom));
}

void TfrmSaisieArbre::cadDessinExit() {
    if (isClosing() || focusGoingTo(btnAnnuler))
        return;
    const DiagramControl* racine = cadDessin->model().findBlock(ArbreDessin::racine);
    if (!racine)
        return;
    Dataset& arbre = dmdDatas().tblArbre;
    const QString nom = racine->text.text;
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
    if (cbxFonction->currentIndex() < 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner une fonction !"));
        cbxFonction->setFocus();
        return;
    }
    const int numero = cbxFonction->currentData().toInt();
    if (cadDessin->model().findControl(FonctionLien::nomFonction(numero))) {
        prompts().message(QStringLiteral("Cette fonction a déjà été ajoutée au diagramme !"));
        return;
    }
    const std::optional<StudyQueries::StudyFunction> fonction =
        StudyQueries::functionNumbered(numero);
    if (!fonction) {
        // Deleted since the list was read.
        fillFunctionList();
        return;
    }
    QSizeF zone = cadDessin->canvasSize();
    if (!cadDessin->isVisible() || zone.width() < ArbreDessin::tailleAjout.width() ||
        zone.height() < ArbreDessin::tailleAjout.height())
        zone = zoneDessin;
    const QRectF place(ArbreDessin::centre(zone, ArbreDessin::tailleAjout),
                       ArbreDessin::tailleAjout);
    if (const int id = insertBlock(ArbreDessin::blocFonction(numero, fonction->name, place))) {
        cadDessin->selectNone();
        cadDessin->select(id);
    }
}

void TfrmSaisieArbre::btnAjouterToutesClick() {
    const QList<StudyQueries::StudyFunction> fonctions = StudyQueries::functionsByNumber();
    QUndoStack* pile = cadDessin->document()->undoStack();
    pile->beginMacro(QStringLiteral("Ajouter toutes les fonctions"));
    // k counts every function, those already drawn too: the cascade keeps its places.
    for (int k = 0; k < fonctions.size(); ++k) {
        const StudyQueries::StudyFunction& f = fonctions[k];
        if (cadDessin->model().findControl(FonctionLien::nomFonction(f.number)))
            continue;
        const QRectF place(ArbreDessin::cascade(k), ArbreDessin::tailleAjout);
        insertBlock(ArbreDessin::blocFonction(f.number, f.name, place));
    }
    pile->endMacro();
}

void TfrmSaisieArbre::btnLienClick() {
    DiagramControl lien = DiagramControl::line(ControlKind::RightAngleLine, {}, {});
    lien.requiresConnection = true;
    cadDessin->beginInsert(lien);
}

void TfrmSaisieArbre::addBlock() {
    cadDessin->beginInsert(DiagramControl::block(QRectF(0, 0, 120, 60)));
}

void TfrmSaisieArbre::addFreeText() {
    const std::optional<QString> texte =
        prompts().inputText(QStringLiteral("Ajout texte"), QStringLiteral("Texte : "), QString());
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
    cadDessin->commitTextEdit();
    const QString nom = nomFichier(dmdDatas().tblArbre.value(arNom).toString());
    panDessin->exportPicture(QStringLiteral("Exporter le diagramme"),
                             QDir(G_Code::DocumentsFolder).filePath(nom + QStringLiteral(".bmp")),
                             DiagramEditor::Placement::Trimmed, 3);
}

void TfrmSaisieArbre::btnImprimerClick() {
    cadDessin->commitTextEdit();
    cadDessin->printPreview();
}

bool TfrmSaisieArbre::hasUnsavedChanges() const {
    return miseEnPlace || dmdDatas().tblArbre.isEditing() || cadDessin->textEditor() ||
           !cadDessin->document()->undoStack()->isClean();
}

QByteArray TfrmSaisieArbre::recoveryState() const {
    return recoveryRowLine(dmdDatas().tblArbre);
}

bool TfrmSaisieArbre::restoreRecoveryState(const QByteArray& state) {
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
    if (dessinIllisible && !prompts().question(QStringLiteral(
                               "Le dessin enregistré de l'arbre ne pouvait pas être "
                               "lu. Voulez-vous le remplacer par le dessin affiché ?"))) {
        FailureScope::report(QStringLiteral("Le dessin enregistré de l'arbre a été conservé."));
        return false;
    }
    // The name and the description go with the drawing; a refused row stays typed.
    if (!arbre.setValue(arDessin, cadDessin->document()->saveText(), this) || !arbre.post())
        return false;
    jamaisEnregistre = false;
    rememberRow();
    dessinIllisible = false;
    miseEnPlace = false;
    cadDessin->document()->undoStack()->setClean();
    if (!writeLabels())
        return false;
    emit dmdDatas().events.functionsChanged();
    return true;
}

bool TfrmSaisieArbre::writeLabels() {
    Dataset& fonction = dmdDatas().tblFonction;
    if (!G_Code::PostIfEditing(fonction))
        return false;
    TdmdDatas::setIndexName(fonction, QStringLiteral("IDX_NUMERO"));
    const QString feCompteur = QStringLiteral("FE_COMPTEUR");
    const QVariant courant = fonction.value(feCompteur);
    const QMap<int, QString> libelles = ArbreDessin::libellesFonctions(cadDessin->model());
    for (auto it = libelles.cbegin(); it != libelles.cend(); ++it) {
        if (!fonction.locate(feNumero, it.key()) || fonction.value(feNom).toString() == it.value())
            continue;
        if (!fonction.setValue(feNom, it.value()) || !fonction.post()) {
            fonction.cancel();
            return false;
        }
    }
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
    arbre.cancel(this);
    // What leaving a field stored since the last save goes too: a new tree never saved
    // is removed, a tree opened gets back its saved name and description.
    if (stockeEnPassant && !cleLigne.isNull() && arbre.locate(arCompteur, cleLigne)) {
        if (jamaisEnregistre)
            (void)arbre.remove(); // a refusal is reported and the row stays
        else if (!(arbre.setValue(arNom, nomEnregistre, this) &&
                   arbre.setValue(arDescriptif, descriptifEnregistre, this) && arbre.post()))
            arbre.cancel(this);
    }
    closeSheet();
}

int TfrmSaisieArbre::cibleMenu() const {
    return panDessin->menuTarget();
}

} // namespace zetan
