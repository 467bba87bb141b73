// zetan-cli diagram: pictures of saved drawings.
#include "CliCommands.h"
#include "DiagramModel.h"
#include "DiagramPainter.h"
#include "DiagramText.h"

#include <QFile>

using namespace zetan;

namespace {

int usage() {
    cliErr(QStringLiteral("Usage : zetan-cli diagram png ENTREE.txt SORTIE.png [LARGEUR HAUTEUR]\n"
                          "  Ajuste le dessin enregistré à l'image (1024 x 768 par défaut) "
                          "et l'écrit en PNG.\n"));
    return 2;
}

} // namespace

int diagramCommand(const QStringList& args) {
    if (args.value(0) != QLatin1String("png") || (args.size() != 3 && args.size() != 5))
        return usage();
    QSize size(1024, 768);
    if (args.size() == 5) {
        bool okW = false, okH = false;
        size = QSize(args[3].toInt(&okW), args[4].toInt(&okH));
        if (!okW || !okH || size.width() < 16 || size.height() < 16 || size.width() > 20000 ||
            size.height() > 20000)
            return usage();
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("Impossible de lire le fichier « %1 ».\n").arg(args[1]));
        return 1;
    }
    try {
        DiagramModel model;
        model.reset(diagramFromText(QString::fromUtf8(in.readAll())));
        const double scale = diagram::fitScale(model, size, 2);
        diagram::savePicture(diagram::renderCentred(model, size, scale), args[2], "PNG");
    } catch (const DiagramError& e) {
        cliErr(e.message() + '\n');
        return 1;
    }
    return 0;
}
