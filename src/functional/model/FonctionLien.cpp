/*
 * Builds the ellipses of an interaction drawing, the object of the study and one per outside
 * environment, and draws a function's line between them on a DiagramDocument. dessineLien finds
 * the blocks by name, the object through objetEtude and each environment through nomMilieu. It
 * refuses when the line's name is already taken or a needed block is missing or has no link point,
 * with the reason in `error`. Otherwise it inserts the line and reorders the drawing inside one
 * undo macro, so a single undo takes back both.
 */
#include "FonctionLien.h"

#include "DiagramDocument.h"

#include <QUndoStack>

namespace zetan::FonctionLien {

namespace {
const QColor vert(0, 128, 0);
const QColor bleu(0, 0, 255);
const QColor gris(128, 128, 128);

// One link point in the middle of a block, where the lines of the functions meet.
LinkPoint centre() {
    // Both ellipse kinds carry only this point, so the link index 0 used by dessineLien is the
    // middle of the ellipse.
    return {LinkSide::Up, {0.5, 0.5}};
}

QString impossible(int numero, const QString& raison) {
    return QStringLiteral("Impossible de dessiner le lien %1 : %2")
        .arg(nomFonction(numero), raison);
}

const DiagramControl* blocRequis(const DiagramModel& model, const QString& nom, int numero,
                                 const QString& absent, QString* error) {
    const DiagramControl* bloc = model.findBlock(nom);
    // A block with no link point could not anchor a line end at index 0, so it counts as absent.
    if (!bloc || bloc->linkPoints.isEmpty()) {
        if (error)
            *error = impossible(numero, absent);
        return nullptr;
    }
    return bloc;
}
} // namespace

DiagramControl blocObjet(const QPointF& topLeft, const QString& texte) {
    DiagramControl bloc =
        DiagramControl::block(QRectF(topLeft, QSizeF(250, 100)), BlockShape::Ellipse);
    bloc.name = objetEtude;
    bloc.pen = {vert, 3, false};
    bloc.font.size = 12;
    bloc.font.colour = bleu;
    bloc.text.text = texte;
    bloc.linkPoints = {centre()};
    return bloc;
}

DiagramControl blocMilieu(qint64 milieu, int position, const QString& texte) {
    DiagramControl bloc =
        DiagramControl::block(QRectF(10, 10 + 10 * position, 150, 80), BlockShape::Ellipse);
    bloc.name = nomMilieu(milieu);
    bloc.pen = {gris, 2, false};
    bloc.font.size = 10;
    bloc.font.colour = Qt::black;
    bloc.text.text = texte;
    bloc.linkPoints.append(centre());
    return bloc;
}

std::optional<int> dessineLien(DiagramDocument& document, int numero, qint64 m1, qint64 m2,
                               QString* error) {
    const DiagramModel& model = document.model();
    const QString nom = nomFonction(numero);
    // A control of any kind with the function's name blocks the drawing, so each function gets at
    // most one line.
    if (model.findControl(nom)) {
        if (error)
            *error = QStringLiteral("Le lien existe déjà !");
        return std::nullopt;
    }
    const QString milieuAbsent =
        QStringLiteral("le milieu extérieur n'a pas d'ellipse sur le dessin.");
    const DiagramControl* source = blocRequis(model, nomMilieu(m1), numero, milieuAbsent, error);
    if (!source)
        return std::nullopt;
    const DiagramControl* objet = blocRequis(model, objetEtude, numero,
                                             QStringLiteral("l'objet de l'étude n'a pas "
                                                            "d'ellipse sur le dessin."),
                                             error);
    if (!objet)
        return std::nullopt;
    const int objetId = objet->id;
    const int sourceId = source->id;
    int cibleId = objetId;
    // Between two environments the line is a curve with a blue pen from m1 to m2; otherwise it is
    // a green straight line from m1 to the object.
    if (m2 > 0) {
        const DiagramControl* cible = blocRequis(model, nomMilieu(m2), numero, milieuAbsent, error);
        if (!cible)
            return std::nullopt;
        cibleId = cible->id;
    }

    DiagramControl lien = DiagramControl::line(m2 > 0 ? ControlKind::Curve : ControlKind::Line,
                                               LineEnd{sourceId, 0, {}}, LineEnd{cibleId, 0, {}});
    lien.name = nom;
    lien.requiresConnection = true;
    lien.pen = m2 > 0 ? DiagramPen{bleu, 4, true} : DiagramPen{vert, 4, false};
    lien.font.size = 8;
    lien.font.colour = vert;
    lien.font.bold = true;
    lien.text.text = nom;

    QString raison;
    document.undoStack()->beginMacro(QStringLiteral("Lien ") + nom);
    // Checked whole before anything is added: a refused line leaves no half-made control.
    const std::optional<int> id = document.insert(lien, &raison);
    if (id) {
        // The line goes behind every control; for a curve the object's ellipse is also raised
        // above all others.
        document.sendToBack({*id});
        if (m2 > 0)
            document.bringToFront({objetId});
    }
    document.undoStack()->endMacro();
    // `error` is set only after the macro is closed, and only when insert refused the line.
    if (!id && error)
        *error = impossible(numero, raison);
    return id;
}

} // namespace zetan::FonctionLien
