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
    explicit CliPrompts(QString file) : answer(std::move(file)) { setPrompts(this); }
    ~CliPrompts() override { setPrompts(nullptr); }
    void message(const QString& text) override { cliErr(text + '\n'); }
    void error(const QString& text) override { cliErr(text + '\n'); }
    bool question(const QString&) override { return true; } // the file was named explicitly
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return answer;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return answer;
    }
    std::optional<QString> folder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&) override { return std::nullopt; }
    std::optional<QColor> colour(const QColor&) override { return std::nullopt; }

private:
    QString answer;
};

int usage() {
    cliErr(QStringLiteral("Usage : zetan-cli new|open|check FICHIER.abs\n"));
    return 2;
}

} // namespace

int studyCommand(const QString& verb, const QStringList& args) {
    if (args.size() != 1)
        return usage();
    const QString file = QFileInfo(args[0]).absoluteFilePath();
    CliPrompts prompts(file);

    if (verb == "new") {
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
