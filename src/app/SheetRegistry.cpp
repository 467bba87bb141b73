/*
 * Keeps one process-wide table, created on first use, from action name to sheet name and factory;
 * adding an action again replaces its entry.
 */
#include "SheetRegistry.h"

namespace zetan {

SheetRegistry& SheetRegistry::instance() {
    static SheetRegistry registry;
    return registry;
}

void SheetRegistry::add(const QString& action, const QString& sheetName, SheetFactory create) {
    entries.insert(action, SheetEntry{sheetName, std::move(create)});
}

void SheetRegistry::remove(const QString& action) {
    entries.remove(action);
}

void SheetRegistry::clear() {
    entries.clear();
}

const SheetEntry* SheetRegistry::find(const QString& action) const {
    auto it = entries.constFind(action);
    // The pointer into the hash stays valid only until the table is next changed.
    return it == entries.constEnd() ? nullptr : &it.value();
}

} // namespace zetan
