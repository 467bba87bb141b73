#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

namespace zetan {

// Opening files, folders and links with the desktop's default handlers, and the
// clipboard. Behind an interface so that tests record instead of launching programs.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual bool openUrl(const QUrl& url) = 0;

    bool openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }
    bool openFolder(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }
};

DesktopServices& desktop();
// Replaces the services in use (not owned); nullptr restores the real desktop.
void setDesktopServices(DesktopServices* replacement);

// Clipboard helpers (the real clipboard; the offscreen platform keeps it in memory).
void setClipboardText(const QString& text);
QString clipboardText();
void setClipboardImage(const QImage& image);

} // namespace zetan
