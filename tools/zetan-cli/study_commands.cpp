// zetan-cli new | open | check: the study procedures of the program, without a window.
#include "CliCommands.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "StudyLifecycle.h"
#include "StudyUpgrade.h"

#include <QFileInfo>

using namespace zetan;

namespace {

int usage() {
    cliErr(QStringLiteral("Usage : zetan-cli new [--remplacer] FICHIER.abs\n"
                          "        zetan-cli open|check FICHIER.abs\n"));
    return 2;
}

} // namespace

int studyCommand(const QString& verb, const QStringList& arguments) {
    QStringList args = arguments;
    // --remplacer is removed wherever it appears, but only for new. With open or check it stays in
    // args, and the count test sends the call to usage.
    const bool replace = verb == "new" && args.removeAll(QStringLiteral("--remplacer")) > 0;
    if (args.size() != 1)
        return usage();
    const QString file = QFileInfo(args[0]).absoluteFilePath();

    // A study open in a program is neither replaced nor upgraded under it; check only reads.
    const QString target = verb == "new" ? withStudyExtension(file) : file;
    if (verb != "check") {
        if (const QString inUse = studyInUseMessage(target); !inUse.isEmpty()) {
            cliErr(inUse + '\n');
            return 1;
        }
    }

    if (verb == "new") {
        // An existing file stops new unless --remplacer is given or isParameterFile accepts the
        // target.
        if (QFileInfo::exists(target) && !replace && !isParameterFile(target)) {
            cliErr(QStringLiteral("Le fichier %1 existe déjà ; il n'est pas remplacé "
                                  "(ajoutez --remplacer pour le remplacer).\n")
                       .arg(target));
            return 1;
        }
        // The tool holds no study: a lock left by a crash is replaced with the file.
        StudyAccess access{replace, {}};
        QString error;
        if (!createStudy(target, &access, &error)) {
            // The tool cannot ask, so a lock question left by createStudy is printed with the
            // answer no. The error text is shown only when there is no question.
            if (!access.leftLockQuestion.isEmpty())
                cliErr(access.leftLockQuestion +
                       QStringLiteral("\nRéponse : non (ajoutez --remplacer pour répondre "
                                      "oui).\n"));
            else if (!error.isEmpty())
                cliErr(error + '\n');
            return 1;
        }
        // The created study is closed before returning, so the tool keeps nothing open.
        dmdDatas().closeStudy();
        return 0;
    }

    if (!QFileInfo::exists(file)) {
        cliErr(QStringLiteral("Le fichier %1 n'existe pas.\n").arg(file));
        return 1;
    }

    if (verb == "open") {
        // The path goes into G_Code::StudyPath before openCurrentStudy, as the report command also
        // does.
        G_Code::StudyPath = file;
        if (QString error; !openCurrentStudy(&error)) {
            if (!error.isEmpty())
                cliErr(error + '\n');
            return 1;
        }
        for (const QString& table : tableNames(dmdDatas().projectDb()))
            cliOut(table + '\n');
        dmdDatas().closeStudy();
        return 0;
    }

    // check
    if (const QString problem = studyFileProblem(file); !problem.isEmpty()) {
        cliErr(problem + '\n');
        return 1;
    }
    // check never opens the study through openCurrentStudy. It ends silently with status 0 when no
    // schema part is missing.
    const QStringList missing = missingSchemaParts(file);
    if (!missing.isEmpty()) {
        cliErr(QStringLiteral("L'étude %1 n'a pas le schéma complet ; il y manque : %2\n")
                   .arg(file, missing.join(", ")));
        return 1;
    }
    return 0;
}
