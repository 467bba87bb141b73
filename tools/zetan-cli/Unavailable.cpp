// Areas whose library is not part of this build answer with a plain refusal.
#include "CliCommands.h"

[[maybe_unused]] static int unavailable(const char* area) {
    cliErr(QStringLiteral("La commande « %1 » n'est pas disponible dans cette version.\n")
               .arg(QString::fromUtf8(area)));
    return 1;
}

#ifndef ZETAN_CLI_HAS_STUDY
int studyCommand(const QString&, const QStringList&) { return unavailable("étude"); }
#endif
#ifndef ZETAN_CLI_HAS_GRID
int gridCommand(const QStringList&) { return unavailable("grid"); }
#endif
#ifndef ZETAN_CLI_HAS_DIAGRAM
int diagramCommand(const QStringList&) { return unavailable("diagram"); }
#endif
#ifndef ZETAN_CLI_HAS_RICHTEXT
int rtfCommand(const QStringList&) { return unavailable("rtf"); }
#endif
