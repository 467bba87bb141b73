/*
 * Builds the drawing toolbar as three stacked QToolBar rows (commands, styles, lines and zoom) and
 * wires each action and selector to a DiagramEditor. A selector sends its value to the selection
 * through applyToSelection with an undo label, and block-only looks skip lines through
 * isBlockKind. In the other direction, showControl and showZoom copy the selected control's looks
 * and the editor's zoom into the selectors with signals blocked, so showing a value never applies
 * it. m_row chooses the row that addCombo and addColourButton fill, so it must switch to m_lines
 * before the line selectors are made. The text, fill and pen colours live on the toolbar and show
 * as swatch icons.
 */
#include "DiagramToolbar.h"

#include "DiagramEditor.h"
#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zetan {

namespace {
// The chosen index is cast straight to Gradient, so this list must stay in the same order as that
// enum: None, Horizontal, Vertical, Diagonal.
const QStringList gradientItems{QStringLiteral("Aucun"), QStringLiteral("Horizontal"),
                                QStringLiteral("Vertical"), QStringLiteral("Diagonal")};
// Same order as BrushStyle.
const QStringList brushItems{QStringLiteral("Plein"),
                             QStringLiteral("Transparent"),
                             QStringLiteral("Hachures horizontales"),
                             QStringLiteral("Hachures verticales"),
                             QStringLiteral("Quadrillage"),
                             QStringLiteral("Hachures obliques"),
                             QStringLiteral("Croisillons")};
// Zoom combo index i stands for zoomSteps[i] percent; one more item after these, at index 7, means
// fit to content.
const QList<int> zoomSteps{25, 50, 75, 100, 150, 200, 300};

// The gray outline is drawn from 0 to 15 so that it stays inside the 16 by 16 pixmap and a white
// swatch still shows against the button.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// Sets the index without emitting signals and then restores the earlier blocked state instead of
// plainly unblocking, so a combo already blocked by a caller stays blocked.
void setIndexQuietly(QComboBox* combo, int index) {
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(index);
    combo->blockSignals(blocked);
}
} // namespace

// m_row starts at m_styles, so the first combos and colour buttons made below land on the style
// row.
DiagramToolbar::DiagramToolbar(DiagramEditor* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_commands(new QToolBar(this)),
      m_styles(new QToolBar(this)), m_lines(new QToolBar(this)), m_row(m_styles) {
    setObjectName(QStringLiteral("barreDessin"));
    setAccessibleName(QStringLiteral("Barre d'outils du dessin"));
    m_commands->setObjectName(QStringLiteral("barreCommandesDessin"));
    m_commands->setAccessibleName(QStringLiteral("Commandes du dessin"));
    m_styles->setObjectName(QStringLiteral("barreStylesDessin"));
    m_styles->setAccessibleName(QStringLiteral("Styles du dessin"));
    m_lines->setObjectName(QStringLiteral("barreTraitsDessin"));
    m_lines->setAccessibleName(QStringLiteral("Traits et zoom du dessin"));
    // The three bars are stacked with no margins or spacing between them.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_commands);
    rows->addWidget(m_styles);
    rows->addWidget(m_lines);

    // Makes a text action with a tooltip; the tool button Qt creates for it gets the hint as its
    // accessible name.
    auto action = [](QToolBar* bar, const QString& name, const QString& text, const QString& hint) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        if (QWidget* w = bar->widgetForAction(a))
            w->setAccessibleName(hint);
        return a;
    };
    m_delete = action(m_commands, QStringLiteral("actSupprimer"), QStringLiteral("Supprimer"),
                      QStringLiteral("Supprime l'élément sélectionné"));
    connect(m_delete, &QAction::triggered, editor, &DiagramEditor::deleteSelection);
    m_print = action(m_commands, QStringLiteral("actApercu"), QStringLiteral("Aperçu"),
                     QStringLiteral("Aperçu avant impression du dessin"));
    connect(m_print, &QAction::triggered, editor, &DiagramEditor::printPreview);
    m_front = action(m_commands, QStringLiteral("actPremierPlan"), QStringLiteral("Premier plan"),
                     QStringLiteral("Met l'élément au premier plan"));
    connect(m_front, &QAction::triggered, editor, &DiagramEditor::bringSelectionToFront);
    m_back = action(m_commands, QStringLiteral("actArrierePlan"), QStringLiteral("Arrière-plan"),
                    QStringLiteral("Met l'élément en arrière-plan"));
    connect(m_back, &QAction::triggered, editor, &DiagramEditor::sendSelectionToBack);
    m_fontDialog = action(m_commands, QStringLiteral("actPolice"), QStringLiteral("Police..."),
                          QStringLiteral("Choisit la police de l'élément (Ctrl+F)"));
    m_fontDialog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // With this context Ctrl+F fires only while the focus is inside a widget holding the action,
    // here the toolbar or the editor.
    m_fontDialog->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    editor->addAction(m_fontDialog); // Ctrl+F works while the canvas has the focus
    connect(m_fontDialog, &QAction::triggered, editor, &DiagramEditor::chooseFont);

    QUndoStack* stack = editor->document()->undoStack();
    // "Défaire", as on the grids: "Annuler" is the sheet's button that drops its changes.
    m_undo = action(m_commands, QStringLiteral("actDefaire"), QStringLiteral("Défaire"),
                    QStringLiteral("Défait la dernière modification"));
    // The undo button is read out by its short label, with the longer hint kept as its
    // description.
    if (QWidget* w = m_commands->widgetForAction(m_undo)) {
        w->setAccessibleName(QStringLiteral("Défaire"));
        w->setAccessibleDescription(m_undo->toolTip());
    }
    // The starting state is read from the stack; canUndoChanged keeps it in step from then on. The
    // redo action below works the same way.
    m_undo->setEnabled(stack->canUndo());
    connect(m_undo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(stack, &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    m_redo = action(m_commands, QStringLiteral("actRetablir"), QStringLiteral("Rétablir"),
                    QStringLiteral("Rétablit la modification annulée"));
    m_redo->setEnabled(stack->canRedo());
    connect(m_redo, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);

    m_font = new QFontComboBox(m_styles);
    m_font->setObjectName(QStringLiteral("cbxPolice"));
    m_font->setToolTip(QStringLiteral("Police de carractères"));
    m_font->setAccessibleName(m_font->toolTip());
    // Long family names would push the last selectors out of a narrow window.
    m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps room for about 14 characters whatever family is selected.
    m_font->setMinimumContentsLength(14);
    m_styles->addWidget(m_font);
    // Only the family name is changed; the size, colour, bold and strike-out of each selected
    // control stay as they are.
    connect(m_font, &QFontComboBox::activated, this, [this] {
        const QString family = m_font->currentFont().family();
        m_editor->applyToSelection([&](DiagramControl& c) { c.font.name = family; },
                                   QStringLiteral("Police"));
    });

    QStringList sizes;
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        sizes << QString::number(s);
    m_size = addCombo(QStringLiteral("cbxTaille"), QStringLiteral("Taille de caractère"), sizes);
    // Editable so that a size missing from the list can be typed in.
    m_size->setEditable(true);
    // Starts on "10" (index 4), the size a new DiagramFont has, with no signal sent.
    setIndexQuietly(m_size, int(sizes.indexOf(QStringLiteral("10"))));
    connect(m_size, &QComboBox::activated, this, [this] {
        bool ok = false;
        // A typed text that is not a whole number between 1 and 500 is ignored: "12.5" fails toInt
        // and "0" fails the range, so nothing is applied.
        const int size = m_size->currentText().toInt(&ok);
        if (ok && size > 0 && size <= 500)
            m_editor->applyToSelection([&](DiagramControl& c) { c.font.size = size; },
                                       QStringLiteral("Taille de caractère"));
    });

    // Each colour button is tied to the toolbar member it shows and to the method that applies
    // that member.
    m_textColourButton =
        addColourButton(QStringLiteral("btnCouleurTexte"), QStringLiteral("Couleur de texte"),
                        &m_text, &DiagramToolbar::applyTextColour);
    m_fillButton =
        addColourButton(QStringLiteral("btnCouleurFond"), QStringLiteral("Couleur de fond"),
                        &m_fill, &DiagramToolbar::applyFillColour);

    m_gradient = addCombo(QStringLiteral("cbxDegrade"), QStringLiteral("Dégradé"), gradientItems);
    connect(m_gradient, &QComboBox::activated, this, [this](int index) {
        m_editor->applyToSelection(
            [&](DiagramControl& c) {
                // With a mixed selection only its blocks change; lines are skipped while still
                // getting the same undo label.
                if (isBlockKind(c.kind))
                    c.gradient = Gradient(index);
            },
            QStringLiteral("Dégradé"));
    });
    m_brush = addCombo(QStringLiteral("cbxBrosse"), QStringLiteral("Style de brosse"), brushItems);
    connect(m_brush, &QComboBox::activated, this, [this](int index) {
        m_editor->applyToSelection(
            [&](DiagramControl& c) {
                if (isBlockKind(c.kind))
                    c.brush = BrushStyle(index);
            },
            QStringLiteral("Style de brosse"));
    });

    // Checkable: `on` below is the new checked state, applied to the selected blocks.
    m_shadow = action(m_styles, QStringLiteral("actOmbre"), QStringLiteral("Ombre"),
                      QStringLiteral("Ombre portée"));
    m_shadow->setCheckable(true);
    connect(m_shadow, &QAction::triggered, this, [this](bool on) {
        m_editor->applyToSelection(
            [&](DiagramControl& c) {
                if (isBlockKind(c.kind))
                    c.shadow = on;
            },
            QStringLiteral("Ombre portée"));
    });

    // From here on addCombo and addColourButton place their widgets on the line row.
    m_row = m_lines;
    m_penStyle = addCombo(QStringLiteral("cbxStyleTrait"), QStringLiteral("Line style"),
                          {QStringLiteral("Continu"), QStringLiteral("Tirets")});
    connect(m_penStyle, &QComboBox::activated, this, [this](int index) {
        // Index 1 ("Tirets") makes the pen dashed and index 0 makes it solid.
        m_editor->applyToSelection([&](DiagramControl& c) { c.pen.dashed = index == 1; },
                                   QStringLiteral("Style de trait"));
    });
    m_penColourButton =
        addColourButton(QStringLiteral("btnCouleurTrait"), QStringLiteral("Couleur de trait"),
                        &m_pen, &DiagramToolbar::applyPenColour);
    QStringList widths;
    // Widths 0 to 10, so the combo index equals the pen width.
    for (int w = 0; w <= 10; ++w)
        widths << QString::number(w);
    m_penWidth = addCombo(QStringLiteral("cbxEpaisseur"), QStringLiteral("Line width"), widths);
    // Starts on width 1, the width a new DiagramPen has.
    setIndexQuietly(m_penWidth, 1);
    connect(m_penWidth, &QComboBox::activated, this, [this](int index) {
        m_editor->applyToSelection([&](DiagramControl& c) { c.pen.width = index; },
                                   QStringLiteral("Épaisseur de trait"));
    });
    QStringList levels;
    // Ten levels, 0 % to 90 % in steps of 10: index 3 gives transparency 30.
    for (int t = 0; t <= 90; t += 10)
        levels << QStringLiteral("%1 %").arg(t);
    m_transparency =
        addCombo(QStringLiteral("cbxTransparence"), QStringLiteral("Transparence"), levels);
    connect(m_transparency, &QComboBox::activated, this, [this](int index) {
        m_editor->applyToSelection(
            [&](DiagramControl& c) {
                if (isBlockKind(c.kind))
                    c.transparency = index * 10;
            },
            QStringLiteral("Transparence"));
    });

    QStringList zooms;
    for (int z : zoomSteps)
        zooms << QStringLiteral("%1 %").arg(z);
    zooms << QStringLiteral("Ajuster");
    m_zoom = addCombo(QStringLiteral("cbxZoom"), QStringLiteral("Zoom affichage"), zooms);
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        // Indexes 0 to 6 set a fixed zoom; index 7 ("Ajuster") fits the drawing to the view.
        if (index < zoomSteps.size())
            m_editor->setZoom(zoomSteps[index]);
        else
            m_editor->fitToContent();
    });
    // Shows the editor's current zoom before listening for later changes.
    showZoom(editor->zoom());
    connect(editor, &DiagramEditor::zoomChanged, this, &DiagramToolbar::showZoom);
    // The control selected last drives the values shown; both a selection change and a model
    // change recompute which selectors are enabled.
    connect(editor, &DiagramEditor::controlSelected, this, &DiagramToolbar::showControl);
    connect(editor->scene(), &QGraphicsScene::selectionChanged, this,
            &DiagramToolbar::enableForSelection);
    connect(&editor->model(), &DiagramModel::controlsChanged, this,
            &DiagramToolbar::enableForSelection);
    // Needs all three colour buttons, so it can only run after they exist.
    refreshSwatches();
    enableForSelection();
}

// `any` is set by any selected id; `block` only by one the model knows and whose kind is a block,
// so an id missing from the model counts for `any` alone.
void DiagramToolbar::enableForSelection() {
    bool any = false, block = false;
    for (int id : m_editor->selection()) {
        any = true;
        if (const DiagramControl* c = m_editor->model().control(id); c && isBlockKind(c->kind))
            block = true;
    }
    // Font, size, text colour and pen selectors apply to every kind of control.
    for (QWidget* w : std::initializer_list<QWidget*>{m_font, m_size, m_textColourButton,
                                                      m_penStyle, m_penColourButton, m_penWidth})
        w->setEnabled(any);
    // Fill, gradient, brush, transparency and shadow apply only to blocks, so they need a block in
    // the selection.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_fillButton, m_gradient, m_brush, m_transparency})
        w->setEnabled(block);
    m_shadow->setEnabled(block);
}

QComboBox* DiagramToolbar::addCombo(const QString& name, const QString& hint,
                                    const QStringList& items) {
    // The combo goes to whichever row m_row points at when it is called.
    auto* combo = new QComboBox(m_row);
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setToolTip(hint);
    combo->setAccessibleName(hint);
    m_row->addWidget(combo);
    return combo;
}

QToolButton* DiagramToolbar::addColourButton(const QString& name, const QString& hint,
                                             QColor* colour, void (DiagramToolbar::*apply)()) {
    // A click applies the colour shown; the menu picks another one and applies it.
    auto* button = new QToolButton(m_row);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // The main part of the button emits clicked; its arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(button);
    QAction* other = menu->addAction(QStringLiteral("Autre couleur..."));
    button->setMenu(menu);
    connect(button, &QToolButton::clicked, this, apply);
    // `colour` points at one of the toolbar's own colour members, which live as long as the
    // button.
    connect(other, &QAction::triggered, this, [this, colour, apply] {
        // The dialog starts on the current colour; a cancelled or invalid choice leaves colour,
        // swatch and selection unchanged.
        const std::optional<QColor> chosen = prompts().colour(*colour);
        if (!chosen || !chosen->isValid())
            return;
        *colour = *chosen;
        // The swatch is updated before applying, so the button already shows the colour being
        // applied.
        refreshSwatches();
        (this->*apply)();
    });
    m_row->addWidget(button);
    return button;
}

// All three icons are rebuilt from the current members, whichever one changed.
void DiagramToolbar::refreshSwatches() {
    m_textColourButton->setIcon(swatch(m_text));
    m_fillButton->setIcon(swatch(m_fill));
    m_penColourButton->setIcon(swatch(m_pen));
}

// Only stores and shows the colour; nothing is applied until the fill button is clicked.
void DiagramToolbar::setFillColour(const QColor& colour) {
    m_fill = colour;
    refreshSwatches();
}

void DiagramToolbar::applyTextColour() {
    // Copied before the call, so the value applied is the one shown now.
    const QColor colour = m_text;
    m_editor->applyToSelection([&](DiagramControl& c) { c.font.colour = colour; },
                               QStringLiteral("Couleur de texte"));
}

void DiagramToolbar::applyFillColour() {
    const QColor colour = m_fill;
    m_editor->applyToSelection(
        [&](DiagramControl& c) {
            // Lines have no fill, so they are skipped.
            if (isBlockKind(c.kind))
                c.fill = colour;
        },
        QStringLiteral("Couleur de fond"));
}

void DiagramToolbar::applyPenColour() {
    const QColor colour = m_pen;
    m_editor->applyToSelection([&](DiagramControl& c) { c.pen.colour = colour; },
                               QStringLiteral("Couleur de trait"));
}

void DiagramToolbar::showControl(int id) {
    const DiagramControl* c = m_editor->model().control(id);
    // An unknown id leaves every selector as it was.
    if (!c)
        return;
    // Signals are blocked so that showing the control's font does not send it back to the
    // selection.
    const bool blocked = m_font->blockSignals(true);
    m_font->setCurrentFont(QFont(c->font.name));
    m_font->blockSignals(blocked);
    const bool sizeBlocked = m_size->blockSignals(true);
    // The size is shown as text, so a size missing from the list, such as 13, still appears.
    m_size->setCurrentText(QString::number(c->font.size));
    m_size->blockSignals(sizeBlocked);
    // The colours only change the swatches; the buttons apply them on the next click.
    m_text = c->font.colour;
    m_pen = c->pen.colour;
    setIndexQuietly(m_penStyle, c->pen.dashed ? 1 : 0);
    // Widths above 10 show as "10", keeping the index inside the list: width 14 gives index 10.
    setIndexQuietly(m_penWidth, std::clamp(c->pen.width, 0, 10));
    // For a line the block-only selectors keep what they showed before.
    if (isBlockKind(c->kind)) {
        setIndexQuietly(m_gradient, int(c->gradient));
        setIndexQuietly(m_brush, int(c->brush));
        // Rounded down to a tenth: transparency 35 gives 35 / 10 = 3, shown as "30 %"; 100 gives
        // 10, clamped to 9, "90 %".
        setIndexQuietly(m_transparency, std::clamp(c->transparency / 10, 0, 9));
        m_shadow->setChecked(c->shadow);
    }
    refreshSwatches();
}

void DiagramToolbar::showZoom(double percent) {
    // The zoom is rounded to a whole percent first: 150.2 gives 150, index 4; 120 is not a step,
    // so index 7 ("Ajuster") is shown.
    const int at = int(zoomSteps.indexOf(int(std::lround(percent))));
    setIndexQuietly(m_zoom, at >= 0 ? at : int(zoomSteps.size()));
}

} // namespace zetan
