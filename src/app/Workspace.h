#pragma once

#include "Sheet.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QTabWidget;

namespace zetan {

// The main window's workspace of tabs: its first tab "Sommaire" stays, every other tab
// holds one sheet. Implements OpenSheet and CloseActiveSheet over the tab control.
class Workspace : public QObject, public SheetHost {
    Q_OBJECT
public:
    // Installs itself as the sheet host and as the routine behind CloseActiveSheet.
    explicit Workspace(QTabWidget* tabs, QObject* parent = nullptr);
    ~Workspace() override;

    QWidget* openSheet(const SheetRequest& request) override;
    QWidget* findSheet(const QString& name) const override;
    // Destroys the active sheet tab and activates the last tab.
    void closeActiveSheet();
    // The workspace holds a tab besides "Sommaire".
    bool hasSheetTabs() const;
    // Asks, sheet by sheet, "Enregistrer les modifications de « … » ?" for every sheet that
    // holds unsaved changes: Oui saves (and stops when that fails), Non goes on, Annuler
    // stops. True when the program may go on (quit) with nothing left unasked.
    bool settleUnsavedChanges();
    QTabWidget* tabs() const { return tabControl; }

signals:
    void sheetOpened(QWidget* sheet);

private:
    QWidget* tabOf(const QWidget* sheet) const;

    QTabWidget* tabControl;
    // One reference per kind of sheet, by sheet name.
    QHash<QString, QPointer<QWidget>> sheets;
};

} // namespace zetan
