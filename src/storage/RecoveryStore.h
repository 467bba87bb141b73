#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace zetan {

// A sheet's unsaved state kept against a crash, apart from the study: the study file is
// only ever written by the user's own save.
struct RecoveryEntry {
    QString study;   // absolute path of the study the sheet works on
    QString sheet;   // the sheet's name ("frmListeFonction"): one copy per sheet and study
    QString caption; // what the user knows the sheet by ("Fonctions")
    QDateTime savedAt;
    QByteArray state; // the sheet's own text of its unsaved state
};

namespace RecoveryStore {

// Writes (or replaces) the copy of `entry` in `folder`, through the safe-write routine.
bool write(const QString& folder, const RecoveryEntry& entry, QString* error = nullptr);
// Drops the copy of that sheet of that study, if any (a clean save or close).
void remove(const QString& folder, const QString& study, const QString& sheet);
// The copies kept for `study`, oldest first. A damaged or cut copy is left out.
QList<RecoveryEntry> entriesFor(const QString& folder, const QString& study);

// "il y a 3 minutes", "il y a moins d'une minute", "il y a 2 heures", "il y a 1 jour".
QString ageText(const QDateTime& savedAt, const QDateTime& now);
// "Récupérer les modifications non enregistrées de « Fonctions » (il y a 3 minutes) ?"
QString offerText(const RecoveryEntry& entry, const QDateTime& now);

} // namespace RecoveryStore
} // namespace zetan
