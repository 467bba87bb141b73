#pragma once

#include "DatasetTableModel.h"

#include <QTableView>

namespace zetan {

// A table view over a dataset that keeps the view's current row and the dataset's
// current row together, and posts the pending row when the grid loses the focus.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(Dataset* dataset, QWidget* parent = nullptr);
    DatasetTableModel* tableModel() const { return model_; }
    Dataset* dataset() const { return model_->dataset(); }
    // Writes the text of a cell being typed in into the dataset (before a save).
    void commitEdits();
    // A cell editor is open (its text is not in the dataset yet).
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followDataset(int row);
    DatasetTableModel* model_;
    bool syncing = false;
};

} // namespace zetan
