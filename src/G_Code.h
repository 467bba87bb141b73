#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractSpinBox;
class QLineEdit;

namespace zetan {

class Dataset;

// Values kept in the settings file between runs (section and key in comments).
struct SettingsValues {
    int language = 1;             // Application / Langue (read and written back only)
    int height = 740;             // Application / Hauteur
    int width = 1114;             // Application / Largeur
    bool printChartsCdfc = true;  // Cahier des charges / Imprimer les graphiques
    bool printChartsTaf = true;   // Taf / Imprimer les graphiques
    bool printChartsCco = true;   // Cco / Imprimer les graphiques
    bool gridsAsPictures = false; // Documents / Grilles en images
    bool alsoPdf = false;         // Documents / Enregistrer aussi en PDF
    QString author;               // Documents / Auteur (the cover of the documents)
    QDate taskStart;              // Planning / Tâche Début
    QDate taskEnd;                // Planning / Tâche Fin
    int colour = 0;               // Planning / Couleur
    int missionColour = 0;        // Planning / Couleur mission
    bool missionText = true;      // Planning / Texte mission
    QString exportFolder;         // Fiches projet / Dossier
    QStringList recentStudies;    // Études récentes / Étude1 to Étude8, newest first
    // Séparateurs / <sheet>/<splitter>: the sizes the user gave a sheet's splitter ("260;420").
    QMap<QString, QString> splitters;
};

// Global values of the running program.
namespace G_Code {

inline const QString AppName = QStringLiteral("Zetan");

extern QString StudyPath;         // full path of the current study, empty when none chosen
extern bool StudyOpen;            // a study is open
extern QString ParameterFilePath; // <executable folder>/Datas/Parametres.abs
extern QString TempFolder;        // <executable folder>/Temp/
extern QString DocumentsFolder;   // <executable folder>/Documents/
extern SettingsValues Settings;

// The folder everything sits in (the executable's by default; tests point it elsewhere).
// Setting it recomputes ParameterFilePath, TempFolder and DocumentsFolder.
void setApplicationFolder(const QString& folder);
QString applicationFolder();
// <executable folder>/<executable name>.ini
QString settingsFilePath();
void setSettingsFileName(const QString& fileName);

// Installed on the system, the program keeps its files in the user's folders instead of
// beside itself; AppPaths works them out. setApplicationFolder goes back to portable.
struct InstalledFolders {
    QString program;       // the executable's folder
    QString data;          // read-only shipped data (templates, sample study)
    QString parameterFile; // the user's own copy of the parameter file
    QString settingsFile;
    QString temp;      // ends with '/'
    QString documents; // ends with '/'
    QString recovery;  // ends with '/'
};
void setInstalledFolders(const InstalledFolders& folders);
bool runsInstalled();
// Read-only shipped data: <executable folder>/Datas when portable.
QString dataFolder();
// Where unsaved work is kept against a crash: beside the settings file when portable.
QString recoveryFolder();

// The window caption: AppName alone, or AppName + " - " + StudyPath once a study is open.
QString caption();

// Shared routines of the sheets.

// Posts the table when it is being edited or is inserting a row; otherwise nothing.
// False when the post failed (the failure is reported and the row stays in edit).
[[nodiscard]] bool PostIfEditing(Dataset& table);

// Destroys the workspace's active tab (and the sheet docked in it) and shows the last
// remaining tab. Sheets close themselves first (Sheet::closeSheet does both).
void CloseActiveSheet();
// The main window's workspace installs the routine CloseActiveSheet runs, so that this
// unit needs no window; nullptr removes it.
void setActiveSheetCloser(std::function<void()> closer);

// Exchange the order numbers of the current row and the previous (next) row of the
// table's current order; nothing at the first (last) row. The current row stays current.
void MoveNumberedRowUp(Dataset& table, const QString& keyField, const QString& numberField);
void MoveNumberedRowDown(Dataset& table, const QString& keyField, const QString& numberField);

// The n-th field (from 1) of `text` split on any character of `delimiters`. Consecutive
// delimiters delimit an empty field; nothing is trimmed; characters above code 255 are
// never delimiters. A field beyond the last gives an empty text.
QString ExtractField(int n, const QString& text, const QString& delimiters);

// Rounds to n decimals, halves away from zero (2.345 → 2.35, -2.345 → -2.35).
long double RoundDecimals(int n, long double value);

// `text` without its last n characters; empty when n reaches the length.
QString DropLastChars(const QString& text, int n);

// When the numeric edit's text is empty, sets its value to 0, which writes 0 into the
// column it is bound to. (Widget side: G_CodeEdits.cpp, in zetan_core.)
void ZeroIfBlank(QAbstractSpinBox* edit);
void ZeroIfBlank(QLineEdit* edit);

} // namespace G_Code
} // namespace zetan
