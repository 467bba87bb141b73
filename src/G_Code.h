#pragma once

#include <QDate>
#include <QString>

namespace zetan {

// Values kept in the settings file between runs (section and key in comments).
struct SettingsValues {
    int language = 1;                  // Application / Langue (read and written back only)
    int height = 740;                  // Application / Hauteur
    int width = 1114;                  // Application / Largeur
    bool printChartsCdfc = true;       // Cahier des charges / Imprimer les graphiques
    bool printChartsTaf = true;        // Taf / Imprimer les graphiques
    bool printChartsCco = true;        // Cco / Imprimer les graphiques
    QDate taskStart;                   // Planning / Tâche Début
    QDate taskEnd;                     // Planning / Tâche Fin
    int colour = 0;                    // Planning / Couleur
    int missionColour = 0;             // Planning / Couleur mission
    bool missionText = true;           // Planning / Texte mission
    QString exportFolder;              // Fiches projet / Dossier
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

// The window caption: AppName alone, or AppName + " - " + StudyPath once a study is open.
QString caption();

} // namespace G_Code
} // namespace zetan
