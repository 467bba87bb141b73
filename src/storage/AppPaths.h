#pragma once

#include "G_Code.h"

#include <QString>

namespace zetan::AppPaths {

// The program is portable when a writable "Datas" folder sits beside the executable (the
// build folder, a copied folder): everything then stays beside it. Otherwise it runs
// installed and keeps each user's files in that user's folders.
bool isPortable(const QString& programFolder);

// The folders of the installed layout, from the environment of this process:
//   settings        $XDG_CONFIG_HOME/zetan/zetan.ini
//   parameter file  $XDG_DATA_HOME/zetan/Parametres.abs (the user's copy)
//   recovery        $XDG_STATE_HOME/zetan/recovery/
//   work files      <system temporary folder>/zetan-<user id>/
//   documents       <the user's documents folder>/Zetan/
//   shipped data    <program folder>/../share/zetan, else /usr/share/zetan
// An XDG variable that is unset or not an absolute path falls back to its usual folder
// under $HOME.
G_Code::InstalledFolders installedFolders(const QString& programFolder);

// Points G_Code at the layout the program finds itself in; true when installed.
bool useLayoutOf(const QString& programFolder);

// The shipped parameter file, read-only.
QString shippedParameterFile(const QString& dataFolder);

// Installed: the user's parameter file is copied from the shipped one on first start;
// later starts add to it the tables and columns a newer shipped file has (the user's
// verbs and texts stay as they are). Returns an empty text, or why it failed in French.
QString prepareParameterFile(const QString& userFile, const QString& shippedFile);

} // namespace zetan::AppPaths
