#pragma once

#include <QString>

namespace zetan {

// A name the user gave (a grid, a tree, a table) made fit to propose as a file name:
// characters no file system takes ("/" would make a folder) become "_", surrounding
// spaces and trailing dots go, a device name of Windows gets "_", an empty result
// becomes "Sans nom". The extension is the caller's.
QString safeFileName(const QString& name);

} // namespace zetan
