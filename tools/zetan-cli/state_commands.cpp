// zetan-cli etat: what a study holds and what is left to fix in it, one finding a line.
#include "CliCommands.h"

#include "StudyFindings.h"
#include "StudyUpgrade.h"

#include <QFileInfo>

using namespace zetan;

int stateCommand(const QStringList& args) {
    if (args.size() != 1) {
        cliErr(QStringLiteral("Usage : zetan-cli etat ETUDE.abs\n"));
        return 2;
    }
    const QString study = QFileInfo(args[0]).absoluteFilePath();
    if (!QFileInfo::exists(study)) {
        cliErr(QStringLiteral("Le fichier %1 n'existe pas.\n").arg(study));
        return 1;
    }
    if (const QString problem = studyFileProblem(study); !problem.isEmpty()) {
        cliErr(problem + '\n');
        return 1;
    }
    // Read-only: a study open in the program is read as it stands, never upgraded here.
    std::optional<QList<Findings::Finding>> findings;
    QString error;
    onOwnConnection(QStringLiteral("BaseEtat"), study, OpenMode::ReadOnly, &error,
                    [&](QSqlDatabase db) {
                        findings = Findings::studyFindings(db, &error);
                        return findings.has_value();
                    });
    if (!findings) {
        cliErr(QStringLiteral("Lecture impossible dans l'étude %1 : %2\n").arg(study, error));
        return 1;
    }
    QString text;
    for (const Findings::Finding& f : *findings)
        text += Findings::line(f) + '\n';
    const bool toFix = Findings::anythingToFix(*findings);
    if (!toFix)
        text += Findings::nothingToFix() + '\n';
    cliOut(text);
    return toFix ? 3 : 0;
}
