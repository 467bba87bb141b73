/*
 * Runs the modal dialog that names a new grid and picks a stored characterisation grid as its
 * model, or none. applyType sets the title, name label and name length limit from vfTypeGrille
 * each time the dialog is shown and again on validation, so a type set after construction takes
 * effect. btnValiderClick checks the input, reads the chosen model from the study and hands it to
 * writeGrid, which picks the writer registered for "TAF" or "CCO", or the change-grid writer for
 * any other type. The dialog is accepted only when writing succeeds or the chosen model grid no
 * longer exists.
 */
#include "frmAjoutChangement.h"

#include "ChangementGrille.h"
#include "Datas_dmd.h"
#include "FailureScope.h"
#include "G_Code.h"
#include "GridModel.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zetan {

namespace {

// The type codes compared with vfTypeGrille and the keys under which their writers are looked up.
const QString Taf = QStringLiteral("TAF");
const QString Cco = QStringLiteral("CCO");

} // namespace

TfrmAjoutChangement::TfrmAjoutChangement(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAjoutChangement"));
    setWindowTitle(QStringLiteral("Nouvelle grille de changement"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* champs = new QGridLayout;
    layout->addLayout(champs);
    lblModele = new QLabel(QStringLiteral("Grille modèle (caractérisation) :"), this);
    cbxModele = new QComboBox(this);
    cbxModele->setObjectName(QStringLiteral("cbxModele"));
    cbxModele->setAccessibleName(QStringLiteral("Grille modèle (caractérisation)"));
    // Each item carries the grid's key as text; btnValiderClick turns it back into a number.
    for (const StudyQueries::NamedKey& grille : StudyQueries::characterisationChoices())
        cbxModele->addItem(grille.name, QString::number(grille.key));
    // A single grid is the obvious model; otherwise the user chooses.
    cbxModele->setCurrentIndex(cbxModele->count() == 1 ? 0 : -1);
    lblModele->setBuddy(cbxModele);
    champs->addWidget(lblModele, 0, 0);
    champs->addWidget(cbxModele, 0, 1);

    lblNom = new QLabel(QStringLiteral("Nom de la grille :"), this);
    edtNom = new QLineEdit(this);
    edtNom->setObjectName(QStringLiteral("edtNom"));
    edtNom->setAccessibleName(QStringLiteral("Nom de la grille"));
    // Starts with the change-grid name length; applyType resets it per type.
    edtNom->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Changement"), QStringLiteral("CH_NOM")));
    lblNom->setBuddy(edtNom);
    champs->addWidget(lblNom, 1, 0);
    champs->addWidget(edtNom, 1, 1);

    chkSansGrille = new QCheckBox(QStringLiteral("Pas de grille de caractérisation"), this);
    chkSansGrille->setObjectName(QStringLiteral("chkSansGrille"));
    chkSansGrille->setAccessibleName(chkSansGrille->text());
    // Only the model fields are hidden; validation reads the checkbox, not their visibility.
    connect(chkSansGrille, &QCheckBox::toggled, this, [this](bool sans) {
        lblModele->setVisible(!sans);
        cbxModele->setVisible(!sans);
    });
    champs->addWidget(chkSansGrille, 2, 1);
    champs->setColumnStretch(1, 1);

    SheetButtons boutons(this, layout);
    boutons.stretch();
    btnValider =
        boutons.addValidate([this] { btnValiderClick(); },
                            QStringLiteral("Valide les modifications et ferme la fenêtre"));
    btnValider->setDefault(true);
    btnAnnuler =
        boutons.addCancel([this] { btnAnnulerClick(); }, QStringLiteral("Annule la saisie"));
    // Width 480; the height is whatever the layout asks for.
    resize(480, sizeHint().height());
}

void TfrmAjoutChangement::applyType() {
    if (vfTypeGrille == Taf || vfTypeGrille == Cco) {
        setWindowTitle(vfTypeGrille == Taf ? QStringLiteral("Nouveau TAF")
                                           : QStringLiteral("Nouveau Tableau CCO"));
        lblNom->setText(QStringLiteral("Désignation :"));
        edtNom->setAccessibleName(QStringLiteral("Désignation"));
        edtNom->setMaxLength(
            vfTypeGrille == Taf
                ? schema::fieldMaxLength(QStringLiteral("Taf"), QStringLiteral("TA_NOM"))
                : schema::fieldMaxLength(QStringLiteral("Cco"), QStringLiteral("CC_NOM")));
    } else {
        setWindowTitle(QStringLiteral("Nouvelle grille de changement"));
        lblNom->setText(QStringLiteral("Nom de la grille :"));
        edtNom->setAccessibleName(QStringLiteral("Nom de la grille"));
        edtNom->setMaxLength(
            schema::fieldMaxLength(QStringLiteral("Changement"), QStringLiteral("CH_NOM")));
    }
}

void TfrmAjoutChangement::showEvent(QShowEvent* event) {
    // Runs before the base showEvent so the title and labels are right on first display.
    applyType();
    QDialog::showEvent(event);
}

void TfrmAjoutChangement::btnValiderClick() {
    // Applied again so the length limit matches the type even if vfTypeGrille changed while the
    // dialog was open.
    applyType();
    const QString nom = edtNom->text();
    if (nom.isEmpty()) {
        prompts().message(QStringLiteral("Veuillez saisir un nom !"));
        edtNom->setFocus();
        return;
    }
    if (chkSansGrille->isChecked()) {
        if (writeGrid(nom, std::nullopt))
            accept();
        return;
    }
    // No selection gives empty data and thus 0, caught below; an item holding "42" gives 42.
    const qint64 cle = cbxModele->currentData().toString().toLongLong();
    if (cle <= 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner une grille de caractérisation !"));
        cbxModele->setFocus();
        return;
    }
    const std::optional<StudyQueries::StoredCharacterisation> grille =
        StudyQueries::characterisationGrid(cle);
    // A grid deleted meanwhile: nothing to start from, nothing written.
    if (!grille) {
        // Accepted with nothing written.
        accept();
        return;
    }
    NewGrid::ModelGrid modele;
    modele.key = cle;
    modele.name = grille->name.toString();
    // A null stored count converts to 0.
    modele.functionCounter = grille->functions.toLongLong();
    // The stored table bytes; an empty table makes loadModel build the base grid instead.
    modele.table = grille->grid.toByteArray();
    if (writeGrid(nom, modele))
        accept();
}

bool TfrmAjoutChangement::writeGrid(const QString& nom,
                                    const std::optional<NewGrid::ModelGrid>& modele) {
    NewGrid::Writer writer;
    if (vfTypeGrille == Taf || vfTypeGrille == Cco) {
        writer = NewGrid::writer(vfTypeGrille);
        if (!writer) {
            prompts().error(QStringLiteral("La création de ce type de grille n'est pas "
                                           "disponible."));
            return false;
        }
    } else {
        // The change-grid writer is used by address as the Writer.
        writer = &Changement::writeChangeGrid;
    }
    // Reasons gathered while the writer runs are read from the scope afterwards; an empty scope
    // gives the generic message.
    FailureScope scope;
    if (writer(nom, modele))
        return true;
    // Told once, with every reason; the dialog stays open so that nothing typed is lost.
    prompts().error(scope.empty() ? QStringLiteral("La grille n'a pas pu être enregistrée.")
                                  : scope.text());
    return false;
}

void TfrmAjoutChangement::btnAnnulerClick() {
    // Closes as rejected; nothing is written.
    reject();
}

} // namespace zetan
