/*
 * A warning bar that tells the user a stored grid no longer matches the study, and that brings the
 * grid back in line on request. refresh asks StoredGrid for the difference and shows or hides the
 * bar. updateGrid applies the update inside one undo group and keeps, in steps, the stored record
 * from before and after it. followUndo watches the grid's undo stack and puts back the record that
 * belongs to the current index, so undoing or redoing an update also restores the stored record.
 * The bar stays hidden until refresh finds a difference.
 */
#include "GridFollowBar.h"

#include "FailureScope.h"
#include "GridModel.h"
#include "Prompts.h"
#include "StoredGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

namespace zetan {

GridFollowBar::GridFollowBar(StoredGrid& stored, GridModel& grid, QWidget* parent)
    : QFrame(parent), stored(stored), grid(grid) {
    setObjectName(QStringLiteral("barSuivi"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor(255, 243, 205));
    look.setColor(QPalette::WindowText, QColor(90, 60, 0));
    setPalette(look);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    lblTexte = new QLabel(this);
    lblTexte->setObjectName(QStringLiteral("lblSuivi"));
    lblTexte->setWordWrap(true);
    lblTexte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblTexte, 1);
    btnMettreAJour = new QPushButton(QStringLiteral("Mettre à jour"), this);
    btnMettreAJour->setObjectName(QStringLiteral("btnMettreAJour"));
    btnMettreAJour->setAccessibleName(btnMettreAJour->text());
    btnMettreAJour->setToolTip(
        QStringLiteral("Met la grille en accord avec l'étude, en gardant les valeurs saisies"));
    btnPlusTard = new QPushButton(QStringLiteral("Plus tard"), this);
    btnPlusTard->setObjectName(QStringLiteral("btnPlusTard"));
    btnPlusTard->setAccessibleName(btnPlusTard->text());
    layout->addWidget(btnMettreAJour);
    layout->addWidget(btnPlusTard);
    connect(btnMettreAJour, &QPushButton::clicked, this, [this] { updateGrid(); });
    connect(btnPlusTard, &QPushButton::clicked, this, [this] { hide(); });
    // Every index change of the grid's undo stack, whether from undo, redo or a new edit, goes to
    // followUndo.
    connect(grid.undoStack(), &QUndoStack::indexChanged, this, [this](int i) { followUndo(i); });
    hide();
}

void GridFollowBar::refresh() {
    const GridSource::Difference d = stored.difference();
    if (d.isEmpty()) {
        hide();
        return;
    }
    lblTexte->setText(
        QStringLiteral("Cette grille ne correspond plus à l'étude : %1.").arg(d.summary()));
    setAccessibleName(lblTexte->text());
    show();
}

bool GridFollowBar::updateGrid() {
    // Without a stored record there is nothing to compare, so no update is made.
    if (!stored.record())
        return false;
    const GridSource::Difference d = stored.difference();
    const QString question =
        GridUpdate::lossQuestion(GridUpdate::valuesLost(grid, *stored.record(), d));
    if (!question.isEmpty() && !prompts().question(question))
        return false;
    QString error;
    bool ok = false;
    // A copy taken before update replaces the record, for the step that undoing must restore.
    const GridSource::Record before = *stored.record();
    {
        // Ctrl+Z gives the grid back as it was before the update.
        GridUndoGroup step(grid, QStringLiteral("Mettre à jour"));
        ok = stored.update(grid, costGroups, &error);
    }
    if (!ok) {
        prompts().error(error);
        return false;
    }
    // The step is keyed by the stack's index after the group, so followUndo treats any index at or
    // above it as after the update.
    if (grid.undoStack()->index() > 0)
        steps.append({grid.undoStack()->index(), before, *stored.record()});
    refresh();
    emit updated();
    return true;
}

void GridFollowBar::followUndo(int index) {
    // Steps past the stack's end went with it (stack emptied, or a new edit after undoing).
    const int count = grid.undoStack()->count();
    while (!steps.isEmpty() && steps.last().index > count)
        steps.removeLast();
    if (steps.isEmpty() || !stored.record())
        return;
    // Starts from the oldest step's before record and takes the after record of the latest step
    // whose index has been reached. With steps at 3 and 7, index 2 gives the first before, 5 gives
    // the first after, and 7 or more gives the second after.
    const GridSource::Record* wanted = &steps.first().before;
    for (const Step& step : steps)
        if (index >= step.index)
            wanted = &step.after;
    // Compared as text, so an index change that lands on the same record writes nothing.
    if (GridSource::toText(*stored.record()) == GridSource::toText(*wanted))
        return;
    // A failed write is reported, and the bar is still refreshed against whatever record is
    // stored.
    if (QString error; !stored.setRecord(*wanted, &error))
        FailureScope::report(error);
    refresh();
}

} // namespace zetan
