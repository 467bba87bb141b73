/*
 * Builds, stores and compares the record of what a grid was built from. toText and fromText turn a
 * Record into compact JSON and back. readStudy and fromStudy give what the study holds now, and
 * match rebuilds a record from an old grid's texts. compare sets a record against the study and
 * returns a Difference, and locate finds the record's entries in the grid by their texts. scan and
 * functionColumns read the grid's layout, and match and locate both use them, so both see the same
 * rows and columns; negative keys from one shared counter mark grid parts that matched nothing.
 */
#include "GridSource.h"

#include "CaracterisationGrille.h"
#include "GridModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace zetan::GridSource {

namespace {

using StudyQueries::StudyFunction;

// The label the TotalRow must carry for the grid to have a criterion part at all; without it scan
// finds no families and followsCriteria is false.
const QString CriteriaTitle = QStringLiteral("CRITERES");
// Labels sit in column 1; a group's cost sits in column 2, two rows below the group's node row
// (see groupCost).
constexpr int LabelColumn = 1;
constexpr int CostColumn = 2;

// At least four characters, "F" then a digit, a positive number from splitHeader and the " : "
// separator: "F3 : Guider" passes, while "F : x", "Fx3 : y" and "F0 : z" do not.
bool isFunctionHeader(const QString& text) {
    if (text.size() < 4 || text[0] != QLatin1Char('F') || !text[1].isDigit())
        return false;
    return Caracterisation::splitHeader(text).number > 0 && text.contains(QStringLiteral(" : "));
}

// The header text a study function has in the grid; compare and locate test recorded texts against
// it by exact equality.
QString headerOf(const StudyFunction& f) {
    return Caracterisation::functionHeader(f.number, f.name);
}

// Only characterisation and change grids can follow criteria, and only when their TotalRow label
// is the criteria title.
bool followsCriteria(const GridModel& grid, Kind kind) {
    return (kind == Kind::Characterisation || kind == Kind::Change) &&
           grid.text(LabelColumn, Caracterisation::TotalRow) == CriteriaTitle;
}

// The rows of a grid the record's entries live in.
struct Scan {
    // One yellow family row, with the (row, label) of each criterion row found below it.
    struct Section {
        int row = -1;
        QString name;
        QList<QPair<int, QString>> criteria;
    };
    QList<Section> families;           // the criterion part, top to bottom
    QList<QPair<int, QString>> groups; // cost groups' node rows
};

// The criterion part runs from the first data row to the first row without a label (the
// separator above a change or cost section); a family row is yellow. The cost groups are
// the node rows below the "TAF"/"CCO" header row.
Scan scan(const GridModel& grid) {
    Scan s;
    int row = Caracterisation::FirstDataRow;
    // Without the criteria title the criterion part is skipped and families stays empty.
    if (grid.text(LabelColumn, Caracterisation::TotalRow) == CriteriaTitle) {
        for (; row < grid.rowCount(); ++row) {
            const QString label = grid.text(LabelColumn, row);
            // The first blank label ends the part, so any family or criterion below a blank
            // separator row is never seen.
            if (label.trimmed().isEmpty())
                break;
            // A non-yellow row met before any family belongs to none and is dropped.
            if (grid.background(LabelColumn, row) == Caracterisation::Yellow)
                s.families.append({row, label, {}});
            else if (!s.families.isEmpty())
                s.families.last().criteria.append({row, label});
        }
    }
    // Only the first TAF or CCO row counts; node rows above it are never cost groups.
    int header = -1;
    for (int r = 0; r < grid.rowCount() && header < 0; ++r) {
        const QString label = grid.text(LabelColumn, r);
        if (label == QLatin1String("TAF") || label == QLatin1String("CCO"))
            header = r;
    }
    // Every labelled node row below the header is a group, in top-to-bottom order; unlabelled
    // nodes are skipped.
    if (header >= 0)
        for (int r = header + 1; r < grid.rowCount(); ++r)
            if (grid.isNode(r) && !grid.text(LabelColumn, r).isEmpty())
                s.groups.append({r, grid.text(LabelColumn, r)});
    return s;
}

// The cell in the cost column two rows under the node row, as grid.number reads it.
std::optional<double> groupCost(const GridModel& grid, int nodeRow) {
    return grid.number(CostColumn, nodeRow + 2);
}

// Each entry becomes a positional array: key and text, then the family key when `family`, then the
// cost or null when `cost`. Example: criterion 12 "Masse" of family 3 gives [12,"Masse",3].
// fromJson must get the same two flags to read the fields back in place.
QJsonArray toJson(const QList<Entry>& entries, bool family, bool cost) {
    QJsonArray list;
    for (const Entry& e : entries) {
        QJsonArray item{QJsonValue(double(e.key)), e.text};
        if (family)
            item.append(double(e.family));
        if (cost)
            item.append(e.cost ? QJsonValue(*e.cost) : QJsonValue());
        list.append(item);
    }
    return list;
}

// A missing field reads as 0 or an empty text, and a cost that is not a number stays nullopt; a
// value that is not an array gives an empty list.
QList<Entry> fromJson(const QJsonValue& value, bool family, bool cost) {
    QList<Entry> entries;
    for (const QJsonValue& v : value.toArray()) {
        const QJsonArray item = v.toArray();
        Entry e;
        e.key = qint64(item.at(0).toDouble());
        e.text = item.at(1).toString();
        int next = 2;
        if (family)
            e.family = qint64(item.at(next++).toDouble());
        if (cost && item.at(next).isDouble())
            e.cost = item.at(next).toDouble();
        entries.append(e);
    }
    return entries;
}

// Example: n = 1 gives "1 famille ajoutée"; n = 3 gives "3 familles ajoutées".
QString counted(qsizetype n, const QString& one, const QString& many) {
    return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(n) + many;
}

// The code part of a header, or "une fonction" when splitHeader finds none.
QString codeOf(const QString& header) {
    const QString code = Caracterisation::splitHeader(header).code;
    return code.isEmpty() ? QStringLiteral("une fonction") : code;
}

} // namespace

// The French keys are the stored format; fromText reads the same keys with the same flags, so a
// renamed key leaves stored records unreadable in that part.
QString toText(const Record& r) {
    QJsonObject o;
    o.insert(QStringLiteral("fonctions"), toJson(r.functions, false, false));
    o.insert(QStringLiteral("critereSuivis"), r.followsCriteria);
    o.insert(QStringLiteral("familles"), toJson(r.families, false, false));
    o.insert(QStringLiteral("criteres"), toJson(r.criteria, true, false));
    o.insert(QStringLiteral("sousEnsembles"), toJson(r.subAssemblies, false, true));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Missing keys read as empty lists and false, so a partial object still yields a record rather
// than nullopt.
std::optional<Record> fromText(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Record r;
    r.functions = fromJson(o.value(QStringLiteral("fonctions")), false, false);
    r.followsCriteria = o.value(QStringLiteral("critereSuivis")).toBool();
    r.families = fromJson(o.value(QStringLiteral("familles")), false, false);
    r.criteria = fromJson(o.value(QStringLiteral("criteres")), true, false);
    r.subAssemblies = fromJson(o.value(QStringLiteral("sousEnsembles")), false, true);
    return r;
}

// Only the two cost kinds name a table; the empty result makes readStudy skip the sub-assembly
// query.
QString subAssemblyTable(Kind kind) {
    switch (kind) {
    case Kind::FunctionCost:
        return QStringLiteral("SousEnsemble");
    case Kind::CostTarget:
        return QStringLiteral("SousEnsemble_Cco");
    default:
        return {};
    }
}

// Families are read only for kinds that can follow criteria, sub-assemblies only for kinds with a
// table; the other lists stay empty.
Study readStudy(Kind kind) {
    Study s;
    s.functions = StudyQueries::functionsByNumber();
    if (kind == Kind::Characterisation || kind == Kind::Change)
        s.families = StudyQueries::familiesWithCriteria();
    if (const QString table = subAssemblyTable(kind); !table.isEmpty())
        s.subAssemblies = StudyQueries::subAssemblyRows(table);
    return s;
}

// Each column from the first function column is scanned top-down and kept with the first function
// header it holds; columns with none are left out, so the result can skip columns.
QList<QPair<int, QString>> functionColumns(const GridModel& grid) {
    QList<QPair<int, QString>> columns;
    for (int col = Caracterisation::FirstFunctionColumn; col < grid.columnCount(); ++col)
        for (int row = 0; row < grid.rowCount(); ++row)
            if (const QString t = grid.text(col, row); isFunctionHeader(t)) {
                columns.append({col, t});
                break;
            }
    return columns;
}

// Criteria carry their family's key. Only FunctionCost records the study's costs, which is why
// compare checks costs for that kind alone.
Record fromStudy(Kind kind, const Study& study, bool criteria) {
    Record r;
    for (const StudyFunction& f : study.functions)
        r.functions.append({f.key, headerOf(f), 0, std::nullopt});
    r.followsCriteria = criteria;
    if (criteria)
        for (const StudyQueries::CriteriaFamily& fam : study.families) {
            r.families.append({fam.key, fam.name, 0, std::nullopt});
            for (const StudyQueries::FamilyCriterion& c : fam.criteria)
                r.criteria.append({c.key, c.name, fam.key, std::nullopt});
        }
    for (const StudyQueries::SubAssemblyRow& s : study.subAssemblies)
        r.subAssemblies.append(
            {s.key, s.name, 0, kind == Kind::FunctionCost ? std::optional(s.cost) : std::nullopt});
    return r;
}

Record match(const GridModel& grid, Kind kind, const Study& study) {
    Record r;
    // One counter for every kind, so each unmatched function, family, criterion or group gets its
    // own negative key: -1, -2, and so on.
    qint64 unknown = 0;
    // Functions: by wording first (a move renumbers), then by code.
    const QList<QPair<int, QString>> columns = functionColumns(grid);
    QList<qint64> keys(columns.size(), 0);
    QSet<qint64> used;
    // Pass 0 matches wording, pass 1 number; a column matched in pass 0 is skipped in pass 1, and
    // `used` keeps a study function from being claimed twice. Example: column "F2 : C" with study
    // functions F2 "B" and F3 "C" gets F3 in pass 0, so compare later reports F2 added and F3
    // renamed, shown as "F2 devenue F3".
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < columns.size(); ++i) {
            if (keys[i])
                continue;
            const Caracterisation::HeaderParts parts =
                Caracterisation::splitHeader(columns[i].second);
            for (const StudyFunction& f : study.functions)
                if (!used.contains(f.key) &&
                    (pass == 0 ? f.name == parts.text : f.number == parts.number)) {
                    keys[i] = f.key;
                    used.insert(f.key);
                    break;
                }
        }
    // Unmatched columns keep their header with a fresh negative key, so compare reports them as
    // deleted.
    for (int i = 0; i < columns.size(); ++i)
        r.functions.append({keys[i] ? keys[i] : --unknown, columns[i].second, 0, std::nullopt});

    r.followsCriteria = followsCriteria(grid, kind);
    const Scan s = scan(grid);
    if (r.followsCriteria) {
        QSet<qint64> usedFamilies, usedCriteria;
        for (const Scan::Section& section : s.families) {
            const StudyQueries::CriteriaFamily* family = nullptr;
            // Each study family is claimed once, by the first grid section of the same name.
            for (const StudyQueries::CriteriaFamily& f : study.families)
                if (!usedFamilies.contains(f.key) && f.name == section.name) {
                    family = &f;
                    usedFamilies.insert(f.key);
                    break;
                }
            const qint64 familyKey = family ? family->key : --unknown;
            r.families.append({familyKey, section.name, 0, std::nullopt});
            for (const auto& [row, name] : section.criteria) {
                qint64 key = 0;
                // In its own family first, then wherever it went since.
                if (family)
                    for (const StudyQueries::FamilyCriterion& c : family->criteria)
                        if (!usedCriteria.contains(c.key) && c.name == name) {
                            key = c.key;
                            break;
                        }
                for (const StudyQueries::CriteriaFamily& f : study.families) {
                    for (const StudyQueries::FamilyCriterion& c : f.criteria)
                        if (!key && !usedCriteria.contains(c.key) && c.name == name)
                            key = c.key;
                }
                // A study criterion is claimed once; a second row of the same name falls to
                // another family's criterion or to an unknown key.
                if (key)
                    usedCriteria.insert(key);
                r.criteria.append({key ? key : --unknown, name, familyKey, std::nullopt});
            }
        }
    }
    // Groups are matched by name; for FunctionCost the grid's own cost is kept so compare can spot
    // cost changes.
    if (kind == Kind::FunctionCost || kind == Kind::CostTarget) {
        QSet<qint64> usedGroups;
        for (const auto& [row, name] : s.groups) {
            qint64 key = 0;
            for (const StudyQueries::SubAssemblyRow& sub : study.subAssemblies)
                if (!usedGroups.contains(sub.key) && sub.name == name) {
                    key = sub.key;
                    usedGroups.insert(key);
                    break;
                }
            r.subAssemblies.append(
                {key ? key : --unknown, name, 0,
                 kind == Kind::FunctionCost ? groupCost(grid, row) : std::nullopt});
        }
    }
    return r;
}

bool Difference::isEmpty() const {
    return addedFunctions.isEmpty() && deletedFunctions.isEmpty() && renamedFunctions.isEmpty() &&
           addedFamilies.isEmpty() && deletedFamilies.isEmpty() && renamedFamilies.isEmpty() &&
           addedCriteria.isEmpty() && deletedCriteria.isEmpty() && renamedCriteria.isEmpty() &&
           addedSubAssemblies.isEmpty() && deletedSubAssemblies.isEmpty() &&
           renamedSubAssemblies.isEmpty() && changedCosts.isEmpty();
}

// Functions are named one by one; families, criteria, sub-assemblies and costs are only counted.
QString Difference::summary() const {
    QStringList parts;
    for (const StudyFunction& f : addedFunctions)
        parts << QStringLiteral("F%1 ajoutée").arg(f.number);
    for (const Entry& e : deletedFunctions)
        parts << codeOf(e.text) + QStringLiteral(" supprimée");
    for (const auto& [was, now] : renamedFunctions) {
        const Caracterisation::HeaderParts old = Caracterisation::splitHeader(was.text);
        // Same wording means only the number moved, as in "F2 devenue F3"; otherwise "F3
        // renommée".
        if (old.text == now.name)
            parts << QStringLiteral("%1 devenue F%2").arg(codeOf(was.text)).arg(now.number);
        else
            parts << QStringLiteral("F%1 renommée").arg(now.number);
    }
    const auto add = [&](const QList<Entry>& list, const QString& one, const QString& many) {
        if (!list.isEmpty())
            parts << counted(list.size(), one, many);
    };
    add(addedFamilies, QStringLiteral("famille ajoutée"), QStringLiteral("familles ajoutées"));
    add(deletedFamilies, QStringLiteral("famille supprimée"),
        QStringLiteral("familles supprimées"));
    add(renamedFamilies, QStringLiteral("famille renommée"), QStringLiteral("familles renommées"));
    add(addedCriteria, QStringLiteral("critère ajouté"), QStringLiteral("critères ajoutés"));
    add(deletedCriteria, QStringLiteral("critère supprimé"), QStringLiteral("critères supprimés"));
    add(renamedCriteria, QStringLiteral("critère renommé"), QStringLiteral("critères renommés"));
    add(addedSubAssemblies, QStringLiteral("sous-ensemble ajouté"),
        QStringLiteral("sous-ensembles ajoutés"));
    add(deletedSubAssemblies, QStringLiteral("sous-ensemble supprimé"),
        QStringLiteral("sous-ensembles supprimés"));
    add(renamedSubAssemblies, QStringLiteral("sous-ensemble renommé"),
        QStringLiteral("sous-ensembles renommés"));
    add(changedCosts, QStringLiteral("coût de sous-ensemble modifié"),
        QStringLiteral("coûts de sous-ensembles modifiés"));
    return parts.join(QStringLiteral(", "));
}

// Functions are keyed by study key: a recorded key the study lacks, every negative key included,
// is deleted; a differing header is a rename; study functions not recorded are added in study
// order.
Difference compare(const Record& record, Kind kind, const Study& study) {
    Difference d;
    QHash<qint64, const StudyFunction*> functions;
    for (const StudyFunction& f : study.functions)
        functions.insert(f.key, &f);
    QSet<qint64> recorded;
    for (const Entry& e : record.functions) {
        recorded.insert(e.key);
        const StudyFunction* f = functions.value(e.key);
        if (!f)
            d.deletedFunctions << e;
        else if (headerOf(*f) != e.text)
            d.renamedFunctions << qMakePair(e, *f);
    }
    for (const StudyFunction& f : study.functions)
        if (!recorded.contains(f.key))
            d.addedFunctions << f;

    // Entries against the study's, by key: gone, renamed, and the study's not recorded.
    const auto follow = [](const QList<Entry>& entries, const QList<Entry>& now,
                           QList<Entry>& added, QList<Entry>& deleted, QList<Entry>& renamed) {
        // Renamed entries hold the study's entry, so their text is the new name.
        QHash<qint64, const Entry*> byKey;
        for (const Entry& e : now)
            byKey.insert(e.key, &e);
        QSet<qint64> seen;
        for (const Entry& e : entries) {
            seen.insert(e.key);
            const Entry* n = byKey.value(e.key);
            if (!n)
                deleted << e;
            else if (n->text != e.text)
                renamed << *n;
        }
        for (const Entry& n : now)
            if (!seen.contains(n.key))
                added << n;
    };
    // The study side is built with the record's own followsCriteria, so a grid without criteria
    // never reports family or criterion changes.
    const Record now = fromStudy(kind, study, record.followsCriteria);
    if (record.followsCriteria) {
        follow(record.families, now.families, d.addedFamilies, d.deletedFamilies,
               d.renamedFamilies);
        follow(record.criteria, now.criteria, d.addedCriteria, d.deletedCriteria,
               d.renamedCriteria);
    }
    // Sub-assemblies are compared for every kind; the study side is empty when readStudy read no
    // table.
    follow(record.subAssemblies, now.subAssemblies, d.addedSubAssemblies, d.deletedSubAssemblies,
           d.renamedSubAssemblies);
    // A missing cost counts as 0 and differences up to 0.005 are ignored. Example: recorded 12.30
    // against 12.304 differs by 0.004, no change; against 12.31 by 0.01, reported with the new
    // cost 12.31. Only groups present on both sides are checked.
    if (kind == Kind::FunctionCost) {
        QHash<qint64, double> costs;
        for (const Entry& e : now.subAssemblies)
            costs.insert(e.key, e.cost.value_or(0));
        for (const Entry& e : record.subAssemblies)
            if (costs.contains(e.key) && std::abs(costs.value(e.key) - e.cost.value_or(0)) > 0.005)
                d.changedCosts << Entry{e.key, e.text, 0, costs.value(e.key)};
    }
    return d;
}

Places locate(const GridModel& grid, const Record& record) {
    Places p;
    // The first column per header text; `take` removes it once given, so two record entries of the
    // same text never share a column.
    QHash<QString, int> columns;
    for (const auto& [col, header] : functionColumns(grid))
        if (!columns.contains(header))
            columns.insert(header, col);
    for (const Entry& e : record.functions)
        if (columns.contains(e.text))
            p.functionColumns.insert(e.key, columns.take(e.text));

    const Scan s = scan(grid);
    // Shared by families, criteria and groups, so no grid row is given to two entries.
    QSet<int> usedRows;
    QHash<qint64, const Scan::Section*> sections;
    // Families are found by name in record order; `sections` remembers each found family's section
    // so its criteria are sought there first.
    for (const Entry& e : record.families)
        for (const Scan::Section& section : s.families)
            if (!usedRows.contains(section.row) && section.name == e.text) {
                p.familyRows.insert(e.key, section.row);
                sections.insert(e.key, &section);
                usedRows.insert(section.row);
                break;
            }
    // Own section first, then every section; `found < 0` keeps the first hit. Entries not found
    // are absent from the hashes, which is why callers use value(key, -1).
    for (const Entry& e : record.criteria) {
        int found = -1;
        const auto look = [&](const Scan::Section& section) {
            for (const auto& [row, name] : section.criteria)
                if (found < 0 && !usedRows.contains(row) && name == e.text)
                    found = row;
        };
        if (const Scan::Section* own = sections.value(e.family))
            look(*own);
        for (const Scan::Section& section : s.families)
            look(section);
        if (found >= 0) {
            p.criterionRows.insert(e.key, found);
            usedRows.insert(found);
        }
    }
    // Groups are found by name among the labelled node rows below the TAF/CCO header.
    for (const Entry& e : record.subAssemblies)
        for (const auto& [row, name] : s.groups)
            if (!usedRows.contains(row) && name == e.text) {
                p.subAssemblyRows.insert(e.key, row);
                usedRows.insert(row);
                break;
            }
    return p;
}

} // namespace zetan::GridSource
