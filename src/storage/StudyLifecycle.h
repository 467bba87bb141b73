#pragma once

#include <QString>

namespace zetan {

// The study operations, without any question or message: each one returns whether it
// succeeded and puts a French message in `error` (may be nullptr) when it did not. An empty
// message means the failure was already told (a table that failed says so itself) or
// needs no telling (a missing last study at start).

// What an operation does with a lock left beside the study by a Zetan that stopped without
// closing it. By default it stops there and sets `leftLockQuestion`, so that the caller may
// ask the user and run the operation again with `takeOverLeftLock`.
struct StudyAccess {
    bool takeOverLeftLock = false;
    QString leftLockQuestion; // "L'étude « … » a été laissée ouverte … Voulez-vous la reprendre ?"
};

// Opens Datas/Parametres.abs beside the executable. A missing file gets
// "Le fichier ... est manquant, l'application va se terminer !": the caller ends the program.
bool openParameterFile(QString* error);
bool parameterFileMissing();

// Opens the study at G_Code::StudyPath, adds what is missing and opens every study table.
// A file that is not a study, or an upgrade that fails, is refused; the file is left
// untouched. A missing file fails with no message.
bool openCurrentStudy(StudyAccess* access, QString* error);
bool openCurrentStudy(QString* error);

// Opens the study at `path` in place of the open one, which stays open when `path` is
// refused, and writes the settings so that the next start reopens it.
bool openStudy(const QString& path, StudyAccess* access, QString* error);
bool openStudy(const QString& path, QString* error);

// Creates a study at `path` with its extension replaced by ".abs" and opens it. The
// parameter file is refused; an existing file is replaced only by a complete study.
bool createStudy(const QString& path, StudyAccess* access, QString* error);
bool createStudy(const QString& path, QString* error);

// Brings the study file at `path` up to date on a connection of its own, so that a refused
// file never replaces the open study; a failed upgrade leaves the file as it was.
bool upgradeStudyFile(const QString& path, QString* error);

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
