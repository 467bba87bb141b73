#pragma once

#include "DiagramTypes.h"

#include <optional>

namespace zetan {

// The text form of a drawing, stored unchanged in a database column:
//
//   ZETAN-DESSIN 1
//   block id=1 name="Qui" x=10 y=10 w=250 h=100 shape=rectangle ... links="up:0.5:0;..."
//   curve id=3 name="F1" from=1:0 to=2:0 requires=1 ...
//   end 2
//
// One line per control, back to front; values with spaces are quoted with \" \\ \n
// escapes. The closing "end <count>" line catches truncated texts.

// Writes the controls (back to front) as text.
QString diagramToText(const QList<DiagramControl>& controls);

// Reads a text written by diagramToText. An empty (or blank) text gives no control.
// A damaged text gives nullopt and, in `error`, a French message naming the faulty line:
// unknown header or version, unknown record or key, bad value, duplicate id or name, an
// anchor on a missing block or link point, a missing "end" line.
std::optional<QList<DiagramControl>> diagramFromText(const QString& text, QString* error = nullptr);

} // namespace zetan
