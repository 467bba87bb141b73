/*
 * A sheet for the criteria of the study: the functions on the left, the criteria dataset on the
 * right with level and flexibility, and a bold label showing the current function's FE_NOM. Adding
 * a criterion writes the current function's FE_COMPTEUR into CR_FONCTION and posts the row before
 * opening it for typing. Deleting and attaching go through StudyQueries, then refresh the datasets
 * that show criteria and emit criteriaChanged, which the families sheet listens to. Each action
 * first commits the grid's open cell editor, so typed text reaches the dataset before it is posted
 * or dropped.
 */
#include "frmCritere.h"

#include "DataGrid.h"
#include "Datas_dmd.h"
#include "FonctionLien.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zetan {

namespace {

// The flexibility cell offers the classes 0 to 3 only.
class FlexibilityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The combo's item index is the flexibility class itself, so the four items must stay in order
    // 0 to 3; setEditorData and setModelData both rely on that.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setAccessibleName(QStringLiteral("Flexibilité"));
        box->addItems(
            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // A stored value outside 0..3 is clamped for display: 7 shows as 3 and -1 as 0. The field
        // itself only changes when the editor commits.
        box->setCurrentIndex(std::clamp(index.data(Qt::EditRole).toInt(), 0, 3));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Writes the index as an int, not the item text.
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex(), Qt::EditRole);
    }
};

} // namespace

TfrmCritere::TfrmCritere(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmCritere"));
    setWindowTitle(QStringLiteral("Critères"));
    TdmdDatas& d = dmdDatas();

    // Orders the function list by FE_NUMERO and starts on its first row, so the label and Ajouter
    // have a current function from the start.
    TdmdDatas::setIndexName(d.tblFonction, QStringLiteral("IDX_NUMERO"));
    d.tblFonction.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Critères par fonction"), this));
    lblFonction = new QLabel(this);
    lblFonction->setObjectName(QStringLiteral("lblFonction"));
    QFont bold = lblFonction->font();
    bold.setBold(true);
    lblFonction->setFont(bold);
    lblFonction->setWordWrap(true);
    layout->addWidget(lblFonction);

    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    dbgFonction = new DataGrid(&d.tblFonction, this);
    dbgFonction->setObjectName(QStringLiteral("dbgFonction"));
    dbgFonction->setAccessibleName(QStringLiteral("Fonctions"));
    dbgFonction->tableModel()->setColumns(
        {{QStringLiteral("FE_NUMERO"), QStringLiteral("Fonction"), true}});
    // The function list is only for choosing: both its model and its view refuse edits.
    dbgFonction->tableModel()->setReadOnly(true);
    dbgFonction->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFonction->setFixedWidth(110);
    columns->addWidget(dbgFonction);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    right->addWidget(new TitleBand(QStringLiteral("Critères"), this));
    dbgCritere = new DataGrid(&d.tblCritere, this);
    dbgCritere->setObjectName(QStringLiteral("dbgCritere"));
    dbgCritere->setAccessibleName(QStringLiteral("Critères"));
    dbgCritere->tableModel()->setColumns(
        {{QStringLiteral("CR_NOM"), QStringLiteral("Désignation")},
         {QStringLiteral("CR_NIVEAU"), QStringLiteral("Niveau")},
         {QStringLiteral("CR_FLEXIBILITE"), QStringLiteral("Flexibilité")}});
    // Column 2 is CR_FLEXIBILITE, third in the setColumns list above; reordering those columns
    // means moving this index and the header sizes below too.
    dbgCritere->setItemDelegateForColumn(2, new FlexibilityDelegate(dbgCritere));
    QHeaderView* header = dbgCritere->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 80);
    right->addWidget(dbgCritere, 1);
    navCritere = new Navigator(&d.tblCritere, this);
    // There are no Insert or Delete buttons, so criteria are added and removed only through the
    // sheet buttons below.
    navCritere->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                  Navigator::Last | Navigator::Post);
    right->addWidget(navCritere);

    SheetButtons buttons(this, layout);
    buttons.add(QStringLiteral("Ajouter"),
                QStringLiteral("Ajoute un nouveau critère à la fonction sélectionnée"),
                [this] { btnAjouterClick(); });
    buttons.add(QStringLiteral("Supprimer"), QStringLiteral("Supprime le critère sélectionné"),
                [this] { btnSupprimerClick(); });
    buttons.add(QStringLiteral("Rattacher les critères sans fonction"),
                QStringLiteral("Rattache à la fonction sélectionnée les critères qui n'ont plus "
                               "de fonction"),
                [this] { btnRattacherClick(); });
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });

    // currentChanged follows a move to another function and dataChanged follows edits to the
    // table; the direct call fills the label before either signal fires.
    connect(&d.tblFonction, &Dataset::currentChanged, this, &TfrmCritere::showFunctionName);
    connect(&d.tblFonction, &Dataset::dataChanged, this, &TfrmCritere::showFunctionName);
    showFunctionName();
}

void TfrmCritere::showFunctionName() {
    lblFonction->setText(dmdDatas().tblFonction.value(QStringLiteral("FE_NOM")).toString());
}

void TfrmCritere::btnAjouterClick() {
    TdmdDatas& d = dmdDatas();
    // Commits a cell still being typed in the previous row before the new row starts.
    dbgCritere->commitEdits();
    // A criterion of no function would be shown nowhere.
    if (d.tblFonction.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez sélectionner une fonction !"));
        return;
    }
    Dataset& criteria = d.tblCritere;
    // Append, link and post are chained, and the first failure stops the chain. A row left in
    // Insert state is cancelled, so no unlinked, half-made criterion stays in the grid.
    if (!criteria.append(this) ||
        !criteria.setValue(QStringLiteral("CR_FONCTION"),
                           d.tblFonction.value(QStringLiteral("FE_COMPTEUR")), this) ||
        !criteria.post()) {
        if (criteria.state() == Dataset::State::Insert)
            criteria.cancel();
        return;
    }
    // Stored at once, then open for typing in the grid.
    if (!criteria.edit(this))
        return;
    dbgCritere->setFocus();
    // Opens the editor on column 0 (CR_NOM), using the dataset's current index as the model row.
    dbgCritere->edit(dbgCritere->model()->index(criteria.currentIndex(), 0));
}

void TfrmCritere::btnSupprimerClick() {
    TdmdDatas& d = dmdDatas();
    Dataset& criteria = d.tblCritere;
    if (criteria.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        return;
    // What is being typed in the row goes with it.
    dbgCritere->commitEdits();
    // Read before cancel: a row never posted is in Insert state, and cancel alone removes it. For
    // a stored row, cancel drops the pending typing, so CR_COMPTEUR below is read from the stored
    // row.
    const bool stored = criteria.state() != Dataset::State::Insert;
    criteria.cancel();
    if (!stored)
        return;
    // Its family links go with it, so that no family counts a criterion that is gone.
    if (!StudyQueries::deleteCriteria({criteria.value(QStringLiteral("CR_COMPTEUR")).toLongLong()}))
        return;
    // The second criteria view and the family links also show this criterion, so they are reloaded
    // along with the main view.
    for (Dataset* shown : {&d.tblCritere, &d.tblListeCritere, &d.tblFamilleCritere})
        (void)shown->refresh(); // a failure is reported; the file is already right
    // Listeners such as the families sheet rebuild their lists of criteria without a family.
    emit d.events.criteriaChanged();
}

void TfrmCritere::btnRattacherClick() {
    TdmdDatas& d = dmdDatas();
    dbgCritere->commitEdits();
    // A criterion being edited is posted first; if that post fails, nothing is attached.
    if (!G_Code::PostIfEditing(d.tblCritere))
        return;
    if (d.tblFonction.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez sélectionner une fonction !"));
        return;
    }
    // An empty optional means the count could not be read, and the method stops without a message
    // of its own.
    const std::optional<int> count = StudyQueries::criteriaWithoutFunctionCount();
    if (!count)
        return;
    if (*count == 0) {
        prompts().message(QStringLiteral("Tous les critères ont leur fonction."));
        return;
    }
    const QString code =
        FonctionLien::nomFonction(d.tblFonction.value(QStringLiteral("FE_NUMERO")).toInt());
    // The placeholders are filled in order: a count of 4 with code C gives "Rattacher les 4
    // critères sans fonction à la fonction C ?". A count of 1 uses the singular text, whose only
    // placeholder takes the code.
    const QString question =
        *count == 1
            ? QStringLiteral("Rattacher le critère sans fonction à la fonction %1 ?").arg(code)
            : QStringLiteral("Rattacher les %1 critères sans fonction à la fonction %2 ?")
                  .arg(*count)
                  .arg(code);
    if (!prompts().question(question))
        return;
    // Uses FE_COMPTEUR, the same key that Ajouter writes into CR_FONCTION.
    if (!StudyQueries::attachCriteriaWithoutFunction(
            d.tblFonction.value(QStringLiteral("FE_COMPTEUR")).toLongLong()))
        return;
    (void)d.tblCritere.refresh(); // a failure is reported; the file is already right
    emit d.events.criteriaChanged();
}

bool TfrmCritere::hasUnsavedChanges() const {
    // Counts both a pending dataset edit and a cell editor that is open but not yet committed to
    // the dataset.
    return dmdDatas().tblCritere.isEditing() || (dbgCritere && dbgCritere->isEditingCell());
}

// Commits the cell and posts any pending criterion. It emits criteriaChanged even when nothing was
// pending, and returns false only when the post fails.
bool TfrmCritere::saveChanges() {
    dbgCritere->commitEdits();
    if (!G_Code::PostIfEditing(dmdDatas().tblCritere))
        return false;
    emit dmdDatas().events.criteriaChanged();
    return true;
}

void TfrmCritere::btnEnregistrerClick() {
    save();
}

void TfrmCritere::btnValiderClick() {
    validate();
}

void TfrmCritere::btnAnnulerClick() {
    // Drops only the pending criterion edit; the function table is never edited here.
    dmdDatas().tblCritere.cancel(this);
    closeSheet();
}

// The sheet has no state of its own to release on close.
void TfrmCritere::formClose() {}

} // namespace zetan
