#pragma once

#include "Dataset.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace zetan {

// The button bar that moves through a dataset and edits it. Each sheet shows the
// subset of buttons it needs.
class Navigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
        All = 0x3ff
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit Navigator(Dataset* dataset, QWidget* parent = nullptr);
    void setVisibleButtons(Buttons shown);
    QToolButton* button(Button which) const { return buttons.value(which); }
    void click(Button which);

private:
    void updateButtons();
    QPointer<Dataset> dataset;
    QHash<Button, QToolButton*> buttons;
};

} // namespace zetan

Q_DECLARE_OPERATORS_FOR_FLAGS(zetan::Navigator::Buttons)
