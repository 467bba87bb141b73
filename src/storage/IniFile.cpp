/*
 * Parses and writes a sections-and-keys text, keeping sections and their entries in lists in the
 * order they were read, so saving writes them back in that order. fromText and setValue both match
 * section and key names without regard to case and replace an existing value rather than add a
 * second one. toText writes the lists back, and load and save wrap that text with file reading and
 * a QSaveFile commit.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace zetan {

bool IniFile::load(const QString& path) {
    // Clearing before the open means a failed load leaves an empty file and returns false.
    sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    fromText(QString::fromUtf8(file.readAll()));
    return true;
}

void IniFile::fromText(const QString& text) {
    sections.clear();
    // `current` stays null until the first section header, so key lines before any [section] are
    // dropped.
    Section* current = nullptr;
    // A byte-order mark opens the file; anywhere else it is a character of the line.
    const QStringView body =
        text.startsWith(QChar(0xFEFF)) ? QStringView(text).mid(1) : QStringView(text);
    for (QStringView raw : body.split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A repeated header, even in another case, reopens the earlier section, so its keys
            // merge into it.
            current = find(name);
            if (!current) {
                sections.append({name, {}});
                current = &sections.last();
            }
            continue;
        }
        const int equals = static_cast<int>(line.indexOf('='));
        // -1 (no '=') and 0 (a line such as "=x") are both skipped.
        if (equals <= 0 || !current)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key.isEmpty())
            continue;
        bool replaced = false;
        // A key met again keeps its first position and spelling but takes the last value read.
        for (auto& entry : current->entries)
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced)
            current->entries.append({key, value});
    }
}

QString IniFile::toText() const {
    QString text;
    for (const Section& s : sections) {
        // A blank line separates sections; none comes before the first.
        if (!text.isEmpty())
            text += '\n';
        text += '[' + s.name + "]\n";
        for (const auto& [key, value] : s.entries)
            if (!key.isEmpty()) // it could not be read back
                text += key + '=' + value + '\n';
    }
    return text;
}

bool IniFile::save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toText().toUtf8());
    // QSaveFile replaces the target only on a successful commit; otherwise the old file stays as
    // it was and false is returned.
    return file.commit();
}

IniFile::Section* IniFile::find(const QString& section) {
    for (Section& s : sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    if (const Section* s = find(section))
        for (const auto& entry : s->entries)
            names.append(entry.first);
    return names;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    const Section* s = find(section);
    if (!s)
        return false;
    for (const auto& entry : s->entries)
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    const Section* s = find(section);
    if (!s)
        return fallback;
    for (const auto& entry : s->entries)
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return entry.second;
    return fallback;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A blank key would be dropped or read back as empty, so it is refused here.
    if (key.trimmed().isEmpty())
        return;
    Section* s = find(section);
    if (!s) {
        // An unknown section is added at the end, with the name as given.
        sections.append({section, {}});
        s = &sections.last();
    }
    for (auto& entry : s->entries)
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    s->entries.append({key, value});
}

} // namespace zetan
