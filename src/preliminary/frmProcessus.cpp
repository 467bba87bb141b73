/*
 * Describes the process sheet for the PreliminarySheet base: the tblProcessus table, the drawing
 * in PR_DESSIN and the method text in EX_PROCESSUS. Boxes come from a button that adds a 270 by 80
 * activity box.
 */
#include "frmProcessus.h"

#include "Datas_dmd.h"

namespace zetan {

PreliminaryForm TfrmProcessus::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmProcessus");
    f.caption = QStringLiteral("Processus");
    f.title = f.caption;
    f.table = &dmdDatas().tblProcessus;
    f.drawingColumn = QStringLiteral("PR_DESSIN");
    f.explanationColumn = QStringLiteral("EX_PROCESSUS");
    f.methodLabel = QStringLiteral("Méthode :");
    f.pictureName = QStringLiteral("Processus.bmp");
    // No fixed items are listed here, unlike the idea sheet; the boxes share the single PR_TEXTE
    // column.
    f.allBoxesColumn = QStringLiteral("PR_TEXTE");
    f.extraBox =
        ExtraBox{QStringLiteral("btnAjouterActivite"), QStringLiteral("Ajouter une activité"),
                 QStringLiteral("Ajoute un nouvelle activité"), boxText(QStringLiteral("ACTIVITÉ")),
                 QSizeF(270, 80)};
    return f;
}

TfrmProcessus::TfrmProcessus(QWidget* parent) : PreliminarySheet(description(), parent) {}

} // namespace zetan
