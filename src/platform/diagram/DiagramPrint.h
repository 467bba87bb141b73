#pragma once

class QPrinter;

namespace zetan {

class DiagramModel;

namespace diagram {

// Sets the page every drawing prints on (a4PageLayout()).
void setA4Page(QPrinter& printer);
// Prints the drawing on `printer` (one page, inside its margins).
void printDiagram(QPrinter& printer, const DiagramModel& model);

} // namespace diagram
} // namespace zetan
