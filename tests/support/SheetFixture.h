#pragma once

// A running program's data for sheet tests: an application folder in a temporary
// directory with the shipped parameter file, the data module, and a new study.

#include "Datas_dmd.h"
#include "G_Code.h"
#include "StudyLifecycle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

namespace zetan::testing {

class SheetFixture {
public:
    QTemporaryDir folder;
    TdmdDatas datas;

    SheetFixture() {
        G_Code::setApplicationFolder(folder.path());
        G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
        QDir(folder.path()).mkpath(QStringLiteral("Datas"));
        QDir(folder.path()).mkpath(QStringLiteral("Temp"));
        QDir(folder.path()).mkpath(QStringLiteral("Documents"));
        const QString parameters = folder.filePath(QStringLiteral("Datas/Parametres.abs"));
        QFile::copy(QStringLiteral(ZETAN_BUILD_DIR "/Datas/Parametres.abs"), parameters);
        QFile::setPermissions(parameters, QFile::ReadOwner | QFile::WriteOwner);
        openParameterFile(nullptr);
    }

    // Creates and opens a new study named `name` in the folder.
    bool newStudy(const QString& name = QStringLiteral("etude.abs")) {
        return createStudy(folder.filePath(name), nullptr);
    }
};

// The button of `sheet` whose caption (or, for icon buttons, accessible name) is `text`;
// `nth` picks among several buttons of the same caption.
inline QAbstractButton* findButton(QWidget* sheet, const QString& text, int nth = 0) {
    for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) {
        if (b->text() == text || (b->text().isEmpty() && b->accessibleName() == text)) {
            if (nth-- == 0)
                return b;
        }
    }
    return nullptr;
}

// Types `text` into `widget` one key at a time, accents included (QTest::keyClicks
// accepts ASCII only).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace zetan::testing
