// A grid's saved form: a refused stream leaves the grid as it was; an accepted one saves
// and loads back identical. Each input is tried as given and sealed with its checksum
// line, so that the fuzzer reaches the records behind the checksum.
#include "FuzzCheck.h"
#include "GridModel.h"

#include <cstdint>

namespace {

QByteArray sealed(const QByteArray& body) {
    quint32 hash = 2166136261u;
    for (char c : body) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    QByteArray out = body;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += '\n';
    // The checksum covers everything before its line.
    hash = 2166136261u;
    for (char c : out) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return out + "end\t" + QByteArray::number(hash, 16).rightJustified(8, '0') + '\n';
}

void tryLoad(const QByteArray& stream) {
    zetan::GridModel grid;
    grid.setText(1, 1, QStringLiteral("gardée"));
    grid.setText(2, 1, QStringLiteral("=3*4"));
    grid.makeNode(2, 2);
    const QByteArray before = grid.save();
    QString error;
    if (!grid.load(stream, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(grid.save() == before);
        return;
    }
    const QByteArray saved = grid.save();
    zetan::GridModel copy;
    FUZZ_CHECK(copy.load(saved, &error));
    FUZZ_CHECK(copy.save() == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zetan::fuzz::ensureApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    tryLoad(input);
    tryLoad(sealed(input));
    return 0;
}
