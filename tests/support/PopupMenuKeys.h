#pragma once

// A pop-up menu reached as a keyboard user reaches it: the Menu key or Shift+F10 on the
// widget with the focus, the menu then read as a screen reader reads it and an item chosen
// with the arrows and Enter.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QtTest>

namespace zetan::testing {

enum class MenuKey { Menu, ShiftF10 };

// The menu the key opened; nullptr when none.
inline QMenu* openMenuByKey(QWidget* widget, MenuKey key) {
    widget->setFocus();
    if (key == MenuKey::Menu)
        QTest::keyClick(widget, Qt::Key_Menu);
    else
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The names a screen reader gives the menu's items (separators left out).
inline QStringList accessibleItemNames(QMenu* menu) {
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    if (!face)
        return names;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (item && item->role() != QAccessible::Separator)
            names << item->text(QAccessible::Name);
    }
    return names;
}

inline QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Walks down to the item with that text and presses Enter; false when it is not there.
inline bool chooseByKeys(QMenu* menu, const QString& text) {
    const QList<QAction*> actions = menu->actions();
    for (int steps = 0; steps <= actions.size(); ++steps) {
        QAction* active = menu->activeAction();
        if (active && active->text() == text) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
        QTest::keyClick(menu, Qt::Key_Down);
    }
    return false;
}

} // namespace zetan::testing

Q_DECLARE_METATYPE(zetan::testing::MenuKey)
