#include "frmSousEnsemble.h"

#include "AppIcons.h"
#include "DataGrid.h"
#include "Datas_dmd.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "Navigator.h"
#include "PictureView.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {

const QString PictureFields[2] = {QStringLiteral("PR_IMG1"), QStringLiteral("PR_IMG2")};

QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setIcon(themeIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

QString pictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

TfrmSousEnsemble::TfrmSousEnsemble(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmSousEnsemble"));
    setWindowTitle(QStringLiteral("Sous-ensembles"));
    TdmdDatas& d = dmdDatas();

    // The single product comes into existence when the user saves.
    if (d.tblProduit.isActive() && d.tblProduit.isEmpty())
        (void)d.tblProduit.append(); // a refusal is reported; saving tries again
    else
        d.tblProduit.first();
    // The order stays for every user of the table, the cost tables' generator among them.
    TdmdDatas::setIndexName(d.tblSousEnsemble, QStringLiteral("IDX_NUMERO"));
    d.tblSousEnsemble.first();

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
    edtProduit->setMaxLength(250);
    label->setBuddy(edtProduit);
    bindLineEdit(edtProduit, &d.tblProduit, QStringLiteral("PR_NOM"));
    ligneProduit->addWidget(label);
    ligneProduit->addWidget(edtProduit, 1);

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
        new FieldLink(&d.tblProduit, PictureFields[tab], view,
                      [view](const QVariant& v) { view->setPicture(v.toByteArray()); });
        pageLayout->addWidget(view, 1);
        auto* boutons = new QVBoxLayout;
        QToolButton* ajoute =
            iconButton(page, QStringLiteral("list-add"), QStringLiteral("Ajoute une image"));
        ajoute->setObjectName(QStringLiteral("btnAjouteImage%1").arg(tab + 1));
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
    dbgSousEnsemble = new DataGrid(&d.tblSousEnsemble, bas);
    dbgSousEnsemble->setObjectName(QStringLiteral("dbgSousEnsemble"));
    dbgSousEnsemble->setAccessibleName(QStringLiteral("Liste des sous-ensembles"));
    dbgSousEnsemble->tableModel()->setColumns(
        {{QStringLiteral("SE_NOM"), QStringLiteral("Désignation")},
         {QStringLiteral("SE_COUT_PROTO"), QStringLiteral("Coût prototype")},
         {QStringLiteral("SE_COUT"), QStringLiteral("Coût industriel")}});
    dbgSousEnsemble->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    basLayout->addWidget(dbgSousEnsemble, 1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    SheetButtons buttons(this, layout);
    navSousEnsemble = new Navigator(&d.tblSousEnsemble, this);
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
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { btnAnnulerClick(); });
}

void TfrmSousEnsemble::btnAjouterClick() {
    Dataset& se = dmdDatas().tblSousEnsemble;
    dbgSousEnsemble->commitEdits();
    // The pending row is posted first, so that its number counts in the highest.
    if (!G_Code::PostIfEditing(se))
        return;
    const std::optional<int> numero = StudyQueries::nextSubAssemblyNumber();
    if (!numero || !se.append())
        return;
    se.setValue(QStringLiteral("SE_COUT"), 0);
    se.setValue(QStringLiteral("SE_COUT_PROTO"), 0);
    se.setValue(QStringLiteral("SE_NUMERO"), *numero);
    dbgSousEnsemble->setFocus();
    dbgSousEnsemble->edit(dbgSousEnsemble->model()->index(se.currentIndex(), 0));
}

void TfrmSousEnsemble::btnSupprimerClick() {
    Dataset& se = dmdDatas().tblSousEnsemble;
    if (se.isEmpty())
        return;
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer l'enregistrement ?")))
        (void)se.remove(); // a refusal is reported and the row stays
}

void TfrmSousEnsemble::btnHautClick() {
    dbgSousEnsemble->commitEdits();
    G_Code::MoveNumberedRowUp(dmdDatas().tblSousEnsemble, QStringLiteral("SE_COMPTEUR"),
                              QStringLiteral("SE_NUMERO"));
}

void TfrmSousEnsemble::btnBasClick() {
    dbgSousEnsemble->commitEdits();
    G_Code::MoveNumberedRowDown(dmdDatas().tblSousEnsemble, QStringLiteral("SE_COMPTEUR"),
                                QStringLiteral("SE_NUMERO"));
}

void TfrmSousEnsemble::btnAjouteImageClick(int tab) {
    const auto file = prompts().openFileName(QStringLiteral("Ajoute une image"),
                                             G_Code::DocumentsFolder, pictureFilter());
    if (!file)
        return;
    QFile in(*file);
    const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    QImage check;
    if (bytes.isEmpty() || !check.loadFromData(bytes)) {
        prompts().error(QStringLiteral("Le fichier %1 n'est pas une image lisible.").arg(*file));
        return;
    }
    // Stored as chosen when the product row is posted.
    dmdDatas().tblProduit.setValue(PictureFields[tab], bytes);
}

void TfrmSousEnsemble::btnSupprimeImageClick(int tab) {
    if (!prompts().question(QStringLiteral("Voulez-vous réellement supprimer l'image ?")))
        return;
    dmdDatas().tblProduit.setValue(PictureFields[tab], QVariant());
}

bool TfrmSousEnsemble::hasUnsavedChanges() const {
    return dmdDatas().tblSousEnsemble.isEditing() || dmdDatas().tblProduit.isEditing() ||
           (dbgSousEnsemble && dbgSousEnsemble->isEditingCell());
}

bool TfrmSousEnsemble::saveChanges() {
    dbgSousEnsemble->commitEdits();
    return G_Code::PostIfEditing(dmdDatas().tblSousEnsemble) &&
           G_Code::PostIfEditing(dmdDatas().tblProduit);
}

void TfrmSousEnsemble::btnEnregistrerClick() {
    save();
}

void TfrmSousEnsemble::btnValiderClick() {
    if (save())
        closeSheet();
}

void TfrmSousEnsemble::btnAnnulerClick() {
    // Unsaved edits are dropped rather than left pending in the shared tables.
    dmdDatas().tblSousEnsemble.cancel();
    dmdDatas().tblProduit.cancel();
    closeSheet();
}

} // namespace zetan
