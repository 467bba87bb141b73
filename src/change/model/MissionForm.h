#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zetan {

class GridModel;

// The one-page form of each mission of a change grid ("fiche projet"): the mission's title
// and detail rows in a fixed frame of headings and boxes to complete by hand. Written as
// RTF in files named "SP" + ordinal + ".doc".
namespace MissionForm {

// A row of the form's results table: a detail ("F", yellow) or the empty row after it.
struct FormRow {
    bool detail = false;
    QString text;
};

struct Mission {
    QString title;
    QList<FormRow> rows;
};

// The missions from `row` to the grid's end, texts taken from `column`: each node row
// starts a mission, every other row is a detail of the mission above it, followed by an
// empty row. Details above the first mission belong to none and are left out.
QList<Mission> missionsFrom(const GridModel& grid, int row, int column);

// The RTF page of one mission: A4 portrait, 10 mm margins, Calibri.
QByteArray rtf(const QString& objectText, const Mission& mission);

// "SP" + ordinal + ".doc" in `folder`.
QString fileName(const QString& folder, int ordinal);

} // namespace MissionForm

} // namespace zetan
