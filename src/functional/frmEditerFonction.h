#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace zetan {

// "Editer fonction": rewords one function, opened modally from a characterisation
// grid's column header ("F3 : Informer l'usager").
//
// Caller's contract:
//   1. Position the shared function table on the function:
//          if (!TfrmEditerFonction::goToFunction(numero, code)) return;
//      It orders dmdDatas().tblFonction by FE_NUMERO and finds `numero`; when no row has
//      it, it shows "Impossible de trouver la fonction " + code + " !" and returns false.
//   2. Build the dialog with the code ("F3"), the wording to edit, and the routine that
//      writes the column header:
//          TfrmEditerFonction dialogue(code, texte, owner,
//                                      [&](const QString& entete) { setHeader(entete); });
//   3. dialogue.exec(). On "Valider" the current Fonction row gets FE_NOM = the edited
//      text (posted), the header routine receives code + " : " + text, and exec() returns
//      Accepted. "Annuler" changes nothing and returns Rejected.
class TfrmEditerFonction : public QDialog {
    Q_OBJECT
public:
    using EcritEntete = std::function<void(const QString& entete)>;

    TfrmEditerFonction(const QString& code, const QString& texte, QWidget* parent = nullptr,
                       EcritEntete ecritEntete = {});

    static bool goToFunction(int numero, const QString& code);

    QString code() const { return codeFonction; }
    QString texte() const;
    // code + " : " + text, as the characterisation grid heads the function's column.
    QString entete() const;

    void btnValiderClick();
    void btnAnnulerClick();

    QLineEdit* edtTexte = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    QString codeFonction;
    EcritEntete ecritEntete;
};

} // namespace zetan
