/*
 * Builds a preliminary sheet from a PreliminaryForm and runs it. The constructor lays out the
 * title band, the drawing panel, the read-only method text and the command buttons. It then loads
 * the drawing from the table's single row or, for a method sheet whose table is empty, builds the
 * default boxes. Edits go through the drawing document's undo stack, which is cleared after
 * opening and marked clean after a save, so hasUnsavedChanges measures from that point. A save
 * copies the drawing and the box texts into the row through fillRow and posts them together; a
 * failure cancels the sheet's pending edit.
 */
#include "PreliminarySheet.h"

#include "AppIcons.h"
#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "DiagramLayout.h"
#include "DiagramPanel.h"
#include "DiagramToolbar.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "Prompts.h"
#include "RichTextEdit.h"
#include "SheetButtons.h"
#include "TitleBand.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zetan {

namespace {
// Grey and two pixels wide: standardBox gives this pen to every box it makes, and btnLienClick
// gives it to every link it starts.
const QColor boxPen(128, 128, 128);
constexpr int boxPenWidth = 2;
// The default drawing's boxes stand side by side from here, this far apart; an added box
// goes to the first free place from here.
constexpr double firstPlace = 10;
constexpr double boxGap = 20;
// A column of added boxes goes on to the next one below this (or the canvas's height).
constexpr double columnBottom = 480;
} // namespace

// An unnamed box (empty name) is one that no method item looks up. A named box is found again by
// findBlock, which ties it to its item's column on save.
DiagramControl PreliminarySheet::standardBox(const QRectF& rect, const QString& text,
                                             const QString& name) {
    DiagramControl box = DiagramControl::block(rect, BlockShape::Rectangle);
    box.name = name;
    box.pen = {boxPen, boxPenWidth, false};
    box.font.size = 10;
    box.font.colour = Qt::black;
    box.text = {text, HAlign::Left, VAlign::Top, true};
    box.linkPoints = DiagramControl::defaultLinkPoints(); // middles of top, bottom, left, right
    return box;
}

// For "LÉGAL" this gives "LÉGAL\nSaisissez votre texte...", with the heading on the first line and
// the placeholder on the second.
QString PreliminarySheet::boxText(const QString& heading) {
    return heading + QLatin1Char('\n') + placeholder;
}

// Goes through the blocks in model order. With two blocks "A" and "B" the result is
// "A\r\n\r\nB\r\n\r\n", so it always ends with an empty line, and it is empty when the drawing has
// no block.
QString PreliminarySheet::allBoxesText(const DiagramModel& model) {
    QString text;
    for (int i = 0; i < model.blockCount(); ++i)
        text += model.blockAt(i)->text.text + QStringLiteral("\r\n\r\n");
    return text;
}

// The window must exist before openDrawing runs, because openDrawing loads into cadDessin's
// document or inserts boxes through it.
PreliminarySheet::PreliminarySheet(PreliminaryForm form, QWidget* parent)
    : Sheet(parent), m_form(std::move(form)) {
    setObjectName(m_form.name);
    setWindowTitle(m_form.caption);
    buildWindow();
    openDrawing();
}

void PreliminarySheet::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(m_form.title, this));

    // The drawing sits above the method panel, and because the children cannot collapse, dragging
    // the splitter never hides either of them.
    auto* panneaux = new QSplitter(Qt::Vertical, this);
    panneaux->setObjectName(QStringLiteral("splDessin"));
    panneaux->setChildrenCollapsible(false);
    layout->addWidget(panneaux, 1);

    // The drawing and its toolbar; no pop-up menu on these drawings.
    panDessin = new DiagramPanel(panneaux);
    panDessin->setMenuEnabled(false);
    cadDessin = panDessin->editor();
    cadDessin->setAccessibleName(m_form.caption);
    // A box grows to hold what is typed in it rather than cut it.
    cadDessin->document()->setGrowToText(true);
    barreDessin = panDessin->toolbar();
    // Right after the print preview: the two outputs of the drawing side by side.
    const QList<QAction*> commandes = barreDessin->commandBar()->actions();
    // The new action goes before the action that follows print. QList::value yields a null action
    // when print is the last action, and the first action when print is not found (index -1 plus
    // 1).
    actExporter =
        panDessin->addCommand(QStringLiteral("actExporter"), QStringLiteral("Image"),
                              QStringLiteral("Enregistre le dessin dans une image"),
                              commandes.value(commandes.indexOf(barreDessin->printAction()) + 1));
    connect(actExporter, &QAction::triggered, this, [this] { exportPicture(); });

    // The method panel.
    auto* methode = new QWidget(panneaux);
    panneauMethode = new QVBoxLayout(methode);
    panneauMethode->setContentsMargins(0, 0, 0, 0);
    auto* libelle = new QLabel(m_form.methodLabel, methode);
    libelle->setObjectName(QStringLiteral("lblMethode"));
    QFont gras = libelle->font();
    gras.setBold(true);
    libelle->setFont(gras);
    panneauMethode->addWidget(libelle);
    edtExplication = new RichTextEdit(methode);
    edtExplication->setObjectName(QStringLiteral("edtExplication"));
    edtExplication->setAccessibleName(m_form.methodLabel);
    edtExplication->setReadOnly(true);
    // The explanation is the RTF text stored in the form's explanationColumn of tblExplication, so
    // each sheet shows its own method text.
    edtExplication->setRtf(dmdDatas().tblExplication.value(m_form.explanationColumn).toString());
    libelle->setBuddy(edtExplication);
    panneauMethode->addWidget(edtExplication, 1);
    // When the window is resized, the drawing takes four fifths of any extra height; 440 and 120
    // only set the starting split.
    panneaux->setStretchFactor(0, 4);
    panneaux->setStretchFactor(1, 1);
    panneaux->setSizes({440, 120});

    // Commands.
    SheetButtons boutons(this, layout);
    // Only sheets with method items get the reset button and the item list. A sheet with an
    // extraBox gets that box's button as well.
    if (!m_form.items.isEmpty()) {
        btnNouveau = boutons.add(m_form.resetCaption,
                                 QStringLiteral("Efface les données existantes et recrée le "
                                                "diagramme"),
                                 [this] { btnNouveauClick(); });
        btnNouveau->setObjectName(QStringLiteral("btnNouveau"));
        cbxItem = new QComboBox(this);
        cbxItem->setObjectName(QStringLiteral("cbxItem"));
        cbxItem->setAccessibleName(QStringLiteral("Items de la méthode"));
        cbxItem->setToolTip(QStringLiteral("Item à ajouter au diagramme"));
        // Items are added in form order, so the combo index equals the index into m_form.items;
        // btnAjouterItemClick relies on this.
        for (const MethodItem& item : m_form.items)
            cbxItem->addItem(item.heading, item.key);
        // An index of -1 leaves the combo empty so the placeholder shows, and btnAjouterItemClick
        // refuses to add anything until an item is picked.
        cbxItem->setCurrentIndex(-1);
        cbxItem->setPlaceholderText(QStringLiteral("Choisissez un item"));
        boutons.layout()->addWidget(cbxItem);
        btnAjouterItem = boutons.add(QStringLiteral("Ajouter un item"),
                                     QStringLiteral("Ajoute un nouvelle activité"),
                                     [this] { btnAjouterItemClick(); });
        btnAjouterItem->setObjectName(QStringLiteral("btnAjouterItem"));
    }
    if (m_form.extraBox) {
        btnAjouterBoite = boutons.add(m_form.extraBox->caption, m_form.extraBox->hint,
                                      [this] { btnAjouterBoiteClick(); });
        btnAjouterBoite->setObjectName(m_form.extraBox->objectName);
    }
    btnLien = new QToolButton(this);
    btnLien->setObjectName(QStringLiteral("btnLien"));
    btnLien->setIcon(themeIcon(QStringLiteral("insert-link")));
    btnLien->setToolTip(QStringLiteral("Ajoute un lien"));
    btnLien->setStatusTip(btnLien->toolTip());
    btnLien->setAccessibleName(btnLien->toolTip());
    connect(btnLien, &QToolButton::clicked, this, [this] { btnLienClick(); });
    boutons.layout()->addWidget(btnLien);
    boutons.stretch();
    // "Valider" comes first on these sheets.
    boutons.addValidate([this] { btnValiderClick(); });
    boutons.addSave([this] { btnEnregistrerClick(); });
    boutons.addCancel([this] { btnAnnulerClick(); });
}

// When the table is empty, a method sheet gets the default drawing in memory only, and any other
// sheet starts blank.
void PreliminarySheet::openDrawing() {
    Dataset& table = *m_form.table;
    DiagramDocument* document = cadDessin->document();
    if (table.isEmpty()) {
        // The row is written by the first save: closing without saving leaves none.
        if (!m_form.items.isEmpty())
            buildDefaultDrawing();
    } else {
        // The table's single row; moving to it would store what another open sheet has
        // pending in it.
        if (!table.isEditing())
            table.first();
        const QString texte = table.value(m_form.drawingColumn).toString();
        QString erreur;
        // An empty stored text means a blank drawing, not an error. A failed load sets
        // dessinIllisible, which makes saveChanges ask before the stored text is overwritten.
        if (!texte.isEmpty() && !document->loadText(texte, &erreur)) {
            dessinIllisible = true;
            prompts().error(QStringLiteral("Le dessin enregistré ne peut pas être lu ; il "
                                           "sera conservé tant que vous ne le remplacez "
                                           "pas.\n") +
                            erreur);
        }
    }
    // What the sheet set up on opening is not the user's to undo.
    document->undoStack()->clear();
}

// The six PESTEL items, laid out three to a row, give two rows of three, and SWOT's four items
// give two rows of two. Each box is inserted through addBox and named by its item's key.
void PreliminarySheet::buildDefaultDrawing() {
    // Two by two for the four SWOT boxes, three to a row otherwise.
    const int columns = m_form.items.size() == 4 ? 2 : 3;
    const QList<QRectF> places =
        diagram::gridPlaces(int(m_form.items.size()), m_form.defaultBoxSize, columns,
                            QPointF(firstPlace, firstPlace), boxGap);
    for (int k = 0; k < m_form.items.size(); ++k)
        addBox(standardBox(places[k], boxText(m_form.items[k].heading), m_form.items[k].key));
}

// The column bottom is 480 unless the editor is shown and its canvas is taller: a canvas 700 high
// lets a column run down to 700. The canvas size of a hidden editor is ignored.
QRectF PreliminarySheet::freePlace(const QSizeF& size) const {
    const double bottom = cadDessin->isVisible()
                              ? std::max(columnBottom, cadDessin->canvasSize().height())
                              : columnBottom;
    return diagram::freePlace(cadDessin->model(), QRectF(QPointF(firstPlace, firstPlace), size),
                              bottom, 10, boxGap);
}

// Callers here ignore the returned id; a refusal has already been reported to the user by the time
// 0 is returned.
int PreliminarySheet::addBox(const DiagramControl& box) {
    QString erreur;
    const std::optional<int> id = cadDessin->document()->insert(box, &erreur);
    if (!id) {
        prompts().error(erreur);
        return 0;
    }
    cadDessin->bringIntoView({*id});
    return *id;
}

// Counts as unsaved when the undo stack has moved since its clean point, when a box text is still
// open in its editor, or when the table is in edit or insert state.
bool PreliminarySheet::hasUnsavedChanges() const {
    return !cadDessin->document()->undoStack()->isClean() || cadDessin->textEditor() ||
           m_form.table->isEditing();
}

// Picks how to reach a writable row: carry on with an edit already under way, append the first row
// to an empty table, or move to the single row and edit it. The drawing column is set first, then
// each item's column, then the all-boxes column, and any refusal stops at once.
bool PreliminarySheet::fillRow() {
    Dataset& table = *m_form.table;
    if (!(table.isEditing() ? table.edit(this)
          : table.isEmpty() ? table.append(this)
                            : table.first() && table.edit(this)))
        return false;
    const DiagramModel& model = cadDessin->model();
    if (!table.setValue(m_form.drawingColumn, cadDessin->document()->saveText(), this))
        return false;
    // A method box the user deleted leaves its column as it was.
    for (const MethodItem& item : m_form.items) {
        if (const DiagramControl* box = model.findBlock(item.key))
            if (!table.setValue(item.column, box->text.text, this))
                return false;
    }
    // Method sheets leave allBoxesColumn empty, so this step is skipped for them.
    if (!m_form.allBoxesColumn.isEmpty() &&
        !table.setValue(m_form.allBoxesColumn, allBoxesText(model), this))
        return false;
    return true;
}

bool PreliminarySheet::saveChanges() {
    // A box text still being typed must reach the model before saveText is called in fillRow, or
    // it would be lost from the saved drawing.
    cadDessin->commitTextEdit();
    cadDessin->selectNone();
    // If the user declines, the unreadable stored text is kept and the failure goes through
    // FailureScope, so the sheet stays unsaved.
    if (dessinIllisible &&
        !prompts().question(QStringLiteral("Le dessin enregistré ne pouvait pas être lu. "
                                           "Voulez-vous le remplacer par le dessin affiché ?"))) {
        FailureScope::report(QStringLiteral("Le dessin enregistré a été conservé."));
        return false;
    }
    // The drawing and its texts go in one post: a refusal leaves the row as it was.
    Dataset& table = *m_form.table;
    if (!fillRow() || !table.post()) {
        // The drawing stays on screen, unsaved, for another try; another sheet's changes
        // in the row stay pending.
        table.cancel(this);
        return false;
    }
    // After a successful post the stored text is the one on screen, so the flag no longer applies,
    // and the clean point marks the saved state for hasUnsavedChanges.
    dessinIllisible = false;
    cadDessin->document()->undoStack()->setClean();
    return true;
}

void PreliminarySheet::btnEnregistrerClick() {
    save();
}

void PreliminarySheet::btnValiderClick() {
    validate();
}

void PreliminarySheet::btnAnnulerClick() {
    cadDessin->cancelTextEdit();
    // Nothing of the sheet stays pending in the shared table; what another open sheet
    // changed in it stays.
    m_form.table->cancel(this);
    closeSheet();
}

// All of this is one undo macro, so a single undo brings back the deleted drawing and removes the
// default boxes. This is only reachable on method sheets, since the button exists only when the
// form has items.
void PreliminarySheet::btnNouveauClick() {
    if (!prompts().question(QStringLiteral("Voulez-vous effacer les données existantes ?")))
        return;
    QUndoStack* pile = cadDessin->document()->undoStack();
    pile->beginMacro(m_form.resetCaption);
    cadDessin->selectAll();
    cadDessin->deleteSelection();
    buildDefaultDrawing();
    pile->endMacro();
}

void PreliminarySheet::btnAjouterItemClick() {
    if (cbxItem->currentIndex() < 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner un item !"));
        cbxItem->setFocus();
        return;
    }
    const MethodItem& item = m_form.items.at(cbxItem->currentIndex());
    // Only one box per item is allowed, since its key is what ties a box to a single column in
    // fillRow.
    if (cadDessin->model().findBlock(item.key)) {
        prompts().message(QStringLiteral("Cet item existe déjà !"));
        return;
    }
    // Boxes added this way use addedItemSize (250 by 100) even on a sheet whose default boxes are
    // wider, such as SWOT's 270.
    addBox(standardBox(freePlace(addedItemSize), boxText(item.heading), item.key));
}

// The extra box is unnamed, so no item column picks it up; its text reaches the row only through
// allBoxesText.
void PreliminarySheet::btnAjouterBoiteClick() {
    const ExtraBox& boite = *m_form.extraBox;
    addBox(standardBox(freePlace(boite.size), boite.text));
}

// The line starts with no end points: beginInsert hands it to the editor, which places it
// interactively.
void PreliminarySheet::btnLienClick() {
    DiagramControl lien = DiagramControl::line(ControlKind::RightAngleLine, {}, {});
    lien.pen = {boxPen, boxPenWidth, false};
    lien.requiresConnection = true;
    cadDessin->beginInsert(lien);
}

// The file name offered is the form's pictureName inside the documents folder, for example
// Acteurs.bmp for the actors sheet.
void PreliminarySheet::exportPicture() {
    panDessin->exportPicture(QStringLiteral("Enregistrer le dessin"),
                             QDir(G_Code::DocumentsFolder).filePath(m_form.pictureName),
                             DiagramEditor::Placement::Centred);
}

} // namespace zetan
