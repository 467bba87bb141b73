#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zetan {

// A sections-and-keys text file kept exactly as written: section and key names with
// their spaces and accents (QSettings would percent-encode them), UTF-8 on disk,
// unknown sections and keys preserved.
class IniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty one.
    bool load(const QString& path);
    // Writes the whole file atomically; false when it cannot be written.
    bool save(const QString& path) const;

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // The keys of a section, in the file's order.
    QStringList keys(const QString& section) const;

    QString toText() const;
    void fromText(const QString& text);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    QList<Section> sections;
};

} // namespace zetan
