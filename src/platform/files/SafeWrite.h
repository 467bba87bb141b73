#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

// The one way the program writes an output file. The new content goes to a temporary
// file ".zetan-<name>-XXXXXX" in the target's folder; every write and the flush to disk
// are checked, and only then is it renamed over the target, so that the previous file
// stays byte-identical whatever fails (a full disk, a killed run, a library error).
// A new file gets the permissions the umask gives (0666 & ~umask); a replaced one keeps
// its own. Failures come with a French message that tells a read-only folder, a folder
// given as file name and a full disk apart.
namespace zetan::SafeWrite {

bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

// For writers that stream to a QIODevice (QImage::save, QPdfWriter, text streams).
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile(); // discards the temporary unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(QString* error);
    QIODevice* device();
    // Flushes, checks every write and the sync to disk, then renames over the target.
    // On failure the target is untouched and the temporary removed.
    bool commit(QString* error);
    // The message of the first failed write (a full disk…), else `otherwise`: for a
    // writer that reports a failure of its own; the temporary is dropped as usual.
    QString failure(const QString& otherwise) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// For libraries that write by file name (libxlsxwriter, libzip, QPdfWriter by name):
// an empty temporary file created in the target's folder, or an empty string (with the
// message in *error) when none can be created there.
QString temporaryPathFor(const QString& target, QString* error = nullptr);
// Syncs the temporary to disk and renames it over the target; on failure removes it.
bool commitTemporary(const QString& temporary, const QString& target, QString* error);
void discardTemporary(const QString& temporary);

// Files no output may replace: the study being read, the parameter file, the templates.
void protectPath(const QString& path);
// `what` names the file in the refusal ("l'étude ouverte", "le fichier de paramètres").
void protectPath(const QString& path, const QString& what);
void unprotectPath(const QString& path);
// The study the program has open now, guarded as "l'étude ouverte" in place of the
// previous one; an empty path guards none.
void setOpenStudy(const QString& path);
// The parameter file and every template ("Modele_*.docx") of the data folder, guarded.
void protectProgramFiles(const QString& parameterFile, const QString& dataFolder);
// Refuses, with a French message, a protected file, any existing SQLite database and a
// folder. Every routine above checks it before writing anything.
bool checkOutputTarget(const QString& path, QString* error);

// The full-disk message when `err` (an errno a library left) says the disk is full or the
// file-size limit reached, else an empty string.
QString diskFullMessage(int err, const QString& target);

// Start-up cleanup of what a killed run left: ".zetan-*" temporaries and "Zetan-XXXXXX"
// work folders last modified more than `ageSeconds` ago, directly in the given folders.
void removeStaleFiles(const QStringList& folders, int ageSeconds);
// What a start passes: older than any run still going on could be.
constexpr int StaleAgeSeconds = 6 * 3600;

} // namespace zetan::SafeWrite
