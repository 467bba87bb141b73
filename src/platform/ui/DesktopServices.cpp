#include "DesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>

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
    return current ? *current : real;
}

void setDesktopServices(DesktopServices* replacement) { current = replacement; }

void setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }
QString clipboardText() { return QApplication::clipboard()->text(); }
void setClipboardImage(const QImage& image) { QApplication::clipboard()->setImage(image); }

} // namespace zetan
