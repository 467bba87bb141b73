#pragma once

#include "DiagramTypes.h"

#include <QMap>
#include <QSizeF>
#include <QString>

#include <optional>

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

// A function as the tree knows it: its key, its number (its place) and its wording.
struct Fonction {
    qint64 cle = 0; // FE_COMPTEUR
    int numero = 0; // FE_NUMERO
    QString nom;    // FE_NOM
};

// A function block stores its function's key in its reference: "FE_COMPTEUR=12". A block
// whose function is gone keeps that reference (0 when an old block matched no function).
QString reference(qint64 cle);
// The key in a function block's reference; nullopt for any other block.
std::optional<qint64> cleDe(const DiagramControl& bloc);

// What one function block of a drawing stands for.
struct BlocFonction {
    int id = 0;          // the block's id in the drawing
    qint64 cle = 0;      // its function's key; 0 when the function is gone
    QString libelle;     // the wording the block shows (after the code)
    bool ancien = false; // the block had no key yet: it was matched by wording, then code
};

// The function blocks of a drawing (blocks only, back to front) and the function each stands
// for. A block with a reference stands for that key when the function still exists and is
// not drawn by another block, else for a gone function. A block from before references
// (named "F" + number, a code and a colon in its text) is matched once: by its wording to a
// function not drawn yet, else by its code's number; no match, and it stands for a gone
// function.
QList<BlocFonction> blocsFonctions(const QList<DiagramControl>& controles,
                                   const QList<Fonction>& fonctions);

// The hint of a block whose function is gone.
QString aideDisparue(const QString& libelle);

// The new values that bring a drawing in line with the functions: a block of a present
// function gets its key, its name "F" + number and the text "F" + number + " : " + wording
// (the rest of its look and its place unchanged); a block whose function is gone is struck
// through, with a hint naming the old wording, and gives up its name so that the code may
// serve another function. Blocks already in line are left out.
QList<DiagramControl> miseAJour(const DiagramModel& model, const QList<Fonction>& fonctions);

// The wordings the blocks of `model` give to the functions, by key: a function block reads
// its text's wording; any other block (and text block) whose text starts with a code and a
// colon gives it to the function of that number, unless a function block draws that
// function. Blocks of gone functions, empty texts, numbers below 1 and texts without a colon
// are left out: a bare "F2" on the drawing must not blank the wording of F2.
QMap<qint64, QString> libellesFonctions(const DiagramModel& model,
                                        const QList<Fonction>& fonctions);

// Laid out at the right of the root, one under the other: the places of `nombre` blocks of
// `taille` added to a drawing whose blocks take `occupe` (empty for none), in a column to
// the right of them, the first at the top margin.
QList<QRectF> colonneAjout(const QRectF& occupe, int nombre, const QSizeF& taille);

} // namespace ArbreDessin
} // namespace zetan
