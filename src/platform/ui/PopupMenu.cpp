/*
 * Adds keyboard-opened context menus to a widget through one event filter per widget. The filter
 * catches the Menu key, Shift+F10 and keyboard context-menu requests. It asks the widget's Place
 * for a screen point, then opens the caller's own menu or a menu of the widget's actions. Mouse
 * requests pass through unless the widget shows its actions and has no menu of its own.
 */
#include "PopupMenu.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace zetan::PopupMenu {

namespace {

bool isMenuKey(const QKeyEvent* key) {
    // Only Shift, Control, Alt and Meta count, so keypad flags don't block a match;
    // Control+Shift+F10 gives Control|Shift and is refused.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    return (key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

// Watches the widget (and a scroll area's viewport, where the mouse's requests arrive).
class MenuKeys final : public QObject {
public:
    MenuKeys(QWidget* widget, QString name, Place place, Open open)
        : QObject(widget), m_widget(widget), m_name(std::move(name)), m_place(std::move(place)),
          m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            if (!isMenuKey(static_cast<QKeyEvent*>(event)))
                return false;
            openFromKeyboard();
            // Returning true consumes the key so the widget does not also react to it.
            return true;
        }
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() == QContextMenuEvent::Keyboard) {
            // The desktop's own Menu key request: placed as ours, never under the mouse.
            openFromKeyboard();
            return true;
        }
        // The mouse keeps the widget's own way unless it shows its actions: the menu then
        // carries its name.
        if (m_open || m_widget->contextMenuPolicy() != Qt::ActionsContextMenu ||
            !m_widget->isEnabled())
            return false;
        showActions(m_widget, m_name, request->globalPos());
        return true;
    }

private:
    void openFromKeyboard() {
        // Nothing opens on a disabled widget or one whose policy forbids menus, nor when the Place
        // is empty or answers nullopt.
        if (!m_widget->isEnabled() || m_widget->contextMenuPolicy() == Qt::NoContextMenu ||
            m_widget->contextMenuPolicy() == Qt::PreventContextMenu)
            return;
        const std::optional<QPoint> at = m_place ? m_place() : std::nullopt;
        if (!at)
            return;
        // Without Open, only the actions policy yields a menu; under other policies the key stays
        // consumed and no menu appears.
        if (m_open)
            m_open(*at);
        else if (m_widget->contextMenuPolicy() == Qt::ActionsContextMenu)
            showActions(m_widget, m_name, *at);
    }

    QWidget* m_widget;
    QString m_name;
    Place m_place;
    Open m_open;
};

} // namespace

void install(QWidget* widget, const QString& menuName, Place place, Open open) {
    // The filter is a child of the widget and is deleted with it. One filter serves both the
    // widget and its viewport because it always tests m_widget, never the watched object.
    auto* keys = new MenuKeys(widget, menuName, std::move(place), std::move(open));
    widget->installEventFilter(keys);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(keys);
}

Place currentItem(QAbstractItemView* view) {
    return [view]() -> std::optional<QPoint> {
        QWidget* port = view->viewport();
        const QModelIndex current = view->currentIndex();
        if (current.isValid())
            view->scrollTo(current);
        // Scrolling first brings the current item into view. Clipping to the viewport gives an
        // empty rectangle when there is no current item or it is still hidden, and the menu then
        // opens at the viewport's middle; otherwise it opens at the item's horizontal middle on
        // its bottom edge.
        const QRect item = current.isValid() ? view->visualRect(current) & port->rect() : QRect();
        if (item.isEmpty())
            return port->mapToGlobal(port->rect().center());
        return port->mapToGlobal(QPoint(item.center().x(), item.bottom()));
    };
}

Place middle(QWidget* widget) {
    return [widget]() -> std::optional<QPoint> {
        return widget->mapToGlobal(widget->rect().center());
    };
}

QMenu* showActions(QWidget* widget, const QString& menuName, const QPoint& global) {
    if (widget->actions().isEmpty())
        return nullptr;
    auto* menu = new QMenu(widget);
    menu->setObjectName(QStringLiteral("mnuContextuel"));
    menu->setAccessibleName(menuName);
    menu->setTitle(menuName);
    // The menu has the widget as parent and deletes itself once closed, so callers need not keep
    // the returned pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(widget->actions());
    menu->popup(global);
    return menu;
}

} // namespace zetan::PopupMenu
