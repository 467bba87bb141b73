/*
 * Gathers what the report builders read from the open study, mostly as thin wrappers that turn
 * StudyQueries rows into plain structs. Two reads do more than pass rows through. crossSort loads
 * the stored comparison and result grids into GridModel and lets TriCroise match them to the
 * study's present functions, recomputing them where they were rebuilt. trees loads each stored
 * drawing and runs it through ArbreDessin::miseAJour. In both cases the updated bytes go only into
 * the returned values. The two cost-table reads share one helper that asks for a fixed column
 * order and splits the row back apart.
 */
#include "ReportSources.h"

#include "ArbreDessin.h"
#include "DiagramDocument.h"
#include "GridModel.h"
#include "TriCroiseCalcul.h"

namespace zetan::ReportSources {

namespace {

// Asks rowFields for the columns in this order: grid, text, each picture column, then name, so
// each value's index follows that order. With two pictures, grid is 0, text 1, pictures 2 and 3,
// and name 4. Returns nullopt when there is no row for the key.
std::optional<CostTable> costTable(StudyQueries::GridKind kind, const QString& text,
                                   const QStringList& pictures, qint64 key) {
    const StudyQueries::GridTable& t = StudyQueries::gridTable(kind);
    const std::optional<QVariantList> found = StudyQueries::rowFields(
        t.table, QStringList{t.gridField, text} + pictures + QStringList{t.nameField}, key);
    if (!found)
        return std::nullopt;
    const QVariantList& row = *found;
    CostTable result;
    result.grid = row[0].toByteArray();
    result.text = row[1].toByteArray();
    // The caller sets the picture count, so the name's index moves with it: 4 for the two TAF
    // pictures, 5 for the three CCO pictures.
    for (int i = 0; i < pictures.size(); ++i)
        result.pictures << row[2 + i].toByteArray();
    result.name = row[2 + pictures.size()].toString();
    return result;
}

} // namespace

std::optional<QVariantList> singleRow(const QString& table, const QStringList& fields) {
    return StudyQueries::firstRow(table, fields);
}

std::optional<CrossSort> crossSort() {
    // TC_FONCTIONS at index 3 is not returned to the caller; it is read below only for the code
    // keys the grids were last placed with.
    const std::optional<QVariantList> row = StudyQueries::firstRow(
        QStringLiteral("TriCroise"), {"TC_GRILLE", "TC_CALCUL", "TC_HISTO", "TC_FONCTIONS"});
    if (!row)
        return std::nullopt;
    CrossSort c{(*row)[0].toByteArray(), (*row)[1].toByteArray(), (*row)[2].toByteArray()};
    // Grids not reopened since the functions moved or changed show them as the sheet would:
    // each comparison placed by its functions' keys, codes and results recomputed.
    GridModel comparisons, results;
    // If either grid is empty or fails to load, both are returned as stored, including one that
    // did load, because following the functions takes both models.
    if (c.comparisons.isEmpty() || c.results.isEmpty() || !comparisons.load(c.comparisons) ||
        !results.load(c.results))
        return c; // shown as stored; a damaged grid is said where it is shown
    QList<TriCroise::FunctionRow> functions;
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        functions.append({f.number, f.name, f.key});
    // When TC_FONCTIONS gives no readable keys, the keys are built from the present functions
    // instead.
    const TriCroise::CodeKeys keys =
        TriCroise::readCodeKeys((*row)[3].toString()).value_or(TriCroise::codeKeys(functions));
    const std::optional<QVariantList> object =
        StudyQueries::firstRow(QStringLiteral("Objet"), {"OB_TC_MANUEL"});
    // An Objet table with no row counts as automatic, just like OB_TC_MANUEL being false.
    const bool manual = object && (*object)[0].toBool();
    const TriCroise::GridChanges changes =
        TriCroise::followFunctions(comparisons, results, functions, keys, manual);
    // Recomputes only a rebuilt grid: points only when not manual, and percentages in both modes,
    // with the mode passed in.
    if (changes.rebuilt) {
        if (!manual)
            TriCroise::computePoints(comparisons, results);
        TriCroise::computePercentages(results, manual);
    }
    // Saved even when nothing was rebuilt, so the returned bytes are GridModel's save of what it
    // loaded, not the stored bytes.
    c.comparisons = comparisons.save();
    c.results = results.save();
    return c;
}

QList<Criterion> criteriaOfFunction(qint64 functionKey) {
    QList<Criterion> list;
    for (const StudyQueries::StudyCriterion& c : StudyQueries::criteriaOfFunction(functionKey))
        list.append({c.name, c.level, c.flexibility});
    return list;
}

// Family criteria turn their level into text with toString, while criteriaOfFunction copies the
// level as given.
QList<Family> families() {
    QList<Family> list;
    for (const StudyQueries::CriteriaFamily& f : StudyQueries::familiesWithCriteria()) {
        Family family{f.key, f.name, {}};
        for (const StudyQueries::FamilyCriterion& c : f.criteria)
            family.criteria.append({c.name, c.level.toString(), c.flexibility});
        list << family;
    }
    return list;
}

QList<Tree> trees() {
    QList<Tree> list = StudyQueries::trees();
    // A tree not reopened since its functions changed shows them as they are now, as its
    // sheet would: present wordings and codes, deleted functions struck through.
    QList<ArbreDessin::Fonction> functions;
    // Functions are listed in number order, each given as key, number and name.
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
        functions.append({f.key, f.number, f.name});
    for (Tree& tree : list) {
        DiagramDocument drawing;
        if (!drawing.loadText(tree.drawing))
            continue; // the report says a damaged drawing itself
        const QList<DiagramControl> values = ArbreDessin::miseAJour(drawing.model(), functions);
        // The drawing is saved back only when miseAJour returned values and change accepted them;
        // otherwise the stored text stays.
        if (!values.isEmpty() && drawing.change(values, QString()))
            tree.drawing = drawing.saveText();
    }
    return list;
}

QList<StoredGrid> characterisationGrids() {
    return StudyQueries::storedGrids(StudyQueries::GridKind::Characterisation);
}

QList<StoredGrid> changeGrids() {
    return StudyQueries::storedGrids(StudyQueries::GridKind::Change);
}

QList<SubAssembly> valueSubAssemblies() {
    return StudyQueries::subAssemblyCosts();
}

QStringList costTargetSubAssemblies() {
    return StudyQueries::subAssemblyNames(QStringLiteral("SousEnsemble_Cco"));
}

QList<NamedTable> tafTables() {
    return StudyQueries::namedGrids(StudyQueries::GridKind::FunctionCost);
}

QList<NamedTable> ccoTables() {
    return StudyQueries::namedGrids(StudyQueries::GridKind::CostTarget);
}

std::optional<CostTable> tafTable(qint64 key) {
    // The function-cost table has two picture columns, and the cost-target table three.
    return costTable(StudyQueries::GridKind::FunctionCost, QStringLiteral("TA_TEXTE"),
                     {QStringLiteral("TA_HISTO_1"), QStringLiteral("TA_HISTO_2")}, key);
}

std::optional<CostTable> ccoTable(qint64 key) {
    return costTable(
        StudyQueries::GridKind::CostTarget, QStringLiteral("CC_TEXTE"),
        {QStringLiteral("CC_HISTO_1"), QStringLiteral("CC_HISTO_2"), QStringLiteral("CC_HISTO_3")},
        key);
}

} // namespace zetan::ReportSources
