/*
 * Implements the "Ajout critère" dialog. The function selector lists the study's functions with
 * each key kept under kKeyRole beside its displayed number. "Valider" first writes a Critere row,
 * then a FamilleCritere row linking it, each inside its own FailureScope. A failed criterion
 * cancels its insert, writes no link and leaves the dialog open. A failed link keeps the stored
 * criterion and still accepts. addedCriterion gives the new key once the dialog is accepted.
 */
#include "frmAjoutCritere.h"

#include "Datas_dmd.h"
#include "FailureScope.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zetan {

namespace {
// The function's key is stored apart from the shown number; fonction() and selectFunction read and
// match it under this role.
constexpr int kKeyRole = Qt::UserRole + 1;
}

TfrmAjoutCritere::TfrmAjoutCritere(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAjoutCritere"));
    setWindowTitle(QStringLiteral("Ajout critère"));

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    layout->addLayout(fields);

    // The selector shows the number; its list shows the number and the wording.
    auto* functions = new QStandardItemModel(0, 2, this);
    // One row per function: column 0 holds the number with the key, column 1 holds the wording.
    for (const StudyQueries::StudyFunction& f : StudyQueries::functionsByNumber()) {
        auto* number = new QStandardItem(QString::number(f.number));
        number->setData(f.key, kKeyRole);
        functions->appendRow({number, new QStandardItem(f.name)});
    }
    cbxFonction = new QComboBox(this);
    cbxFonction->setObjectName(QStringLiteral("cbxFonction"));
    cbxFonction->setAccessibleName(QStringLiteral("Fonction"));
    // A table as the pop-up shows both columns, while the closed selector shows only column 0.
    auto* list = new QTableView(cbxFonction);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setShowGrid(false);
    list->horizontalHeader()->setStretchLastSection(true);
    list->setMinimumWidth(420);
    cbxFonction->setModel(functions);
    cbxFonction->setView(list);
    // Sized after the model is set, so the number column fits its content.
    list->resizeColumnToContents(0);
    // Starts with nothing chosen: fonction() returns 0 and "Valider" refuses until a function is
    // picked.
    cbxFonction->setCurrentIndex(-1);
    auto* fonctionLabel = new QLabel(QStringLiteral("Fonction :"), this);
    fonctionLabel->setBuddy(cbxFonction);
    fields->addWidget(fonctionLabel, 0, 0);
    fields->addWidget(cbxFonction, 0, 1);

    lblNomFonction = new QLabel(this);
    lblNomFonction->setObjectName(QStringLiteral("lblNomFonction"));
    lblNomFonction->setStyleSheet(QStringLiteral("color: green;"));
    lblNomFonction->setWordWrap(true);
    lblNomFonction->setVisible(false);
    fields->addWidget(lblNomFonction, 1, 1);
    // Each change of choice shows or hides the wording under the selector.
    connect(cbxFonction, &QComboBox::currentIndexChanged, this,
            &TfrmAjoutCritere::showFunctionName);

    // Builds one labelled edit on a grid row, limited to the length of the Critere column it
    // fills.
    auto addEdit = [&](int row, const QString& caption, const QString& name,
                       const QString& column) {
        auto* label = new QLabel(caption + QStringLiteral(" :"), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAccessibleName(caption);
        edit->setMaxLength(schema::fieldMaxLength(QStringLiteral("Critere"), column));
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        return edit;
    };
    edtDesignation = addEdit(2, QStringLiteral("Désignation"), QStringLiteral("edtDesignation"),
                             QStringLiteral("CR_NOM"));
    edtNiveau = addEdit(3, QStringLiteral("Niveau"), QStringLiteral("edtNiveau"),
                        QStringLiteral("CR_NIVEAU"));

    cbxFlexibilite = new QComboBox(this);
    cbxFlexibilite->setObjectName(QStringLiteral("cbxFlexibilite"));
    cbxFlexibilite->setAccessibleName(QStringLiteral("Flexibilité"));
    // The item's index equals its value, which is why "Valider" stores currentIndex() as
    // CR_FLEXIBILITE.
    cbxFlexibilite->addItems(
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    cbxFlexibilite->setCurrentIndex(0);
    auto* flexLabel = new QLabel(QStringLiteral("Flexibilité :"), this);
    flexLabel->setBuddy(cbxFlexibilite);
    fields->addWidget(flexLabel, 4, 0);
    fields->addWidget(cbxFlexibilite, 4, 1, Qt::AlignLeft);
    fields->setColumnMinimumWidth(1, 360);

    SheetButtons buttons(this, layout);
    buttons.stretch();
    btnValider = buttons.addValidate([this] { btnValiderClick(); });
    btnValider->setDefault(true);
    btnAnnuler = buttons.addCancel([this] { btnAnnulerClick(); });
    // The dialog keeps the size of its content and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

qint64 TfrmAjoutCritere::fonction() const {
    const int row = cbxFonction->currentIndex();
    // An index of -1, nothing chosen, gives 0.
    if (row < 0)
        return 0;
    return cbxFonction->model()->index(row, 0).data(kKeyRole).toLongLong();
}

void TfrmAjoutCritere::selectFunction(qint64 key) {
    const QAbstractItemModel* model = cbxFonction->model();
    // Linear search on the stored keys; any key not found, not only -1, leaves nothing chosen,
    // which also hides the wording.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(kKeyRole).toLongLong() == key) {
            cbxFonction->setCurrentIndex(row);
            return;
        }
    }
    cbxFonction->setCurrentIndex(-1);
}

void TfrmAjoutCritere::showFunctionName() {
    const int row = cbxFonction->currentIndex();
    // chosen rests on the key, so the wording comes from column 1 of the same row only when a
    // function is selected.
    const bool chosen = fonction() > 0;
    lblNomFonction->setText(chosen ? cbxFonction->model()->index(row, 1).data().toString()
                                   : QString());
    lblNomFonction->setVisible(chosen);
}

void TfrmAjoutCritere::btnValiderClick() {
    const qint64 key = fonction();
    if (key <= 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner une fonction !"));
        cbxFonction->setFocus();
        return;
    }
    TdmdDatas& d = dmdDatas();
    Dataset& criteria = d.tblCritere;
    Dataset& links = d.tblFamilleCritere;
    QString reasons;
    bool stored = false;
    {
        FailureScope failures;
        // The criteria table follows the function, so the new row stays in view.
        const bool located = d.tblFonction.locate(QStringLiteral("FE_COMPTEUR"), key);
        stored =
            located && criteria.append() && criteria.setValue(QStringLiteral("CR_FONCTION"), key) &&
            criteria.setValue(QStringLiteral("CR_NOM"), edtDesignation->text()) &&
            criteria.setValue(QStringLiteral("CR_NIVEAU"), edtNiveau->text()) &&
            criteria.setValue(QStringLiteral("CR_FLEXIBILITE"), cbxFlexibilite->currentIndex()) &&
            criteria.post();
        if (!stored) {
            // Only a half-filled insert is cancelled, so a failed post does not leave a new row
            // pending in the table.
            if (criteria.state() == Dataset::State::Insert)
                criteria.cancel();
            reasons = failures.text();
            // A missing function reports no failure of its own, so it gets this text.
            if (!located && reasons.isEmpty())
                reasons = QStringLiteral("La fonction choisie n'existe plus.");
        }
    }
    if (!stored) {
        // Nothing was written: the user may try again or cancel.
        prompts().error(QStringLiteral("Le critère n'a pas été enregistré.\n\n") + reasons);
        return;
    }
    // The new key is read from the posted row; the link below refers to it.
    ajoute = criteria.value(QStringLiteral("CR_COMPTEUR")).toLongLong();

    {
        FailureScope failures;
        const bool linked =
            links.append() && links.setValue(QStringLiteral("FC_CRITERE"), ajoute) && links.post();
        if (!linked) {
            if (links.state() == Dataset::State::Insert)
                links.cancel();
            reasons = failures.text();
        }
    }
    // reasons is still empty here unless the link block filled it, since it was set only on the
    // failed path above.
    if (!reasons.isEmpty()) {
        // The criterion is stored; without its link it is listed among the criteria
        // without family, from where it can be added again.
        prompts().error(QStringLiteral("Le critère a été enregistré mais n'a pas pu être "
                                       "ajouté à la famille.\n\n") +
                        reasons);
    }
    // The dialog is accepted even when the link failed, with addedCriterion already set.
    accept();
}

void TfrmAjoutCritere::btnAnnulerClick() {
    reject();
}

} // namespace zetan
