/*
 * Turns a study's content into a list of findings: one information count per stage, then
 * everything to correct, each tied where possible to the record concerned. Collector takes the
 * content by reference and, in its constructor, prepares the function keys and codes and parses
 * every tree drawing once. run() starts the slow cost-grid loads on the thread pool, runs the
 * remaining checks one after another into `out`, then waits for the grid reads and checks them
 * too. Finally it orders the findings by stage, then severity. The free functions name stages and
 * severities, format a finding as a line, and read the content from the database before running
 * the collector.
 */
#include "StudyFindings.h"

#include "ArbreDessin.h"
#include "DiagramText.h"
#include "FindingQueries.h"
#include "GridModel.h"
#include "GridSource.h"
#include "NumberFormat.h"
#include "TafGrille.h"
#include "TriCroiseCalcul.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace zetan::Findings {

namespace {

using namespace FindingQueries;

// A long list in one line stays readable: the first ones, then how many more.
constexpr int MaxListed = 8;

// The plural is used only above 1, so both 0 and 1 take the singular ("0 fonction"), while 3 gives
// "3 fonctions".
QString count(qsizetype n, const QString& one, const QString& many) {
    return fr::number(double(n), 0) + QLatin1Char(' ') + (n > 1 ? many : one);
}

QString quoted(const QString& name) {
    const QString trimmed = name.trimmed();
    // Surrounding blanks are dropped before quoting, and a name that is blank after trimming
    // becomes "(sans nom)".
    return trimmed.isEmpty() ? QStringLiteral("(sans nom)") : QStringLiteral("« %1 »").arg(trimmed);
}

QString listed(const QStringList& items) {
    // With 10 items the line shows the first 8 followed by "et 2 autres"; with 8 or fewer it shows
    // them all.
    QStringList shown = items.mid(0, MaxListed);
    if (items.size() > MaxListed)
        shown
            << QStringLiteral("et %1 autres").arg(fr::number(double(items.size() - MaxListed), 0));
    return shown.join(QStringLiteral(", "));
}

// A remark of the grid model starts a sentence; it follows the table's name here.
QString lowerFirst(const QString& text) {
    // Only the first character changes; the rest of the remark keeps its case.
    return text.isEmpty() ? text : text.at(0).toLower() + text.mid(1);
}

// Used once per run: it holds a reference to the study content, so that content must outlive it,
// and each check only appends to `out`.
class Collector {
public:
    // The drawings and their error texts are appended in the same order as `s.trees`, so trees()
    // and treeBlocksOfDeletedFunctions() can address both by the tree's index.
    explicit Collector(const StudyContent& s) : s(s) {
        for (const FunctionRow& f : s.functions) {
            functionKeys.insert(f.key);
            functionCodes.insert(TriCroise::functionCode(f.number));
        }
        // Each drawing is read once, for both tree findings.
        for (const TreeRow& tree : s.trees) {
            QString error;
            auto controls = diagramFromText(tree.drawing, &error);
            treeErrors.append(error);
            treeDrawings.append(std::move(controls));
        }
    }

    QList<Finding> run() {
        // The cost grids are the long part: they load on the pool while the rest is read.
        const QList<GridRow> functionCosts = opened(s.functionCosts);
        const QList<GridRow> costTargets = opened(s.costTargets);
        // results() further down blocks until every read is done and returns them in the input
        // order, which costTables relies on to pair each read with its table.
        QFuture<CostGridRead> functionCostReads =
            QtConcurrent::mapped(functionCosts, &Collector::readCostGrid);
        QFuture<CostGridRead> costTargetReads =
            QtConcurrent::mapped(costTargets, &Collector::readCostGrid);
        counts();
        context();
        trees();
        treeBlocksOfDeletedFunctions();
        crossSort();
        criteria();
        families();
        subAssemblies();
        costTables(Stage::FunctionCost, Subject::FunctionCost, s.functionCosts, functionCosts,
                   functionCostReads.results(), s.functionCostRowOwners);
        costTables(Stage::CostTarget, Subject::CostTarget, s.costTargets, costTargets,
                   costTargetReads.results(), s.costTargetRowOwners);
        gridsOutOfDate();
        // A stable sort, so findings with the same stage and severity keep the order the checks
        // produced them in; stages and severities follow their enum order.
        std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
            return a.stage != b.stage ? a.stage < b.stage : a.severity < b.severity;
        });
        return out;
    }

private:
    const StudyContent& s;
    QSet<qint64> functionKeys;
    QSet<QString> functionCodes;
    // Indexed like `s.trees`; the matching entry of treeErrors holds the parser's message when the
    // drawing is nullopt.
    QList<std::optional<QList<DiagramControl>>> treeDrawings; // nullopt when unreadable
    QStringList treeErrors;
    QList<Finding> out;

    void info(Stage stage, const QString& text) {
        out.append({stage, Severity::Information, text, {}});
    }
    // A finding without a concern (for example, an orphaned cost line) names no record to open.
    void fix(Stage stage, const QString& text, Concern concern = {}) {
        out.append({stage, Severity::ToFix, text, concern});
    }

    // The code is built from the function's number, the same code tree blocks and cross-sort rows
    // are matched on.
    static QString functionLabel(const FunctionRow& f) {
        return TriCroise::functionCode(f.number) + QLatin1Char(' ') + quoted(f.name);
    }

    // Each entry is a plain information line whose wording follows the count; TAF uses the same
    // word for one or many.
    void counts() {
        info(Stage::Context, count(s.environment.size(), QStringLiteral("élément du milieu"),
                                   QStringLiteral("éléments du milieu")) +
                                 QLatin1Char('.'));
        info(Stage::Functions,
             count(s.functions.size(), QStringLiteral("fonction"), QStringLiteral("fonctions")) +
                 QLatin1Char('.'));
        info(Stage::Trees, count(s.trees.size(), QStringLiteral("arbre fonctionnel"),
                                 QStringLiteral("arbres fonctionnels")) +
                               QLatin1Char('.'));
        info(Stage::Criteria,
             count(s.criteria.size(), QStringLiteral("critère"), QStringLiteral("critères")) +
                 QLatin1Char('.'));
        info(Stage::Families, count(s.families.size(), QStringLiteral("famille de critères"),
                                    QStringLiteral("familles de critères")) +
                                  QLatin1Char('.'));
        info(Stage::Characterisation,
             count(s.characterisations.size(), QStringLiteral("grille de caractérisation"),
                   QStringLiteral("grilles de caractérisation")) +
                 QLatin1Char('.'));
        info(Stage::SubAssemblies, count(s.subAssemblies.size(), QStringLiteral("sous-ensemble"),
                                         QStringLiteral("sous-ensembles")) +
                                       QLatin1Char('.'));
        info(Stage::FunctionCost,
             count(s.functionCosts.size(), QStringLiteral("TAF"), QStringLiteral("TAF")) +
                 QLatin1Char('.'));
        info(Stage::CostSubAssemblies,
             count(s.costSubAssemblies.size(), QStringLiteral("sous-ensemble"),
                   QStringLiteral("sous-ensembles")) +
                 QLatin1Char('.'));
        info(Stage::CostTarget, count(s.costTargets.size(), QStringLiteral("tableau CCO"),
                                      QStringLiteral("tableaux CCO")) +
                                    QLatin1Char('.'));
        info(Stage::Change, count(s.changes.size(), QStringLiteral("grille de changement"),
                                  QStringLiteral("grilles de changement")) +
                                QLatin1Char('.'));
    }

    // A function's environment elements (0 for none) must still exist.
    void context() {
        // An environment reference of 0 means none was chosen and is never reported.
        QSet<qint64> elements;
        for (const KeyName& e : s.environment)
            elements.insert(e.key);
        for (const FunctionRow& f : s.functions)
            if ((f.m1 != 0 && !elements.contains(f.m1)) || (f.m2 != 0 && !elements.contains(f.m2)))
                fix(Stage::Functions,
                    QStringLiteral("%1 relie un élément du milieu supprimé.").arg(functionLabel(f)),
                    {Subject::Function, f.key});
    }

    // Tree blocks are named after the function's code ("F" + number).
    void trees() {
        // With no functions there is nothing to place; with no trees at all, one finding covers
        // every function instead of one finding per function.
        if (s.functions.isEmpty())
            return;
        if (s.trees.isEmpty()) {
            fix(Stage::Trees, QStringLiteral("aucun arbre fonctionnel : %1 dans aucun arbre.")
                                  .arg(s.functions.size() > 1
                                           ? QStringLiteral("les %1 fonctions ne sont rangées")
                                                 .arg(fr::number(double(s.functions.size()), 0))
                                           : QStringLiteral("la fonction n'est rangée")));
            return;
        }
        QSet<QString> drawn;
        QList<ArbreDessin::Fonction> keyed;
        QHash<qint64, QString> keyedCode;
        // Blocks are matched two ways: by a block name equal to a current code, and by a block
        // still carrying a function's key, which is mapped back to that function's current code.
        for (const FunctionRow& f : s.functions) {
            keyed.append({f.key, f.number, f.name});
            keyedCode.insert(f.key, TriCroise::functionCode(f.number));
        }
        bool allRead = true;
        for (int t = 0; t < s.trees.size(); ++t) {
            const TreeRow& tree = s.trees[t];
            const auto& controls = treeDrawings[t];
            // An unreadable drawing is reported and skipped, but the loop goes on so every other
            // unreadable drawing is reported as well.
            if (!controls) {
                fix(Stage::Trees,
                    QStringLiteral("le dessin de l'arbre %1 est illisible : %2")
                        .arg(quoted(tree.name), treeErrors[t]),
                    {Subject::Tree, tree.key});
                allRead = false;
                continue;
            }
            for (const DiagramControl& c : *controls)
                if (c.kind == ControlKind::Block && !c.name.isEmpty())
                    drawn.insert(c.name);
            // A block that keeps its function's key draws that function, whatever code it
            // showed when last saved.
            for (const ArbreDessin::BlocFonction& b : ArbreDessin::blocsFonctions(*controls, keyed))
                if (b.cle)
                    drawn.insert(keyedCode.value(b.cle));
        }
        // What an unreadable drawing holds is unknown: no function is said to be missing.
        if (!allRead)
            return;
        // Reached only when every drawing was read, so a missing function is reported only when
        // all drawings are known.
        for (const FunctionRow& f : s.functions)
            if (!drawn.contains(TriCroise::functionCode(f.number)))
                fix(Stage::Trees,
                    QStringLiteral("%1 n'est dans aucun arbre.").arg(functionLabel(f)),
                    {Subject::Function, f.key});
    }

    // A tree block stands for its function's key; one whose function was deleted is named
    // with the wording it still shows.
    void treeBlocksOfDeletedFunctions() {
        // A block is reported when blocsFonctions gives it no key against the current functions;
        // the wording is the label the block still shows.
        QList<ArbreDessin::Fonction> functions;
        for (const FunctionRow& f : s.functions)
            functions.append({f.key, f.number, f.name});
        for (int t = 0; t < s.trees.size(); ++t) {
            const TreeRow& tree = s.trees[t];
            const auto& controls = treeDrawings[t];
            if (!controls)
                continue; // said by trees()
            for (const ArbreDessin::BlocFonction& b :
                 ArbreDessin::blocsFonctions(*controls, functions))
                if (!b.cle)
                    fix(Stage::Trees,
                        QStringLiteral("l'arbre %1 montre la fonction supprimée %2.")
                            .arg(quoted(tree.name), quoted(b.libelle)),
                        {Subject::Tree, tree.key});
        }
    }

    void crossSort() {
        // A cross-sort counts as done only when both its comparison and result grids are stored;
        // without a record, the concern carries key 0.
        if (s.functions.size() < 2)
            return; // nothing to compare
        const bool stored =
            s.crossSort && !s.crossSort->comparison.isEmpty() && !s.crossSort->result.isEmpty();
        if (!stored) {
            fix(Stage::CrossSort,
                QStringLiteral("pas encore fait : les %1 fonctions n'ont pas de poids.")
                    .arg(fr::number(double(s.functions.size()), 0)),
                {Subject::CrossSort, s.crossSort ? s.crossSort->key : 0});
            return;
        }
        const Concern concern{Subject::CrossSort, s.crossSort->key};
        GridModel comparison;
        QString error;
        if (!comparison.load(s.crossSort->comparison, &error)) {
            fix(Stage::CrossSort,
                QStringLiteral("la grille des comparaisons est illisible : %1").arg(error),
                concern);
            return;
        }
        GridModel result;
        if (!result.load(s.crossSort->result, &error)) {
            fix(Stage::CrossSort,
                QStringLiteral("la grille des résultats est illisible : %1").arg(error), concern);
            return;
        }

        // Behind the functions: rows for functions added since, or for functions gone.
        QSet<QString> rows;
        // Row 0 and column 0 hold the codes; rows from 1 on are read, and codes are trimmed before
        // being compared with the functions' codes.
        for (int r = 1; r < comparison.rowCount(); ++r)
            rows.insert(comparison.text(0, r).trimmed());
        for (const FunctionRow& f : s.functions)
            if (!rows.contains(TriCroise::functionCode(f.number)))
                fix(Stage::CrossSort,
                    QStringLiteral("%1 n'y figure pas : la fonction est plus récente que le tri "
                                   "croisé.")
                        .arg(functionLabel(f)),
                    concern);
        QStringList gone;
        for (int r = 1; r < comparison.rowCount(); ++r) {
            const QString code = comparison.text(0, r).trimmed();
            // Blank row codes are ignored; the rest that match no current function are reported
            // together in one finding.
            if (!code.isEmpty() && !functionCodes.contains(code))
                gone << code;
        }
        if (!gone.isEmpty())
            fix(Stage::CrossSort,
                (gone.size() > 1 ? QStringLiteral("les lignes %1 ne correspondent plus à aucune "
                                                  "fonction.")
                                 : QStringLiteral("la ligne %1 ne correspond plus à aucune "
                                                  "fonction."))
                    .arg(listed(gone)),
                concern);

        // Points typed by hand need no comparison.
        if (s.manualCrossSort)
            return;
        // A comparison is missing where a white cell is blank; each one is labelled by its row and
        // column codes, joined by a slash.
        QStringList empty;
        for (int r = 1; r < comparison.rowCount(); ++r)
            for (int c = 1; c < comparison.columnCount(); ++c)
                if (comparison.background(c, r) == TriCroise::White &&
                    comparison.text(c, r).trimmed().isEmpty())
                    empty << comparison.text(0, r).trimmed() + QLatin1Char('/') +
                                 comparison.text(c, 0).trimmed();
        if (!empty.isEmpty())
            fix(Stage::CrossSort,
                QStringLiteral("incomplet, %1 : %2.")
                    .arg(count(empty.size(), QStringLiteral("comparaison vide"),
                               QStringLiteral("comparaisons vides")),
                         listed(empty)),
                concern);
    }

    void criteria() {
        // A criterion whose function key is no longer a function is reported; every function left
        // without any valid criterion is reported as well.
        QSet<qint64> withCriterion;
        for (const CriterionRow& c : s.criteria) {
            if (functionKeys.contains(c.function))
                withCriterion.insert(c.function);
            else
                fix(Stage::Criteria,
                    QStringLiteral("le critère %1 ne se rapporte à aucune fonction.")
                        .arg(quoted(c.name)),
                    {Subject::Criterion, c.key});
        }
        for (const FunctionRow& f : s.functions)
            if (!withCriterion.contains(f.key))
                fix(Stage::Criteria, QStringLiteral("%1 n'a aucun critère.").arg(functionLabel(f)),
                    {Subject::Function, f.key});
    }

    void families() {
        QHash<qint64, QString> familyNames;
        for (const KeyName& f : s.families)
            familyNames.insert(f.key, f.name);
        QHash<qint64, QString> criterionNames;
        for (const CriterionRow& c : s.criteria)
            criterionNames.insert(c.key, c.name);
        // Each link is checked against both sets, giving three cases; a link whose family and
        // criterion both exist says nothing. When both are gone, no record remains to point at.
        for (const FamilyLink& link : s.familyLinks) {
            const bool family = familyNames.contains(link.family);
            const bool criterion = criterionNames.contains(link.criterion);
            if (!family && !criterion)
                fix(Stage::Families,
                    QStringLiteral("un lien relie une famille supprimée à un critère supprimé."));
            else if (!criterion)
                fix(Stage::Families,
                    QStringLiteral("la famille %1 compte un critère supprimé.")
                        .arg(quoted(familyNames.value(link.family))),
                    {Subject::Family, link.family});
            else if (!family)
                fix(Stage::Families,
                    QStringLiteral("le critère %1 est rangé dans une famille supprimée.")
                        .arg(quoted(criterionNames.value(link.criterion))),
                    {Subject::Criterion, link.criterion});
        }
    }

    // A new sub-assembly starts at 0: a cost still null or 0 was never typed.
    void subAssemblies() {
        for (const SubAssemblyRow& a : s.subAssemblies) {
            bool ok = false;
            // A null value, text that does not convert to a number and 0 are all read as never
            // typed.
            const double cost = a.cost.toDouble(&ok);
            if (a.cost.isNull() || !ok || cost == 0)
                fix(Stage::SubAssemblies,
                    QStringLiteral("%1 n'a pas de coût industriel.").arg(quoted(a.name)),
                    {Subject::SubAssembly, a.key});
        }
    }

    // A cost table's grid read and its percentage remarks, or why it could not be read.
    struct CostGridRead {
        QString error;
        QStringList remarks;
    };
    // Static and working only on its argument, so it can run on pool threads without touching the
    // collector. The error stays empty on success, and remarks are gathered only from a grid that
    // loaded.
    static CostGridRead readCostGrid(const GridRow& t) {
        CostGridRead read;
        GridModel grid;
        if (grid.load(t.grid, &read.error))
            read.remarks = Taf::percentRemarks(grid);
        return read;
    }

    // The tables with a grid; one never opened has nothing typed yet.
    static QList<GridRow> opened(const QList<GridRow>& tables) {
        QList<GridRow> grids;
        for (const GridRow& t : tables)
            if (!t.grid.isEmpty())
                grids << t;
        return grids;
    }

    // `reads` are those of `opened`, in its order.
    void costTables(Stage stage, Subject subject, const QList<GridRow>& tables,
                    const QList<GridRow>& opened, const QList<CostGridRead>& reads,
                    const QList<qint64>& rowOwners) {
        // The keys cover every table, opened or not, so cost lines of a never-opened table are not
        // counted as orphans. The orphans are reported as a single count.
        QSet<qint64> keys;
        for (const GridRow& t : tables)
            keys.insert(t.key);
        for (int i = 0; i < opened.size(); ++i) {
            const GridRow& t = opened[i];
            if (!reads[i].error.isEmpty()) {
                fix(stage,
                    QStringLiteral("la grille de %1 est illisible : %2")
                        .arg(quoted(t.name), reads[i].error),
                    {subject, t.key});
                continue;
            }
            for (const QString& remark : reads[i].remarks)
                fix(stage, QStringLiteral("%1 : %2").arg(quoted(t.name), lowerFirst(remark)),
                    {subject, t.key});
        }
        qsizetype orphans = 0;
        for (qint64 owner : rowOwners)
            orphans += keys.contains(owner) ? 0 : 1;
        if (orphans > 0)
            fix(stage, count(orphans, QStringLiteral("ligne de coût appartient"),
                             QStringLiteral("lignes de coût appartiennent")) +
                           QStringLiteral(" à un tableau supprimé."));
    }

    // What the grids of a kind follow, from the content read.
    GridSource::Study studyFor(GridSource::Kind kind) const {
        // Each kind gets only what its grids follow. Characterisation and change grids get the
        // families with those of their criteria that still exist. Function-cost grids get the
        // sub-assemblies with their costs, where text that does not convert counts as 0.
        // Cost-target grids get the cost sub-assemblies, each with cost 0.
        GridSource::Study study;
        for (const FunctionRow& f : s.functions)
            study.functions.append({f.key, f.number, f.name, f.m1, f.m2, {}});
        if (kind == GridSource::Kind::Characterisation || kind == GridSource::Kind::Change) {
            QHash<qint64, QString> criterionNames;
            for (const CriterionRow& c : s.criteria)
                criterionNames.insert(c.key, c.name);
            for (const KeyName& family : s.families) {
                StudyQueries::CriteriaFamily f{family.key, family.name, {}};
                for (const FamilyLink& link : s.familyLinks)
                    if (link.family == family.key && criterionNames.contains(link.criterion))
                        f.criteria.append(
                            {criterionNames.value(link.criterion), {}, {}, link.criterion});
                study.families.append(f);
            }
        } else if (kind == GridSource::Kind::FunctionCost) {
            for (const SubAssemblyRow& a : s.subAssemblies)
                study.subAssemblies.append({a.key, a.name, a.cost.toDouble()});
        } else {
            for (const KeyName& a : s.costSubAssemblies)
                study.subAssemblies.append({a.key, a.name, 0});
        }
        return study;
    }

    // A grid behind the study (functions, criteria or sub-assemblies changed since it was
    // built or last updated), with what differs.
    void gridsOutOfDate() {
        // The entries refer to the content's lists rather than copying them.
        const struct {
            GridSource::Kind kind;
            Stage stage;
            Subject subject;
            const QList<GridRow>& grids;
        } kinds[] = {
            {GridSource::Kind::Characterisation, Stage::Characterisation, Subject::Characterisation,
             s.characterisationGrids},
            {GridSource::Kind::Change, Stage::Change, Subject::Change, s.changeGrids},
            {GridSource::Kind::FunctionCost, Stage::FunctionCost, Subject::FunctionCost,
             s.functionCosts},
            {GridSource::Kind::CostTarget, Stage::CostTarget, Subject::CostTarget, s.costTargets},
        };
        for (const auto& k : kinds) {
            if (k.grids.isEmpty())
                continue;
            const GridSource::Study study = studyFor(k.kind);
            for (const GridRow& t : k.grids) {
                if (!t.stored)
                    continue; // built from the study when first opened
                // The recorded source is used when it parses; otherwise one is rebuilt by matching
                // the stored grid against the current study, and a grid that fails to load is
                // skipped.
                std::optional<GridSource::Record> record = GridSource::fromText(t.source);
                GridModel grid;
                if (!record) {
                    if (!grid.load(t.grid))
                        continue; // said by the grid's own finding
                    record = GridSource::match(grid, k.kind, study);
                }
                // Any difference gives one finding per grid, with its summary in the text.
                const GridSource::Difference d = GridSource::compare(*record, k.kind, study);
                if (!d.isEmpty())
                    fix(k.stage,
                        QStringLiteral("%1 ne correspond plus à l'étude : %2.")
                            .arg(quoted(t.name), d.summary()),
                        {k.subject, t.key});
            }
        }
    }
};

} // namespace

// A value outside the listed stages gives an empty name.
QString stageName(Stage stage) {
    switch (stage) {
    case Stage::Context:
        return QStringLiteral("Contexte");
    case Stage::Functions:
        return QStringLiteral("Fonctions");
    case Stage::Trees:
        return QStringLiteral("Arbres fonctionnels");
    case Stage::CrossSort:
        return QStringLiteral("Tri croisé");
    case Stage::Criteria:
        return QStringLiteral("Critères");
    case Stage::Families:
        return QStringLiteral("Familles de critères");
    case Stage::Characterisation:
        return QStringLiteral("Caractérisation");
    case Stage::SubAssemblies:
        return QStringLiteral("Sous-ensembles");
    case Stage::FunctionCost:
        return QStringLiteral("TAF");
    case Stage::CostSubAssemblies:
        return QStringLiteral("Sous-ensembles CCO");
    case Stage::CostTarget:
        return QStringLiteral("Tableaux CCO");
    case Stage::Change:
        return QStringLiteral("Grilles de changement");
    }
    return {};
}

QString severityName(Severity severity) {
    // Every severity other than ToFix is shown as "information".
    return severity == Severity::ToFix ? QStringLiteral("à corriger")
                                       : QStringLiteral("information");
}

// For example, a cross-sort finding reads "Tri croisé : pas encore fait : …".
QString line(const Finding& finding) {
    return stageName(finding.stage) + QStringLiteral(" : ") + finding.text;
}

QString nothingToFix() {
    return QStringLiteral("Rien à corriger.");
}

// False for an empty list and for a list holding only information lines.
bool anythingToFix(const QList<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::ToFix; });
}

// The temporary collector lives until run() returns, and the work uses only the content passed in,
// not the database.
QList<Finding> findingsOf(const StudyContent& study) {
    return Collector(study).run();
}

// A failed read passes through as nullopt; otherwise the findings of the content that was read are
// returned.
std::optional<QList<Finding>> studyFindings(const QSqlDatabase& db, QString* error) {
    const std::optional<StudyContent> content = readStudyContent(db, error);
    if (!content)
        return std::nullopt;
    return findingsOf(*content);
}

} // namespace zetan::Findings
