/*
 * Turns a user-given name into one usable as a file name by replacing refused characters,
 * trimming, capping the length and altering Windows device names.
 */
#include "FileNames.h"

#include <QStringList>

namespace zetan {

QString safeFileName(const QString& name) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c)) ? QLatin1Char('_')
                                                                                  : c;
    out = out.trimmed();
    // The loop repeats, so "Bilan. . " ends as "Bilan".
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    // The cut may end on a space, hence the second trim.
    if (out.size() > 200)
        out = out.left(200).trimmed();
    if (out.isEmpty())
        return QStringLiteral("Sans nom");
    // Windows refuses these names whatever the extension.
    static const QStringList devices = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
        QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
        QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
        QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
        QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("LPT5"),
        QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),
        QStringLiteral("LPT9")};
    // Only the part before the first dot is compared, ignoring case, and "_" goes at the very end:
    // "nul" gives "nul_", "Com1.bilan" gives "Com1.bilan_".
    if (devices.contains(out.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive))
        out += QLatin1Char('_');
    return out;
}

} // namespace zetan
