/*
 * Keeps a grid's row groups as a map, ordered by row, from each node row to its span (node
 * included) and collapsed flag. A row is hidden when a collapsed node above it covers it, and the
 * visible-row counts and conversions run every row through that test. After the grid changes its
 * rows, truncate, rowsInserted, rowsRemoved and rowsMoved keep node keys and spans in step with
 * them; the last three build a fresh map.
 */
#include "GridRowGroups.h"

#include <algorithm>

namespace zetan {

int GridRowGroups::span(int row) const {
    auto it = m_nodes.find(row);
    return it == m_nodes.end() ? 0 : it->second.span;
}

int GridRowGroups::parentNode(int row) const {
    // The closest node above whose group reaches this row.
    auto it = m_nodes.lower_bound(row);
    // Stepping back from the last node before the row finds the innermost enclosing group first;
    // for a node row this gives the group around it.
    while (it != m_nodes.begin()) {
        --it;
        if (row < it->first + it->second.span)
            return it->first;
    }
    return -1;
}

bool GridRowGroups::isCollapsed(int row) const {
    auto it = m_nodes.find(row);
    return it != m_nodes.end() && it->second.collapsed;
}

bool GridRowGroups::setCollapsed(int row, bool collapsed) {
    auto it = m_nodes.find(row);
    if (it == m_nodes.end() || it->second.collapsed == collapsed)
        return false;
    it->second.collapsed = collapsed;
    return true;
}

void GridRowGroups::expandAll() {
    for (auto& entry : m_nodes)
        entry.second.collapsed = false;
}

bool GridRowGroups::isHidden(int row) const {
    // Only nodes strictly above are tested, so a collapsed node keeps its own row visible.
    for (auto it = m_nodes.begin(); it != m_nodes.end() && it->first < row; ++it)
        if (it->second.collapsed && row < it->first + it->second.span)
            return true;
    return false;
}

int GridRowGroups::visibleCount(int rowCount) const {
    int count = 0;
    for (int row = 0; row < rowCount; ++row)
        count += isHidden(row) ? 0 : 1;
    return count;
}

int GridRowGroups::realRow(int visible, int rowCount) const {
    if (visible < 0)
        return -1;
    for (int row = 0; row < rowCount; ++row)
        if (!isHidden(row) && visible-- == 0)
            return row;
    return -1;
}

int GridRowGroups::visibleRow(int real, int rowCount) const {
    if (real < 0 || real >= rowCount || isHidden(real))
        return -1;
    int index = 0;
    for (int row = 0; row < real; ++row)
        index += isHidden(row) ? 0 : 1;
    return index;
}

void GridRowGroups::truncate(int rowCount) {
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it->first >= rowCount) {
            it = m_nodes.erase(it);
        } else {
            // Example: a node at 8 spanning 5 rows with rowCount 10 keeps span 2.
            it->second.span = std::min(it->second.span, rowCount - it->first);
            ++it;
        }
    }
}

void GridRowGroups::rowsInserted(int at, int count, int growNode) {
    std::map<int, Node> nodes;
    for (const auto& [row, node] : m_nodes) {
        Node grown = node;
        // The growNode test lets an insert just past the last child (at equal to row plus span)
        // grow that group too.
        if (row < at && (at < row + node.span || row == growNode))
            grown.span += count;
        nodes[row >= at ? row + count : row] = grown;
    }
    m_nodes = std::move(nodes);
}

void GridRowGroups::rowsRemoved(int at, int count) {
    const int end = at + count; // first row kept after the removed block
    std::map<int, Node> nodes;
    for (const auto& [row, node] : m_nodes) {
        // A removed node's group goes with it; its kept children become ungrouped rows.
        if (row >= at && row < end)
            continue;
        const int first = row + 1, last = row + node.span - 1;
        // Example: node 2 spanning 5 (children 3 to 6), removing 5 to 7 overlaps 5 and 6, leaving
        // span 3.
        const int overlap = std::max(0, std::min(last, end - 1) - std::max(first, at) + 1);
        Node shrunk = node;
        shrunk.span -= overlap;
        nodes[row >= end ? row - count : row] = shrunk;
    }
    m_nodes = std::move(nodes);
}

void GridRowGroups::rowsMoved(const std::function<int(int)>& map, int rowCount) {
    std::map<int, Node> nodes;
    for (const auto& [row, node] : m_nodes) {
        Node moved = node;
        moved.span = std::min(node.span, rowCount - map(row));
        nodes[map(row)] = moved;
    }
    m_nodes = std::move(nodes);
}

} // namespace zetan
