#include "SheetRecovery.h"

#include "ActionTable.h"
#include "AppIcons.h"
#include "G_Code.h"
#include "Prompts.h"
#include "RecoveryStore.h"
#include "SheetRegistry.h"
#include "Workspace.h"

#include <QTabWidget>
#include <QTimer>

namespace zetan {

SheetRecovery::SheetRecovery(Workspace* workspace, QObject* parent)
    : QObject(parent), workspace(workspace), timer(new QTimer(this)) {
    timer->setInterval(defaultInterval);
    connect(timer, &QTimer::timeout, this, &SheetRecovery::writeCopies);
    connect(workspace, &Workspace::sheetOpened, this, &SheetRecovery::watch);
    timer->start();
}

void SheetRecovery::setInterval(int milliseconds) {
    timer->start(milliseconds);
}

int SheetRecovery::interval() const {
    return timer->interval();
}

QString SheetRecovery::folder() const {
    return folderOverride.isEmpty() ? G_Code::recoveryFolder() : folderOverride;
}

void SheetRecovery::addOpener(const QString& sheetName, Opener opener) {
    openers.insert(sheetName, std::move(opener));
}

QList<Sheet*> SheetRecovery::openSheets() const {
    QList<Sheet*> sheets;
    QTabWidget* tabs = workspace->tabs();
    for (int i = 1; i < tabs->count(); ++i)
        if (Sheet* sheet = tabs->widget(i)->findChild<Sheet*>(); sheet && !sheet->isClosing())
            sheets << sheet;
    return sheets;
}

void SheetRecovery::watch(QWidget* widget) {
    auto* sheet = qobject_cast<Sheet*>(widget);
    if (!sheet)
        return;
    // Tabs stay open only within one study: the study of the sheet is the one open now.
    const auto drop = [this, study = G_Code::StudyPath, name = sheet->objectName()] {
        if (!study.isEmpty())
            RecoveryStore::remove(folder(), study, name);
    };
    connect(sheet, &Sheet::saved, this, drop);
    connect(sheet, &Sheet::closed, this, drop);
}

void SheetRecovery::writeCopies() {
    const QString study = G_Code::StudyPath;
    if (!G_Code::StudyOpen || study.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Sheet* sheet : openSheets()) {
        const QByteArray state = sheet->hasUnsavedChanges() ? sheet->recoveryState() : QByteArray();
        if (state.isEmpty()) {
            RecoveryStore::remove(folder(), study, sheet->objectName());
            continue;
        }
        // A copy that cannot be written is tried again at the next round; the sheet's
        // work is still on screen, so nobody is interrupted for it.
        (void)RecoveryStore::write(
            folder(), RecoveryEntry{study, sheet->objectName(), sheet->windowTitle(), now, state});
    }
}

void SheetRecovery::dropCopies() {
    const QString study = G_Code::StudyPath;
    if (study.isEmpty())
        return;
    for (Sheet* sheet : openSheets())
        RecoveryStore::remove(folder(), study, sheet->objectName());
}

SheetRequest SheetRecovery::requestFor(const QString& sheetName, const QByteArray& state) const {
    if (const auto opener = openers.constFind(sheetName); opener != openers.constEnd())
        return (*opener)(state);
    const SheetRegistry& registry = SheetRegistry::instance();
    for (const ActionInfo& info : actionTable()) {
        const SheetEntry* entry = registry.find(info.name);
        if (entry && entry->sheetName == sheetName)
            return SheetRequest{entry->sheetName, entry->create, info.tabCaption,
                                themeIcon(info.icon), info.needsStudy};
    }
    return {};
}

void SheetRecovery::offerCopies() {
    const QString study = G_Code::StudyPath;
    if (!G_Code::StudyOpen || study.isEmpty())
        return;
    const QString recover = QStringLiteral("Récupérer");
    const QString drop = QStringLiteral("Supprimer");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const RecoveryEntry& entry : RecoveryStore::entriesFor(folder(), study)) {
        const std::optional<int> answer =
            prompts().choice(RecoveryStore::offerText(entry, now), {recover, drop});
        if (!answer)
            continue; // asked again at the next opening
        if (*answer == 1) {
            RecoveryStore::remove(folder(), study, entry.sheet);
            continue;
        }
        const SheetRequest request = requestFor(entry.sheet, entry.state);
        // What the copy belongs to is gone (a table deleted since): asking again would
        // only repeat the refusal.
        if (!request.create) {
            prompts().error(
                QStringLiteral("Les modifications de « %1 » ne peuvent pas être rouvertes : "
                               "ce qu'elles modifiaient n'existe plus dans l'étude.")
                    .arg(entry.caption));
            RecoveryStore::remove(folder(), study, entry.sheet);
            continue;
        }
        auto* sheet = qobject_cast<Sheet*>(workspace->openSheet(request));
        if (!sheet)
            continue; // refused with its message; the copy stays for the next opening
        // A state the sheet cannot read was told by the sheet.
        if (!sheet->restoreRecoveryState(entry.state))
            RecoveryStore::remove(folder(), study, entry.sheet);
    }
}

} // namespace zetan
