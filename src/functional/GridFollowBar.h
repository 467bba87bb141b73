#pragma once

#include "GridUpdate.h"

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

namespace zetan {

class GridModel;
class StoredGrid;

// The bar above a stored grid that no longer matches the study: what differs, "Mettre à
// jour" (one undoable step, after a question when typed values would go) and "Plus tard".
class GridFollowBar : public QFrame {
    Q_OBJECT
public:
    GridFollowBar(StoredGrid& stored, GridModel& grid, QWidget* parent = nullptr);

    // The cost tables' groups, for their updates.
    void setCostGroups(const GridUpdate::CostGroups* groups) { costGroups = groups; }

    // Shows the bar when the open grid differs from the study, hides it otherwise.
    void refresh();
    // "Mettre à jour": false when the user declined or the row refused the new record.
    bool updateGrid();

    QLabel* lblTexte = nullptr;
    QPushButton* btnMettreAJour = nullptr;
    QPushButton* btnPlusTard = nullptr;

signals:
    // The grid was brought in line with the study.
    void updated();

private:
    StoredGrid& stored;
    GridModel& grid;
    const GridUpdate::CostGroups* costGroups = nullptr;
    // Each update's step on the grid's undo stack with the records before and after it, so
    // that undoing the step gives the old record back.
    struct Step {
        int index = 0; // the stack's index once the step is done
        GridSource::Record before, after;
    };
    QList<Step> steps;
    void followUndo(int index);
};

} // namespace zetan
