#include "G_Code.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
} // namespace

void setApplicationFolder(const QString& newFolder) {
    folder = QDir::cleanPath(QDir(newFolder).absolutePath());
    ParameterFilePath = folder + "/Datas/Parametres.abs";
    TempFolder = folder + "/Temp/";
    DocumentsFolder = folder + "/Documents/";
}

QString applicationFolder() {
    if (folder.isEmpty())
        setApplicationFolder(QCoreApplication::applicationDirPath());
    return folder;
}

void setSettingsFileName(const QString& fileName) { iniName = fileName; }

QString settingsFilePath() {
    QString name = iniName;
    if (name.isEmpty()) {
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

} // namespace zetan::G_Code
