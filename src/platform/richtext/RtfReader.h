#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace zetan {

// Reads RTF into a QTextDocument: fonts, colours, character and paragraph formats,
// hyperlinks, PNG and JPEG pictures, simple tables. Reading never fails: damaged input
// (unbalanced braces, truncated file, noise) yields the text that could be read.
class RtfReader {
public:
    // True when the text opens like an RTF document ("{\rtf").
    static bool isRtf(const QString& text);
    static bool isRtf(const QByteArray& bytes);

    // Replaces the content of `document`. Text that is not RTF is taken as plain text.
    static void read(const QString& rtf, QTextDocument* document);
    // Bytes of a file: characters above 0x7F outside escapes are Windows-1252.
    static void read(const QByteArray& rtf, QTextDocument* document);
};

} // namespace zetan
