#pragma once

#include "DiagramTypes.h"

#include <QMap>
#include <QSizeF>
#include <QString>

namespace zetan {

class DiagramModel;

// Names, looks and wordings of the controls of a functional tree: the root block
// "Descriptif" that carries the tree's name, and one block per function named "F" + number
// whose text is "F" + number + " : " + wording.
namespace ArbreDessin {

inline const QString racine = QStringLiteral("Descriptif");

// Size of the blocks laid out when a new tree first opens, and of those added afterwards.
inline constexpr QSizeF tailleOuverture{250, 80};
inline constexpr QSizeF tailleAjout{250, 100};

// "F2 : Permettre l'accès".
QString texteFonction(int numero, const QString& nom);

// The four link points of root and function blocks: middle of the top, bottom, left and
// right sides, in that order (links are anchored by index).
QList<LinkPoint> quatrePoints();

// The root block at (10, 10), 250 by 80, blue pen width 2, text left-aligned.
DiagramControl blocRacine(const QString& texte);
// The block of function `numero`, grey pen width 2, text left-aligned.
DiagramControl blocFonction(int numero, const QString& nom, const QRectF& rect);

// Where the k-th function (from 0) of a cascade goes: left and top 10 + 10 k.
QPointF cascade(int k);
// The top left of a block of `bloc` size centred in `zone`, halves rounded to even.
QPointF centre(const QSizeF& zone, const QSizeF& bloc);

// A block text read back as a function's wording. The text is split at its first colon:
// code before it, wording after it, both trimmed (no colon: the whole text and no
// wording). The number is the code without its first character, 0 when unreadable.
struct Libelle {
    QString code;
    QString libelle;
    int numero = 0;
    bool deuxPoints = false; // the text had a colon
};
Libelle decoupe(const QString& texte);

// The wordings the blocks of `model` give to function numbers (blocks and text blocks,
// back to front, the front one winning). Empty texts, numbers below 1 and texts without a
// colon are left out: a bare "F2" on the drawing must not blank the wording of F2.
QMap<int, QString> libellesFonctions(const DiagramModel& model);

} // namespace ArbreDessin
} // namespace zetan
