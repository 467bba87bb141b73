#include "ButtonBar.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zetan {

namespace {
// Room kept on each side of the caption, and above and below it: the bar is compact so
// that every group shows whole in the window's first size.
constexpr int CaptionMargin = 4;
constexpr int CaptionPadding = 2;

// A button whose caption wraps onto more lines when the bar is narrower than its text,
// so that nothing of it is ever cut; its tool tip keeps the whole caption too.
class ActionButton : public QToolButton {
public:
    explicit ActionButton(QWidget* parent) : QToolButton(parent) {
        // Its height follows its width through heightForWidth: a fixed height would be
        // taken from the size hint, before the bar has its width.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QRect captionRect(int buttonWidth, int buttonHeight) const {
        const int left = iconSize().width() + 2 * CaptionMargin + 2;
        return {left, 0, qMax(buttonWidth - left - CaptionMargin, 1), buttonHeight};
    }
    QRect captionRect() const { return captionRect(width(), height()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QRect room = captionRect(width, QWIDGETSIZE_MAX);
        const int textHeight =
            fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text()).height();
        return qMax(iconSize().height() + 2 * CaptionPadding, textHeight + 2 * CaptionPadding);
    }
    // As narrow as the longest word of the caption.
    QSize minimumSizeHint() const override {
        int word = 0;
        for (const QString& w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = qMax(word, fontMetrics().horizontalAdvance(w));
        // As low as one line: the bar's scroll area takes the buttons' least heights
        // into account before their height for the bar's width.
        return {captionRect(0, 0).left() + word + CaptionMargin + 2,
                qMax(iconSize().height(), fontMetrics().height()) + 2 * CaptionPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style draws the panel and the icon or arrow; the caption is drawn here.
        const QString caption = option.text;
        option.text.clear();
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        option.rect.setWidth(captionRect().left());
        QStyleOptionToolButton panel = option;
        panel.rect = rect();
        panel.subControls = QStyle::SC_ToolButton;
        panel.icon = QIcon();
        panel.arrowType = Qt::NoArrow;
        panel.features &= ~QStyleOptionToolButton::Arrow;
        painter.drawComplexControl(QStyle::CC_ToolButton, panel);
        painter.drawControl(QStyle::CE_ToolButtonLabel, option);
        style()->drawItemText(&painter, captionRect(),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                              isEnabled(), caption, QPalette::ButtonText);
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
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setStyleSheet(QStringLiteral(
        "QToolButton { background: #dfe6ef; border: 1px solid #b8c4d4; padding: 1px 3px; "
        "text-align: left; }"));

    auto* group = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 0, 0, 3);
    groupLayout->setSpacing(0);
    for (QAction* action : actions) {
        auto* button = new ActionButton(group);
        button->setDefaultAction(action);
        button->setObjectName("btn" + action->objectName().mid(3));
        button->setAccessibleName(action->text());
        button->setProperty("groupTitle", title);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        groupLayout->addWidget(button);
    }
    connect(header, &QToolButton::toggled, group, [header, group](bool open) {
        group->setVisible(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    // Before the final stretch.
    column->insertWidget(column->count() - 1, header);
    column->insertWidget(column->count() - 1, group);

    // Two buttons of one caption in different groups ("Sous-ensembles") are told apart by
    // a screen reader through their group's name.
    const QList<QToolButton*> all = buttons();
    for (QToolButton* button : all) {
        const QString caption = button->defaultAction()->text();
        const bool shared = std::any_of(all.cbegin(), all.cend(), [&](QToolButton* other) {
            return other != button && other->defaultAction()->text() == caption;
        });
        button->setAccessibleName(shared ? QStringLiteral("%1 (%2)").arg(
                                               caption, button->property("groupTitle").toString())
                                         : caption);
    }
}

QToolButton* ButtonBar::groupHeader(const QString& title) const {
    return findChild<QToolButton*>("grp" + title);
}

QRect ButtonBar::captionRect(const QToolButton* button) {
    const auto* own = dynamic_cast<const ActionButton*>(button);
    return own ? own->captionRect() : QRect();
}

QList<QToolButton*> ButtonBar::buttons() const {
    QList<QToolButton*> result;
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->defaultAction())
            result << b;
    return result;
}

} // namespace zetan
