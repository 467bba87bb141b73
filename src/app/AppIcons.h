#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zetan {

// An icon of the desktop's icon theme (Adwaita when the platform names none), or a
// drawn stand-in when the theme lacks it, so that no button is ever blank.
QIcon themeIcon(const QString& name);
// The icon as PNG bytes of size × size pixels.
QByteArray iconPng(const QString& name, int size);

// The program's logo, drawn at the given width (height follows).
QPixmap zetanLogo(int width);
// The window icon.
QIcon zetanIcon();

} // namespace zetan
