#pragma once

// Documents and workbooks read back by LibreOffice, as a user's word processor or
// spreadsheet reads them.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zetan::testing {

// A sheet as CSV: comma-separated, double quotes, UTF-8 (76), from its first line.
inline const QString kCsvFilter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");
// A document as plain UTF-8 text, one line per paragraph.
inline const QString kUtf8TextFilter = QStringLiteral("txt:Text (encoded):UTF8");

inline bool hasLibreOffice() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// Converts `files` into `filter` ("txt:Text", "pdf", kCsvFilter...) in `outDir`; false
// when LibreOffice did not end in time or reported a failure.
inline bool convertWithLibreOffice(const QStringList& files, const QString& filter,
                                   const QString& outDir, int timeoutMs = 180000) {
    QProcess soffice;
    // A profile of our own, so that a LibreOffice run elsewhere cannot lock us out.
    const QString profile = QUrl::fromLocalFile(outDir + "/profile").toString();
    soffice.start(QStringLiteral("soffice"),
                  QStringList{"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                              filter, "--outdir", outDir} +
                      files);
    return soffice.waitForFinished(timeoutMs) && soffice.exitStatus() == QProcess::NormalExit &&
           soffice.exitCode() == 0;
}

// Where the conversion of `source` into `extension` lands in `outDir`.
inline QString convertedPath(const QString& source, const QString& extension,
                             const QString& outDir) {
    return outDir + "/" + QFileInfo(source).completeBaseName() + "." + extension;
}

// The text (UTF-8) of the conversion of `source` into `extension` in `outDir`; null when
// there is none.
inline QString convertedFileText(const QString& source, const QString& extension,
                                 const QString& outDir) {
    QFile converted(convertedPath(source, extension, outDir));
    if (!converted.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(converted.readAll());
}

// The text of `source` converted into `filter` (a file ending in `extension`); null when
// the conversion made nothing.
inline QString convertedText(const QString& source, const QString& filter, const QString& extension,
                             const QString& outDir, int timeoutMs = 180000) {
    convertWithLibreOffice({source}, filter, outDir, timeoutMs);
    return convertedFileText(source, extension, outDir);
}

// The fields of one CSV line as LibreOffice writes it (doubled quotes inside quotes).
inline QStringList splitCsvLine(const QString& line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
            fields.last() += '"', ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

} // namespace zetan::testing
