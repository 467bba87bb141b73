// Builds the sample study Datas/Exemple.abs from the readable sources of data/exemple:
//   make-example OUTPUT.abs SOURCE_FOLDER PARAMETER_FILE
// The study is made as a user would make it: the program's own creation step, rows posted
// through the data module's tables, the drawings by the sheets themselves (run off screen)
// and the grids by the builders of the sheets and of the new-grid dialog.
#include "ArbreDessin.h"
#include "CaracterisationGrille.h"
#include "ChangementGrille.h"
#include "Datas_dmd.h"
#include "DiagramDocument.h"
#include "DiagramEditor.h"
#include "DiagramModel.h"
#include "DiagramPainter.h"
#include "DiagramText.h"
#include "G_Code.h"
#include "GridModel.h"
#include "NewGridBuilder.h"
#include "PreliminarySheet.h"
#include "Prompts.h"
#include "RichTextEdit.h"
#include "SheetAreas.h"
#include "StudyLifecycle.h"
#include "StudyQueries.h"
#include "TafGrille.h"
#include "TriCroiseCalcul.h"
#include "TriCroiseChart.h"
#include "frmActeurs.h"
#include "frmAnalyse.h"
#include "frmCco.h"
#include "frmDiagnostic.h"
#include "frmIdeeDepart.h"
#include "frmListeFonction.h"
#include "frmProcessus.h"
#include "frmSaisieObjet.h"
#include "frmSousEnsemble.h"
#include "frmTaf.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace zetan;

namespace {

// The work folders, removed on the way out since exit() runs no destructor.
QList<QTemporaryDir*> workFolders;

[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "make-example: %s\n", why.toUtf8().constData());
    for (QTemporaryDir* folder : workFolders)
        folder->remove();
    std::exit(1);
}

// A control the drawing refuses stops the build with the drawing's reason.
int inserted(DiagramDocument& document, const DiagramControl& control) {
    QString error;
    const std::optional<int> id = document.insert(control, &error);
    if (!id)
        die(error);
    return *id;
}

void check(bool ok, const QString& what) {
    if (!ok)
        die(QStringLiteral("échec : %1").arg(what));
}

// Nobody answers: a message or an error means the sample is not what it should be.
class GeneratorPrompts : public Prompts {
public:
    void message(const QString& text) override { die(text); }
    void error(const QString& text) override { die(text); }
    bool question(const QString& text) override { die(text); }
    std::optional<bool> questionWithCancel(const QString& text) override { die(text); }
    std::optional<QString> inputText(const QString& title, const QString&,
                                     const QString&) override {
        die(title);
    }
    // The files the sheets ask for, in order.
    QStringList files;
    std::optional<QString> openFileName(const QString& title, const QString&,
                                        const QString&) override {
        if (files.isEmpty())
            die(title);
        return files.takeFirst();
    }
    std::optional<QString> saveFileName(const QString& title, const QString&,
                                        const QString&) override {
        die(title);
    }
    std::optional<QString> folder(const QString& title, const QString&) override { die(title); }
    std::optional<QFont> font(const QFont&) override { return std::nullopt; }
    std::optional<QColor> colour(const QColor&) override { return std::nullopt; }
};

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die(QStringLiteral("impossible de lire %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// The records of etude.txt: fields split at "|", comments and blank lines left out.
QList<QStringList> readRecords(const QString& path) {
    QList<QStringList> records;
    for (const QString& line : readText(path).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        records << trimmed.split('|');
    }
    return records;
}

QList<QStringList> recordsOf(const QList<QStringList>& all, const QString& kind, int fields) {
    QList<QStringList> list;
    for (const QStringList& r : all) {
        if (r.first() != kind)
            continue;
        if (r.size() < fields)
            die(QStringLiteral("ligne incomplète : %1").arg(r.join('|')));
        list << r;
    }
    return list;
}

QString single(const QList<QStringList>& all, const QString& kind) {
    const QList<QStringList> list = recordsOf(all, kind, 2);
    if (list.size() != 1)
        die(QStringLiteral("une seule ligne « %1 » attendue").arg(kind));
    return list.first().at(1);
}

// The boxes of a drawing source: "== name" opens a named box, "== +" an added one; the
// lines until the next "==" are its text.
struct BoxText {
    QString name; // empty for an added box
    QString text;
};

QList<BoxText> readBoxes(const QString& path) {
    QList<BoxText> boxes;
    for (const QString& line : readText(path).split('\n')) {
        if (line.startsWith('#'))
            continue;
        if (line.startsWith(QStringLiteral("== "))) {
            const QString name = line.mid(3).trimmed();
            boxes.append({name == QStringLiteral("+") ? QString() : name, {}});
        } else if (!boxes.isEmpty()) {
            boxes.last().text += line + '\n';
        }
    }
    for (BoxText& b : boxes)
        b.text = b.text.trimmed();
    return boxes;
}

// Fills a preliminary sheet's drawing from its source and saves it through the sheet;
// `chain` links each box to the next.
void fillPreliminary(PreliminarySheet& sheet, const QString& path, bool chain) {
    DiagramDocument& document = *sheet.editor()->document();
    const QList<BoxText> boxes = readBoxes(path);
    // A chain of steps reads left to right on one row; other boxes go three to a row,
    // or two when there are four.
    const int perRow = chain ? int(boxes.size()) : boxes.size() == 4 ? 2 : 3;
    const double width = chain ? 220 : 270, gap = 30;
    double top = 10, rowHeight = 0;
    int previous = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        const BoxText& b = boxes[i];
        // Room for the wrapped lines: about 40 characters to a line at this width.
        int lines = 0;
        for (const QString& line : b.text.split('\n'))
            lines += std::max<int>(1, (line.size() + 39) / 40);
        const QRectF rect(10 + (i % perRow) * (width + gap), top, width, 20 + 18 * lines);
        int id = 0;
        if (b.name.isEmpty()) {
            id = inserted(document, PreliminarySheet::standardBox(rect, b.text));
        } else {
            const DiagramControl* box = sheet.editor()->model().findBlock(b.name);
            if (!box)
                die(QStringLiteral("%1 : pas de bloc « %2 »").arg(path, b.name));
            DiagramControl moved = *box;
            moved.rect = rect;
            moved.text.text = b.text;
            QString error;
            if (!document.change(moved, QStringLiteral("Exemple"), &error))
                die(error);
            id = moved.id;
        }
        if (chain && previous) {
            // Right side of one step to the left side of the next.
            DiagramControl link = DiagramControl::line(ControlKind::Line, LineEnd{previous, 3, {}},
                                                       LineEnd{id, 2, {}});
            link.requiresConnection = true;
            inserted(document, link);
        }
        previous = id;
        rowHeight = std::max(rowHeight, rect.height());
        if (i % perRow == perRow - 1) {
            top += rowHeight + gap;
            rowHeight = 0;
        }
    }
    check(sheet.save(), path);
}

// Appends one row to `table` with these values, as a sheet's Valider posts it.
void appendRow(Dataset& table, const QList<std::pair<QString, QVariant>>& values) {
    bool ok = table.append();
    for (const auto& [field, value] : values)
        ok = ok && table.setValue(field, value);
    check(ok && table.post(), table.tableName());
}

QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    check(image.save(&buffer, "BMP"), QStringLiteral("image du tri croisé"));
    return bytes;
}

class Generator {
public:
    Generator(QString source, GeneratorPrompts& prompts)
        : source(std::move(source)), prompts(prompts) {
        records = readRecords(this->source + QStringLiteral("/etude.txt"));
    }

    void run() {
        preliminary();
        context();
        functions();
        diagram();
        tree();
        crossSort();
        criteria();
        characterisation();
        valueAnalysis();
        targetCosts();
        grids();
    }

private:
    QString source;
    GeneratorPrompts& prompts;
    QList<QStringList> records;
    TdmdDatas& d = dmdDatas();

    QString file(const QString& name) const { return source + '/' + name; }

    void preliminary() {
        fillPreliminary(*std::make_unique<TfrmIdeeDepart>(), file("idee.txt"), false);
        fillPreliminary(*std::make_unique<TfrmAnalyse>(), file("analyse.txt"), false);
        fillPreliminary(*std::make_unique<TfrmDiagnostic>(), file("diagnostic.txt"), false);
        fillPreliminary(*std::make_unique<TfrmActeurs>(), file("acteurs.txt"), false);
        fillPreliminary(*std::make_unique<TfrmProcessus>(), file("processus.txt"), true);
        // The object sheet opens its row for the name typed beside the drawing.
        auto objet = std::make_unique<TfrmSaisieObjet>();
        check(d.tblObjet.setValue(QStringLiteral("OB_TEXTE"), single(records, "objet")),
              QStringLiteral("Objet"));
        fillPreliminary(*objet, file("objet.txt"), false);
    }

    qint64 milieuKey(const QString& name) {
        if (name.isEmpty())
            return 0;
        check(d.tblMilieu.locate(QStringLiteral("MI_NOM"), name),
              QStringLiteral("milieu « %1 »").arg(name));
        return d.tblMilieu.value(QStringLiteral("MI_COMPTEUR")).toLongLong();
    }

    void context() {
        for (const QStringList& r : recordsOf(records, "milieu", 3))
            appendRow(d.tblMilieu, {{"MI_NOM", r[1]}, {"MI_CARACTERISTIQUE", r[2]}});
    }

    void functions() {
        for (const QStringList& r : recordsOf(records, "fonction", 4)) {
            const std::optional<int> numero = StudyQueries::nextFunctionNumber();
            check(numero.has_value(), QStringLiteral("numéro de fonction"));
            QString milieux = r[2];
            if (!r[3].isEmpty())
                milieux += QStringLiteral(" <> ") + r[3];
            const qint64 m1 = milieuKey(r[2]);
            const qint64 m2 = milieuKey(r[3]);
            appendRow(d.tblFonction, {{"FE_NUMERO", *numero},
                                      {"FE_M1", m1},
                                      {"FE_M2", m2},
                                      {"FE_MILIEUX", milieux},
                                      {"FE_NOM", r[1]}});
        }
    }

    // The function sheet lays out the object and its elements on opening; each function's
    // line is drawn by "Recréer le lien", the elements spread around by "Disposer".
    void diagram() {
        TfrmListeFonction sheet;
        Dataset& fonction = d.tblFonction;
        for (int i = 0; i < fonction.recordCount(); ++i) {
            check(fonction.moveTo(i), QStringLiteral("Fonction"));
            sheet.redrawLink();
        }
        sheet.spreadAround();
        check(sheet.save(), QStringLiteral("diagramme des fonctions"));
    }

    void tree() {
        for (const QStringList& r : recordsOf(records, "arbre", 3)) {
            DiagramDocument document;
            // The root faces the middle of its column of functions.
            DiagramControl racine = ArbreDessin::blocRacine(r[1]);
            racine.rect.moveTop(10 + ((r.size() - 2) * 100.0 - 20 - racine.rect.height()) / 2);
            const int root = inserted(document, racine);
            const QList<StudyQueries::StudyFunction> all = StudyQueries::functionsByNumber();
            for (int k = 2; k < r.size(); ++k) {
                const int numero = r[k].toInt();
                QString name;
                for (const StudyQueries::StudyFunction& f : all)
                    if (f.number == numero)
                        name = f.name;
                const QRectF place(QPointF(340, 10 + (k - 2) * 100.0),
                                   ArbreDessin::tailleOuverture);
                const int id = inserted(document, ArbreDessin::blocFonction(numero, name, place));
                // Right side of the root to the left side of each function.
                DiagramControl link = DiagramControl::line(
                    ControlKind::RightAngleLine, LineEnd{root, 3, {}}, LineEnd{id, 2, {}});
                link.requiresConnection = true;
                inserted(document, link);
            }
            appendRow(d.tblArbre, {{"AR_NOM", r[1]}, {"AR_DESSIN", document.saveText()}});
        }
    }

    void crossSort() {
        QList<TriCroise::FunctionRow> rows;
        for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber())
            rows.append({f.number, f.name});
        GridModel comparison, result;
        TriCroise::buildComparisonGrid(comparison, rows);
        TriCroise::buildResultGrid(result, rows);
        // Each "tri" line gives its function's comparisons with the following ones, in the
        // order of the grid's columns.
        for (const QStringList& r : recordsOf(records, "tri", 3)) {
            int row = -1;
            for (int y = 1; y < comparison.rowCount(); ++y)
                if (comparison.text(0, y) == r[1])
                    row = y;
            check(row > 0, QStringLiteral("tri croisé : %1").arg(r[1]));
            const QStringList cells = r[2].split(' ', Qt::SkipEmptyParts);
            int col = 1;
            while (col < comparison.columnCount() &&
                   comparison.background(col, row) != TriCroise::White)
                ++col;
            for (const QString& cell : cells) {
                check(col < comparison.columnCount() &&
                          comparison.background(col, row) == TriCroise::White,
                      QStringLiteral("tri croisé : trop de comparaisons pour %1").arg(r[1]));
                comparison.setText(col++, row, cell);
            }
        }
        TriCroise::computePoints(comparison, result);
        TriCroise::computePercentages(result, false);
        const QImage chart = TriCroise::chartImage(TriCroise::chartBars(result), QSize(500, 300));
        appendRow(d.tblTriCroise, {{"TC_GRILLE", comparison.save()},
                                   {"TC_CALCUL", result.save()},
                                   {"TC_HISTO", bmpBytes(chart)}});
    }

    void criteria() {
        for (const QStringList& r : recordsOf(records, "famille", 2))
            appendRow(d.tblFamille, {{"FA_NOM", r[1]}});
        for (const QStringList& r : recordsOf(records, "critere", 6)) {
            check(d.tblFonction.locate(QStringLiteral("FE_NUMERO"), r[1].toInt()),
                  QStringLiteral("fonction %1").arg(r[1]));
            const qint64 fonction = d.tblFonction.value(QStringLiteral("FE_COMPTEUR")).toLongLong();
            appendRow(d.tblCritere, {{"CR_FONCTION", fonction},
                                     {"CR_NOM", r[2]},
                                     {"CR_NIVEAU", r[3]},
                                     {"CR_FLEXIBILITE", r[4].toInt()}});
            const qint64 critere = d.tblCritere.value(QStringLiteral("CR_COMPTEUR")).toLongLong();
            check(d.tblFamille.locate(QStringLiteral("FA_NOM"), r[5]),
                  QStringLiteral("famille « %1 »").arg(r[5]));
            const qint64 famille = d.tblFamille.value(QStringLiteral("FA_COMPTEUR")).toLongLong();
            appendRow(d.tblFamilleCritere, {{"FC_FAMILLE", famille}, {"FC_CRITERE", critere}});
        }
    }

    void characterisation() {
        const QList<StudyQueries::StudyFunction> functions = StudyQueries::functionsByNumber();
        GridModel grid;
        const qint64 counter =
            Caracterisation::buildBaseGrid(grid, functions, StudyQueries::familiesWithCriteria());
        // Each criterion weighs 1 on the function it belongs to.
        for (const QStringList& r : recordsOf(records, "critere", 6)) {
            const int numero = r[1].toInt();
            int col = -1;
            for (int i = 0; i < functions.size(); ++i)
                if (functions[i].number == numero)
                    col = Caracterisation::FirstFunctionColumn + i;
            for (int row = Caracterisation::FirstDataRow; row < grid.rowCount(); ++row)
                if (col >= 0 && grid.text(1, row) == r[2])
                    grid.setNumber(col, row, 1);
        }
        grid.recalculate();
        appendRow(d.tblCaracterisation, {{"CA_NOM", single(records, "caracterisation")},
                                         {"CA_TABLEAU", grid.save()},
                                         {"CA_NB_FONCTION", counter}});
    }

    void valueAnalysis() {
        // Numbered in file order, in a study that had none.
        int numero = 0;
        for (const QStringList& r : recordsOf(records, "sousensemble", 4))
            appendRow(d.tblSousEnsemble, {{"SE_NOM", r[1]},
                                          {"SE_COUT", r[2].toDouble()},
                                          {"SE_COUT_PROTO", r[3].toDouble()},
                                          {"SE_NUMERO", ++numero}});
        // The product's name and its two pictures, added through the sheet's buttons.
        TfrmSousEnsemble sheet;
        check(d.tblProduit.setValue(QStringLiteral("PR_NOM"), single(records, "produit")),
              QStringLiteral("Produit"));
        for (int tab = 0; tab < 2; ++tab) {
            prompts.files << productPicture(tab);
            sheet.btnAjouteImageClick(tab);
        }
        sheet.btnValiderClick();
        check(!sheet.hasUnsavedChanges(), QStringLiteral("produit"));
    }

    // The design to target cost: the product's target and its sub-assemblies.
    void targetCosts() {
        const QList<QStringList> product = recordsOf(records, "produitcco", 3);
        check(product.size() == 1, QStringLiteral("une seule ligne « produitcco » attendue"));
        // Its sheet takes the same pictures as the value analysis product's.
        QByteArray pictures[2];
        for (int i = 0; i < 2; ++i) {
            QFile in(productPicture(i));
            check(in.open(QIODevice::ReadOnly), in.fileName());
            pictures[i] = in.readAll();
        }
        appendRow(d.tblProduitCco, {{"PR_NOM", product[0][1]},
                                    {"PR_COUT", product[0][2].toDouble()},
                                    {"PR_IMG1", pictures[0]},
                                    {"PR_IMG2", pictures[1]}});
        int numero = 0;
        for (const QStringList& r : recordsOf(records, "sousensemblecco", 3))
            appendRow(d.tblSousEnsembleCco,
                      {{"SE_NOM", r[1]}, {"SE_COUT", r[2].toDouble()}, {"SE_NUMERO", ++numero}});
    }

    // Picture 0 or 1 of the product, from the "image" lines.
    QString productPicture(int index) {
        const QStringList picture = recordsOf(records, "image", 4).value(index);
        check(!picture.isEmpty(), QStringLiteral("deux lignes « image » attendues"));
        return drawingPicture(picture[1], QSize(picture[2].toInt(), picture[3].toInt()));
    }

    // A drawing source rendered as a PNG picture in the Temp folder.
    QString drawingPicture(const QString& name, const QSize& size) {
        DiagramModel model;
        QString error;
        const std::optional<QList<DiagramControl>> controls =
            diagramFromText(readText(file(name)), &error);
        if (!controls)
            die(QStringLiteral("%1 : %2").arg(name, error));
        model.reset(*controls);
        const QString picture =
            QDir(G_Code::TempFolder).filePath(QFileInfo(name).completeBaseName() + ".png");
        const QImage image =
            diagram::renderCentred(model, size, diagram::fitScale(model, size, 10));
        check(image.save(picture, "PNG"), picture);
        return picture;
    }

    // A cost sheet on its new table: the percentages typed in each sub-assembly's row,
    // the analysis text when there is one, then "Valider", which stores the charts.
    void typeShares(TfrmTaf& sheet, const char* kind, const QString& analysis) {
        GridModel& grid = *sheet.grille();
        for (const QStringList& r : recordsOf(records, kind, 3)) {
            int row = -1;
            for (int y = 1; y + 1 < grid.rowCount() && row < 0; ++y)
                if (grid.text(Taf::LabelColumn, y) == r[1] &&
                    grid.text(Taf::LabelColumn, y + 1) == QStringLiteral("  Pourcentage"))
                    row = y + 1;
            check(row > 0, QStringLiteral("sous-ensemble « %1 » absent du tableau").arg(r[1]));
            const QStringList shares = r[2].split(' ', Qt::SkipEmptyParts);
            for (int i = 0; i < shares.size(); ++i)
                grid.setNumber(Taf::FirstFunctionColumn + i, row, shares[i].toDouble());
        }
        grid.recalculate();
        if (!analysis.isEmpty()) {
            sheet.edtAnalyse->setPlainText(analysis);
            sheet.showAnalysis();
        }
        sheet.btnValiderClick();
        check(!sheet.hasUnsavedChanges(), QString::fromLatin1(kind));
    }

    // The grids the new-grid dialog makes from the characterisation grid.
    void grids() {
        check(d.tblCaracterisation.first(), QStringLiteral("Caracterisation"));
        NewGrid::ModelGrid model;
        model.key = d.tblCaracterisation.value(QStringLiteral("CA_COMPTEUR")).toLongLong();
        model.name = d.tblCaracterisation.value(QStringLiteral("CA_NOM")).toString();
        model.functionCounter =
            d.tblCaracterisation.value(QStringLiteral("CA_NB_FONCTION")).toLongLong();
        model.table = d.tblCaracterisation.value(QStringLiteral("CA_TABLEAU")).toByteArray();

        const NewGrid::Writer taf = NewGrid::writer(QStringLiteral("TAF"));
        check(bool(taf), QStringLiteral("pas de tableau fonctions-coûts"));
        check(taf(single(records, "taf"), model), QStringLiteral("Taf"));
        {
            TfrmTaf sheet;
            typeShares(sheet, "repartition", single(records, "analyse"));
        }
        const NewGrid::Writer cco = NewGrid::writer(QStringLiteral("CCO"));
        check(bool(cco), QStringLiteral("pas de tableau de coûts objectifs"));
        check(cco(single(records, "cco"), model), QStringLiteral("Cco"));
        {
            TfrmCco sheet;
            typeShares(sheet, "repartitioncco", QString());
        }
        check(Changement::writeChangeGrid(single(records, "changement"), model),
              QStringLiteral("Changement"));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    // The sheets draw and lay out off screen; no window ever shows.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // keeps Qt's notice about a missing runtime folder out of the log
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        die(QStringLiteral("usage : make-example SORTIE.abs DOSSIER_SOURCES PARAMETRES.abs"));
    const QString output = QFileInfo(args[1]).absoluteFilePath();

    // A private application folder, as the program has beside its executable.
    QTemporaryDir folder;
    check(folder.isValid(), QStringLiteral("dossier temporaire"));
    workFolders << &runtime << &folder;
    G_Code::setApplicationFolder(folder.path());
    G_Code::setSettingsFileName(QStringLiteral("zetan.ini"));
    for (const char* sub : {"Datas", "Temp", "Documents"})
        QDir(folder.path()).mkpath(QString::fromLatin1(sub));
    const QString parameters = folder.filePath(QStringLiteral("Datas/Parametres.abs"));
    check(QFile::copy(args[3], parameters), args[3]);
    QFile::setPermissions(parameters, QFile::ReadOwner | QFile::WriteOwner);

    GeneratorPrompts prompts;
    setPrompts(&prompts);
    registerValueSheets(); // the function-cost tables' writer
    registerCostSheets();

    const QString study = folder.filePath(QStringLiteral("Exemple.abs"));
    {
        TdmdDatas datas;
        QString error;
        if (!openParameterFile(&error) || !createStudy(study, &error))
            die(error.isEmpty() ? QStringLiteral("échec : %1").arg(study) : error);
        // A storage failure reaches the prompts, which stop the build with its message; so
        // does a drawing that refuses a control.
        Generator(args[2], prompts).run();
    }

    QDir().mkpath(QFileInfo(output).absolutePath());
    QFile::remove(output);
    check(QFile::copy(study, output), output);
    QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::ReadOther);
    return 0;
}
