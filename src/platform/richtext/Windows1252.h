#pragma once

#include <QChar>

namespace zetan {

// Windows-1252 (the ANSI code page of French texts) to Unicode. Qt has no converter
// for it: it differs from Latin-1 only in 0x80-0x9F. Undefined bytes map to themselves.
QChar windows1252ToUnicode(unsigned char byte);

} // namespace zetan
