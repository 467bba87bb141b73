#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QAbstractItemView;
class QMenu;
class QWidget;

namespace zetan {

// Pop-up menus that the keyboard reaches and screen readers name. Installed on a widget,
// the Menu key and Shift+F10 open its menu where the widget says it works (the current
// cell, the selected block), not under the mouse; the right button still opens it under
// the mouse. A widget that shows its actions (Qt::ActionsContextMenu) gets a menu named
// `menuName` holding them; a widget with a menu of its own gives `open`.
//
//   installPopupMenu(view, QStringLiteral("Menu de la grille"),
//                    [view] { return std::optional(view->mapToGlobal(...)); });
namespace PopupMenu {

// Where the keyboard opens the menu, in screen coordinates; nullopt: nothing to open on.
using Place = std::function<std::optional<QPoint>()>;
// Opens the widget's own menu at a screen point.
using Open = std::function<void(const QPoint& global)>;

void install(QWidget* widget, const QString& menuName, Place place, Open open = {});

// The usual places: under a list's current item (its middle when none); the middle of
// a widget that has no current item.
Place currentItem(QAbstractItemView* view);
Place middle(QWidget* widget);

// The menu of a widget's actions, named `menuName`, shown at `global` (not blocking; the
// menu deletes itself once closed). nullptr when the widget has no action.
QMenu* showActions(QWidget* widget, const QString& menuName, const QPoint& global);

} // namespace PopupMenu

} // namespace zetan
