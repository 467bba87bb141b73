// zetan-cli report: the four documents of a study, built by the same code as the sheets;
// a SORTIE ending in ".pdf" gets the document converted by LibreOffice.
#include "CliCommands.h"
#include "ReportFindings.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "PdfConversion.h"
#include "ReportBuilder.h"
#include "ReportSources.h"
#include "SafeWrite.h"
#include "Settings.h"
#include "StudyLifecycle.h"
#include "StudyUpgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zetan;

namespace {

int usage() {
    cliErr(QStringLiteral(
        "Usage : zetan-cli report objet|cdfc|av|cco ETUDE.abs SORTIE.docx|SORTIE.pdf "
        "[--graphiques oui|non] [--grilles tableaux|images] [--taf NOM] [--cco NOM] "
        "[--auteur NOM]\n"
        "Sans --auteur, la page de titre nomme l'utilisateur du système.\n"
        "Sans --taf (--cco), le compte rendu prend le premier tableau par ordre de nom.\n"
        "Une SORTIE en .pdf est convertie par LibreOffice (soffice), qui doit être installé.\n"));
    return 2;
}

// The key of the table named `name`, or of the first one by name when `name` is empty.
std::optional<qint64> chooseTable(const QList<ReportSources::NamedTable>& tables,
                                  const QString& name, const QString& what) {
    for (const ReportSources::NamedTable& t : tables)
        if (name.isEmpty() || t.name == name)
            return t.key;
    cliErr(name.isEmpty() ? QStringLiteral("L'étude n'a aucun %1.\n").arg(what)
                          : QStringLiteral("L'étude n'a pas de %1 « %2 ».\n").arg(what, name));
    return std::nullopt;
}

} // namespace

int reportCommand(const QStringList& arguments) {
    QStringList args = arguments;
    QString graphics = QStringLiteral("oui"), grids = QStringLiteral("tableaux"), taf, cco;
    QString author = defaultAuthor();
    for (const auto& [option, value] :
         {std::pair{QStringLiteral("--graphiques"), &graphics},
          std::pair{QStringLiteral("--grilles"), &grids}, std::pair{QStringLiteral("--taf"), &taf},
          std::pair{QStringLiteral("--cco"), &cco},
          std::pair{QStringLiteral("--auteur"), &author}}) {
        const qsizetype at = args.indexOf(option);
        if (at < 0)
            continue;
        if (at + 1 >= args.size())
            return usage();
        *value = args[at + 1];
        args.remove(at, 2);
    }
    static const QStringList kinds{"objet", "cdfc", "av", "cco"};
    if (args.size() != 3 || !kinds.contains(args[0]) || (graphics != "oui" && graphics != "non") ||
        (grids != "tableaux" && grids != "images"))
        return usage();
    ReportRequest request;
    request.kind = ReportKind(kinds.indexOf(args[0]));
    request.withGraphics = graphics == "oui";
    request.gridsAsPictures = grids == "images";
    request.author = author;
    const QString study = QFileInfo(args[1]).absoluteFilePath();
    const QString output = QFileInfo(args[2]).absoluteFilePath();
    const bool asPdf = output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    request.outputPath = output;
    // Said before any work: without LibreOffice there will be no PDF.
    if (const QString missing = PdfConversion::unavailableReason(); asPdf && !missing.isEmpty()) {
        cliErr(missing + '\n');
        return 1;
    }

    if (!QFileInfo::exists(study)) {
        cliErr(QStringLiteral("Le fichier %1 n'existe pas.\n").arg(study));
        return 1;
    }
    if (const QString problem = studyFileProblem(study); !problem.isEmpty()) {
        cliErr(problem + '\n');
        return 1;
    }
    // Checked before the study is opened: the output may not be the study itself.
    SafeWrite::protectPath(study, QStringLiteral("l'étude lue"));
    if (QString refusal; !SafeWrite::checkOutputTarget(request.outputPath, &refusal)) {
        cliErr(refusal + '\n');
        return 1;
    }
    G_Code::StudyPath = study;
    if (QString error; !openCurrentStudy(&error)) {
        if (!error.isEmpty())
            cliErr(error + '\n');
        return 1;
    }
    // A folder of its own: several commands may run at once beside one program.
    QTemporaryDir work;
    request.workFolder = work.path();
    // The PDF's document is made in the work folder and goes with it.
    if (asPdf)
        request.outputPath = QDir(work.path()).filePath(QStringLiteral("document.docx"));
    request.templatePath = QDir(G_Code::dataFolder()).filePath(reportTemplateName(request.kind));
    int status = 0;
    std::optional<qint64> table = 0;
    if (request.kind == ReportKind::Av)
        table = chooseTable(ReportSources::tafTables(), taf, QStringLiteral("TAF"));
    else if (request.kind == ReportKind::Cco)
        table = chooseTable(ReportSources::ccoTables(), cco, QStringLiteral("tableau CCO"));
    if (!table) {
        status = 1;
    } else {
        request.costTableKey = *table;
        // What the document will show that is left to fix, said before it is built.
        if (QString error;
            const auto findings = ReportFindings::concerning(request.kind, *table, &error)) {
            for (const Findings::Finding& f : *findings)
                cliErr(Findings::line(f) + '\n');
        } else if (!error.isEmpty()) {
            cliErr(error + '\n');
        }
        ReportBuilder builder(request);
        if (QString error; !builder.run({}, &error)) {
            cliErr(error + '\n');
            status = 1;
        } else if (const QStringList damaged = builder.damagedParts(); !damaged.isEmpty()) {
            // The document is made; what could not be read is a note in it.
            cliErr(QStringLiteral("Parties illisibles, remplacées par une note dans le "
                                  "document :\n"));
            for (const QString& part : damaged)
                cliErr(QStringLiteral("- %1\n").arg(part));
        }
        if (status == 0 && asPdf) {
            PdfConversion conversion(request.outputPath, output);
            if (QString error; !conversion.run(&error)) {
                cliErr(error + '\n');
                status = 1;
            }
        }
    }
    dmdDatas().closeStudy();
    return status;
}
