/*
 * Copies a picture of the screen to the clipboard and tells the user so: through a tray balloon
 * when the desktop can show one, otherwise through a label laid over the window's bottom right
 * corner. Both kinds of notice go away on their own after about four seconds.
 */
#include "ScreenCopy.h"

#include "AppIcons.h"
#include "DesktopServices.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace zetan {

namespace {
constexpr int kNoticeMilliseconds = 4000;

void showTrayMessage(const QString& title, const QString& text) {
    // One tray icon for the program, owned by the application object; the guarded pointer turns
    // null if it is deleted, and the next call makes a new one.
    static QPointer<QSystemTrayIcon> tray;
    if (!tray) {
        tray = new QSystemTrayIcon(themeIcon("camera-photo"), QGuiApplication::instance());
        tray->setToolTip(title);
    }
    tray->show();
    tray->showMessage(title, text, themeIcon("camera-photo"), kNoticeMilliseconds);
    // Hides the icon a second after the balloon's 4000 ms; the tray is the timer's context, so the
    // timer is dropped if the tray is deleted first.
    QTimer::singleShot(kNoticeMilliseconds + 1000, tray, [] {
        if (tray)
            tray->hide();
    });
}

void showNotice(QWidget* window, const QString& title, const QString& text) {
    auto* notice = window->findChild<QLabel*>(QStringLiteral("ntfNotification"));
    if (!notice) {
        notice = new QLabel(window);
        notice->setObjectName(QStringLiteral("ntfNotification"));
        // Clicks go through to the buttons it may cover for a moment.
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setTextFormat(Qt::RichText);
        notice->setStyleSheet(QStringLiteral("QLabel { background: #fdfdf0; border: 1px solid "
                                             "#8a8a70; border-radius: 4px; padding: 8px; }"));
    }
    // The camera picture is embedded as a base64 PNG in the rich text, so no file is needed; title
    // and text are HTML-escaped so a "<" in them shows as written.
    const QString camera = QString::fromLatin1(iconPng("camera-photo", 32).toBase64());
    notice->setText(QStringLiteral("<table><tr><td><img src=\"data:image/png;base64,%1\"></td>"
                                   "<td>&nbsp;<b>%2</b><br>&nbsp;%3</td></tr></table>")
                        .arg(camera, title.toHtmlEscaped(), text.toHtmlEscaped()));
    notice->setAccessibleName(title + " : " + text);
    notice->adjustSize();
    // Example: in an 800×600 window a 250×60 notice is placed at 534, 500, that is 16 pixels from
    // the right edge and 40 from the bottom.
    notice->move(window->width() - notice->width() - 16, window->height() - notice->height() - 40);
    notice->raise();
    notice->show();
    QPointer<QLabel> guarded(notice);
    QTimer::singleShot(kNoticeMilliseconds, notice, [guarded] {
        if (guarded)
            guarded->hide();
    });
}
} // namespace

QImage grabScreen(QWidget* window) {
    QImage picture;
    // grabWindow(0) grabs the whole primary screen; when that yields nothing, the window alone is
    // grabbed, and with neither a null image is returned.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        picture = screen->grabWindow(0).toImage();
    if (picture.isNull() && window)
        picture = window->grab().toImage();
    return picture;
}

void copyScreenToClipboard(QWidget* window) {
    const QImage picture = grabScreen(window);
    // A null picture leaves the clipboard as it was, yet the notice is still shown.
    if (!picture.isNull())
        setClipboardImage(picture);
    showNotification(window, QStringLiteral("Copie écran"),
                     QStringLiteral("Copie écran copiée dans le presse-papier"));
}

void showNotification(QWidget* window, const QString& title, const QString& text) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        showTrayMessage(title, text);
    else if (window)
        showNotice(window, title, text);
}

} // namespace zetan
