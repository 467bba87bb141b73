/*
 * Sets up a labelled heading band whose object name ties it to its own style rule and whose title
 * doubles as its accessible name.
 */
#include "TitleBand.h"

namespace zetan {

TitleBand::TitleBand(const QString& title, QWidget* parent) : QLabel(title, parent) {
    setObjectName(QStringLiteral("titleBand"));
    setStyleSheet(QStringLiteral("QLabel#titleBand { background: #3d5a80; color: white; "
                                 "font-weight: bold; padding: 4px 8px; }"));
    setAccessibleName(title);
}

} // namespace zetan
