#include "frmSaisieObjet.h"

#include "Datas_dmd.h"
#include "DiagramEditor.h"
#include "FieldBindings.h"
#include "Schema.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zetan {

namespace {
const QString obTexte = QStringLiteral("OB_TEXTE");
}

PreliminaryForm TfrmSaisieObjet::description() {
    PreliminaryForm f;
    f.name = QStringLiteral("frmSaisieObjet");
    f.caption = QStringLiteral("Objet de l'étude");
    f.title = f.caption;
    f.table = &dmdDatas().tblObjet;
    f.drawingColumn = QStringLiteral("OB_DESSIN");
    f.explanationColumn = QStringLiteral("EX_PROBLEMATIQUE");
    f.methodLabel = QStringLiteral("Méthode :");
    f.pictureName = QStringLiteral("Objet.bmp");
    f.allBoxesColumn = QStringLiteral("OB_TEXTES");
    f.extraBox = ExtraBox{QStringLiteral("btnAjouterSujet"), QStringLiteral("Ajouter un sujet"),
                          QStringLiteral("Ajoute un nouvelle activité"),
                          boxText(QStringLiteral("ACTIVITÉ")), QSizeF(270, 80)};
    return f;
}

TfrmSaisieObjet::TfrmSaisieObjet(QWidget* parent) : PreliminarySheet(description(), parent) {
    Dataset& objet = dmdDatas().tblObjet;
    // The name is typed into the row itself: a new study gets one, posted by the first save.
    if (objet.isEmpty() && !objet.append(this))
        return;

    auto* libelle = new QLabel(QStringLiteral("Objet de l'étude :"), this);
    libelle->setObjectName(QStringLiteral("lblObjet"));
    edtObjet = new QLineEdit(this);
    edtObjet->setObjectName(QStringLiteral("edtObjet"));
    edtObjet->setAccessibleName(QStringLiteral("Objet de l'étude"));
    edtObjet->setMaxLength(
        schema::fieldMaxLength(QStringLiteral("Objet"), QStringLiteral("OB_TEXTE")));
    libelle->setBuddy(edtObjet);
    bindLineEdit(edtObjet, &objet, obTexte);
    methodPanel()->addWidget(libelle);
    methodPanel()->addWidget(edtObjet);

    // The name takes room under the method: the panel grows so that the method still shows
    // a title and a few lines, and the drawing keeps the rest.
    if (auto* texte = findChild<QTextEdit*>(QStringLiteral("edtExplication"))) {
        const int lignes = 7 * texte->fontMetrics().lineSpacing() + 2 * texte->frameWidth() +
                           int(2 * texte->document()->documentMargin());
        texte->setMinimumHeight(lignes);
        if (auto* panneaux = findChild<QSplitter*>(QStringLiteral("splDessin"))) {
            const int methode = panneaux->widget(1)->minimumSizeHint().height();
            panneaux->setSizes({4 * methode, methode});
        }
    }
}

bool TfrmSaisieObjet::hasUnsavedChanges() const {
    const Dataset& objet = dmdDatas().tblObjet;
    // The row opened for a new study's name is no change until something is typed in it.
    if (objet.state() == Dataset::State::Insert && objet.value(obTexte).toString().isEmpty() &&
        editor()->document()->undoStack()->isClean() && !editor()->textEditor())
        return false;
    return PreliminarySheet::hasUnsavedChanges();
}

bool TfrmSaisieObjet::saveChanges() {
    Dataset& objet = dmdDatas().tblObjet;
    const bool nomSaisi = objet.isEditing();
    const QVariant nom = objet.value(obTexte);
    if (!PreliminarySheet::saveChanges()) {
        // The sheet's refused changes were dropped: the typed name goes back in for another
        // try (into the row still pending when another sheet holds changes in it).
        if (nomSaisi &&
            (objet.isEditing() ||
             (objet.isEmpty() ? objet.append(this) : objet.first() && objet.edit(this))))
            objet.setValue(obTexte, nom, this);
        return false;
    }
    // The function sheet, when open, shows the new name on its central block.
    emit dmdDatas().events.objectRenamed(objet.value(obTexte).toString());
    return true;
}

} // namespace zetan
