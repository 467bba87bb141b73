// zetan-cli new | open | check: the study procedures of the program, without a window.
#include "CliCommands.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "StudyLifecycle.h"
#include "StudyUpgrade.h"

#include <QFileInfo>

using namespace zetan;

namespace {

// Answers the new-study dialog with the file named on the command line and writes
// every message to the error output.
class CliPrompts : public Prompts {
public:
    explicit CliPrompts(QString file, bool replace = false)
        : file(std::move(file)), replace(replace) {
        setPrompts(this);
    }
    ~CliPrompts() override { setPrompts(nullptr); }
    void message(const QString& text) override { cliErr(text + '\n'); }
    void error(const QString& text) override { cliErr(text + '\n'); }
    // Replacing a file needs --remplacer on the command line; a question refused is shown,
    // so that the failure has its reason.
    bool question(const QString& text) override { return answer(text); }
    std::optional<bool> questionWithCancel(const QString& text) override { return answer(text); }
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return file;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return file;
    }
    std::optional<QString> folder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&) override { return std::nullopt; }
    std::optional<QColor> colour(const QColor&) override { return std::nullopt; }

private:
    QString file;
    bool replace = false;

    bool answer(const QString& text) {
        if (!replace)
            cliErr(text + QStringLiteral("\nRéponse : non (ajoutez --remplacer pour répondre "
                                         "oui).\n"));
        return replace;
    }
};

int usage() {
    cliErr(QStringLiteral("Usage : zetan-cli new [--remplacer] FICHIER.abs\n"
                          "        zetan-cli open|check FICHIER.abs\n"));
    return 2;
}

} // namespace

int studyCommand(const QString& verb, const QStringList& arguments) {
    QStringList args = arguments;
    const bool replace = verb == "new" && args.removeAll(QStringLiteral("--remplacer")) > 0;
    if (args.size() != 1)
        return usage();
    const QString file = QFileInfo(args[0]).absoluteFilePath();
    CliPrompts prompts(file, replace);

    // A study open in a program is neither replaced nor upgraded under it; check only reads.
    const QString target = verb == "new" ? withStudyExtension(file) : file;
    if (verb != "check") {
        if (const QString inUse = studyInUseMessage(target); !inUse.isEmpty()) {
            cliErr(inUse + '\n');
            return 1;
        }
    }

    if (verb == "new") {
        if (QFileInfo::exists(target) && !replace && !isParameterFile(target)) {
            cliErr(QStringLiteral("Le fichier %1 existe déjà ; il n'est pas remplacé "
                                  "(ajoutez --remplacer pour le remplacer).\n")
                       .arg(target));
            return 1;
        }
        if (!NewStudyCommand(false))
            return 1;
        dmdDatas().closeStudy();
        return 0;
    }

    if (!QFileInfo::exists(file)) {
        cliErr(QStringLiteral("Le fichier %1 n'existe pas.\n").arg(file));
        return 1;
    }

    if (verb == "open") {
        G_Code::StudyPath = file;
        if (!OpenAndUpgradeStudy())
            return 1;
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
    const QStringList missing = missingSchemaParts(file);
    if (!missing.isEmpty()) {
        cliErr(QStringLiteral("L'étude %1 n'a pas le schéma complet ; il y manque : %2\n")
                   .arg(file, missing.join(", ")));
        return 1;
    }
    return 0;
}
