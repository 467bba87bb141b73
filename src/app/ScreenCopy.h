#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace zetan {

// A picture of the whole screen (of `window` alone where the platform cannot grab it).
QImage grabScreen(QWidget* window);

// Puts a picture of the screen in the clipboard and tells the user with a notification
// "Copie écran" (a tray message where the desktop has a tray, otherwise a short-lived
// notice inside `window`).
void copyScreenToClipboard(QWidget* window);

// A desktop notification: a tray message when the desktop has a tray, otherwise a notice
// at the bottom of `window` that disappears by itself. The notice is the child of
// `window` named "ntfNotification".
void showNotification(QWidget* window, const QString& title, const QString& text);

} // namespace zetan
