#include "frmCaracterisation.h"

#include "AppIcons.h"
#include "CaracterisationGrille.h"
#include "Datas_dmd.h"
#include "FieldBindings.h"
#include "G_Code.h"
#include "GridExcel.h"
#include "GridModel.h"
#include "GridToolbar.h"
#include "GridView.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"
#include "frmEditerFonction.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zetan {

namespace {

const QString WorkbookFilter = QStringLiteral("Fichiers Excel (*.xlsx *.XLSX)");
const QString CountField = QStringLiteral("CA_NB_FONCTION");

} // namespace

TfrmCaracterisation::TfrmCaracterisation(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmCaracterisation"));
    setWindowTitle(QStringLiteral("Saisie grille"));
    Dataset& ca = dmdDatas().tblCaracterisation;
    // Opened without the list on an empty table: the grid needs a row to live in.
    if (ca.isActive() && ca.isEmpty())
        (void)ca.append(); // a refusal is reported; saving tries again
    buildWindow();
    ouvreGrille();
    connect(mdlCaracterisation, &GridModel::cellChanged, this, [this] { grilleModifiee = true; });
    connect(mdlCaracterisation, &GridModel::gridReset, this, [this] { grilleModifiee = true; });
}

void TfrmCaracterisation::buildWindow() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    mdlCaracterisation = new GridModel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Caractérisation des fonctions"), this));

    auto* ligneNom = new QHBoxLayout;
    layout->addLayout(ligneNom);
    auto* label = new QLabel(QStringLiteral("Nom de la grille :"), this);
    edtNom = new QLineEdit(this);
    edtNom->setObjectName(QStringLiteral("edtNom"));
    edtNom->setAccessibleName(QStringLiteral("Nom de la grille"));
    edtNom->setMaxLength(250);
    label->setBuddy(edtNom);
    bindLineEdit(edtNom, &ca, QStringLiteral("CA_NOM"));
    ligneNom->addWidget(label);
    ligneNom->addWidget(edtNom, 1);

    grdCaracterisation = new GridView(this);
    grdCaracterisation->setObjectName(QStringLiteral("grdCaracterisation"));
    grdCaracterisation->setAccessibleName(QStringLiteral("Grille de caractérisation"));
    grdCaracterisation->setModel(mdlCaracterisation);
    // First in the pop-up menu; the toolbar adds the freeze items after it.
    actEditerFonction = new QAction(QStringLiteral("Editer la fonction"), grdCaracterisation);
    connect(actEditerFonction, &QAction::triggered, this, [this] { actEditerFonctionExecute(); });
    grdCaracterisation->addAction(actEditerFonction);

    GridToolbar::Options options;
    options.commands = GridToolbar::FormatCommands | GridToolbar::StructureCommands |
                       GridToolbar::Freeze | GridToolbar::ExportPicture;
    options.picture = GridToolbar::Picture::Spread;
    options.pictureFile = [this] { return fichierImage(); };
    options.icon = &themeIcon;
    barGrille = new GridToolbar(grdCaracterisation, options, this);
    layout->addWidget(barGrille);
    layout->addWidget(grdCaracterisation, 1);

    SheetButtons buttons(this, layout);
    buttons.add(QStringLiteral("Grille de base"),
                QStringLiteral("Efface la grille existante et crée une nouvelle grille à partir "
                               "des familles de critères"),
                [this] { btnGrilleBaseClick(); });
    buttons.add(QStringLiteral("Exporter la grille"),
                QStringLiteral("Exporte la grille au format Excel"),
                [this] { btnExporterClick(); });
    chkOuvrir = new QCheckBox(QStringLiteral("Ouvrir après exportation"), this);
    chkOuvrir->setObjectName(QStringLiteral("chkOuvrir"));
    chkOuvrir->setAccessibleName(chkOuvrir->text());
    chkOuvrir->setChecked(true);
    buttons.layout()->addWidget(chkOuvrir);
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
}

void TfrmCaracterisation::ouvreGrille() {
    const QByteArray stored =
        dmdDatas().tblCaracterisation.value(QStringLiteral("CA_TABLEAU")).toByteArray();
    bool built = stored.isEmpty();
    if (built) {
        construitGrilleBase();
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QString error;
        const bool loaded = mdlCaracterisation->load(stored, &error);
        QGuiApplication::restoreOverrideCursor();
        if (!loaded) {
            // The stored bytes stay in the study until the user saves another grid.
            prompts().error(QStringLiteral("La grille enregistrée n'a pas pu être lue : %1\n"
                                           "Une grille de base est créée à partir des familles "
                                           "de critères.")
                                .arg(error));
            construitGrilleBase();
            built = true;
        } else {
            mdlCaracterisation->setAutoRecalculate(true);
            mdlCaracterisation->recalculate();
        }
    }
    ajouteColonneNouvelleFonction();
    // A grid built or widened on opening is the user's to save; a loaded one is as stored.
    grilleModifiee = built || dmdDatas().tblCaracterisation.isEditing();
}

void TfrmCaracterisation::construitGrilleBase() {
    const qint64 compteur =
        Caracterisation::buildBaseGrid(*mdlCaracterisation, StudyQueries::functionsByNumber(),
                                       StudyQueries::familiesWithCriteria());
    // Kept with the grid and stored with it, so that the count never runs ahead of the
    // columns a stored grid has.
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (ca.value(CountField).toLongLong() != compteur || ca.value(CountField).isNull())
        ca.setValue(CountField, compteur);
}

void TfrmCaracterisation::ajouteColonneNouvelleFonction() {
    const std::optional<qint64> highest = StudyQueries::highestFunctionKey();
    if (!highest)
        return; // reported; the grid stays as loaded
    Dataset& ca = dmdDatas().tblCaracterisation;
    const std::optional<qint64> compteur = Caracterisation::addNewFunctionColumn(
        *mdlCaracterisation, StudyQueries::functionsByNumber(), *highest,
        ca.value(CountField).toLongLong());
    if (compteur)
        ca.setValue(CountField, *compteur);
}

std::optional<QString> TfrmCaracterisation::fichierImage() {
    // The name is read from the edit buffer: nothing is posted without the grid.
    const QString nom =
        dmdDatas().tblCaracterisation.value(QStringLiteral("CA_NOM")).toString().trimmed();
    if (nom.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez saisir le nom de la grille !"));
        edtNom->setFocus();
        return std::nullopt;
    }
    return QDir(G_Code::DocumentsFolder).filePath(nom + QStringLiteral(".png"));
}

void TfrmCaracterisation::btnGrilleBaseClick() {
    if (!prompts().question(
            QStringLiteral("Voulez-vous réellement supprimer les données de la grille ?")))
        return;
    construitGrilleBase();
    grilleModifiee = true;
}

void TfrmCaracterisation::btnExporterClick() {
    const auto file = prompts().saveFileName(
        QStringLiteral("Exporter la grille"),
        QDir(G_Code::DocumentsFolder).filePath(QStringLiteral("Grille.xlsx")), WorkbookFilter);
    if (file)
        exportGridToExcel(*mdlCaracterisation, *file, chkOuvrir->isChecked());
}

void TfrmCaracterisation::actEditerFonctionExecute() {
    const int col = mdlCaracterisation->currentColumn();
    const Caracterisation::HeaderParts entete =
        Caracterisation::splitHeader(mdlCaracterisation->text(col, Caracterisation::TitleRow));
    if (entete.number <= 0) {
        prompts().message(
            QStringLiteral("L'intitulé de la colonne ne correspont pas à une fonction !"));
        return;
    }
    if (!TfrmEditerFonction::positionneFonction(entete.number, entete.code))
        return;
    TfrmEditerFonction dialogue(entete.code, entete.text, this, [this, col](const QString& texte) {
        mdlCaracterisation->setText(col, Caracterisation::TitleRow, texte);
    });
    // The function sheet and the cross-sort show the new wording too.
    if (dialogue.exec() == QDialog::Accepted)
        emit dmdDatas().events.functionsChanged();
}

bool TfrmCaracterisation::saveChanges() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    mdlCaracterisation->expandAll();
    // Grid and counter in one post: neither is stored without the other.
    if (!ca.isActive() || (ca.isEmpty() && !ca.append()) ||
        !ca.setValue(QStringLiteral("CA_TABLEAU"), mdlCaracterisation->save()) || !ca.post())
        return false;
    grilleModifiee = false;
    return true;
}

bool TfrmCaracterisation::hasUnsavedChanges() const {
    return mdlCaracterisation && (grilleModifiee || dmdDatas().tblCaracterisation.isEditing());
}

void TfrmCaracterisation::btnEnregistrerClick() {
    save();
}

void TfrmCaracterisation::btnValiderClick() {
    if (save())
        closeSheet();
}

void TfrmCaracterisation::btnAnnulerClick() {
    // The name, the counter and a grid never saved are dropped together.
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (ca.isEditing())
        ca.cancel();
    closeSheet();
}

void TfrmCaracterisation::formClose() {
    Dataset& ca = dmdDatas().tblCaracterisation;
    if (mdlCaracterisation && ca.isEditing())
        ca.cancel();
}

} // namespace zetan
