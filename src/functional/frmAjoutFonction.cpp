/*
 * Implements the "Nouvelle fonction" dialog. Both environment selectors are filled from the same
 * element list, with each element's key as item data; valeur turns no selection into 0. "Valider"
 * checks the first element, takes the next function number and posts the Fonction row. It then
 * draws the function's link on the diagram editor when one was given. Any failure up to the post
 * rejects the dialog; after a successful post it is accepted whether or not the drawing succeeds.
 */
#include "frmAjoutFonction.h"

#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "FonctionLien.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"
#include "StudyQueries.h"
#include "TitleBand.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {
// Gives both environment selectors the same name, accessible name and width setup.
QComboBox* listeMilieux(QWidget* owner, const QString& nom, const QString& legende) {
    auto* liste = new QComboBox(owner);
    liste->setObjectName(nom);
    liste->setAccessibleName(legende);
    liste->setMinimumWidth(260);
    return liste;
}

qint64 valeur(const QComboBox* liste) {
    // Index -1 gives 0; otherwise the element key stored as item data.
    return liste->currentIndex() < 0 ? 0 : liste->currentData().toLongLong();
}
} // namespace

TfrmAjoutFonction::TfrmAjoutFonction(DiagramEditor* dessin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dessin(dessin) {
    setObjectName(QStringLiteral("frmAjoutFonction"));
    setWindowTitle(QStringLiteral("Nouvelle fonction"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Fonction"), this));
    auto* fonction = new QGridLayout;
    layout->addLayout(fonction);
    auto* nomLabel = new QLabel(QStringLiteral("Nom :"), this);
    edtNom = new QLineEdit(this);
    edtNom->setObjectName(QStringLiteral("edtNom"));
    edtNom->setAccessibleName(QStringLiteral("Nom"));
    edtNom->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Fonction"), QStringLiteral("FE_NOM")));
    nomLabel->setBuddy(edtNom);
    fonction->addWidget(nomLabel, 0, 0);
    fonction->addWidget(edtNom, 0, 1);

    layout->addWidget(new TitleBand(QStringLiteral("Milieux"), this));
    auto* milieux = new QGridLayout;
    layout->addLayout(milieux);
    cbxMilieu1 = listeMilieux(this, QStringLiteral("cbxMilieu1"), QStringLiteral("Milieu 1"));
    cbxMilieu2 = listeMilieux(this, QStringLiteral("cbxMilieu2"), QStringLiteral("Milieu 2"));
    auto* label1 = new QLabel(QStringLiteral("Milieu 1 :"), this);
    auto* label2 = new QLabel(QStringLiteral("Milieu 2 :"), this);
    label1->setBuddy(cbxMilieu1);
    label2->setBuddy(cbxMilieu2);
    milieux->addWidget(label1, 0, 0);
    milieux->addWidget(cbxMilieu1, 0, 1);
    milieux->addWidget(label2, 1, 0);
    milieux->addWidget(cbxMilieu2, 1, 1);
    btnEffacerMilieu2 = new QToolButton(this);
    btnEffacerMilieu2->setObjectName(QStringLiteral("btnEffacerMilieu2"));
    btnEffacerMilieu2->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    btnEffacerMilieu2->setToolTip(QStringLiteral("Supprime le milieu numéro 2"));
    btnEffacerMilieu2->setAccessibleName(btnEffacerMilieu2->toolTip());
    connect(btnEffacerMilieu2, &QToolButton::clicked, this, [this] { btnEffacerMilieu2Click(); });
    milieux->addWidget(btnEffacerMilieu2, 1, 2);

    SheetButtons boutons(this, layout);
    boutons.stretch();
    btnValider =
        boutons.addValidate([this] { btnValiderClick(); },
                            QStringLiteral("Valide les modifications et ferme la fenêtre"));
    btnValider->setDefault(true);
    btnAnnuler =
        boutons.addCancel([this] { btnAnnulerClick(); }, QStringLiteral("Annule la saisie"));

    fillEnvironmentLists();
}

void TfrmAjoutFonction::fillEnvironmentLists() {
    // Cleared first, so filling again does not repeat the elements; both lists end with nothing
    // chosen.
    cbxMilieu1->clear();
    cbxMilieu2->clear();
    for (const StudyQueries::NamedKey& milieu : StudyQueries::environmentElements()) {
        cbxMilieu1->addItem(milieu.name, milieu.key);
        cbxMilieu2->addItem(milieu.name, milieu.key);
    }
    cbxMilieu1->setCurrentIndex(-1);
    cbxMilieu2->setCurrentIndex(-1);
}

qint64 TfrmAjoutFonction::milieu1() const {
    return valeur(cbxMilieu1);
}

qint64 TfrmAjoutFonction::milieu2() const {
    return valeur(cbxMilieu2);
}

void TfrmAjoutFonction::btnEffacerMilieu2Click() {
    // Clearing the second element asks for confirmation first.
    if (prompts().question(QStringLiteral("Voulez-vous réellement effacer le milieu numéro 2 ?")))
        cbxMilieu2->setCurrentIndex(-1);
}

void TfrmAjoutFonction::btnValiderClick() {
    const qint64 m1 = milieu1();
    const qint64 m2 = milieu2();
    // A missing first element closes the dialog as cancelled after the message.
    if (m1 <= 0) {
        prompts().message(QStringLiteral("Veuillez sélectionner le milieu numéro 1 !"));
        reject();
        return;
    }

    // Without the next number the function would take another's: nothing is added.
    const std::optional<int> suivant = StudyQueries::nextFunctionNumber();
    if (!suivant) {
        reject();
        return;
    }
    const int numero = *suivant;

    Dataset& fonction = dmdDatas().tblFonction;
    // Example: elements "A" and "B" give "A <> B"; with no second element the text is just "A".
    QString milieux = cbxMilieu1->currentText();
    if (m2 > 0)
        milieux += QStringLiteral(" <> ") + cbxMilieu2->currentText();
    const bool ajoutee =
        fonction.append() && fonction.setValue(QStringLiteral("FE_NUMERO"), numero) &&
        fonction.setValue(QStringLiteral("FE_M1"), m1) &&
        fonction.setValue(QStringLiteral("FE_MILIEUX"), milieux) &&
        fonction.setValue(QStringLiteral("FE_NOM"), edtNom->text()) &&
        (m2 <= 0 || fonction.setValue(QStringLiteral("FE_M2"), m2)) && fonction.post();
    if (!ajoutee) {
        // The reason is taken before cancel drops the half-built row.
        const QString raison = fonction.lastError();
        fonction.cancel();
        prompts().error(QStringLiteral("La fonction n'a pas pu être ajoutée : ") + raison);
        reject();
        return;
    }
    // ajoute is set only after the post succeeded, so addedNumber stays 0 on any failure.
    ajoute = numero;
    // With no editor the function is added without a drawn link.
    if (dessin) {
        QString raison;
        // On success the drawn link is selected in the editor; on failure only the reason is
        // shown, the function stays added and the dialog is still accepted.
        if (const std::optional<int> lien =
                FonctionLien::dessineLien(*dessin->document(), numero, m1, m2, &raison))
            dessin->select(*lien);
        else
            prompts().message(raison);
    }
    accept();
}

void TfrmAjoutFonction::btnAnnulerClick() {
    reject();
}

} // namespace zetan
