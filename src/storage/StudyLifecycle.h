#pragma once

#include <QString>

namespace zetan {

// Opens Datas/Parametres.abs beside the executable. When it is missing, shows
// "Le fichier ... est manquant, l'application va se terminer !" and returns false:
// the caller ends the program.
bool OpenParameterFile();

// Opens the study at G_Code::StudyPath, adds what is missing and opens every study
// table. A file that is not a study, or an upgrade that fails, is refused with a
// message; the file is left untouched and the previously open study stays open.
bool OpenAndUpgradeStudy();

// The two actions of the main window. `otherTabsOpen`: the workspace holds a tab
// besides "Sommaire". They ask for the file through the prompts and return true when
// a study was created or opened.
bool NewStudyCommand(bool otherTabsOpen);
bool OpenStudyCommand(bool otherTabsOpen);

// The steps after the dialog, callable without a window.
// Creates a study at `chosenPath` with its extension replaced by ".abs" and opens it.
// The parameter file is refused; an existing file is replaced only by a complete study.
bool NewStudy(const QString& chosenPath);
// Opens the study at `path`, writing the settings so the next start reopens it.
bool OpenStudy(const QString& path);

// The parameter file itself, which no study may replace.
bool isParameterFile(const QString& path);

// "x.txt" → "x.abs", "Nouveau" → "Nouveau.abs".
QString withStudyExtension(const QString& path);

// The program holds a lock on the study it has open (see StudyLock); the command-line tool
// and the tests do not, unless they turn it on.
void setTakesStudyLocks(bool takes);
bool takesStudyLocks();

// When another running program has `study` open: the message that refuses to replace or
// change it ("L'étude « … » est ouverte dans Zetan par … sur …"). Empty otherwise.
QString studyInUseMessage(const QString& study);

} // namespace zetan
