#pragma once

#include "StudyQueries.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace zetan {

class GridModel;

// What the new-grid dialog (TfrmAjoutChangement) needs from the areas whose grids start
// from a characterisation grid: change grids here, function-cost tables ("TAF") and
// cost-target tables ("CCO") elsewhere. Those areas register their writer at start-up, so
// that this folder never depends on them.
namespace NewGrid {

// The characterisation grid chosen as model in the dialog.
struct ModelGrid {
    qint64 key = 0;             // CA_COMPTEUR
    QString name;               // CA_NOM
    qint64 functionCounter = 0; // CA_NB_FONCTION
    QByteArray table;           // CA_TABLEAU, empty when never saved
};

// Appends the new row of its table, lays the grid out and stores it; returns false at
// the first storage failure (reported through FailureScope). `model` is empty when
// "Pas de grille de caractérisation" is ticked.
using Writer = std::function<bool(const QString& name, const std::optional<ModelGrid>& model)>;

// `type` is the dialog's vfTypeGrille ("TAF", "CCO"); a later registration replaces one.
void registerWriter(const QString& type, Writer writer);
// The writer registered for `type`, or an empty function.
Writer writer(const QString& type);

// The dialog's hidden work grid in its initial state: 5 columns, 10 rows, one fixed
// column and row, row 1 35 high and the others 22, automatic recalculation off.
void initWorkGrid(GridModel& grid);

// Loads the model's grid into the work grid and recalculates. A model never saved (or
// whose stored grid cannot be read, said in `error`) gets the characterisation base grid
// built from the study's functions and families first, as its own sheet would show it.
// Returns the function counter to record with the new grid.
qint64 loadModel(GridModel& grid, const ModelGrid& model, QString* error = nullptr);
// The same on given functions and families (no study read), for the computation alone.
qint64 loadModel(GridModel& grid, const ModelGrid& model,
                 const QList<StudyQueries::StudyFunction>& functions,
                 const QList<StudyQueries::CriteriaFamily>& families, QString* error = nullptr);

// Without a model: the 7-column start with one function-headed column per function (in
// FE_NUMERO order), cut to rows 0 and 1, row 1 50 high, recalculation off. The three
// layouts without a characterisation grid continue from here.
void startWithoutModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions);

} // namespace NewGrid

} // namespace zetan
