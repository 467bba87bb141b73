#pragma once

// Buttons pressed as a mouse presses them, for sheet tests.

#include "SheetFixture.h"

#include <QAbstractButton>
#include <QTest>

namespace zetan::testing {

// Presses `button` as a mouse does: its window shown and active, a press and a release on
// the button. The focus moves to the button first (for buttons that take it on a click),
// so that the focus-out handler of the field being left runs before the command, as it
// does for a user; QAbstractButton::click() alone skips it.
inline void clickWithMouse(QAbstractButton* button) {
    QVERIFY2(button, "no such button");
    QWidget* window = button->window();
    if (!window->isVisible()) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    QVERIFY2(button->isVisible(), qPrintable(button->text() + " is hidden"));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The button of `sheet` with that caption, pressed as a mouse does.
inline void clickWithMouse(QWidget* sheet, const QString& text, int nth = 0) {
    QAbstractButton* button = findButton(sheet, text, nth);
    QVERIFY2(button, qPrintable("no button " + text));
    clickWithMouse(button);
}

} // namespace zetan::testing
