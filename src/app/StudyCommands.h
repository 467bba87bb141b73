#pragma once

#include <QString>

namespace zetan {

// The study commands of the program: the storage operations of StudyLifecycle with their
// dialogs and questions, each failure told to the user through the prompts.

// "Nouveau" and "Ouvrir" of the main window. `otherTabsOpen`: the workspace holds a tab
// besides "Sommaire". They ask for the file and return true when a study was created or
// opened.
bool NewStudyCommand(bool otherTabsOpen);
bool OpenStudyCommand(bool otherTabsOpen);
// "Ouvrir" without its dialog: a recent study of "Fichier", a study given to a second
// start of the program or dropped on the window. A file gone leaves the recent list.
bool OpenStudyFileCommand(const QString& path, bool otherTabsOpen);

// The steps after the dialog. A study left locked by a crash of Zetan is taken back only
// after the user says so.
bool createStudyCommand(const QString& path);
bool openStudyCommand(const QString& path);
// The study at G_Code::StudyPath (the last one, at start).
bool openCurrentStudyCommand();
// A missing parameter file is told as a notice, before the program ends.
bool openParameterFileCommand();

} // namespace zetan
