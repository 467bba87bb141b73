/*
 * Sends link and file opening through a DesktopServices that can be replaced, falling back to a
 * wrapper around QDesktopServices, and wraps the application clipboard.
 */
#include "DesktopServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace zetan {

namespace {
class QtDesktop : public DesktopServices {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopServices* current = nullptr;
} // namespace

DesktopServices& desktop() {
    static QtDesktop real;
    // An installed replacement comes first; the static real one is built on the first call.
    return current ? *current : real;
}

void setDesktopServices(DesktopServices* replacement) { current = replacement; }

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString clipboardText() { return QGuiApplication::clipboard()->text(); }
void setClipboardImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

} // namespace zetan
