// RTF reader: any bytes read without harm; what it read is written and read again to the
// same text.
#include "FuzzCheck.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextDocument>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zetan::fuzz::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    zetan::RtfReader::read(bytes, &doc);
    const QString rtf = zetan::RtfWriter::write(&doc);
    QTextDocument again;
    zetan::RtfReader::read(rtf, &again);
    FUZZ_CHECK(again.toPlainText() == doc.toPlainText());
    return 0;
}
