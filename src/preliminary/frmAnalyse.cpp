/*
 * Describes the ecosystem analysis sheet. Its six PESTEL items each get a default box keyed by
 * name, and each box's text is copied into its AN_ column on save, with the drawing itself stored
 * in AN_DESSIN.
 */
#include "frmAnalyse.h"

#include "Datas_dmd.h"

namespace zetan {

PreliminaryForm TfrmAnalyse::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmAnalyse");
    f.caption = QStringLiteral("Analyse de l'écosystème");
    f.title = f.caption;
    f.table = &dmdDatas().tblAnalyse;
    f.drawingColumn = QStringLiteral("AN_DESSIN");
    f.explanationColumn = QStringLiteral("EX_ANALYSE");
    f.methodLabel = QStringLiteral("Méthode PESTEL :");
    f.pictureName = QStringLiteral("Analyse.bmp");
    // Six items, not four, so buildDefaultDrawing lays them out three to a row. Their order here
    // is the order of both the combo and the grid.
    f.items = {
        {QStringLiteral("POLITIQUE"), QStringLiteral("Politique"), QStringLiteral("AN_PO")},
        {QStringLiteral("ENVIRONNEMENT"), QStringLiteral("Environnement"), QStringLiteral("AN_EN")},
        {QStringLiteral("SOCIOCULTUREL"), QStringLiteral("Socioculturel"), QStringLiteral("AN_SO")},
        {QStringLiteral("TECHNOLOGIQUE"), QStringLiteral("Technologique"), QStringLiteral("AN_TE")},
        {QStringLiteral("ÉCONOMIQUE"), QStringLiteral("Economique"), QStringLiteral("AN_EC")},
        {QStringLiteral("LÉGAL"), QStringLiteral("Legal"), QStringLiteral("AN_LE")}};
    f.resetCaption = QStringLiteral("Nouvelle analyse");
    return f;
}

TfrmAnalyse::TfrmAnalyse(QWidget* parent) : PreliminarySheet(description(), parent) {}

} // namespace zetan
