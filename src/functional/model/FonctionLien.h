#pragma once

#include "DiagramTypes.h"

#include <QString>
#include <optional>

namespace zetan {

class DiagramDocument;

// Names and looks of the controls of the function interaction diagram, shared by the
// function sheet and the "Nouvelle fonction" dialog.
namespace FonctionLien {

inline const QString objetEtude = QStringLiteral("ObjetEtude");
inline QString nomMilieu(qint64 milieu) {
    return QStringLiteral("Mi") + QString::number(milieu);
}
inline QString nomFonction(int numero) {
    return QStringLiteral("F") + QString::number(numero);
}

// The central ellipse of the object of the study, at `topLeft`.
DiagramControl blocObjet(const QPointF& topLeft, const QString& texte);
// The ellipse of one environment element at left 10, top 10 + 10 × position.
DiagramControl blocMilieu(qint64 milieu, int position, const QString& texte);

// Draws the line of function `numero`: with a second element (m2 > 0) the dashed blue
// curve between the two element ellipses, "ObjetEtude" then brought to the front;
// otherwise the solid green line from the element to "ObjetEtude". The line is sent to
// the back, as one undo step, and its id returned (the caller selects it). When a control
// already carries the name, or a block it needs is missing, nothing is drawn and `error`
// says why.
std::optional<int> dessineLien(DiagramDocument& document, int numero, qint64 m1, qint64 m2,
                               QString* error = nullptr);

} // namespace FonctionLien
} // namespace zetan
