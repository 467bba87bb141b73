#pragma once

#include "Sheet.h"

#include <QHash>
#include <QString>

namespace zetan {

// Which sheet each action of the main window opens. An action with no sheet registered
// is shown disabled. Each area registers its sheets in one function called at start,
// one line per sheet:
//
//     void registerFunctionalSheets() {
//         registerSheet<TfrmSaisieContexte>("actContexte", "frmSaisieContexte");
//         registerSheet("actPresentation", "frmSaisiePresentation", [](QWidget* tab) {
//             auto* sheet = new TfrmSaisiePresentation(tab);
//             sheet->setImportVisible(false);
//             return sheet;
//         });
//     }
//
// Two actions registered under the same sheet name share one sheet: whichever runs second
// brings the open one to the front. The tab caption, icon and study check come from the
// action table.
struct SheetEntry {
    QString sheetName;
    SheetFactory create;
};

class SheetRegistry {
public:
    static SheetRegistry& instance();

    void add(const QString& action, const QString& sheetName, SheetFactory create);
    void remove(const QString& action);
    void clear();
    // nullptr when the action opens no sheet yet.
    const SheetEntry* find(const QString& action) const;
    bool contains(const QString& action) const { return entries.contains(action); }

private:
    QHash<QString, SheetEntry> entries;
};

inline void registerSheet(const QString& action, const QString& sheetName, SheetFactory create) {
    SheetRegistry::instance().add(action, sheetName, std::move(create));
}

template <class TSheet> void registerSheet(const QString& action, const QString& sheetName) {
    registerSheet(action, sheetName, [](QWidget* tab) -> QWidget* { return new TSheet(tab); });
}

} // namespace zetan
