#pragma once

#include <QAction>
#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace zetan {

// The bar of grouped buttons on the left of the main window: one header per group that
// folds and unfolds it, and under it one button per action.
class ButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit ButtonBar(QWidget* parent = nullptr);

    void addGroup(const QString& title, const QList<QAction*>& actions);
    // The header of a group, and the button of an action in it.
    QToolButton* groupHeader(const QString& title) const;
    QList<QToolButton*> buttons() const;
    // Where a header or button of the bar draws its caption (wrapped onto more lines when
    // it needs them); empty for any other button.
    static QRect captionRect(const QToolButton* button);

private:
    QVBoxLayout* column;
};

} // namespace zetan
