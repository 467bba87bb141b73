// zetan-cli diagram: pictures and printed pages of saved drawings.
#include "CliCommands.h"
#include "DiagramModel.h"
#include "DiagramPainter.h"
#include "DiagramText.h"
#include "SafeWrite.h"

#include <QFile>
#include <QFileInfo>

using namespace zetan;

namespace {

// Prints both forms of the command and returns 2, the bad-arguments code.
int usage() {
    cliErr(QStringLiteral("Usage : zetan-cli diagram png ENTREE.txt SORTIE.png [LARGEUR HAUTEUR]\n"
                          "  Ajuste le dessin enregistré à l'image (1024 x 768 par défaut) "
                          "et l'écrit en PNG.\n"
                          "        zetan-cli diagram pdf ENTREE.txt SORTIE.pdf\n"
                          "  Écrit la page imprimée du dessin (A4, marges de 10 mm) en PDF.\n"));
    return 2;
}

} // namespace

int diagramCommand(const QStringList& args) {
    const QString verb = args.value(0);
    // png takes three or five arguments (the size is optional) and pdf takes exactly three; any
    // other verb or count falls through to usage.
    const bool png = verb == QLatin1String("png") && (args.size() == 3 || args.size() == 5);
    const bool pdf = verb == QLatin1String("pdf") && args.size() == 3;
    if (!png && !pdf)
        return usage();
    QSize size(1024, 768);
    if (args.size() == 5) {
        bool okW = false, okH = false;
        // Both numbers must parse as integers and lie within 16..20000. "800 600" is accepted;
        // "800 x" or "8 600" gives usage and exit code 2.
        size = QSize(args[3].toInt(&okW), args[4].toInt(&okH));
        if (!okW || !okH || size.width() < 16 || size.height() < 16 || size.width() > 20000 ||
            size.height() > 20000)
            return usage();
    }
    QString refusal;
    zetan::SafeWrite::protectPath(args[1], QStringLiteral("le fichier lu"));
    if (!zetan::SafeWrite::checkOutputTarget(args[2], &refusal)) {
        cliErr(refusal + '\n');
        return 1;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("Impossible de lire le fichier « %1 ».\n").arg(args[1]));
        return 1;
    }
    QString error;
    // When parsing fails, controls is empty and error holds the reason. The model then stays
    // empty, written short-circuits to false, and the parse error is what gets printed.
    const std::optional<QList<DiagramControl>> controls =
        diagramFromText(QString::fromUtf8(in.readAll()), &error);
    DiagramModel model;
    if (controls)
        model.reset(*controls);
    const bool written =
        controls &&
        (pdf ? diagram::writePdf(model, args[2], QFileInfo(args[1]).completeBaseName(), &error)
             : diagram::savePicture(
                   diagram::renderCentred(model, size, diagram::fitScale(model, size, 2)), args[2],
                   "PNG", &error));
    if (!written) {
        cliErr(error + '\n');
        return 1;
    }
    return 0;
}
