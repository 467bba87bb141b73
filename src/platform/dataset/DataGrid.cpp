/*
 * Keeps the view's current row and the dataset's current row in step both ways. Dataset moves and
 * model resets call followDataset, which sets the view's index while syncing is raised; the view's
 * own row changes move the dataset unless syncing is raised. Losing the focus to a widget outside
 * the grid posts the pending row, and Escape outside a cell editor cancels this grid's owner's
 * changes.
 */
#include "DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace zetan {

DataGrid::DataGrid(Dataset* dataset, QWidget* parent)
    : QTableView(parent), model_(new DatasetTableModel(dataset, this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setStretchLastSection(true);
    connect(dataset, &Dataset::currentChanged, this, &DataGrid::followDataset);
    // A reset clears the view's current index, so the dataset's row is shown again.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { followDataset(this->dataset()->currentIndex()); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                // syncing stops the index set by followDataset from moving the dataset back; an
                // invalid index moves nothing.
                if (syncing || !now.isValid())
                    return;
                if (this->dataset()->currentIndex() != now.row())
                    this->dataset()->moveTo(now.row());
            });
    followDataset(dataset->currentIndex());
}

void DataGrid::followDataset(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    syncing = true;
    // Keeps the user's column; with no current index column() is -1, so column 0 is used.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
    syncing = false;
}

void DataGrid::commitEdits() {
    // indexWidget also returns an open cell editor; NoHint closes it without moving to another
    // cell.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // An open cell editor takes the focus from the grid: keep the row in edit then.
    if (state() == QAbstractItemView::EditingState)
        return;
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now))
        return;
    // Another sheet's pending changes are that sheet's to store or drop.
    if (dataset()->isEditing() && !dataset()->onlyOthersChanges(Dataset::ownerOf(this)))
        (void)dataset()->post(); // a refusal is reported and the row stays in edit
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && dataset()->isEditing() &&
        state() != QAbstractItemView::EditingState) {
        dataset()->cancel(Dataset::ownerOf(this));
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zetan
