/*
 * Builds the drawing panel: the toolbar stacked above the editor's canvas, and a pop-up menu whose
 * actions act on m_target, the block or text block selected last. The editor's selection signals
 * keep m_target current. The menu opens from the mouse through customContextMenuRequested or from
 * the keyboard through PopupMenu::install; both paths pass through one check that the menu is
 * enabled and the target is still in the model. Alignment changes go through the document so they
 * can be undone, and picture export asks for a path before the editor writes the file.
 */
#include "DiagramPanel.h"

#include "DiagramScene.h"
#include "DiagramToolbar.h"
#include "PopupMenu.h"
#include "Prompts.h"

#include <QGraphicsView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace zetan {

namespace {
// Object name and menu text for each alignment; the array must follow the Alignment enum's order,
// because alignAction indexes m_alignments by the enum's value.
struct AlignmentEntry {
    DiagramPanel::Alignment alignment;
    const char* name;
    const char* text;
};
// Horizontal ones, then vertical ones, as the menu lists them.
const AlignmentEntry alignmentEntries[] = {
    {DiagramPanel::Alignment::Left, "actAlignerGauche", "Aligner à gauche"},
    {DiagramPanel::Alignment::Centre, "actCentrer", "Centrer"},
    {DiagramPanel::Alignment::Right, "actAlignerDroite", "Aligner à droite"},
    {DiagramPanel::Alignment::Top, "actAlignerHaut", "Aligner en haut"},
    {DiagramPanel::Alignment::Middle, "actAlignerMilieu", "Aligner au milieu"},
    {DiagramPanel::Alignment::Bottom, "actAlignerBas", "Aligner en bas"},
};

// Each action sets one axis and leaves the other alignment as it was.
void applyAlignment(TextCell& text, DiagramPanel::Alignment alignment) {
    switch (alignment) {
    case DiagramPanel::Alignment::Left:
        text.hAlign = HAlign::Left;
        break;
    case DiagramPanel::Alignment::Centre:
        text.hAlign = HAlign::Centre;
        break;
    case DiagramPanel::Alignment::Right:
        text.hAlign = HAlign::Right;
        break;
    case DiagramPanel::Alignment::Top:
        text.vAlign = VAlign::Top;
        break;
    case DiagramPanel::Alignment::Middle:
        text.vAlign = VAlign::Centre;
        break;
    case DiagramPanel::Alignment::Bottom:
        text.vAlign = VAlign::Bottom;
        break;
    }
}

// Any format other than "PNG" gets the bitmap filter.
QString filterFor(const char* format) {
    return qstrcmp(format, "PNG") == 0 ? QStringLiteral("Images PNG (*.png)")
                                       : QStringLiteral("Bitmaps (*.bmp)");
}
} // namespace

DiagramPanel::DiagramPanel(QWidget* parent)
    : QWidget(parent), m_editor(new DiagramEditor(this)),
      m_toolbar(new DiagramToolbar(m_editor, this)), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("panDessin"));
    m_editor->setObjectName(QStringLiteral("cadDessin"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_editor, 1);

    m_menu->setObjectName(QStringLiteral("mnuDessin"));
    m_copyFill = m_menu->addAction(QStringLiteral("Copier la couleur du fond"), this,
                                   [this] { copyFill(); });
    m_copyFill->setObjectName(QStringLiteral("actCopierFond"));
    // Separators go before Left and Top: one after the copy-fill entry, one between the horizontal
    // and vertical groups.
    for (const AlignmentEntry& entry : alignmentEntries) {
        if (entry.alignment == Alignment::Left || entry.alignment == Alignment::Top)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(QString::fromUtf8(entry.text), this,
                                            [this, a = entry.alignment] { align(a); });
        action->setObjectName(QString::fromLatin1(entry.name));
        m_alignments.append(action);
    }

    m_menu->setAccessibleName(QStringLiteral("Menu du dessin"));
    m_menu->setTitle(m_menu->accessibleName());
    QGraphicsView* view = m_editor->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The target may have been removed since it was selected, so the model is asked again before
    // opening.
    auto open = [this](const QPoint& global) {
        if (m_menuEnabled && m_target && m_editor->model().control(m_target))
            m_menu->popup(global);
    };
    connect(view, &QWidget::customContextMenuRequested, this,
            [view, open](const QPoint& at) { open(view->viewport()->mapToGlobal(at)); });
    // From the keyboard the menu opens under the block it acts on.
    PopupMenu::install(
        view, m_menu->accessibleName(),
        [this, view]() -> std::optional<QPoint> {
            // Scrolls the block into view, clips its view rectangle to the viewport and opens the
            // menu at the bottom centre of what shows.
            const ControlItem* item = m_menuEnabled ? m_editor->scene()->item(m_target) : nullptr;
            if (!item)
                return std::nullopt;
            view->ensureVisible(item);
            const QRect shown = view->mapFromScene(item->sceneBoundingRect()).boundingRect() &
                                view->viewport()->rect();
            return view->viewport()->mapToGlobal(QPoint(shown.center().x(), shown.bottom()));
        },
        open);
    connect(m_editor, &DiagramEditor::controlSelected, this,
            [this](int id) { targetSelected(id); });
    // With no selection the target is cleared, so the menu stays shut.
    connect(m_editor, &DiagramEditor::controlUnselected, this, [this] { m_target = 0; });
}

QAction* DiagramPanel::addCommand(const QString& objectName, const QString& text,
                                  const QString& hint, QAction* before) {
    QToolBar* bar = m_toolbar->commandBar();
    // The first default call inserts a separator before the toolbar's first action, or at the end
    // when the bar is empty. Later default commands go just before it, so commands added A then B
    // show as A, B, separator, toolbar actions.
    if (!before) {
        if (!m_commandsEnd)
            m_commandsEnd = bar->insertSeparator(bar->actions().value(0));
        before = m_commandsEnd;
    }
    auto* action = new QAction(text, bar);
    bar->insertAction(before, action);
    action->setObjectName(objectName);
    action->setToolTip(hint);
    // The button may not exist, hence the check; the hint serves as both tooltip and accessible
    // name.
    if (QWidget* button = bar->widgetForAction(action))
        button->setAccessibleName(hint);
    return action;
}

void DiagramPanel::setMenuEnabled(bool enabled) {
    m_menuEnabled = enabled;
    // Back to the default policy, so the custom signal stops firing; the keyboard path checks
    // m_menuEnabled itself.
    m_editor->view()->setContextMenuPolicy(enabled ? Qt::CustomContextMenu
                                                   : Qt::DefaultContextMenu);
}

QAction* DiagramPanel::alignAction(Alignment alignment) const {
    // value() gives null for an index outside the list.
    return m_alignments.value(int(alignment));
}

void DiagramPanel::targetSelected(int id) {
    const DiagramControl* c = m_editor->model().control(id);
    // Lines and unknown ids clear the target; copying the fill is offered only for plain blocks,
    // not text blocks.
    m_target = c && isBlockKind(c->kind) ? id : 0;
    m_copyFill->setEnabled(c && c->kind == ControlKind::Block);
}

void DiagramPanel::copyFill() {
    if (const DiagramControl* c = m_editor->model().control(m_target))
        m_toolbar->setFillColour(c->fill);
}

void DiagramPanel::align(Alignment alignment) {
    const DiagramControl* c = m_editor->model().control(m_target);
    if (!c)
        return;
    // Changes a copy and submits it through the document with an undo label; a refusal is shown as
    // an error.
    DiagramControl changed = *c;
    applyAlignment(changed.text, alignment);
    QString error;
    if (!m_editor->document()->change(changed, QStringLiteral("Alignement du texte"), &error))
        prompts().error(error);
}

bool DiagramPanel::exportPicture(const QString& title, const QString& proposedPath,
                                 DiagramEditor::Placement placement, int margin,
                                 const char* format) {
    // No path means the dialog was cancelled: false without a message.
    const std::optional<QString> path =
        prompts().saveFileName(title, proposedPath, filterFor(format));
    if (!path)
        return false;
    QString error;
    if (!m_editor->exportPicture(*path, format, placement, margin, &error)) {
        prompts().error(error);
        return false;
    }
    return true;
}

} // namespace zetan
