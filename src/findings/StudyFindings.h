#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace zetan {

namespace FindingQueries {
struct StudyContent;
}

// What a study holds and what is left to fix in it, stage by stage in the order of the main
// menu: the counts, and the findings a user acts on (a function without a criterion or in
// no tree, a cross-sort not done, incomplete or behind the functions, a TAF or CCO whose
// percentages do not total 100 %, a sub-assembly without cost, rows that point at nothing).
namespace Findings {

// The sheets of the main menu, in its order.
enum class Stage {
    Context,
    Functions,
    Trees,
    CrossSort,
    Criteria,
    Families,
    Characterisation,
    SubAssemblies,
    FunctionCost,
    CostSubAssemblies,
    CostTarget,
    Change,
};

enum class Severity { Information, ToFix };

// What a finding is about, so that a sheet can open it: the row's automatic key.
enum class Subject {
    None,
    Function,         // FE_COMPTEUR
    Criterion,        // CR_COMPTEUR
    Family,           // FA_COMPTEUR
    Tree,             // AR_COMPTEUR
    CrossSort,        // TC_COMPTEUR
    Characterisation, // CA_COMPTEUR
    Change,           // CH_COMPTEUR
    FunctionCost,     // TA_COMPTEUR
    CostTarget,       // CC_COMPTEUR
    SubAssembly,      // SE_COMPTEUR of SousEnsemble
};

struct Concern {
    Subject subject = Subject::None;
    qint64 key = 0;
    bool operator==(const Concern&) const = default;
};

struct Finding {
    Stage stage = Stage::Functions;
    Severity severity = Severity::Information;
    QString text; // a French sentence, without the stage
    Concern concern;
};

// The menu's name of the stage ("Tri croisé", "TAF").
QString stageName(Stage stage);
// "information", "à corriger".
QString severityName(Severity severity);
// "<stage> : <text>".
QString line(const Finding& finding);
// The one line of a study with nothing to fix.
QString nothingToFix();

bool anythingToFix(const QList<Finding>& findings);

// The findings of a study's content, by stage, the counts first within each.
QList<Finding> findingsOf(const FindingQueries::StudyContent& study);

// Reads the study on `db` and computes its findings; nullopt, with the French reason in
// `error`, when the study cannot be read.
std::optional<QList<Finding>> studyFindings(const QSqlDatabase& db, QString* error);

} // namespace Findings
} // namespace zetan
