/*
 * The cost-target sub-assembly sheet: a TfrmSousEnsemble set up over the Cco product and
 * sub-assembly tables, plus one button that takes over the value analysis's sub-assemblies. The
 * button's handler commits grid edits, posts a pending row and asks before merging into a
 * non-empty list. It then runs the take-over query, refreshes the table and raises the change
 * event.
 */
#include "frmSousEnsembleCco.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "G_Code.h"
#include "Prompts.h"
#include "StudyQueries.h"

#include <QBoxLayout>
#include <QPushButton>

namespace zetan {

// Built once, as a function-local static, and returned by reference. No field is zeroed on add,
// and PR_COUT holds the product's target cost.
const SubAssemblySheetConfig& costTargetSubAssemblySheet() {
    static const SubAssemblySheetConfig config{
        .sheetName = QStringLiteral("frmSousEnsembleCco"),
        .caption = QStringLiteral("Sous-ensembles CCO"),
        .product = &TdmdDatas::tblProduitCco,
        .subAssemblies = &TdmdDatas::tblSousEnsembleCco,
        .columns = {{QStringLiteral("SE_NOM"), QStringLiteral("Désignation")}},
        .zeroOnAdd = {},
        .targetCostField = QStringLiteral("PR_COUT"),
    };
    return config;
}

TfrmSousEnsembleCco::TfrmSousEnsembleCco(QWidget* parent)
    : TfrmSousEnsemble(costTargetSubAssemblySheet(), parent) {
    const QString caption = QStringLiteral("Reprendre les sous-ensembles du TAF");
    const QString hint = QStringLiteral(
        "Reprend les sous-ensembles de l'analyse de la valeur, avec leur coût industriel");
    btnReprendreTaf = new QPushButton(caption, this);
    btnReprendreTaf->setObjectName(QStringLiteral("btnReprendreTaf"));
    btnReprendreTaf->setToolTip(hint);
    btnReprendreTaf->setStatusTip(hint);
    btnReprendreTaf->setAccessibleName(caption);
    btnReprendreTaf->setAccessibleDescription(hint);
    connect(btnReprendreTaf, &QPushButton::clicked, this, [this] { btnReprendreTafClick(); });
    // The button goes into the base sheet's command list at stageCommandsIndex.
    listCommands->insertWidget(stageCommandsIndex, btnReprendreTaf);
}

void TfrmSousEnsembleCco::btnReprendreTafClick() {
    Dataset& se = dmdDatas().tblSousEnsembleCco;
    // Committing the grid's edits first moves typed text into the dataset, so the PostIfEditing
    // below sees it.
    dbgSousEnsemble->commitEdits();
    // A row being typed is stored first, so that a name typed there is matched too.
    if (!G_Code::PostIfEditing(se))
        return;
    const QList<StudyQueries::SubAssemblyRow> valeur =
        StudyQueries::subAssemblyRows(QStringLiteral("SousEnsemble"));
    if (valeur.isEmpty()) {
        prompts().message(QStringLiteral("L'analyse de la valeur n'a aucun sous-ensemble à "
                                         "reprendre."));
        return;
    }
    // The question is asked only when the list already has rows; an empty list is filled without
    // asking.
    if (!se.isEmpty() &&
        !prompts().question(
            QStringLiteral("La liste compte déjà %1 sous-ensemble(s). Reprendre les %2 "
                           "sous-ensemble(s) du TAF ?\nUn sous-ensemble du même nom prend le "
                           "coût de celui du TAF, les autres sont ajoutés à la suite ; aucun "
                           "n'est supprimé.")
                .arg(se.recordCount())
                .arg(valeur.size())))
        return;
    // The query does the merging; the rows read above serve only for the empty check and the count
    // in the question.
    if (!StudyQueries::takeOverValueSubAssemblies())
        return;         // told by the query, nothing written
    (void)se.refresh(); // a failure is reported; the file is already right
    // Raised after the refresh, with the table's name.
    emit dmdDatas().events.subAssembliesChanged(se.tableName());
}

} // namespace zetan
