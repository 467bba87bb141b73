#include "ArbreDessin.h"

#include "DiagramModel.h"
#include "FonctionLien.h"

#include <cmath>

namespace zetan::ArbreDessin {

namespace {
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
    bloc.name = FonctionLien::nomFonction(numero);
    return bloc;
}

QPointF cascade(int k) {
    return QPointF(10 + 10 * k, 10 + 10 * k);
}

QPointF centre(const QSizeF& zone, const QSizeF& bloc) {
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return QPointF(std::nearbyint((zone.width() - bloc.width()) / 2.0),
                   std::nearbyint((zone.height() - bloc.height()) / 2.0));
}

Libelle decoupe(const QString& texte) {
    Libelle l;
    const qsizetype deuxPoints = texte.indexOf(QLatin1Char(':'));
    if (deuxPoints < 0) {
        l.code = texte.trimmed();
    } else {
        l.deuxPoints = true;
        l.code = texte.left(deuxPoints).trimmed();
        l.libelle = texte.mid(deuxPoints + 1).trimmed();
    }
    bool lu = false;
    const int numero = l.code.mid(1).toInt(&lu);
    l.numero = lu ? numero : 0;
    return l;
}

QMap<int, QString> libellesFonctions(const DiagramModel& model) {
    QMap<int, QString> libelles;
    for (int i = 0; i < model.blockCount(); ++i) {
        const QString& texte = model.blockAt(i)->text.text;
        if (texte.isEmpty())
            continue;
        const Libelle l = decoupe(texte);
        if (l.numero > 0 && l.deuxPoints)
            libelles.insert(l.numero, l.libelle);
    }
    return libelles;
}

} // namespace zetan::ArbreDessin
