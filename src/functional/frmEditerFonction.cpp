/*
 * A modal dialog that rewords the current row of the shared function table. The line edit starts
 * on the given text. Valider writes the text to FE_NOM and posts it, passes code + " : " + text to
 * the optional header routine, and then accepts. btnValiderClick writes to whatever row is
 * current, so goToFunction must have positioned tblFonction beforehand.
 */
#include "frmEditerFonction.h"

#include "Datas_dmd.h"
#include "Prompts.h"
#include "Schema.h"
#include "SheetButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zetan {

TfrmEditerFonction::TfrmEditerFonction(const QString& code, const QString& texte, QWidget* parent,
                                       EcritEntete ecritEntete)
    : QDialog(parent), codeFonction(code), ecritEntete(std::move(ecritEntete)) {
    setObjectName(QStringLiteral("frmEditerFonction"));
    setWindowTitle(QStringLiteral("Fonction ") + code);

    auto* layout = new QVBoxLayout(this);
    auto* ligne = new QHBoxLayout;
    layout->addLayout(ligne);
    auto* label = new QLabel(QStringLiteral("Texte :"), this);
    edtTexte = new QLineEdit(texte, this);
    edtTexte->setObjectName(QStringLiteral("edtTexte"));
    edtTexte->setAccessibleName(QStringLiteral("Texte"));
    // Caps the input at FE_NOM's schema length, so the typed text always fits the field.
    edtTexte->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Fonction"), QStringLiteral("FE_NOM")));
    edtTexte->setMinimumWidth(360);
    label->setBuddy(edtTexte);
    ligne->addWidget(label);
    ligne->addWidget(edtTexte, 1);

    SheetButtons boutons(this, layout);
    boutons.stretch();
    btnValider =
        boutons.addValidate([this] { btnValiderClick(); },
                            QStringLiteral("Valide les modifications et ferme la fenêtre"));
    btnValider->setDefault(true);
    btnAnnuler = boutons.addCancel([this] { btnAnnulerClick(); });
}

bool TfrmEditerFonction::goToFunction(int numero, const QString& code) {
    Dataset& fonction = dmdDatas().tblFonction;
    TdmdDatas::setIndexName(fonction, QStringLiteral("IDX_NUMERO"));
    // Numbers of 0 or below count as not found without any lookup, and lead to the same message.
    if (numero > 0 && fonction.locate(QStringLiteral("FE_NUMERO"), qlonglong(numero)))
        return true;
    prompts().message(QStringLiteral("Impossible de trouver la fonction ") + code +
                      QStringLiteral(" !"));
    return false;
}

QString TfrmEditerFonction::texte() const {
    return edtTexte->text();
}

QString TfrmEditerFonction::entete() const {
    return codeFonction + QStringLiteral(" : ") + texte();
}

void TfrmEditerFonction::btnValiderClick() {
    Dataset& fonction = dmdDatas().tblFonction;
    if (fonction.isEmpty()) {
        // Editing an empty table would start a new, unnumbered row.
        reject();
        return;
    }
    // On a failed setValue or post, the error text is kept first. cancel then drops the
    // half-written name, so the row shows its stored wording again.
    if (!fonction.setValue(QStringLiteral("FE_NOM"), texte()) || !fonction.post()) {
        const QString raison = fonction.lastError();
        fonction.cancel();
        prompts().error(QStringLiteral("La fonction n'a pas pu être modifiée : ") + raison);
        return;
    }
    // Without a header routine, only the row changes.
    if (ecritEntete)
        ecritEntete(entete());
    accept();
}

void TfrmEditerFonction::btnAnnulerClick() {
    reject();
}

} // namespace zetan
