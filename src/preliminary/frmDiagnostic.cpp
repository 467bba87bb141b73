/*
 * Describes the diagnostic sheet. Its four SWOT items make up the default drawing, and their texts
 * are copied into DI_S, DI_W, DI_O and DI_T on save, with the drawing stored in DI_DESSIN.
 */
#include "frmDiagnostic.h"

#include "Datas_dmd.h"

namespace zetan {

PreliminaryForm TfrmDiagnostic::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmDiagnostic");
    f.caption = QStringLiteral("Diagnostic situation actuelle");
    // The title band reads longer than the window and tab caption.
    f.title = QStringLiteral("Diagnostic de la situation actuelle");
    f.table = &dmdDatas().tblDiagnostic;
    f.drawingColumn = QStringLiteral("DI_DESSIN");
    f.explanationColumn = QStringLiteral("EX_DIAGNOSTIC");
    f.methodLabel = QStringLiteral("Méthode SWOT :");
    f.pictureName = QStringLiteral("Diagnostic.bmp");
    // Exactly four items is what makes buildDefaultDrawing choose two columns; adding or removing
    // an item would switch the layout to three boxes per row.
    f.items = {{QStringLiteral("STRENGTHS (Forces en interne)"), QStringLiteral("Forces"),
                QStringLiteral("DI_S")},
               {QStringLiteral("WEAKNESSES (Faiblesses en interne)"), QStringLiteral("Faiblesses"),
                QStringLiteral("DI_W")},
               {QStringLiteral("OPPORTUNITIES (Opportunités à l'externe)"),
                QStringLiteral("Opportunites"), QStringLiteral("DI_O")},
               {QStringLiteral("THREATS (Menaces à l'externe)"), QStringLiteral("Menaces"),
                QStringLiteral("DI_T")}};
    // Wider default boxes for the longer headings; boxes added later keep the usual width.
    f.defaultBoxSize = QSizeF(270, 100);
    f.resetCaption = QStringLiteral("Nouveau diagnostic");
    return f;
}

TfrmDiagnostic::TfrmDiagnostic(QWidget* parent) : PreliminarySheet(description(), parent) {}

} // namespace zetan
