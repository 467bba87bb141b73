/*
 * Builds and reads back the blocks of a functional-tree drawing: the root and function blocks with
 * their shared look, the split of a block text into code and wording, and the key a function block
 * keeps in its reference. blocsFonctions is the matching step that ties each function block to a
 * function, by reference key or, for old blocks, by wording then by number. miseAJour and
 * libellesFonctions both start from it, the first to bring names, texts and strike-through in line
 * with the functions, the second to read wordings back from the drawing. cascade, centre and
 * colonneAjout give places for new blocks.
 */
#include "ArbreDessin.h"

#include "DiagramModel.h"
#include "FonctionLien.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace zetan::ArbreDessin {

namespace {
// Shared by root and function blocks, so both get the same four link points in the same order and
// a link anchored by index lands on the same side for either kind.
DiagramControl blocTexte(const QRectF& rect, const QColor& plume, const QString& texte) {
    DiagramControl bloc = DiagramControl::block(rect);
    bloc.pen = {plume, 2, false};
    bloc.font.size = 10;
    bloc.font.colour = Qt::black;
    bloc.text = {texte, HAlign::Left, VAlign::Centre, true};
    bloc.linkPoints = quatrePoints();
    return bloc;
}
} // namespace

QString texteFonction(int numero, const QString& nom) {
    return FonctionLien::nomFonction(numero) + QStringLiteral(" : ") + nom;
}

QList<LinkPoint> quatrePoints() {
    return {{LinkSide::Up, {0.5, 0.0}},
            {LinkSide::Down, {0.5, 1.0}},
            {LinkSide::Left, {0.0, 0.5}},
            {LinkSide::Right, {1.0, 0.5}}};
}

DiagramControl blocRacine(const QString& texte) {
    DiagramControl bloc = blocTexte(QRectF(QPointF(10, 10), tailleOuverture), Qt::blue, texte);
    bloc.name = racine;
    return bloc;
}

DiagramControl blocFonction(int numero, const QString& nom, const QRectF& rect) {
    DiagramControl bloc = blocTexte(rect, QColor(128, 128, 128), texteFonction(numero, nom));
    // The name holds only the code ("F2") while the text holds code and wording, so a wording
    // change never touches the name.
    bloc.name = FonctionLien::nomFonction(numero);
    return bloc;
}

QPointF cascade(int k) {
    // k = 2 gives (30, 30): each block of a cascade sits 10 right and 10 down from the one before.
    return QPointF(10 + 10 * k, 10 + 10 * k);
}

// Zone 500 by 300 and block 250 by 80 give (125, 110); a zone 251 wide gives 0.5, rounded to 0,
// and 253 wide gives 1.5, rounded to 2.
QPointF centre(const QSizeF& zone, const QSizeF& bloc) {
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return QPointF(std::nearbyint((zone.width() - bloc.width()) / 2.0),
                   std::nearbyint((zone.height() - bloc.height()) / 2.0));
}

Libelle decoupe(const QString& texte) {
    Libelle l;
    // Only the first colon splits, so "F2 : a : b" gives the code "F2" and the wording "a : b".
    const qsizetype deuxPoints = texte.indexOf(QLatin1Char(':'));
    if (deuxPoints < 0) {
        l.code = texte.trimmed();
    } else {
        l.deuxPoints = true;
        l.code = texte.left(deuxPoints).trimmed();
        l.libelle = texte.mid(deuxPoints + 1).trimmed();
    }
    bool lu = false;
    // mid(1) drops the first character whatever it is: "F12" gives 12, "X3" gives 3, while "F" and
    // "Fx" are unreadable and give 0.
    const int numero = l.code.mid(1).toInt(&lu);
    l.numero = lu ? numero : 0;
    return l;
}

QString reference(qint64 cle) {
    return QStringLiteral("FE_COMPTEUR=") + QString::number(cle);
}

std::optional<qint64> cleDe(const DiagramControl& bloc) {
    static const QString debut = QStringLiteral("FE_COMPTEUR=");
    // "FE_COMPTEUR=12" gives 12; a negative or unreadable number, a line or a block with another
    // reference gives nullopt. "FE_COMPTEUR=0" gives 0, the key of a gone function.
    if (bloc.kind != ControlKind::Block || !bloc.ref.startsWith(debut))
        return std::nullopt;
    bool lu = false;
    const qint64 cle = bloc.ref.mid(debut.size()).toLongLong(&lu);
    return lu && cle >= 0 ? std::optional(cle) : std::nullopt;
}

namespace {
// A block named "F" + number, from before blocks kept their function's key.
bool ancienBloc(const DiagramControl& c) {
    // "F7" qualifies; "F07" does not, since QString::number(7) is "7", nor do "F0", a lone "F" or
    // any block that already has a reference.
    if (c.kind != ControlKind::Block || !c.ref.isEmpty() || c.name.size() < 2 ||
        c.name.at(0) != QLatin1Char('F'))
        return false;
    bool lu = false;
    const int numero = c.name.mid(1).toInt(&lu);
    return lu && numero > 0 && QString::number(numero) == c.name.mid(1);
}
} // namespace

QList<BlocFonction> blocsFonctions(const QList<DiagramControl>& controles,
                                   const QList<Fonction>& fonctions) {
    QHash<qint64, const Fonction*> parCle;
    for (const Fonction& f : fonctions)
        parCle.insert(f.cle, &f);
    QSet<qint64> dessinees;
    QList<BlocFonction> blocs;
    QList<int> anciens; // indexes in blocs
    // First pass, in drawing order: a key is taken only when its function exists and no earlier
    // block drew it, so a second block of the same key stands for a gone function. Keyed blocks
    // claim their functions before any old block is matched.
    for (const DiagramControl& c : controles) {
        const std::optional<qint64> cle = cleDe(c);
        if (!cle && !ancienBloc(c))
            continue;
        BlocFonction b{c.id, 0, decoupe(c.text.text).libelle, !cle};
        if (cle && parCle.contains(*cle) && !dessinees.contains(*cle)) {
            b.cle = *cle;
            dessinees.insert(*cle);
        }
        if (!cle)
            anciens.append(int(blocs.size()));
        blocs.append(b);
    }
    // Old blocks: by wording first, then by code, each function once.
    QHash<int, int> numeroDe; // block id -> number in its name
    for (const DiagramControl& c : controles)
        if (ancienBloc(c))
            numeroDe.insert(c.id, c.name.mid(1).toInt());
    // Wording pass: the first function not yet drawn whose trimmed name equals the block's wording
    // is chosen, replaced by a later one whose number equals the block's. Functions F3 and F5 both
    // worded "Lever" and a block named "F5" give F5.
    for (int i : std::as_const(anciens)) {
        BlocFonction& b = blocs[i];
        const Fonction* choisie = nullptr;
        for (const Fonction& f : fonctions) {
            if (dessinees.contains(f.cle) || f.nom.trimmed() != b.libelle)
                continue;
            // Two functions of the same wording: the one of the block's number first.
            if (!choisie || f.numero == numeroDe.value(b.id))
                choisie = &f;
        }
        if (choisie) {
            b.cle = choisie->cle;
            dessinees.insert(b.cle);
        }
    }
    // Runs only after every wording match, so an old block matched by wording keeps its function
    // even when an earlier block's code names that function's number.
    for (int i : std::as_const(anciens)) {
        BlocFonction& b = blocs[i];
        if (b.cle)
            continue;
        for (const Fonction& f : fonctions)
            if (f.numero == numeroDe.value(b.id) && !dessinees.contains(f.cle)) {
                b.cle = f.cle;
                dessinees.insert(f.cle);
                break;
            }
    }
    return blocs;
}

QString aideDisparue(const QString& libelle) {
    return libelle.isEmpty()
               ? QStringLiteral("La fonction de ce bloc a été supprimée.")
               : QStringLiteral("La fonction « %1 » de ce bloc a été supprimée.").arg(libelle);
}

QList<DiagramControl> miseAJour(const DiagramModel& model, const QList<Fonction>& fonctions) {
    QHash<qint64, const Fonction*> parCle;
    for (const Fonction& f : fonctions)
        parCle.insert(f.cle, &f);
    QList<DiagramControl> valeurs;
    for (const BlocFonction& b : blocsFonctions(model.controls(), fonctions)) {
        // b.id comes from model.controls(), so this lookup finds the block.
        const DiagramControl* avant = model.control(b.id);
        DiagramControl c = *avant;
        if (const Fonction* f = parCle.value(b.cle)) {
            c.ref = reference(f->cle);
            c.name = FonctionLien::nomFonction(f->numero);
            c.text.text = texteFonction(f->numero, f->nom);
            c.font.strikeOut = false;
            c.hint.clear();
        } else {
            // An old block that matched nothing keeps no key of its own.
            if (!cleDe(c))
                c.ref = reference(0);
            // Clearing the name frees the code "F" + number for the block of another function.
            c.name.clear();
            c.font.strikeOut = true;
            c.hint = aideDisparue(b.libelle);
        }
        // Only changed controls are returned, so a drawing already in line gives an empty list.
        if (!(c == *avant))
            valeurs.append(c);
    }
    return valeurs;
}

QMap<qint64, QString> libellesFonctions(const DiagramModel& model,
                                        const QList<Fonction>& fonctions) {
    // Number to key; on two functions of one number, the later in the list wins.
    QHash<int, qint64> cleDuNumero;
    for (const Fonction& f : fonctions)
        cleDuNumero.insert(f.numero, f.cle);
    const QList<DiagramControl> controles = model.controls();
    QMap<qint64, QString> parBloc;
    QSet<int> blocsDeFonction;
    for (const BlocFonction& b : blocsFonctions(controles, fonctions)) {
        blocsDeFonction.insert(b.id);
        if (!b.cle)
            continue;
        const Libelle l = decoupe(model.control(b.id)->text.text);
        // A function block whose text is a bare code, with no colon, gives no wording, so its
        // function's wording is not blanked.
        if (l.deuxPoints)
            parBloc.insert(b.cle, l.libelle);
    }
    QMap<qint64, QString> libelles;
    for (const DiagramControl& c : controles) {
        // Every function block, including those of gone functions, is left to the loop above; only
        // other blocks with text are read here.
        if (!isBlockKind(c.kind) || blocsDeFonction.contains(c.id) || c.text.text.isEmpty())
            continue;
        const Libelle l = decoupe(c.text.text);
        // A number no function has gives key 0, and the text is then skipped.
        const qint64 cle = cleDuNumero.value(l.numero, 0);
        if (l.numero > 0 && l.deuxPoints && cle)
            libelles.insert(cle, l.libelle);
    }
    // A function block wins over a text that only names the code.
    for (auto it = parBloc.cbegin(); it != parBloc.cend(); ++it)
        libelles.insert(it.key(), it.value());
    return libelles;
}

QList<QRectF> colonneAjout(const QRectF& occupe, int nombre, const QSizeF& taille) {
    constexpr double ecart = 20;
    constexpr double marge = 10;
    // Occupied area with right edge 400, three blocks 250 by 100: left 460, tops 10, 130 and 250.
    // An empty area (zero width or height) puts the column at the margin.
    const double gauche = occupe.isEmpty() ? marge : occupe.right() + 60;
    QList<QRectF> places;
    for (int k = 0; k < nombre; ++k)
        places.append(QRectF(QPointF(gauche, marge + k * (taille.height() + ecart)), taille));
    return places;
}

} // namespace zetan::ArbreDessin
