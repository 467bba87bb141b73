#pragma once

#include "Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace zetan {

class Workspace;

// Keeps the unsaved state of the workspace's sheets against a crash: every two minutes,
// each sheet holding unsaved changes writes a copy of its state to the recovery folder,
// never into the study; a clean save or close drops it. On opening a study, the copies
// left by a run that did not end are offered back one by one.
class SheetRecovery : public QObject {
    Q_OBJECT
public:
    // The request that opens again a sheet whose state was kept; an editor sheet first
    // moves its table to the row the state belongs to. A request without `create`: the
    // sheet cannot be opened again.
    using Opener = std::function<SheetRequest(const QByteArray& state)>;

    static constexpr int defaultInterval = 2 * 60 * 1000;

    explicit SheetRecovery(Workspace* workspace, QObject* parent = nullptr);

    void setInterval(int milliseconds);
    int interval() const;
    // Empty: G_Code::recoveryFolder().
    void setFolder(const QString& folder) { folderOverride = folder; }
    QString folder() const;

    // Sheets opened from the main window's actions are found by their sheet name; an
    // editor sheet opened from a list registers how it is opened again.
    void addOpener(const QString& sheetName, Opener opener);

    // What the timer does: a copy for every open sheet holding unsaved changes of the
    // open study; the copy of a sheet with nothing unsaved any more is dropped.
    void writeCopies();
    // The program ends cleanly: what the open sheets held was saved or let go.
    void dropCopies();
    // Asks about each copy kept for the open study: "Récupérer" opens the sheet again
    // with that state, unsaved; "Supprimer" drops the copy; closing the question keeps it
    // for the next opening.
    void offerCopies();

    // The copy of a sheet's unsaved state: its own part (Sheet::recoveryState) and what
    // every sheet may hold: the pending rows it changed, its changed drawings and texts.
    // Empty when there is nothing to keep.
    static QByteArray captureState(const Sheet* sheet);
    // The sheet's own part of a copy (what opens it again on its row).
    static QByteArray sheetPart(const QByteArray& copy);
    // Puts a copy back into an open sheet, unsaved. False, with the reasons told, when
    // nothing of it could be put back.
    static bool restoreState(Sheet* sheet, const QByteArray& copy);

private:
    void watch(QWidget* sheet);
    QList<Sheet*> openSheets() const;
    SheetRequest requestFor(const QString& sheetName, const QByteArray& state) const;

    Workspace* workspace;
    QTimer* timer;
    QString folderOverride;
    QHash<QString, Opener> openers;
};

} // namespace zetan
