/*
 * A sheet that combines the study's numbered functions (tblFonction in IDX_NUMERO order), a tree
 * of action verbs and an interaction-diagram editor. The constructor builds the widgets, then
 * ListeVerbe fills the verbs and OuvreDiagramme loads the stored drawing from tblDiagramme and
 * adds or relabels one ellipse for the object (tblObjet) and one per keyed row of tblMilieu. Each
 * function row is tied to the diagram line named FonctionLien::nomFonction(number): clicking a row
 * selects its line, and deleting a function removes it. SauverModif writes the function row, the
 * drawing and the ellipse texts back into tblObjet and tblMilieu, then emits functionsChanged.
 * Unsaved state comes from the table's editing state, the grid's cell editor, the undo stack's
 * clean mark and dessinRecupere.
 */
#include "frmListeFonction.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "DiagramLayout.h"
#include "DiagramPanel.h"
#include "DiagramToolbar.h"
#include "FailureScope.h"
#include "FonctionLien.h"
#include "G_Code.h"
#include "Navigator.h"
#include "PopupMenu.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "TriCroiseCalcul.h"
#include "frmAjoutFonction.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

namespace zetan {

namespace {
const QString feNumero = QStringLiteral("FE_NUMERO");
const QString feNom = QStringLiteral("FE_NOM");

// The same text serves as tooltip, status tip and accessible name.
QToolButton* boutonFleche(QWidget* owner, Qt::ArrowType sens, const QString& nom,
                          const QString& aide) {
    auto* bouton = new QToolButton(owner);
    bouton->setObjectName(nom);
    bouton->setArrowType(sens);
    bouton->setToolTip(aide);
    bouton->setStatusTip(aide);
    bouton->setAccessibleName(aide);
    return bouton;
}

} // namespace

TfrmListeFonction::TfrmListeFonction(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmListeFonction"));
    setWindowTitle(QStringLiteral("Fonctions"));
    TdmdDatas& d = dmdDatas();
    // When another sheet renames the study object through the shared events, the object's ellipse
    // is relabelled at once.
    connect(&d.events, &StudyEvents::objectRenamed, this, [this] { updateStudyObject(); });

    auto* layout = new QVBoxLayout(this);
    auto* verticale = new QSplitter(Qt::Vertical, this);
    verticale->setObjectName(QStringLiteral("splDessin"));
    // Neither pane can be dragged down to zero height.
    verticale->setChildrenCollapsible(false);
    layout->addWidget(verticale, 1);
    auto* haut = new QSplitter(Qt::Horizontal, verticale);
    haut->setObjectName(QStringLiteral("splListe"));

    // Left: the functions.
    auto* gauche = new QWidget(haut);
    auto* colonne = new QVBoxLayout(gauche);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new TitleBand(QStringLiteral("Liste des fonctions"), gauche));
    dbgFonction = new DataGrid(&d.tblFonction, gauche);
    dbgFonction->setObjectName(QStringLiteral("dbgFonction"));
    dbgFonction->setAccessibleName(QStringLiteral("Liste des fonctions"));
    dbgFonction->tableModel()->setColumns(
        {{feNumero, QStringLiteral("Numéro")},
         {feNom, QStringLiteral("Désignation de la fonction")},
         {QStringLiteral("FE_MILIEUX"), QStringLiteral("Milieux extérieurs")}});
    dbgFonction->setWordWrap(true);
    // A fixed row height keeps the two-line height set just below.
    dbgFonction->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Two lines of wording per row.
    dbgFonction->verticalHeader()->setDefaultSectionSize(
        2 * dbgFonction->fontMetrics().lineSpacing() + 6);
    dbgFonction->horizontalHeader()->setStretchLastSection(true);
    // Column 1 is the designation; columns count from 0 as listed above.
    dbgFonction->setColumnWidth(1, 320);
    colonne->addWidget(dbgFonction, 1);
    // selectLink gets the clicked row's position and reads the number at that position, not at the
    // current record.
    connect(dbgFonction, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { selectLink(index.row()); });
    actRecreerLien = new QAction(QStringLiteral("Recréer le lien"), this);
    actRecreerLien->setObjectName(QStringLiteral("actRecreerLien"));
    connect(actRecreerLien, &QAction::triggered, this, [this] { redrawLink(); });
    // With ActionsContextMenu the grid's own actions, here "Recréer le lien", form its right-click
    // menu.
    dbgFonction->setContextMenuPolicy(Qt::ActionsContextMenu);
    dbgFonction->addAction(actRecreerLien);
    PopupMenu::install(dbgFonction, QStringLiteral("Menu de la liste des fonctions"),
                       PopupMenu::currentItem(dbgFonction));

    navFonction = new Navigator(&d.tblFonction, gauche);
    navFonction->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                   Navigator::Last | Navigator::Post | Navigator::Refresh);
    colonne->addWidget(navFonction);

    // Right: the verbs.
    auto* pages = new QTabWidget(haut);
    pages->setObjectName(QStringLiteral("pgcOutils"));
    tvVerbe = new QTreeWidget(pages);
    tvVerbe->setObjectName(QStringLiteral("tvVerbe"));
    tvVerbe->setAccessibleName(QStringLiteral("Verbes"));
    tvVerbe->setHeaderHidden(true);
    tvVerbe->setToolTip(QStringLiteral("Double-cliquez sur un verbe pour l'ajouter à la fonction"));
    connect(tvVerbe, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { tvVerbeDblClick(item); });
    pages->addTab(tvVerbe, QStringLiteral("Verbes"));
    // The function list gets three parts of the width for each part the verb tabs get.
    haut->setStretchFactor(0, 3);
    haut->setStretchFactor(1, 1);

    // Below: the drawing.
    panDessin = new DiagramPanel(verticale);
    cadDessin = panDessin->editor();
    barreDessin = panDessin->toolbar();
    // The sheet's own drawing commands come first, where a narrow window still shows them.
    actAjouteBloc = panDessin->addCommand(QStringLiteral("actAjouteBloc"), QStringLiteral("Bloc"),
                                          QStringLiteral("Ajoute un bloc"));
    connect(actAjouteBloc, &QAction::triggered, this, [this] { addBlock(); });
    actAjouteTexte =
        panDessin->addCommand(QStringLiteral("actAjouteTexte"), QStringLiteral("Texte"),
                              QStringLiteral("Ajoute un texte libre"));
    connect(actAjouteTexte, &QAction::triggered, this, [this] { addFreeText(); });
    actExporter = panDessin->addCommand(QStringLiteral("actExporter"), QStringLiteral("Image"),
                                        QStringLiteral("Enregistre le diagramme dans une image"));
    connect(actExporter, &QAction::triggered, this, [this] { exportPicture(); });
    actDisposer =
        panDessin->addCommand(QStringLiteral("actDisposer"), QStringLiteral("Disposer"),
                              QStringLiteral("Dispose les milieux extérieurs autour de l'objet"));
    connect(actDisposer, &QAction::triggered, this, [this] { spreadAround(); });
    actImprimer = barreDessin->printAction();
    // The list shows eight functions at least; the drawing takes the rest.
    verticale->setStretchFactor(0, 0);
    verticale->setStretchFactor(1, 1);
    // The height of the title band, the grid header, eight rows, the frame, the navigator and the
    // spacing. For example, with a line spacing of 16 a row is 2*16+6 = 38, so the eight rows
    // alone take 304 pixels.
    const int liste =
        gauche->layout()->contentsMargins().top() + colonne->itemAt(0)->sizeHint().height() +
        dbgFonction->horizontalHeader()->sizeHint().height() +
        8 * dbgFonction->verticalHeader()->defaultSectionSize() + 2 * dbgFonction->frameWidth() +
        navFonction->sizeHint().height() + 2 * colonne->spacing();
    // 600 is only the drawing's starting share. With stretch factors 0 and 1, any later resizing
    // goes to the drawing alone.
    verticale->setSizes({liste, 600});

    // The drawing's pop-up menu also spreads the elements.
    mnuDessin = panDessin->menu();
    actCopierFond = panDessin->copyFillAction();
    mnuDessin->addSeparator();
    mnuDessin->addAction(actDisposer);

    // Commands.
    SheetButtons boutons(this, layout);
    boutons
        .add(QStringLiteral("Ajouter une fonction"), QStringLiteral("Ajoute une nouvelle fonction"),
             [this] { btnAjouterClick(); })
        ->setObjectName(QStringLiteral("btnAjouter"));
    boutons
        .add(QStringLiteral("Supprimer une fonction"),
             QStringLiteral("Supprime la fonction sélectionnée"), [this] { btnSupprimerClick(); })
        ->setObjectName(QStringLiteral("btnSupprimer"));
    QToolButton* monter = boutonFleche(this, Qt::UpArrow, QStringLiteral("btnMonter"),
                                       QStringLiteral("Déplace la ligne vers le haut"));
    connect(monter, &QToolButton::clicked, this, [this] { btnMonterClick(); });
    boutons.layout()->addWidget(monter);
    QToolButton* descendre = boutonFleche(this, Qt::DownArrow, QStringLiteral("btnDescendre"),
                                          QStringLiteral("Déplace la ligne vers le bas"));
    connect(descendre, &QToolButton::clicked, this, [this] { btnDescendreClick(); });
    boutons.layout()->addWidget(descendre);
    boutons.stretch();
    // The callbacks are given in the order save, validate, cancel.
    boutons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });

    // Opening.
    TdmdDatas::setIndexName(d.tblFonction, QStringLiteral("IDX_NUMERO"));
    d.tblFonction.first();
    ListeVerbe();
    OuvreDiagramme();
}

void TfrmListeFonction::ListeVerbe() {
    // Clearing first lets ListeVerbe run again without duplicating entries.
    tvVerbe->clear();
    for (const StudyQueries::NamedKey& categorie : StudyQueries::verbCategories()) {
        // Categories are top-level items and verbs are their children; tvVerbeDblClick tells the
        // two apart by childCount.
        auto* noeud = new QTreeWidgetItem(tvVerbe, {categorie.name});
        for (const QString& verbe : StudyQueries::verbsOfCategory(categorie.key))
            new QTreeWidgetItem(noeud, {verbe});
    }
}

void TfrmListeFonction::OuvreDiagramme() {
    TdmdDatas& d = dmdDatas();
    DiagramDocument* document = cadDessin->document();
    // Reset on each load, so an earlier unreadable drawing does not make the next save ask again.
    dessinIllisible = false;
    if (d.tblDiagramme.isEmpty()) {
        // The row is written at the first save when it cannot be made now.
        if (d.tblDiagramme.append() && !d.tblDiagramme.post())
            d.tblDiagramme.cancel();
    } else {
        d.tblDiagramme.first();
        const QVariant dessin = d.tblDiagramme.value(QStringLiteral("DI_DESSIN"));
        QString erreur;
        // A null DI_DESSIN is not an error: nothing is loaded. On a read failure dessinIllisible
        // is set, so SauveDiagramme asks before overwriting the stored text.
        if (!dessin.isNull() && !document->loadText(dessin.toString(), &erreur)) {
            dessinIllisible = true;
            prompts().error(QStringLiteral("Le diagramme enregistré ne peut pas être lu ; il sera "
                                           "conservé tant que vous ne le remplacez pas.\n") +
                            erreur);
        }
    }

    // A name taken by another kind of control leaves that ellipse out, with a message.
    auto ajoute = [document](const DiagramControl& bloc) {
        QString erreur;
        if (!document->insert(bloc, &erreur))
            prompts().error(erreur);
    };
    const QString texteObjet = d.tblObjet.value(QStringLiteral("OB_TEXTE")).toString();
    // An existing object ellipse only has its text refreshed, so its place and style stay as the
    // user left them.
    if (const DiagramControl* objet = cadDessin->model().findBlock(FonctionLien::objetEtude)) {
        document->setText(objet->id, texteObjet);
    } else {
        // Centred in the drawing area, halves rounded to even.
        const double left = std::nearbyint((zoneDessin.width() - 250) / 2.0);
        const double top = std::nearbyint((zoneDessin.height() - 100) / 2.0);
        ajoute(FonctionLien::blocObjet(QPointF(left, top), texteObjet));
    }

    // A row being typed on the context sheet has no key yet (and is left out if refused).
    (void)G_Code::PostIfEditing(d.tblMilieu);
    // The loop runs by position, and the position is also handed to blocMilieu for its cascade
    // place.
    for (int position = 0; position < d.tblMilieu.recordCount(); ++position) {
        const QVariant cle = d.tblMilieu.valueAt(position, QStringLiteral("MI_COMPTEUR"));
        // Rows without MI_COMPTEUR are skipped, because the ellipse's name is built from that key.
        if (cle.isNull())
            continue;
        const QString nom = d.tblMilieu.valueAt(position, QStringLiteral("MI_NOM")).toString();
        const qint64 milieu = cle.toLongLong();
        if (const DiagramControl* bloc =
                cadDessin->model().findBlock(FonctionLien::nomMilieu(milieu))) {
            document->setText(bloc->id, nom);
        } else {
            // From its cascade place on to the first place no other block covers.
            DiagramControl nouveau = FonctionLien::blocMilieu(milieu, position, nom);
            // freePlace is given zoneDessin's height (360) along with the current model and the
            // cascade rectangle.
            nouveau.rect =
                diagram::freePlace(cadDessin->model(), nouveau.rect, zoneDessin.height());
            ajoute(nouveau);
        }
    }
    // What the sheet set up on opening is not the user's to undo.
    document->undoStack()->clear();
}

bool TfrmListeFonction::SauveDiagramme() {
    Dataset& diagramme = dmdDatas().tblDiagramme;
    // This only asks when the stored drawing failed to load. Declining reports through
    // FailureScope and leaves DI_DESSIN untouched.
    if (dessinIllisible) {
        if (!prompts().question(QStringLiteral("Le diagramme enregistré ne pouvait pas être lu. "
                                               "Voulez-vous le remplacer par le diagramme "
                                               "affiché ?"))) {
            FailureScope::report(QStringLiteral("Le diagramme enregistré a été conservé."));
            return false;
        }
    }
    // Short-circuits step by step: it appends the row when the table is empty, else moves to its
    // first row, and only then sets DI_DESSIN and posts.
    const bool saved =
        (diagramme.isEmpty() ? diagramme.append() : diagramme.first()) &&
        diagramme.setValue(QStringLiteral("DI_DESSIN"), cadDessin->document()->saveText()) &&
        diagramme.post();
    if (!saved) {
        // The drawing stays on screen, unsaved, for another try.
        diagramme.cancel();
        return false;
    }
    // After a successful store both flags are cleared and the undo stack is marked clean, so the
    // drawing no longer counts in hasUnsavedChanges.
    dessinIllisible = false;
    dessinRecupere = false;
    cadDessin->document()->undoStack()->setClean();
    return true;
}

bool TfrmListeFonction::saveChanges() {
    return SauverModif();
}

bool TfrmListeFonction::hasUnsavedChanges() const {
    // Any one of the four is enough: a pending row edit, an open cell editor, undo steps since the
    // last clean mark, or a recovered drawing not yet stored.
    return dmdDatas().tblFonction.isEditing() || dbgFonction->isEditingCell() ||
           !cadDessin->document()->undoStack()->isClean() || dessinRecupere;
}

QByteArray TfrmListeFonction::recoveryState() const {
    // A text being typed in a block stays in its editor: the copy must not interrupt it.
    return cadDessin->document()->saveText().toUtf8();
}

bool TfrmListeFonction::restoreRecoveryState(const QByteArray& state) {
    QString erreur;
    if (!cadDessin->document()->loadText(QString::fromUtf8(state), &erreur)) {
        prompts().error(QStringLiteral("Le diagramme récupéré ne peut pas être lu.\n") + erreur);
        return false;
    }
    // The recovered drawing counts as unsaved until SauveDiagramme stores it and clears this flag.
    dessinRecupere = true;
    return true;
}

bool TfrmListeFonction::SauverModif() {
    TdmdDatas& d = dmdDatas();
    // Text still being typed in a block or a grid cell is committed first, so the values saved
    // include it.
    cadDessin->commitTextEdit();
    dbgFonction->commitEdits();
    // The order is function row, then drawing, then object text, then environment names. A failure
    // stops the sequence, and steps already posted stay posted.
    if (!G_Code::PostIfEditing(d.tblFonction) || !SauveDiagramme())
        return false;

    const DiagramModel& model = cadDessin->model();
    // The object's designation is taken from its ellipse only when that ellipse exists.
    if (const DiagramControl* objet = model.findBlock(FonctionLien::objetEtude)) {
        if (!d.tblObjet.setValue(QStringLiteral("OB_TEXTE"), objet->text.text) ||
            !d.tblObjet.post())
            return false;
    }

    // Renaming an ellipse renames its environment element. Rows are found by key, since a
    // new name may move a row in the table's order.
    Dataset& milieu = d.tblMilieu;
    if (!G_Code::PostIfEditing(milieu))
        return false;
    const QString miCompteur = QStringLiteral("MI_COMPTEUR");
    // The current row's key is kept so the cursor can return to it after the locates below move
    // it.
    const QVariant courant = milieu.value(miCompteur);
    QList<QPair<QVariant, QString>> renommes;
    for (int i = 0; i < milieu.recordCount(); ++i) {
        const QVariant cle = milieu.valueAt(i, miCompteur);
        const DiagramControl* bloc =
            cle.isNull() ? nullptr : model.findBlock(FonctionLien::nomMilieu(cle.toLongLong()));
        // Only ellipses whose text differs from MI_NOM are collected, so unchanged rows are not
        // posted.
        if (bloc && milieu.valueAt(i, QStringLiteral("MI_NOM")).toString() != bloc->text.text)
            renommes.append({cle, bloc->text.text});
    }
    for (const auto& [cle, nom] : renommes) {
        if (!milieu.locate(miCompteur, cle))
            continue;
        if (!milieu.setValue(QStringLiteral("MI_NOM"), nom) || !milieu.post()) {
            // The refused row's edit is cancelled before returning; renames posted earlier in the
            // loop stay.
            milieu.cancel();
            return false;
        }
    }
    if (!courant.isNull())
        milieu.locate(miCompteur, courant);

    // Emitted only once every step above has succeeded.
    emit d.events.functionsChanged();
    return true;
}

void TfrmListeFonction::updateStudyObject() {
    // Does nothing when the drawing has no object ellipse.
    if (const DiagramControl* objet = cadDessin->model().findBlock(FonctionLien::objetEtude))
        cadDessin->document()->setText(
            objet->id, dmdDatas().tblObjet.value(QStringLiteral("OB_TEXTE")).toString());
}

int TfrmListeFonction::currentNumber() const {
    const Dataset& fonction = dmdDatas().tblFonction;
    // Returns 0 on an empty table; addFreeText treats 0 as having no function to propose.
    return fonction.isEmpty() ? 0 : fonction.value(feNumero).toInt();
}

void TfrmListeFonction::btnAjouterClick() {
    // The typed cell is committed and posted, so the dialog starts from a saved function row. The
    // dialog runs modally.
    dbgFonction->commitEdits();
    if (!G_Code::PostIfEditing(dmdDatas().tblFonction))
        return;
    TfrmAjoutFonction dialogue(cadDessin, this);
    dialogue.exec();
}

void TfrmListeFonction::btnSupprimerClick() {
    TdmdDatas& d = dmdDatas();
    Dataset& fonction = d.tblFonction;
    if (fonction.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement effacer la fonction ?")))
        return;
    // A wording still being typed goes with its row; a criterion still being typed counts
    // among the function's criteria.
    dbgFonction->commitEdits();
    // Insert state means the row was appended and never posted. cancel() then drops it, and
    // nothing is left to delete from the file or the drawing.
    const bool stored = fonction.state() != Dataset::State::Insert;
    fonction.cancel();
    if (!stored)
        return;
    if (!G_Code::PostIfEditing(d.tblCritere))
        return;
    // The key and code are read after the cancel, so they come from the stored row and not from
    // unsaved typing.
    const qint64 key = fonction.value(QStringLiteral("FE_COMPTEUR")).toLongLong();
    const QString code = FonctionLien::nomFonction(currentNumber());
    const std::optional<int> counted = StudyQueries::criteriaCountOfFunction(key);
    // A nullopt count means the criteria could not be counted, and the deletion stops there.
    if (!counted)
        return;
    const int criteria = *counted;
    auto fate = StudyQueries::FunctionCriteria::Delete;
    if (criteria > 0) {
        // For example, for function 2 with 3 criteria this asks "La fonction F2 a 3 critères : les
        // supprimer aussi ?". nullopt (cancel) stops, false detaches the criteria, true deletes
        // them.
        const std::optional<bool> alsoCriteria = prompts().questionWithCancel(
            criteria == 1
                ? QStringLiteral("La fonction %1 a 1 critère : le supprimer aussi ?").arg(code)
                : QStringLiteral("La fonction %1 a %2 critères : les supprimer aussi ?")
                      .arg(code)
                      .arg(criteria));
        if (!alsoCriteria)
            return;
        // Kept criteria stay in their families and grids, without function.
        if (!*alsoCriteria)
            fate = StudyQueries::FunctionCriteria::Detach;
    }
    // The line goes only with its row: a refused deletion keeps both.
    if (!StudyQueries::deleteFunction(key, fate))
        return;
    for (Dataset* shown : {&d.tblFonction, &d.tblCritere, &d.tblListeCritere, &d.tblFamilleCritere})
        (void)shown->refresh(); // a failure is reported; the file is already right
    // The diagram line is removed only after the file deletion succeeded. Selecting it alone first
    // makes deleteSelection remove that line only.
    cadDessin->selectNone();
    if (const DiagramControl* lien = cadDessin->model().findControl(code)) {
        cadDessin->select(lien->id);
        cadDessin->deleteSelection();
    }
    emit d.events.functionsChanged();
    // criteriaChanged is emitted only when the function had criteria, whether they were deleted or
    // detached.
    if (criteria > 0)
        emit d.events.criteriaChanged();
}

namespace {
// A cross-sort stored before its functions' keys were kept reads its codes as the
// functions' numbers: they are noted while they still hold, before a move swaps them.
bool noteCrossSortKeys() {
    // Returns true with nothing to do when the table is inactive, empty or being edited, has no
    // TC_GRILLE, or already holds code keys in TC_FONCTIONS.
    Dataset& tc = dmdDatas().tblTriCroise;
    if (!tc.isActive() || tc.isEmpty() || tc.isEditing() ||
        tc.value(QStringLiteral("TC_GRILLE")).toByteArray().isEmpty() ||
        TriCroise::readCodeKeys(tc.value(QStringLiteral("TC_FONCTIONS")).toString()))
        return true;
    QList<TriCroise::FunctionRow> functions;
    // The codes are built from the current number order, which is still the order the stored
    // cross-sort used.
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        functions.append({f.number, f.name, f.key});
    if (tc.setValue(QStringLiteral("TC_FONCTIONS"),
                    TriCroise::codeKeysText(TriCroise::codeKeys(functions))) &&
        tc.post())
        return true;
    // Reported; without them the move would hand the weights to other functions.
    tc.cancel();
    return false;
}
} // namespace

void TfrmListeFonction::btnMonterClick() {
    dbgFonction->commitEdits();
    // The row moves only once the cross-sort keys are noted. The move is given FE_COMPTEUR as the
    // key column and FE_NUMERO as the number column.
    if (noteCrossSortKeys())
        G_Code::MoveNumberedRowUp(dmdDatas().tblFonction, QStringLiteral("FE_COMPTEUR"), feNumero);
}

void TfrmListeFonction::btnDescendreClick() {
    dbgFonction->commitEdits();
    // The same guard as for moving up.
    if (noteCrossSortKeys())
        G_Code::MoveNumberedRowDown(dmdDatas().tblFonction, QStringLiteral("FE_COMPTEUR"),
                                    feNumero);
}

void TfrmListeFonction::btnEnregistrerClick() {
    save();
}

void TfrmListeFonction::btnValiderClick() {
    validate();
}

void TfrmListeFonction::btnAnnulerClick() {
    // A wording not yet saved is dropped rather than left pending in the shared table;
    // another open sheet's changes stay.
    dmdDatas().tblFonction.cancel(this);
    closeSheet();
}

void TfrmListeFonction::selectLink(int row) {
    // The selection is cleared first, so a row without a line leaves nothing selected.
    cadDessin->selectNone();
    const QVariant numero = dmdDatas().tblFonction.valueAt(row, feNumero);
    // A row with a null FE_NUMERO has no line name to look for.
    if (numero.isNull())
        return;
    if (const DiagramControl* lien =
            cadDessin->model().findControl(FonctionLien::nomFonction(numero.toInt())))
        cadDessin->select(lien->id);
}

void TfrmListeFonction::redrawLink() {
    const Dataset& fonction = dmdDatas().tblFonction;
    if (fonction.isEmpty())
        return;
    QString raison;
    // dessineLien returns the drawn line's id, which is then selected, or nullopt with a reason
    // that is shown to the user. It receives the current number and the row's FE_M1 and FE_M2
    // values.
    if (const std::optional<int> lien = FonctionLien::dessineLien(
            *cadDessin->document(), currentNumber(),
            fonction.value(QStringLiteral("FE_M1")).toLongLong(),
            fonction.value(QStringLiteral("FE_M2")).toLongLong(), &raison))
        cadDessin->select(*lien);
    else
        prompts().message(raison);
}

void TfrmListeFonction::addBlock() {
    // The new block is 120×60 and starts at the origin.
    cadDessin->beginInsert(DiagramControl::block(QRectF(0, 0, 120, 60)));
}

void TfrmListeFonction::spreadAround() {
    const DiagramModel& model = cadDessin->model();
    const DiagramControl* objet = model.findBlock(FonctionLien::objetEtude);
    // Without an object ellipse there is no centre to spread around, so the user is told and
    // nothing changes.
    if (!objet) {
        prompts().message(QStringLiteral("Le dessin n'a pas d'ellipse pour l'objet de l'étude."));
        return;
    }
    QList<int> ellipses;
    Dataset& milieu = dmdDatas().tblMilieu;
    // Only keyed tblMilieu rows that have an ellipse in the drawing take part.
    for (int i = 0; i < milieu.recordCount(); ++i) {
        const QVariant cle = milieu.valueAt(i, QStringLiteral("MI_COMPTEUR"));
        if (const DiagramControl* bloc =
                cle.isNull() ? nullptr : model.findBlock(FonctionLien::nomMilieu(cle.toLongLong())))
            ellipses.append(bloc->id);
    }
    const int objetId = objet->id;
    cadDessin->document()->spreadAround(objetId, ellipses);
    // `ellipses << objetId` adds the object to the list for bringIntoView only, after spreadAround
    // has already used the list without it.
    cadDessin->bringIntoView(ellipses << objetId);
}

void TfrmListeFonction::addFreeText() {
    const int numero = currentNumber();
    const std::optional<QString> texte =
        prompts().inputText(QStringLiteral("Ajout texte"), QStringLiteral("Texte : "),
                            numero > 0 ? FonctionLien::nomFonction(numero) : QString());
    // A cancelled input adds nothing.
    if (!texte)
        return;
    cadDessin->selectNone();
    // The block is always placed at (20,20) with a size of 120×40.
    DiagramControl bloc = DiagramControl::textBlock(QRectF(20, 20, 120, 40), *texte);
    bloc.text.hAlign = HAlign::Centre;
    bloc.text.vAlign = VAlign::Centre;
    // A nameless text block is never refused.
    if (const std::optional<int> id = cadDessin->document()->insert(bloc))
        cadDessin->select(*id);
}

void TfrmListeFonction::exportPicture() {
    // The default file is Diagramme.bmp in G_Code::DocumentsFolder, and the picture is centred.
    panDessin->exportPicture(
        QStringLiteral("Enregistrer le diagramme"),
        QDir(G_Code::DocumentsFolder).filePath(QStringLiteral("Diagramme.bmp")),
        DiagramEditor::Placement::Centred);
}

void TfrmListeFonction::tvVerbeDblClick(QTreeWidgetItem* item) {
    // A category that has verbs is not a verb.
    if (!item || item->childCount() > 0)
        return;
    Dataset& fonction = dmdDatas().tblFonction;
    if (fonction.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez d'abord ajouter une fonction !"));
        return;
    }
    // A cell being typed is committed first, so the verb is added after what was typed.
    dbgFonction->commitEdits();
    const QString verbe = item->text(0);
    // For example, "Transmettre l'effort" plus the verb "Guider" gives "Transmettre l'effort,
    // Guider". A null designation becomes just the verb.
    const QVariant nom = fonction.value(feNom);
    // Left in edit: posted when the user moves or saves.
    fonction.setValue(feNom, nom.isNull() ? verbe : nom.toString() + QStringLiteral(", ") + verbe);
}

int TfrmListeFonction::cibleMenu() const {
    // The value comes straight from the panel's menu target.
    return panDessin->menuTarget();
}

} // namespace zetan
