/*
 * Describes the starting-idea sheet as a PreliminaryForm and hands it to the PreliminarySheet
 * base, which builds the sheet from it. The sheet works on the tblIdee table of the shared data
 * module, keeps its drawing in ID_DESSIN and its method text in EX_IDEE, the same column the
 * explanatory-texts sheet edits under "Idée de départ".
 */
#include "frmIdeeDepart.h"

#include "Datas_dmd.h"

namespace zetan {

PreliminaryForm TfrmIdeeDepart::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmIdeeDepart");
    f.caption = QStringLiteral("Idée de départ");
    f.title = f.caption;
    f.table = &dmdDatas().tblIdee;
    f.drawingColumn = QStringLiteral("ID_DESSIN");
    f.explanationColumn = QStringLiteral("EX_IDEE");
    f.methodLabel = QStringLiteral("Méthode Q, Q, O, Q, C, P :");
    f.pictureName = QStringLiteral("Idee_Depart.bmp");
    // Six items, one per question, in the order of the method label, each naming its own ID_
    // column of the idea row.
    f.items = {
        {QStringLiteral("QUI"), QStringLiteral("Qui"), QStringLiteral("ID_QUI")},
        {QStringLiteral("QUOI"), QStringLiteral("Quoi"), QStringLiteral("ID_QUOI")},
        {QStringLiteral("OÙ"), QStringLiteral("Ou"), QStringLiteral("ID_OU")},
        {QStringLiteral("QUAND"), QStringLiteral("Quand"), QStringLiteral("ID_QUAND")},
        {QStringLiteral("COMMENT"), QStringLiteral("Comment"), QStringLiteral("ID_COMMENT")},
        {QStringLiteral("POURQUOI"), QStringLiteral("Pourquoi"), QStringLiteral("ID_POURQUOI")}};
    f.resetCaption = QStringLiteral("Nouvelle idée");
    return f;
}

TfrmIdeeDepart::TfrmIdeeDepart(QWidget* parent) : PreliminarySheet(description(), parent) {}

} // namespace zetan
