#pragma once

#include <QString>

namespace zetan {

// The author a document's cover names until the user sets one: the full name of the
// system account (its GECOS field), else the login.
QString defaultAuthor();

// Reads every key of the settings file into G_Code's values; a missing file, key or
// unreadable value gives the key's default.
void ReadSettings();
// Writes every key from G_Code's values; a file that cannot be written loses this
// run's settings silently.
void WriteSettings();

// How many studies "Fichier" lists.
inline constexpr int RecentStudyCount = 8;
// Puts `path` first in the recent studies (once, whatever its spelling), the oldest
// dropped past RecentStudyCount. The file is written by WriteSettings.
void rememberRecentStudy(const QString& path);
// Takes `path` out of the recent studies (a file gone).
void forgetRecentStudy(const QString& path);

} // namespace zetan
