/*
 * Runs the life of a docked sheet. The cancel guard calls confirmDropChanges, which may call save,
 * and save gathers every failure reported during saveChanges into one error message. closeSheet
 * calls formClose, emits closed, then removes the sheet's own tab. The closing flag stops
 * closeSheet from running twice. A process-wide host pointer lets openEditorSheet open an editor
 * and keep the calling list disabled until the editor goes. The recovery helpers write and read
 * the leading "ligne: <id>" line of a sheet's state.
 */
#include "Sheet.h"

#include "Dataset.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "Prompts.h"
#include "SheetButtons.h"

#include <QPointer>
#include <QTabWidget>

namespace zetan {

namespace {
SheetHost* currentHost = nullptr;

// The tab page of the workspace that holds `sheet`, and the tab control itself.
QTabWidget* owningTabs(QWidget* sheet, QWidget** page) {
    // A tab page's parent is the tab control's inner stack, whose parent is the QTabWidget, so
    // each ancestor is tested against the widget two levels above it.
    for (QWidget* w = sheet; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        QWidget* stack = parent ? parent->parentWidget() : nullptr;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack); tabs && tabs->indexOf(w) >= 0) {
            *page = w;
            return tabs;
        }
    }
    return nullptr;
}
} // namespace

SheetHost* sheetHost() {
    return currentHost;
}
void setSheetHost(SheetHost* host) {
    currentHost = host;
}

Sheet::Sheet(QWidget* parent) : QWidget(parent) {
    // Changes typed in the sheet's widgets are the sheet's: its "Annuler" drops those only.
    Dataset::markOwner(this);
}

void Sheet::askBeforeCancelling() {
    SheetButtons::setCancelGuard([](QWidget* owner) {
        // The guard climbs to the nearest Sheet above the owner; with no Sheet above it, the
        // cancel goes on.
        for (QWidget* w = owner; w; w = w->parentWidget())
            if (auto* sheet = qobject_cast<Sheet*>(w))
                return sheet->confirmDropChanges();
        return true;
    });
}

QString Sheet::unsavedChangesQuestion(const QString& sheetName) {
    return QStringLiteral("Enregistrer les modifications de « %1 » ?").arg(sheetName);
}

bool Sheet::confirmDropChanges() {
    if (closing || !hasUnsavedChanges())
        return true;
    const std::optional<bool> answer =
        prompts().questionWithCancel(unsavedChangesQuestion(windowTitle()));
    if (!answer)
        return false;
    // "Non" (false) lets the cancel go on; "Oui" lets it go on only if the save succeeded.
    return !*answer || save();
}

void Sheet::closeSheet() {
    if (closing)
        return;
    // Set before formClose and closed() run, so a call made again from those steps returns at
    // once.
    closing = true;
    formClose();
    emit closed();
    // The sheet's own tab is the one to go, even when another tab is in front.
    QWidget* page = nullptr;
    if (QTabWidget* tabs = owningTabs(this, &page)) {
        tabs->setCurrentWidget(page);
        G_Code::CloseActiveSheet();
    } else {
        // Not docked in a workspace: closing must not take another sheet's tab away.
        close();
    }
}

bool Sheet::save() {
    QString reasons;
    {
        FailureScope failures;
        if (saveChanges()) {
            emit saved();
            return true;
        }
        reasons = failures.text();
    }
    QString text = QStringLiteral("Les modifications de « %1 » n'ont pas été enregistrées.")
                       .arg(windowTitle());
    if (!reasons.isEmpty())
        text += "\n\n" + reasons;
    prompts().error(text);
    return false;
}

void Sheet::validate() {
    if (save())
        closeSheet();
}

QWidget* openEditorSheet(QWidget* list, const SheetRequest& request) {
    if (!currentHost)
        return nullptr;
    QWidget* editor = currentHost->openSheet(request);
    if (!editor || !list)
        return editor;
    list->setEnabled(false);
    // The QPointer covers a list destroyed before its editor; both connections use the list as
    // context, so they end with it.
    QPointer<QWidget> guardedList(list);
    auto enableList = [guardedList] {
        if (guardedList)
            guardedList->setEnabled(true);
    };
    QObject::connect(editor, &QObject::destroyed, list, enableList);
    if (auto* sheet = qobject_cast<Sheet*>(editor))
        QObject::connect(sheet, &Sheet::closed, list, enableList);
    return editor;
}

QByteArray Sheet::recoveryRowLine(const Dataset& table) {
    if (!table.isActive() || table.isEmpty() || table.state() == Dataset::State::Insert)
        return {};
    return "ligne: " + QByteArray::number(table.currentRowId()) + '\n';
}

std::optional<qint64> Sheet::recoveredRowId(const QByteArray& state) {
    if (!state.startsWith("ligne: "))
        return std::nullopt;
    bool ok = false;
    // Offset 7 is the length of "ligne: "; for "ligne: 12\n", indexOf gives 9, so mid(7, 2) is
    // "12". Without a line break the length is negative and mid takes the rest.
    const qint64 id = state.mid(7, state.indexOf('\n') - 7).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QByteArray Sheet::recoveryRest(const QByteArray& state) {
    // For "ligne: 12\n\nabc" the rest is "abc"; without an empty line it is empty.
    const int start = state.indexOf("\n\n");
    return start < 0 ? QByteArray() : state.mid(start + 2);
}

} // namespace zetan
