/*
 * Keeps one recovery file per sheet and study in a folder. Each file is named from a hash of the
 * study's path and a reduced sheet name, so a study's copies can be found by file-name pattern
 * alone. write builds a magic line, "key: value" header lines, a blank line and the state bytes,
 * then hands them to SafeWrite. read parses that layout back and refuses a file whose header is
 * incomplete or whose remaining length differs from the declared size. entriesFor lists and reads
 * the matching files, and ageText and offerText phrase the offer.
 */
#include "RecoveryStore.h"

#include "SafeWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace zetan::RecoveryStore {

namespace {

const QByteArray kMagic = "ZETAN-RECUPERATION 1\n";
// Header lines are read only while the position is under 64 KiB, so a file with no blank separator
// is not scanned to its end.
constexpr qint64 kHeaderLimit = 64 * 1024;

QString studyKey(const QString& study) {
    const QFileInfo info(study);
    // The canonical path lets different spellings of an existing file give one key, which is the
    // first 16 hex digits of its SHA-1.
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// Every character that is not an ASCII letter or digit becomes '_'; "frmListe-Fonction" and
// "frmListe Fonction" both give "frmListe_Fonction" and so share one file.
QString safeName(const QString& sheet) {
    QString name;
    for (const QChar c : sheet)
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar('_');
    return name;
}

QString fileFor(const QString& folder, const QString& study, const QString& sheet) {
    return QDir(folder).filePath(studyKey(study) + '-' + safeName(sheet) +
                                 QStringLiteral(".recup"));
}

// One line per field, then the state of the declared size: a copy cut short by a crash
// during its own writing is refused rather than half restored.
std::optional<RecoveryEntry> read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.read(kMagic.size()) != kMagic)
        return std::nullopt;
    RecoveryEntry entry;
    qint64 size = -1;
    while (f.pos() < kHeaderLimit) {
        const QByteArray line = f.readLine(kHeaderLimit);
        // An empty read means the end of the file came before the blank line, and the file is
        // refused.
        if (line.isEmpty())
            return std::nullopt;
        if (line == "\n")
            break;
        const QString text = QString::fromUtf8(line.chopped(1));
        const qsizetype colon = text.indexOf(QStringLiteral(": "));
        // A line without ": ", or with nothing before it, is refused; lines with unknown keys are
        // read and ignored.
        if (colon <= 0)
            return std::nullopt;
        const QString key = text.left(colon), value = text.mid(colon + 2);
        if (key == QLatin1String("etude"))
            entry.study = value;
        else if (key == QLatin1String("feuille"))
            entry.sheet = value;
        else if (key == QLatin1String("titre"))
            entry.caption = value;
        else if (key == QLatin1String("date"))
            entry.savedAt = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("taille"))
            size = value.toLongLong();
    }
    // Study, sheet, a valid date and a size are all required, and the bytes after the header must
    // number exactly `size`.
    if (entry.study.isEmpty() || entry.sheet.isEmpty() || !entry.savedAt.isValid() || size < 0 ||
        f.size() - f.pos() != size)
        return std::nullopt;
    entry.state = f.readAll();
    return entry;
}

// Line breaks become spaces so that a value cannot end its header line early or start another
// field.
QString oneLine(QString text) {
    return text.replace('\n', ' ').replace('\r', ' ');
}

} // namespace

bool write(const QString& folder, const RecoveryEntry& entry, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Le dossier %1 ne peut pas être créé.").arg(folder);
        return false;
    }
    QByteArray bytes = kMagic;
    bytes += "etude: " + oneLine(QFileInfo(entry.study).absoluteFilePath()).toUtf8() + '\n';
    bytes += "feuille: " + oneLine(entry.sheet).toUtf8() + '\n';
    bytes += "titre: " + oneLine(entry.caption).toUtf8() + '\n';
    // The date is written in UTC ISO form so that it parses back through Qt::ISODate in read.
    bytes += "date: " + entry.savedAt.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    bytes += "taille: " + QByteArray::number(entry.state.size()) + "\n\n";
    bytes += entry.state;
    QString failure;
    const bool written =
        SafeWrite::writeFile(fileFor(folder, entry.study, entry.sheet), bytes, &failure);
    if (!written && error)
        *error = failure;
    return written;
}

void remove(const QString& folder, const QString& study, const QString& sheet) {
    QFile::remove(fileFor(folder, study, sheet));
}

QList<RecoveryEntry> entriesFor(const QString& folder, const QString& study) {
    QList<RecoveryEntry> entries;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({studyKey(study) + QStringLiteral("-*.recup")}, QDir::Files);
    for (const QString& name : files)
        if (const auto entry = read(dir.filePath(name)))
            entries << *entry;
    std::sort(entries.begin(), entries.end(),
              [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.savedAt < b.savedAt; });
    return entries;
}

QString ageText(const QDateTime& savedAt, const QDateTime& now) {
    // A save time after `now` clamps to 0. Division truncates, so 119 minutes gives "il y a 1
    // heure" and 1500 minutes (25 hours) gives "il y a 1 jour".
    const qint64 minutes = std::max<qint64>(0, savedAt.secsTo(now) / 60);
    const auto count = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("il y a %1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    if (minutes < 1)
        return QStringLiteral("il y a moins d'une minute");
    if (minutes < 60)
        return count(minutes, "minute", "minutes");
    if (minutes < 24 * 60)
        return count(minutes / 60, "heure", "heures");
    return count(minutes / (24 * 60), "jour", "jours");
}

QString offerText(const RecoveryEntry& entry, const QDateTime& now) {
    return QStringLiteral("Récupérer les modifications non enregistrées de « %1 » (%2) ?")
        .arg(entry.caption, ageText(entry.savedAt, now));
}

} // namespace zetan::RecoveryStore
