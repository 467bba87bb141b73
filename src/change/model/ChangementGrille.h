#pragma once

#include "NewGridBuilder.h"

#include <QList>
#include <QString>

namespace zetan {

class GridModel;

// The change grid's layout and its mission rows, apart from the windows so that they can
// be checked on plain grids.
//
//   ... the characterisation grid (or row 1 alone without one)
//   empty row
//   change header: "PROJET DE CHANGEMENT", "Ressources matérielles", "Ressources humaines",
//                  the function headers of row 1 in columns 7 onward; grey, row 1's height
//   empty row
//   "MISSION 0" (yellow node)  > "Groupe de pilotage"
//   "MISSION 1" (yellow node)  > "A faire"
namespace Changement {

// Appends the header and the two first missions below the grid's last row.
void appendChangeSection(GridModel& grid);
// Whether `row` is that header ("PROJET DE CHANGEMENT" in column 1).
bool isChangeHeader(const GridModel& grid, int row);

// The whole layout from the chosen characterisation grid; returns the function counter
// to record (see NewGrid::loadModel).
qint64 layOutWithModel(GridModel& grid, const NewGrid::ModelGrid& model,
                       const QList<StudyQueries::StudyFunction>& functions,
                       const QList<StudyQueries::CriteriaFamily>& families,
                       QString* error = nullptr);
// The same, reading the study's functions and families only for a model never saved.
qint64 layOutWithModel(GridModel& grid, const NewGrid::ModelGrid& model, QString* error = nullptr);
// The layout from the functions alone: the header becomes row 1.
void layOutWithoutModel(GridModel& grid, const QList<StudyQueries::StudyFunction>& functions);

// "Ajouter mission": a yellow node row at the end with one detail "A faire"; returns the
// mission's row.
int addMission(GridModel& grid, const QString& name);
// "Ajouter détail mission" on `row`: a new detail after the mission's last one; -1 (nothing
// done) when `row` is not a mission.
int addDetail(GridModel& grid, int row);
// "Supprimer détail mission": false (nothing done) for a mission row or a row in no mission.
bool removeDetail(GridModel& grid, int row);

// The new-grid dialog's writer for change grids: appends the Changement row named `name`,
// lays its grid out from the model (or from the functions alone) and stores it with the
// highest function key it holds. False at the first storage failure (reported); nothing is
// left pending then.
bool writeChangeGrid(const QString& name, const std::optional<NewGrid::ModelGrid>& model);

} // namespace Changement

} // namespace zetan
