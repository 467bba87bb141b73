#pragma once

#include <functional>
#include <map>

namespace zetan {

// The row groups of a grid: a node row followed by its child rows, which can be
// collapsed. Rows are real indexes; the grid passes its row count where it matters.
class GridRowGroups {
public:
    struct Node {
        int span = 1; // rows of the group, the node included
        bool collapsed = false;
    };

    const std::map<int, Node>& nodes() const { return m_nodes; }
    void clear() { m_nodes.clear(); }
    // Makes `row` a node whose group spans `span` rows (no checks: the caller clamps).
    void setNode(int row, int span, bool collapsed = false) { m_nodes[row] = {span, collapsed}; }

    bool isNode(int row) const { return m_nodes.count(row) > 0; }
    int span(int row) const;       // 0 when the row is not a node
    int parentNode(int row) const; // the node whose group holds this child row, or -1
    bool isCollapsed(int row) const;
    // False when nothing changed (not a node, or already so).
    bool setCollapsed(int row, bool collapsed);
    void expandAll();
    // Inside a collapsed group (its node row stays visible).
    bool isHidden(int row) const;
    int visibleCount(int rowCount) const;
    int realRow(int visible, int rowCount) const;
    int visibleRow(int real, int rowCount) const;

    // Following the grid's rows. Rows inserted strictly inside a group grow it, and so do
    // rows inserted anywhere for the node `growNode`.
    void truncate(int rowCount);
    void rowsInserted(int at, int count, int growNode = -1);
    // A removed node drops its group, its children becoming plain rows.
    void rowsRemoved(int at, int count);
    // Every row goes where `map` sends it (a permutation of 0..rowCount-1).
    void rowsMoved(const std::function<int(int)>& map, int rowCount);

private:
    std::map<int, Node> m_nodes;
};

} // namespace zetan
