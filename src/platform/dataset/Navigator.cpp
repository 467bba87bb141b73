/*
 * A row of tool buttons that drives a Dataset. Each entry of the looks table gives one button's
 * identity, theme icon with a style fallback, and tooltip, also used as its accessible name.
 * Clicks go through click(), which maps the button to a dataset call and gives insert, edit and
 * cancel the owner found from the navigator's parents; failures are reported by the dataset, so
 * results are discarded. updateButtons recomputes the enabled states after each click and on the
 * dataset's state, current-row and data signals, so the buttons follow moves and edits made by
 * other widgets.
 */
#include "Navigator.h"

#include "Prompts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QToolButton>

namespace zetan {

namespace {
struct ButtonLook {
    Navigator::Button button;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
    const char* hint;
};

// The array's order is the layout order; each Button appears once and becomes the key of its
// widget in buttons.
const ButtonLook looks[] = {
    {Navigator::First, "go-first", QStyle::SP_MediaSkipBackward, "Premier enregistrement"},
    {Navigator::Prior, "go-previous", QStyle::SP_ArrowBack, "Enregistrement précédent"},
    {Navigator::Next, "go-next", QStyle::SP_ArrowForward, "Enregistrement suivant"},
    {Navigator::Last, "go-last", QStyle::SP_MediaSkipForward, "Dernier enregistrement"},
    {Navigator::Insert, "list-add", QStyle::SP_FileDialogNewFolder, "Insérer un enregistrement"},
    {Navigator::Delete, "list-remove", QStyle::SP_TrashIcon, "Supprimer l'enregistrement"},
    {Navigator::Edit, "document-edit", QStyle::SP_FileDialogDetailedView,
     "Modifier l'enregistrement"},
    {Navigator::Post, "object-select", QStyle::SP_DialogApplyButton, "Valider les modifications"},
    {Navigator::Cancel, "process-stop", QStyle::SP_DialogCancelButton, "Annuler les modifications"},
    {Navigator::Refresh, "view-refresh", QStyle::SP_BrowserReload, "Rafraîchir les données"},
};
} // namespace

Navigator::Navigator(Dataset* ds, QWidget* parent) : QWidget(parent), dataset(ds) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonLook& look : looks) {
        auto* b = new QToolButton(this);
        const QString hint = QString::fromUtf8(look.hint);
        // The theme's icon when the platform theme has one, otherwise the style's standard icon.
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(look.themeIcon),
                                    style()->standardIcon(look.fallback)));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setAutoRaise(true);
        const Button which = look.button;
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(b);
        buttons.insert(which, b);
    }
    // The stretch keeps the buttons packed at the start of the row.
    layout->addStretch();
    connect(ds, &Dataset::stateChanged, this, &Navigator::updateButtons);
    connect(ds, &Dataset::currentChanged, this, &Navigator::updateButtons);
    connect(ds, &Dataset::dataChanged, this, &Navigator::updateButtons);
    updateButtons();
}

// Only visibility changes; hidden buttons keep their enabled state.
void Navigator::setVisibleButtons(Buttons shown) {
    for (auto it = buttons.begin(); it != buttons.end(); ++it)
        it.value()->setVisible(shown.testFlag(it.key()));
}

void Navigator::click(Button which) {
    // No button acts on a deleted or inactive dataset.
    if (!dataset || !dataset->isActive())
        return;
    switch (which) {
    case First:
        dataset->first();
        break;
    case Prior:
        dataset->prior();
        break;
    case Next:
        dataset->next();
        break;
    case Last:
        dataset->last();
        break;
    case Insert:
        dataset->insert(Dataset::ownerOf(this));
        break;
    case Delete:
        // An empty dataset has nothing to delete, so no question is asked; otherwise the row is
        // removed only after the user confirms.
        if (dataset->isEmpty())
            break;
        if (prompts().question(
                QStringLiteral("Voulez-vous réellement supprimer l'enregistrement ?")))
            (void)dataset->remove();
        break;
    // Failures are reported by the dataset itself; the buttons follow its state.
    case Edit:
        (void)dataset->edit(Dataset::ownerOf(this));
        break;
    case Post:
        (void)dataset->post();
        break;
    case Cancel:
        // With this owner, only the changes made through the navigator's sheet, and those made by
        // nobody in particular, are dropped.
        dataset->cancel(Dataset::ownerOf(this));
        break;
    case Refresh:
        dataset->refresh();
        break;
    default:
        break;
    }
    // Called even though the dataset's signals also update the buttons, since a failed call may
    // emit nothing.
    updateButtons();
}

// For 5 rows at index 0, First and Prior are off and Next and Last on; at index 4 it is the
// reverse. An empty dataset leaves only Insert and Refresh enabled, and Post and Cancel also need
// an edit or insert in progress.
void Navigator::updateButtons() {
    const bool active = dataset && dataset->isActive();
    const bool editing = active && dataset->isEditing();
    const bool any = active && !dataset->isEmpty();
    const int at = active ? dataset->currentIndex() : -1;
    const int count = active ? dataset->recordCount() : 0;
    buttons[First]->setEnabled(any && at > 0);
    buttons[Prior]->setEnabled(any && at > 0);
    buttons[Next]->setEnabled(any && at < count - 1);
    buttons[Last]->setEnabled(any && at < count - 1);
    buttons[Insert]->setEnabled(active);
    buttons[Delete]->setEnabled(any);
    buttons[Edit]->setEnabled(any && !editing);
    buttons[Post]->setEnabled(editing);
    buttons[Cancel]->setEnabled(editing);
    buttons[Refresh]->setEnabled(active);
}

} // namespace zetan
