#include "frmSaisieExplication.h"

#include "Datas_dmd.h"
#include "G_Code.h"
#include "RichTextBinding.h"
#include "RichTextEdit.h"
#include "SheetButtons.h"
#include "TextFormatCommands.h"
#include "TitleBand.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {
struct Onglet {
    const char* titre;
    const char* colonne;
};
// In the order of the method sheets.
constexpr Onglet onglets[] = {
    {"Idée de départ", "EX_IDEE"},
    {"Analyse de l'écosystème", "EX_ANALYSE"},
    {"Diagnostic de la situation actuelle", "EX_DIAGNOSTIC"},
    {"Acteurs et enjeux", "EX_ACTEUR"},
    {"Processus", "EX_PROCESSUS"},
    {"Problématique et objet étudié", "EX_PROBLEMATIQUE"},
    {"Tri croisé", "EX_TRICROISE"},
};
} // namespace

TfrmSaisieExplication::TfrmSaisieExplication(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmSaisieExplication"));
    setWindowTitle(QStringLiteral("Textes explicatifs"));
    TdmdDatas& d = dmdDatas();
    // The row is made at start; a failure there must not leave this sheet without it.
    if (d.tblExplication.isEmpty() && d.tblExplication.isActive()) {
        if (!(d.tblExplication.append() && d.tblExplication.post()))
            d.tblExplication.cancel();
    }
    d.tblExplication.first();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("Saisie des textes explicatifs"), this));
    formatTexte = new TextFormatCommands(this);
    QToolBar* barre = formatTexte->createToolBar(this);
    barre->setObjectName(QStringLiteral("tlbTexte"));
    // A tool button drops the trailing dots of its action's text; the caption keeps them.
    if (auto* texte = qobject_cast<QToolButton*>(barre->widgetForAction(formatTexte->fontAction())))
        texte->setText(formatTexte->fontAction()->text());
    layout->addWidget(barre);

    pgcTextes = new QTabWidget(this);
    pgcTextes->setObjectName(QStringLiteral("pgcTextes"));
    for (const Onglet& o : onglets) {
        const QString titre = QString::fromUtf8(o.titre);
        auto* edit = new RichTextEdit(pgcTextes);
        edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(o.colonne));
        edit->setAccessibleName(titre);
        bindRichTextEdit(edit, &d.tblExplication, QString::fromLatin1(o.colonne));
        const int index = pgcTextes->addTab(edit, titre);
        pgcTextes->setTabToolTip(index, titre);
        editeurs << edit;
    }
    // The seven tabs show side by side in the window's first size, their long titles cut
    // with "…" (whole in their tool tips), rather than the last behind scroll arrows.
    pgcTextes->setElideMode(Qt::ElideRight);
    pgcTextes->setUsesScrollButtons(false);
    pgcTextes->setCurrentIndex(0);
    formatTexte->setEditor(activeEditor());
    connect(pgcTextes, &QTabWidget::currentChanged, this,
            [this] { formatTexte->setEditor(activeEditor()); });
    layout->addWidget(pgcTextes, 1);

    SheetButtons buttons(this, layout);
    buttons.stretch();
    buttons.addSaveValidateCancel([this] { btnEnregistrerClick(); }, [this] { btnValiderClick(); },
                                  [this] { btnAnnulerClick(); });
}

RichTextEdit* TfrmSaisieExplication::activeEditor() const {
    return qobject_cast<RichTextEdit*>(pgcTextes->currentWidget());
}

RichTextEdit* TfrmSaisieExplication::editor(const QString& column) const {
    for (RichTextEdit* edit : editeurs)
        if (edit->objectName() == QStringLiteral("edt") + column)
            return edit;
    return nullptr;
}

bool TfrmSaisieExplication::hasUnsavedChanges() const {
    return dmdDatas().tblExplication.isEditing();
}

bool TfrmSaisieExplication::saveChanges() {
    return G_Code::PostIfEditing(dmdDatas().tblExplication);
}

void TfrmSaisieExplication::btnEnregistrerClick() {
    save();
}

void TfrmSaisieExplication::btnValiderClick() {
    validate();
}

void TfrmSaisieExplication::btnAnnulerClick() {
    // Dropped here rather than left pending in the shared row for another sheet to post.
    dmdDatas().tblExplication.cancel();
    closeSheet();
}

} // namespace zetan
