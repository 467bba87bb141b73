// A drawing's text form: a refused text raises a French message; an accepted one writes
// back to a text that reads to the same drawing, every coordinate finite.
#include "DiagramText.h"
#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>

namespace {

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

void checkFinite(const QList<zetan::DiagramControl>& controls) {
    for (const zetan::DiagramControl& c : controls) {
        FUZZ_CHECK(finite(c.rect.topLeft()) && finite(c.rect.bottomRight()));
        for (const zetan::LinkPoint& p : c.linkPoints)
            FUZZ_CHECK(finite(p.position));
        FUZZ_CHECK(finite(c.source.point) && finite(c.target.point));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<QList<zetan::DiagramControl>> controls =
        zetan::diagramFromText(text, &error);
    if (!controls) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("Le dessin enregistré est illisible")));
        return 0;
    }
    checkFinite(*controls);
    const QString written = zetan::diagramToText(*controls);
    const std::optional<QList<zetan::DiagramControl>> again =
        zetan::diagramFromText(written, &error);
    if (!again) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        FUZZ_CHECK(!"a written drawing is refused");
    }
    FUZZ_CHECK(zetan::diagramToText(*again) == written);
    return 0;
}
