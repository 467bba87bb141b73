#pragma once

#include <QString>

class QTextDocument;

namespace zetan {

// Writes a QTextDocument as RTF (ASCII text): a font table and a colour table,
// paragraphs with alignment and indents, character formats, hyperlinks, pictures (PNG)
// and tables. Characters outside ASCII are written as \uN with an ASCII fallback.
class RtfWriter {
public:
    static QString write(const QTextDocument* document);
};

} // namespace zetan
