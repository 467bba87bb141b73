/*
 * Holds the program's global paths, study state and settings, plus routines the sheets share. The
 * folders come either from one application folder or from an InstalledFolders set. The application
 * folder is set explicitly or taken from the executable's directory on first use. Holding an
 * InstalledFolders set is what makes the program count as installed, and setApplicationFolder
 * clears it. Closing a sheet goes through a routine the window installs, so this unit holds no
 * window.
 */
#include "G_Code.h"

#include "Dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <optional>

namespace zetan::G_Code {

QString StudyPath;
bool StudyOpen = false;
QString ParameterFilePath;
QString TempFolder;
QString DocumentsFolder;
SettingsValues Settings;

namespace {
QString folder;
QString iniName;
std::function<void()> sheetCloser;
// Set only by setInstalledFolders; while it holds a value, dataFolder, recoveryFolder and
// settingsFilePath read from it instead of the application folder.
std::optional<InstalledFolders> installedFolders;
} // namespace

void setApplicationFolder(const QString& newFolder) {
    installedFolders.reset();
    // A relative folder resolves against the current directory, and cleanPath drops "." and ".."
    // parts and any trailing slash, so each suffix below adds exactly one.
    folder = QDir::cleanPath(QDir(newFolder).absolutePath());
    ParameterFilePath = folder + "/Datas/Parametres.abs";
    TempFolder = folder + "/Temp/";
    DocumentsFolder = folder + "/Documents/";
}

void setInstalledFolders(const InstalledFolders& folders) {
    installedFolders = folders;
    folder = QDir::cleanPath(QDir(folders.program).absolutePath());
    ParameterFilePath = folders.parameterFile;
    TempFolder = folders.temp;
    DocumentsFolder = folders.documents;
}

bool runsInstalled() {
    return installedFolders.has_value();
}

QString dataFolder() {
    if (installedFolders)
        return installedFolders->data;
    return applicationFolder() + QStringLiteral("/Datas");
}

QString recoveryFolder() {
    if (installedFolders)
        return installedFolders->recovery;
    return applicationFolder() + QStringLiteral("/Recuperation/");
}

QString applicationFolder() {
    // setApplicationFolder also derives the three public folder paths, so they are filled even
    // when nothing set the folder before.
    if (folder.isEmpty())
        setApplicationFolder(QCoreApplication::applicationDirPath());
    return folder;
}

void setSettingsFileName(const QString& fileName) {
    iniName = fileName;
}

QString settingsFilePath() {
    if (installedFolders)
        return installedFolders->settingsFile;
    QString name = iniName;
    if (name.isEmpty()) {
        // An executable "/x/zetan.bin" gives "zetan" and so "/x/zetan.ini"; completeBaseName keeps
        // everything but the last suffix.
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (name.isEmpty())
            name = QStringLiteral("zetan");
        name += ".ini";
    }
    return applicationFolder() + '/' + name;
}

QString caption() {
    if (StudyOpen && !StudyPath.isEmpty())
        return AppName + " - " + StudyPath;
    return AppName;
}

bool PostIfEditing(Dataset& table) {
    return !table.isEditing() || table.post();
}

void setActiveSheetCloser(std::function<void()> closer) {
    sheetCloser = std::move(closer);
}

void CloseActiveSheet() {
    if (sheetCloser)
        sheetCloser();
}

namespace {
// Exchanges the order numbers of the current row and its neighbour (-1 previous, +1 next).
void exchangeWithNeighbour(Dataset& table, const QString& keyField, const QString& numberField,
                           int direction) {
    if (!PostIfEditing(table))
        return;
    const int at = table.currentIndex();
    // With no current row, or no neighbour in that direction (the first row moving up, the last
    // moving down), the table is left as it is.
    if (at < 0 || at + direction < 0 || at + direction >= table.recordCount())
        return;
    // The key brings the cursor back to the first row after the neighbour is written, which keeps
    // that row current.
    const QVariant key = table.value(keyField);
    const QVariant a = table.value(numberField);
    if (!(direction < 0 ? table.prior() : table.next()))
        return;
    const QVariant b = table.value(numberField);
    // The neighbour takes the first row's number before the first row takes the neighbour's.
    if (!table.edit() || !table.setValue(numberField, a) || !table.post())
        return;
    if (table.locate(keyField, key) && table.edit() && table.setValue(numberField, b) &&
        table.post())
        return;
    // The failure was reported; the row's pending edit is not left behind.
    table.cancel();
}
} // namespace

void MoveNumberedRowUp(Dataset& table, const QString& keyField, const QString& numberField) {
    exchangeWithNeighbour(table, keyField, numberField, -1);
}

void MoveNumberedRowDown(Dataset& table, const QString& keyField, const QString& numberField) {
    exchangeWithNeighbour(table, keyField, numberField, +1);
}

// With delimiters ";", the text "a;;b" gives "a" for n = 1, "" for n = 2 and "b" for n = 3. An n
// of 0 or less gives "" because the loop stops at its first character.
QString ExtractField(int n, const QString& text, const QString& delimiters) {
    QString field;
    int counted = 0;
    for (const QChar ch : text) {
        if (counted >= n)
            break;
        const bool delimiter = ch.unicode() <= 255 && delimiters.contains(ch);
        if (delimiter)
            ++counted;
        else if (counted == n - 1)
            field += ch;
    }
    return field;
}

long double RoundDecimals(int n, long double value) {
    if (value == 0)
        return 0;
    // With n = 1 and 0.25 the scale is 10, trunc(2.5 + 0.5) is 3, and the result is 0.3; -0.25
    // rounds its magnitude the same way to -0.3.
    const float p = std::pow(10.0f, static_cast<float>(n));
    const long double scale = p;
    if (value > 0)
        return std::trunc(value * scale + 0.5L) / scale;
    return -(std::trunc(-value * scale + 0.5L) / scale);
}

QString DropLastChars(const QString& text, int n) {
    // A count of zero or less returns the text unchanged.
    if (n <= 0)
        return text;
    if (n >= text.size())
        return QString();
    return text.left(text.size() - n);
}

} // namespace zetan::G_Code
