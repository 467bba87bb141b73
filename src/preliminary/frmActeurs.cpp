/*
 * Describes the actors and stakes sheet. It has no method items; instead every box's text goes
 * into AC_TEXTE on save, and an extra button adds a 270 by 150 box for one actor and its stakes.
 */
#include "frmActeurs.h"

#include "Datas_dmd.h"

namespace zetan {

PreliminaryForm TfrmActeurs::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmActeurs");
    f.caption = QStringLiteral("Acteurs et enjeux");
    f.title = f.caption;
    f.table = &dmdDatas().tblActeur;
    f.drawingColumn = QStringLiteral("AC_DESSIN");
    f.explanationColumn = QStringLiteral("EX_ACTEUR");
    f.methodLabel = QStringLiteral("Méthode :");
    f.pictureName = QStringLiteral("Acteurs.bmp");
    f.allBoxesColumn = QStringLiteral("AC_TEXTE");
    // The box text has two headed parts, "ACTEUR" then "ENJEUX", each followed by the placeholder,
    // with an empty line between them.
    f.extraBox = ExtraBox{QStringLiteral("btnAjouterActeur"), QStringLiteral("Ajouter un acteur"),
                          QStringLiteral("Ajoute un nouvel acteur"),
                          boxText(QStringLiteral("ACTEUR")) + QStringLiteral("\n\n") +
                              boxText(QStringLiteral("ENJEUX")),
                          QSizeF(270, 150)};
    return f;
}

TfrmActeurs::TfrmActeurs(QWidget* parent) : PreliminarySheet(description(), parent) {}

} // namespace zetan
