/*
 * Builds the sub-assembly sheet: a product row (name, an optional target cost, two pictures) above
 * a grid of that product's sub-assemblies. Both datasets live in the shared data module and are
 * reached through the member pointers of a SubAssemblySheetConfig, so one class serves each stage.
 * Edits go straight into those shared datasets. Ajouter, Supprimer and the up/down buttons change
 * rows and then emit subAssembliesChanged so that other grids follow. Saving commits the grid's
 * open editor and posts the sub-assemblies before the product; Annuler cancels both and closes the
 * sheet.
 */
#include "frmSousEnsemble.h"

#include "AppIcons.h"
#include "DataGrid.h"
#include "Datas_dmd.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "Navigator.h"
#include "NumberFormat.h"
#include "PictureView.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {

// The product's two picture fields, indexed by the tab number (0 or 1) that the image buttons pass
// in.
const QString PictureFields[2] = {QStringLiteral("PR_IMG1"), QStringLiteral("PR_IMG2")};

// The hint serves both as tooltip and as accessible name, since the button shows only an icon.
QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setIcon(themeIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

// Lists every format QImageReader can read as a dialog filter; formats "png" and "jpg" would give
// "Images (*.png *.jpg)".
QString pictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// Leaving an emptied edit puts 0 back.
class ZeroWhenLeft : public QObject {
public:
    using QObject::QObject;

protected:
    // Hands the edit to G_Code::ZeroIfBlank on focus-out. The event is not consumed, so the edit
    // still handles its own focus-out.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            G_Code::ZeroIfBlank(qobject_cast<QLineEdit*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// A currency field typed with a point or a comma; an empty edit leaves it null.
void bindCostEdit(QLineEdit* edit, Dataset* dataset, const QString& field) {
    // Accepts an optional minus, digits, then at most one point or comma with more digits. "-",
    // "12." and "3,5" can be typed; "1.2.3" cannot.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), edit));
    // Runs when the field's value reaches the edit. The text is rewritten only when it no longer
    // stands for that value.
    auto* link = new FieldLink(dataset, field, edit, [edit](const QVariant& v) {
        // What is being typed ("12." or "-") stays while it means the field's value.
        const std::optional<double> typed = fr::parseNumber(edit->text());
        const std::optional<double> value =
            v.isNull() ? std::nullopt : fr::parseNumber(fr::exact(v.toDouble()));
        // Field 12 with "12." typed gives typed 12 == value 12, so the text stays. Field 12.5 with
        // "12" typed is rewritten to "12.5" (or "12,5", as fr::exact writes it). A null field
        // keeps "" or "-" but clears "5".
        if (v.isNull() ? !typed : typed && typed == value)
            return;
        edit->setText(v.isNull() ? QString() : fr::exact(v.toDouble(), 0, fr::Grouping::None));
    });
    // Each keystroke writes the parsed number to the field. Text that is not yet a number writes
    // null, so the field never holds a half-typed value.
    QObject::connect(edit, &QLineEdit::textEdited, link, [link](const QString& text) {
        const std::optional<double> value = fr::parseNumber(text);
        link->write(value ? QVariant(*value) : QVariant()); // "-" or "" alone: no value yet
    });
    // The filter is parented to the edit and is deleted with it.
    edit->installEventFilter(new ZeroWhenLeft(edit));
}

} // namespace

// The value-analysis stage: a name and two money columns, both costs set to 0 by Ajouter, and no
// target-cost field, so no "Coût :" edit. The static is built once; the sheet keeps only a
// reference to it, which the static outlives.
const SubAssemblySheetConfig& valueSubAssemblySheet() {
    static const SubAssemblySheetConfig config{
        .sheetName = QStringLiteral("frmSousEnsemble"),
        .caption = QStringLiteral("Sous-ensembles"),
        .product = &TdmdDatas::tblProduit,
        .subAssemblies = &TdmdDatas::tblSousEnsemble,
        .columns = {{QStringLiteral("SE_NOM"), QStringLiteral("Désignation")},
                    {QStringLiteral("SE_COUT_PROTO"), QStringLiteral("Coût prototype"), false,
                     DatasetTableModel::Kind::Money},
                    {QStringLiteral("SE_COUT"), QStringLiteral("Coût industriel"), false,
                     DatasetTableModel::Kind::Money}},
        .zeroOnAdd = {QStringLiteral("SE_COUT"), QStringLiteral("SE_COUT_PROTO")},
        .targetCostField = {},
    };
    return config;
}

TfrmSousEnsemble::TfrmSousEnsemble(QWidget* parent)
    : TfrmSousEnsemble(valueSubAssemblySheet(), parent) {}

// The sheet holds config by reference, so a caller's config must outlive the sheet.
TfrmSousEnsemble::TfrmSousEnsemble(const SubAssemblySheetConfig& config, QWidget* parent)
    : Sheet(parent), config(config) {
    setObjectName(config.sheetName);
    setWindowTitle(config.caption);
    Dataset& product = produit();

    // The single product comes into existence when the user saves.
    if (product.isActive() && product.isEmpty()) {
        // A refusal is reported; saving tries again.
        if (product.append() && !config.targetCostField.isEmpty())
            product.setValue(config.targetCostField, 0);
    } else {
        // An existing product row is made current; an inactive table also ends up here.
        product.first();
    }
    // The order stays for every user of the table, the cost tables' generator among them.
    TdmdDatas::setIndexName(sousEnsembles(), QStringLiteral("IDX_NUMERO"));
    // The current row is reset to the first one in the new order.
    sousEnsembles().first();

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter, 1);

    auto* haut = new QWidget(splitter);
    auto* hautLayout = new QVBoxLayout(haut);
    hautLayout->setContentsMargins(0, 0, 0, 0);
    auto* ligneProduit = new QHBoxLayout;
    hautLayout->addLayout(ligneProduit);
    auto* label = new QLabel(QStringLiteral("Produit :"), haut);
    edtProduit = new QLineEdit(haut);
    edtProduit->setObjectName(QStringLiteral("edtProduit"));
    edtProduit->setAccessibleName(QStringLiteral("Produit"));
    edtProduit->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Produit"), QStringLiteral("PR_NOM")));
    label->setBuddy(edtProduit);
    bindLineEdit(edtProduit, &product, QStringLiteral("PR_NOM"));
    ligneProduit->addWidget(label);
    ligneProduit->addWidget(edtProduit, 1);
    // The target-cost edit exists only when the config names a field; edtCout stays null
    // otherwise.
    if (!config.targetCostField.isEmpty()) {
        auto* labelCout = new QLabel(QStringLiteral("Coût :"), haut);
        edtCout = new QLineEdit(haut);
        edtCout->setObjectName(QStringLiteral("edtCout"));
        edtCout->setAccessibleName(QStringLiteral("Coût"));
        edtCout->setAlignment(Qt::AlignRight);
        edtCout->setMaximumWidth(140);
        labelCout->setBuddy(edtCout);
        bindCostEdit(edtCout, &product, config.targetCostField);
        ligneProduit->addWidget(labelCout);
        ligneProduit->addWidget(edtCout);
    }

    tabImages = new QTabWidget(haut);
    tabImages->setObjectName(QStringLiteral("tabImages"));
    tabImages->setAccessibleName(QStringLiteral("Images du produit"));
    for (int tab = 0; tab < 2; ++tab) {
        auto* page = new QWidget(tabImages);
        auto* pageLayout = new QHBoxLayout(page);
        imgProduit[tab] = new PictureView(page);
        imgProduit[tab]->setObjectName(QStringLiteral("imgProduit%1").arg(tab + 1));
        imgProduit[tab]->setAccessibleName(QStringLiteral("Image %1").arg(tab + 1));
        PictureView* view = imgProduit[tab];
        // The link repaints the view with the field's bytes whenever the product row's value
        // changes; the view owns the link.
        new FieldLink(&product, PictureFields[tab], view,
                      [view](const QVariant& v) { view->setPicture(v.toByteArray()); });
        pageLayout->addWidget(view, 1);
        auto* boutons = new QVBoxLayout;
        QToolButton* ajoute =
            iconButton(page, QStringLiteral("list-add"), QStringLiteral("Ajoute une image"));
        ajoute->setObjectName(QStringLiteral("btnAjouteImage%1").arg(tab + 1));
        // The tab is captured by value, so each button keeps its own picture index.
        connect(ajoute, &QToolButton::clicked, this, [this, tab] { btnAjouteImageClick(tab); });
        QToolButton* supprime =
            iconButton(page, QStringLiteral("list-remove"), QStringLiteral("Supprime l'image"));
        supprime->setObjectName(QStringLiteral("btnSupprimeImage%1").arg(tab + 1));
        connect(supprime, &QToolButton::clicked, this, [this, tab] { btnSupprimeImageClick(tab); });
        boutons->addWidget(ajoute);
        boutons->addWidget(supprime);
        boutons->addStretch();
        pageLayout->addLayout(boutons);
        tabImages->addTab(page, QStringLiteral("Image %1").arg(tab + 1));
    }
    hautLayout->addWidget(tabImages, 1);

    auto* bas = new QWidget(splitter);
    auto* basLayout = new QVBoxLayout(bas);
    basLayout->setContentsMargins(0, 0, 0, 0);
    basLayout->addWidget(new TitleBand(QStringLiteral("Liste des sous-ensembles"), bas));
    dbgSousEnsemble = new DataGrid(&sousEnsembles(), bas);
    dbgSousEnsemble->setObjectName(QStringLiteral("dbgSousEnsemble"));
    dbgSousEnsemble->setAccessibleName(QStringLiteral("Liste des sous-ensembles"));
    dbgSousEnsemble->tableModel()->setColumns(config.columns);
    dbgSousEnsemble->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    basLayout->addWidget(dbgSousEnsemble, 1);
    lblMessage = new QLabel(bas);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAccessibleName(QStringLiteral("Message de saisie"));
    lblMessage->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    // A refused input shows its reason in red; the next accepted change clears it.
    connect(dbgSousEnsemble->tableModel(), &DatasetTableModel::inputRefused, lblMessage,
            &QLabel::setText);
    connect(dbgSousEnsemble->tableModel(), &QAbstractItemModel::dataChanged, lblMessage,
            &QLabel::clear);
    basLayout->addWidget(lblMessage);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    SheetButtons buttons(this, layout);
    navSousEnsemble = new Navigator(&sousEnsembles(), this);
    // Insert and Delete are left out: Ajouter numbers new rows, and Supprimer deletes stored rows
    // through a query.
    navSousEnsemble->setVisibleButtons(Navigator::First | Navigator::Prior | Navigator::Next |
                                       Navigator::Last | Navigator::Post);
    buttons.layout()->addWidget(navSousEnsemble);
    QToolButton* haut_ =
        iconButton(this, QStringLiteral("go-up"), QStringLiteral("Déplace la ligne vers le haut"));
    connect(haut_, &QToolButton::clicked, this, [this] { btnHautClick(); });
    QToolButton* bas_ =
        iconButton(this, QStringLiteral("go-down"), QStringLiteral("Déplace la ligne vers le bas"));
    connect(bas_, &QToolButton::clicked, this, [this] { btnBasClick(); });
    buttons.layout()->addWidget(haut_);
    buttons.layout()->addWidget(bas_);
    buttons.add(QStringLiteral("Ajouter"), QStringLiteral("Ajoute un nouvel enregistrement"),
                [this] { btnAjouterClick(); });
    buttons.add(QStringLiteral("Supprimer"),
                QStringLiteral("Supprime l'enregistrement sélectionné"),
                [this] { btnSupprimerClick(); });
    // Records the insertion point of a stage's own commands: after Supprimer, before the stretch
    // that pushes save, validate and cancel to the right.
    listCommands = buttons.layout();
    stageCommandsIndex = listCommands->count();
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
    // Escape anywhere inside the sheet acts as Annuler.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { btnAnnulerClick(); });
}

// Resolves the configured member pointer on the shared data module; sousEnsembles() does the same
// for the sub-assemblies.
Dataset& TfrmSousEnsemble::produit() const {
    return dmdDatas().*config.product;
}

Dataset& TfrmSousEnsemble::sousEnsembles() const {
    return dmdDatas().*config.subAssemblies;
}

void TfrmSousEnsemble::btnAjouterClick() {
    Dataset& se = sousEnsembles();
    dbgSousEnsemble->commitEdits();
    // The pending row is posted first, so that its number counts in the highest.
    if (!G_Code::PostIfEditing(se))
        return;
    // No row is added when the number query fails or append is refused.
    const std::optional<int> numero = StudyQueries::nextSubAssemblyNumber(se.tableName());
    if (!numero || !se.append())
        return;
    for (const QString& field : config.zeroOnAdd)
        se.setValue(field, 0);
    se.setValue(QStringLiteral("SE_NUMERO"), *numero);
    dbgSousEnsemble->setFocus();
    // Opens the new row's name cell for typing straight away.
    dbgSousEnsemble->edit(dbgSousEnsemble->model()->index(se.currentIndex(), 0));
}

void TfrmSousEnsemble::btnSupprimerClick() {
    Dataset& se = sousEnsembles();
    if (se.isEmpty())
        return;
    if (!prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        return;
    // What is being typed in the row goes with it.
    dbgSousEnsemble->commitEdits();
    // A row still in Insert state was never stored, so cancelling it is the whole deletion.
    const bool stored = se.state() != Dataset::State::Insert;
    // After the cancel, SE_COMPTEUR is read from the stored row rather than from the edit buffer,
    // and the query deletes that row.
    se.cancel();
    if (!stored)
        return;
    if (!StudyQueries::deleteSubAssembly(se.tableName(),
                                         se.value(QStringLiteral("SE_COMPTEUR")).toLongLong()))
        return;
    (void)se.refresh(); // a failure is reported; the file is already right
    // The grids that hold it learn it from what they recorded.
    emit dmdDatas().events.subAssembliesChanged(se.tableName());
}

void TfrmSousEnsemble::btnHautClick() {
    dbgSousEnsemble->commitEdits();
    // Moves the current row within the SE_NUMERO order by its counter; listeners are told even
    // when no move happens.
    G_Code::MoveNumberedRowUp(sousEnsembles(), QStringLiteral("SE_COMPTEUR"),
                              QStringLiteral("SE_NUMERO"));
    emit dmdDatas().events.subAssembliesChanged(sousEnsembles().tableName());
}

void TfrmSousEnsemble::btnBasClick() {
    dbgSousEnsemble->commitEdits();
    G_Code::MoveNumberedRowDown(sousEnsembles(), QStringLiteral("SE_COMPTEUR"),
                                QStringLiteral("SE_NUMERO"));
    emit dmdDatas().events.subAssembliesChanged(sousEnsembles().tableName());
}

void TfrmSousEnsemble::btnAjouteImageClick(int tab) {
    const auto file = prompts().openFileName(QStringLiteral("Ajoute une image"),
                                             G_Code::DocumentsFolder, pictureFilter());
    if (!file)
        return;
    // An unreadable file gives empty bytes and falls into the same error as a file that does not
    // decode.
    QFile in(*file);
    const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    QImage check;
    // The bytes are only test-decoded. The file's own bytes are what gets stored, not a re-encoded
    // image.
    if (bytes.isEmpty() || !check.loadFromData(bytes)) {
        prompts().error(QStringLiteral("Le fichier %1 n'est pas une image lisible.").arg(*file));
        return;
    }
    // Stored as chosen when the product row is posted.
    produit().setValue(PictureFields[tab], bytes);
}

void TfrmSousEnsemble::btnSupprimeImageClick(int tab) {
    if (!prompts().question(QStringLiteral("Voulez-vous réellement supprimer l'image ?")))
        return;
    // Null clears the picture through the same FieldLink that shows it.
    produit().setValue(PictureFields[tab], QVariant());
}

// An open cell editor counts as unsaved even before it reaches the dataset. The null check covers
// a call before the grid exists.
bool TfrmSousEnsemble::hasUnsavedChanges() const {
    return sousEnsembles().isEditing() || produit().isEditing() ||
           (dbgSousEnsemble && dbgSousEnsemble->isEditingCell());
}

bool TfrmSousEnsemble::saveChanges() {
    dbgSousEnsemble->commitEdits();
    // The first failed post stops the save, so the product is not posted when the sub-assemblies
    // fail.
    if (!G_Code::PostIfEditing(sousEnsembles()) || !G_Code::PostIfEditing(produit()))
        return false;
    emit dmdDatas().events.subAssembliesChanged(sousEnsembles().tableName());
    return true;
}

void TfrmSousEnsemble::btnEnregistrerClick() {
    save();
}

void TfrmSousEnsemble::btnValiderClick() {
    validate();
}

void TfrmSousEnsemble::btnAnnulerClick() {
    // Unsaved edits are dropped rather than left pending in the shared tables.
    sousEnsembles().cancel();
    produit().cancel();
    closeSheet();
}

} // namespace zetan
