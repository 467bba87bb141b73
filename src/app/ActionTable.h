#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zetan {

// One action of the main window, as data: the menu, the button bar and OpenSheet read it.
struct ActionInfo {
    QString name;       // "actContexte"
    QString caption;    // menu and button text
    QString hint;       // status bar and tool tip
    QString tabCaption; // caption of the sheet's tab; empty for the study and quit actions
    bool needsStudy;    // refuses with "Veuillez ouvrir une étude !" while no study is open
    QString icon;       // icon theme name
};

// A menu of the menu bar or a group of the button bar; "-" is a separator.
struct ActionGroup {
    QString title;
    QStringList actions;
};

// The 30 actions, in the order of the table.
const std::vector<ActionInfo>& actionTable();
const ActionInfo* findAction(const QString& name);
// The menus of the menu bar, in order.
const std::vector<ActionGroup>& mainMenu();
// The six groups of the button bar, in order.
const std::vector<ActionGroup>& buttonGroups();

// The actions that open no sheet.
inline const QString actNouveau = QStringLiteral("actNouveau");
inline const QString actOuvrir = QStringLiteral("actOuvrir");
inline const QString actQuitter = QStringLiteral("actQuitter");

} // namespace zetan
