#include "ButtonBar.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {
// A button whose caption is shortened with "…" when the bar is narrower than the text;
// its tool tip keeps the whole caption.
class ActionButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    QSize minimumSizeHint() const override {
        return {iconSize().width() + 16, QToolButton::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const int room = width() - iconSize().width() - 14;
        option.text = fontMetrics().elidedText(option.text, Qt::ElideRight, qMax(room, 0));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};
} // namespace

ButtonBar::ButtonBar(QWidget* parent) : QWidget(parent) {
    column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    column->addStretch();
}

void ButtonBar::addGroup(const QString& title, const QList<QAction*>& actions) {
    auto* header = new ActionButton(this);
    header->setObjectName("grp" + title);
    header->setText(title);
    header->setAccessibleName(title);
    header->setToolTip(title);
    header->setCheckable(true);
    header->setChecked(true);
    header->setArrowType(Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setStyleSheet(QStringLiteral(
        "QToolButton { background: #dfe6ef; border: 1px solid #b8c4d4; padding: 3px; "
        "text-align: left; }"));

    auto* group = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 1, 0, 4);
    groupLayout->setSpacing(0);
    for (QAction* action : actions) {
        auto* button = new ActionButton(group);
        button->setDefaultAction(action);
        button->setObjectName("btn" + action->objectName().mid(3));
        button->setAccessibleName(action->text());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        groupLayout->addWidget(button);
    }
    connect(header, &QToolButton::toggled, group, [header, group](bool open) {
        group->setVisible(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    // Before the final stretch.
    column->insertWidget(column->count() - 1, header);
    column->insertWidget(column->count() - 1, group);
}

QToolButton* ButtonBar::groupHeader(const QString& title) const {
    return findChild<QToolButton*>("grp" + title);
}

QList<QToolButton*> ButtonBar::buttons() const {
    QList<QToolButton*> result;
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->defaultAction())
            result << b;
    return result;
}

} // namespace zetan
