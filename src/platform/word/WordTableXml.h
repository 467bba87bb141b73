#pragma once

// Inside the word library only: the WordprocessingML of a table.

#include "WordTable.h"

#include <QByteArray>
#include <pugixml.hpp>

namespace zetan::wordxml {

// Fills an empty w:tbl element with the table's properties, grid and rows. The rows are
// made to cover every column (a short row is widened by its last cell, a long one cut).
// They are kept as text inside a kTableText element until withTablesInline puts them in
// the saved part.
void fillTable(pugi::xml_node tbl, const WordTable& table);

// The element that holds a table's XML as text while the document is built.
inline constexpr char kTableText[] = "zetan:table";

// A serialised part with each table's text in place of the element holding it.
QByteArray withTablesInline(QByteArray xml);

// Fills an empty w:p with the table's title: bold, kept with the table that follows.
void fillTitle(pugi::xml_node paragraph, const WordTable& table);

// The font size a table is written with, in half-points.
int halfPoints(const WordTable& table);

} // namespace zetan::wordxml
