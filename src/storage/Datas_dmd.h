#pragma once

#include "Dataset.h"
#include "StudyEvents.h"
#include "StudyLock.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace zetan {

// The shared data module: the connections to the study and parameter files and one
// dataset per table, shared by every sheet.
class TdmdDatas : public QObject {
    Q_OBJECT
public:
    static inline const QString dbProjet = QStringLiteral("BaseProjet");
    static inline const QString dbParametres = QStringLiteral("BaseParametres");
    static inline const QString dbNouveau = QStringLiteral("BaseNouveau");

    explicit TdmdDatas(QObject* parent = nullptr);
    ~TdmdDatas() override;

    // Study tables.
    Dataset tblFonction, tblMilieu, tblObjet, tblDiagramme, tblArbre, tblCritere, tblListeCritere,
        tblFamille, tblFamilleCritere, tblCaracterisation, tblChangement, tblIdee, tblAnalyse,
        tblDiagnostic, tblActeur, tblProcessus, tblTriCroise, tblSousEnsemble, tblTaf, tblTafCout,
        tblProduit, tblSousEnsembleCco, tblProduitCco, tblCco, tblCcoCout, tblPlanning;
    // Parameter file tables.
    Dataset tblVerbeCategorie, tblVerbe, tblExplication, tblPresentation, tblCdfc;
    // Notices between the open sheets.
    StudyEvents events;

    // Study datasets in the order they are opened.
    QList<Dataset*> studyDatasets();
    QList<Dataset*> parameterDatasets();

    QSqlDatabase projectDb() const { return QSqlDatabase::database(dbProjet, false); }
    QSqlDatabase parametersDb() const { return QSqlDatabase::database(dbParametres, false); }

    // Orders a dataset by one of its table's indexes, by the index's name; an index on a
    // name (a "_NOM" column) sorts in French order.
    static void setIndexName(Dataset& dataset, const QString& indexName);

    // Points the study connection at `path` and opens every study dataset.
    bool connectStudy(const QString& path);
    // Closing the study also releases its lock.
    void closeStudy();
    // Keeps the lock of the study just connected until it is closed.
    void keepStudyLock(StudyLock&& lock) { studyLock = std::move(lock); }
    // Points the parameter connection at `path` and opens its four datasets.
    bool connectParameters(const QString& path);
    void closeParameters();

    // The data module of the running program.
    static TdmdDatas& instance();

private:
    StudyLock studyLock;

    void configure(Dataset& ds, const char* objectName, const QString& connection,
                   const QString& table);
};

// Shortcut to the running program's data module.
inline TdmdDatas& dmdDatas() {
    return TdmdDatas::instance();
}

// Runs one statement given as lines on `db`; on failure returns false and sets `error`.
bool runStatement(QSqlDatabase db, const QStringList& lines, QString* error = nullptr);

} // namespace zetan
