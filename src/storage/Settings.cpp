/*
 * Reads and writes the program's settings as an INI file, mapping sections and keys to the fields
 * of G_Code::Settings and to G_Code::StudyPath. ReadSettings fills each field from the file, with
 * a fallback when a key is absent or does not parse. WriteSettings first loads the existing file,
 * overwrites only the keys it owns, then saves. Recent studies live in memory as cleaned absolute
 * paths, newest first and without duplicates; they reach the file only when WriteSettings runs.
 * Dates are stored in the system's short format with a four-digit year, and booleans as "0" or
 * "1".
 */
#include "Settings.h"

#include "G_Code.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <pwd.h>
#include <unistd.h>

namespace zetan {

namespace {
const QString kStudy = QStringLiteral("Base projet");
const QString kApplication = QStringLiteral("Application");
const QString kCdfc = QStringLiteral("Cahier des charges");
const QString kTaf = QStringLiteral("Taf");
const QString kCco = QStringLiteral("Cco");
const QString kPlanning = QStringLiteral("Planning");
const QString kForms = QStringLiteral("Fiches projet");
const QString kPrintCharts = QStringLiteral("Imprimer les graphiques");
const QString kDocuments = QStringLiteral("Documents");
const QString kGridsAsPictures = QStringLiteral("Grilles en images");
const QString kAlsoPdf = QStringLiteral("Enregistrer aussi en PDF");
const QString kAuthor = QStringLiteral("Auteur");
const QString kRecent = QStringLiteral("Études récentes");

// Slots are numbered from 1 in the file: index 0 gives "Étude1", index 7 gives "Étude8".
QString recentKey(int index) {
    return QStringLiteral("Étude%1").arg(index + 1);
}

// The same study however it was reached (relative path, "..", double separators).
QString studyKey(const QString& path) {
    // The path is made absolute against the current directory, then cleaned lexically, so
    // "a/../b.abs" and "./b.abs" give one key; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
const QString kSplitters = QStringLiteral("Séparateurs");

// An absent key, an empty value or text such as "abc" fails toInt and gives the fallback.
int readInt(const IniFile& ini, const QString& section, const QString& key, int fallback) {
    bool ok = false;
    const int value = ini.value(section, key).toInt(&ok);
    return ok ? value : fallback;
}

// Any nonzero number reads as true, so "2" does too; "True" is not a number and gives the
// fallback, not false.
bool readBool(const IniFile& ini, const QString& section, const QString& key, bool fallback) {
    bool ok = false;
    const int value = ini.value(section, key).toInt(&ok);
    return ok ? value != 0 : fallback;
}

// The user's short date format, with the year in four digits so that no century is lost.
QString dateFormat() {
    // For example "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has "yyyy" is left as it
    // is.
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains("yyyy"))
        format.replace("yy", "yyyy");
    return format;
}

QDate readDate(const IniFile& ini, const QString& section, const QString& key, QDate fallback) {
    // Reading uses the same format as dateText, so a date written under another locale's format
    // may not parse and gives the fallback.
    const QDate date = QLocale::system().toDate(ini.value(section, key), dateFormat());
    return date.isValid() ? date : fallback;
}

QString dateText(const QDate& date) {
    return QLocale::system().toString(date, dateFormat());
}
QString boolText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// Tries the GECOS full name, then the login name, then the USER variable; the result is empty when
// all three are.
QString defaultAuthor() {
    if (const passwd* account = getpwuid(getuid())) {
        // GECOS is "full name,office,phone,...": the name is its first field.
        const QString fullName =
            QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "").section(',', 0, 0);
        // A GECOS of spaces only, or one starting with a comma, counts as no name and falls
        // through to the login.
        if (!fullName.trimmed().isEmpty())
            return fullName.trimmed();
        if (account->pw_name && *account->pw_name)
            return QString::fromLocal8Bit(account->pw_name);
    }
    return qEnvironmentVariable("USER");
}

// Removing before prepending moves a study already listed to the front instead of listing it
// twice; with 8 entries, a new path pushes the eighth out.
void rememberRecentStudy(const QString& path) {
    if (path.isEmpty())
        return;
    QStringList& recent = G_Code::Settings.recentStudies;
    const QString key = studyKey(path);
    recent.removeAll(key);
    recent.prepend(key);
    while (recent.size() > RecentStudyCount)
        recent.removeLast();
}

// Compared by the same cleaned key, so any spelling of the path takes it out.
void forgetRecentStudy(const QString& path) {
    G_Code::Settings.recentStudies.removeAll(studyKey(path));
}

void ReadSettings() {
    IniFile ini;
    ini.load(G_Code::settingsFilePath());
    SettingsValues& s = G_Code::Settings;
    // A default-constructed SettingsValues supplies the window size fallbacks, so they follow the
    // struct's initialisers.
    const SettingsValues defaults;
    const QDate today = QDate::currentDate();

    G_Code::StudyPath = ini.value(kStudy, QStringLiteral("Chemin"));
    s.language = readInt(ini, kApplication, QStringLiteral("Langue"), 1);
    s.height = readInt(ini, kApplication, QStringLiteral("Hauteur"), defaults.height);
    s.width = readInt(ini, kApplication, QStringLiteral("Largeur"), defaults.width);
    s.printChartsCdfc = readBool(ini, kCdfc, kPrintCharts, true);
    s.printChartsTaf = readBool(ini, kTaf, kPrintCharts, true);
    s.printChartsCco = readBool(ini, kCco, kPrintCharts, true);
    s.gridsAsPictures = readBool(ini, kDocuments, kGridsAsPictures, false);
    s.alsoPdf = readBool(ini, kDocuments, kAlsoPdf, false);
    // An author set to nothing stays so: the user wants no name on the cover.
    s.author = ini.contains(kDocuments, kAuthor) ? ini.value(kDocuments, kAuthor) : defaultAuthor();
    s.taskStart = readDate(ini, kPlanning, QStringLiteral("Tâche Début"), today);
    // Without stored dates a task runs from today to tomorrow.
    s.taskEnd = readDate(ini, kPlanning, QStringLiteral("Tâche Fin"), today.addDays(1));
    s.colour = readInt(ini, kPlanning, QStringLiteral("Couleur"), 0);
    s.missionColour = readInt(ini, kPlanning, QStringLiteral("Couleur mission"), 0);
    s.missionText = readBool(ini, kPlanning, QStringLiteral("Texte mission"), true);
    s.recentStudies.clear();
    // Blank slots are skipped and spellings of one study collapse to the first, keeping order, so
    // a gap in the file leaves no gap in the list.
    for (int i = 0; i < RecentStudyCount; ++i) {
        const QString path = ini.value(kRecent, recentKey(i)).trimmed();
        if (!path.isEmpty() && !s.recentStudies.contains(studyKey(path)))
            s.recentStudies << studyKey(path);
    }
    // As with the author, a folder stored empty stays empty; only an absent key falls back to the
    // documents folder.
    s.exportFolder = ini.contains(kForms, QStringLiteral("Dossier"))
                         ? ini.value(kForms, QStringLiteral("Dossier"))
                         : QDir::cleanPath(G_Code::DocumentsFolder);
    // Cleared first so that a second read does not keep splitter entries the file no longer has.
    s.splitters.clear();
    for (const QString& key : ini.keys(kSplitters))
        s.splitters.insert(key, ini.value(kSplitters, key));
}

void WriteSettings() {
    IniFile ini;
    // Keys of other programs or later versions are kept.
    ini.load(G_Code::settingsFilePath());
    const SettingsValues& s = G_Code::Settings;
    ini.setValue(kStudy, QStringLiteral("Chemin"), G_Code::StudyPath);
    ini.setValue(kApplication, QStringLiteral("Langue"), QString::number(s.language));
    ini.setValue(kApplication, QStringLiteral("Hauteur"), QString::number(s.height));
    ini.setValue(kApplication, QStringLiteral("Largeur"), QString::number(s.width));
    ini.setValue(kCdfc, kPrintCharts, boolText(s.printChartsCdfc));
    ini.setValue(kTaf, kPrintCharts, boolText(s.printChartsTaf));
    ini.setValue(kCco, kPrintCharts, boolText(s.printChartsCco));
    ini.setValue(kDocuments, kGridsAsPictures, boolText(s.gridsAsPictures));
    ini.setValue(kDocuments, kAlsoPdf, boolText(s.alsoPdf));
    ini.setValue(kDocuments, kAuthor, s.author);
    ini.setValue(kPlanning, QStringLiteral("Tâche Début"), dateText(s.taskStart));
    ini.setValue(kPlanning, QStringLiteral("Tâche Fin"), dateText(s.taskEnd));
    ini.setValue(kPlanning, QStringLiteral("Couleur"), QString::number(s.colour));
    ini.setValue(kPlanning, QStringLiteral("Couleur mission"), QString::number(s.missionColour));
    ini.setValue(kPlanning, QStringLiteral("Texte mission"), boolText(s.missionText));
    // Every slot is written, so that a list grown shorter leaves no old entry behind.
    for (int i = 0; i < RecentStudyCount; ++i)
        ini.setValue(kRecent, recentKey(i), s.recentStudies.value(i));
    ini.setValue(kForms, QStringLiteral("Dossier"), s.exportFolder);
    // Only keys in the map are written; a splitter key already in the file but not in the map
    // keeps its old value.
    for (auto it = s.splitters.cbegin(); it != s.splitters.cend(); ++it)
        ini.setValue(kSplitters, it.key(), it.value());
    // The result of save is not checked.
    ini.save(G_Code::settingsFilePath());
}

} // namespace zetan
