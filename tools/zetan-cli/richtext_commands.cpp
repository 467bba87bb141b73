// zetan-cli rtf: reads an RTF file into a document, shows it as HTML or writes it back.
#include "CliCommands.h"

#include "RtfReader.h"
#include "RtfWriter.h"
#include "SafeWrite.h"

#include <QFile>
#include <QTextDocument>

namespace {

int rtfUsage() {
    cliErr(QStringLiteral("Usage :\n"
                          "  zetan-cli rtf html ENTREE.rtf\n"
                          "  zetan-cli rtf roundtrip ENTREE.rtf SORTIE.rtf\n"));
    return 2;
}

// RtfReader::isRtf checks the bytes before parsing, so a file in another format is refused with a
// message and not parsed. Either failure returns false after reporting on stderr.
bool readRtfFile(const QString& path, QTextDocument* document) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("Impossible de lire le fichier « %1 » : %2\n")
                   .arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!zetan::RtfReader::isRtf(bytes)) {
        cliErr(QStringLiteral("Le fichier « %1 » n'est pas au format RTF.\n").arg(path));
        return false;
    }
    zetan::RtfReader::read(bytes, document);
    return true;
}

} // namespace

int rtfCommand(const QStringList& args) {
    // value(0) gives an empty string when there are no arguments, so that case falls through to
    // the usage.
    const QString verb = args.value(0);
    if (verb == QLatin1String("html") && args.size() == 2) {
        QTextDocument document;
        if (!readRtfFile(args[1], &document))
            return 1;
        cliOut(document.toHtml());
        return 0;
    }
    if (verb == QLatin1String("roundtrip") && args.size() == 3) {
        QTextDocument document;
        if (!readRtfFile(args[1], &document))
            return 1;
        QString error;
        // Here the input is read first and registered with SafeWrite only afterwards, just before
        // writeFile, as grid xlsx does with its CSV.
        zetan::SafeWrite::protectPath(args[1], QStringLiteral("le fichier lu"));
        if (!zetan::SafeWrite::writeFile(args[2], zetan::RtfWriter::write(&document).toLatin1(),
                                         &error)) {
            cliErr(error + '\n');
            return 1;
        }
        return 0;
    }
    return rtfUsage();
}
