// RTF reader: any bytes read without harm; what it read is written and read again with
// the same characters. Paragraph breaks and spaces are left out of the comparison: a
// table cut short in odd ways comes back with its empty paragraphs laid out otherwise.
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
    auto visible = [](const QString& text) {
        QString out;
        for (QChar c : text)
            if (!c.isSpace())
                out += c;
        return out;
    };
    const QString first = visible(doc.toPlainText()), second = visible(again.toPlainText());
    if (first != second) {
        qsizetype at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at])
            ++at;
        std::fprintf(stderr, "read:  %s\nagain: %s\n",
                     qPrintable(first.mid(qMax(0, at - 20), 60).toHtmlEscaped()),
                     qPrintable(second.mid(qMax(0, at - 20), 60).toHtmlEscaped()));
    }
    FUZZ_CHECK(first == second);
    return 0;
}
