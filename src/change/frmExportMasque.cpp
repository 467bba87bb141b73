/*
 * Exports one RTF form per mission of a change grid, starting at the mission of the grid's current
 * row and taking texts from the grid's current column. The constructor builds the folder field,
 * the log and the buttons, and enables export only when the current row is a node.
 * btnExporterClick checks the folder, gets the missions and their RTF from MissionForm, writes
 * each file through SafeWrite and logs it. done writes the folder text back to the settings
 * whatever the result. The dialog holds a reference to the grid, so the grid must outlive it.
 */
#include "frmExportMasque.h"

#include "Datas_dmd.h"
#include "DesktopServices.h"
#include "G_Code.h"
#include "GridModel.h"
#include "MissionForm.h"
#include "Prompts.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {

// Text made only of spaces counts as empty. Otherwise the text as typed, untrimmed, must name an
// existing folder, and both "Ouvrir" and "Exporter" depend on this check.
bool dossierExiste(const QString& dossier) {
    // An empty text would name the working folder.
    return !dossier.trimmed().isEmpty() && QFileInfo(dossier).isDir();
}

} // namespace

TfrmExportMasque::TfrmExportMasque(GridModel& grid, QWidget* parent)
    : QDialog(parent), grille(grid) {
    setObjectName(QStringLiteral("frmExportMasque"));
    setWindowTitle(QStringLiteral("Export masques projet de changement"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* champs = new QGridLayout;
    layout->addLayout(champs);
    champs->addWidget(new QLabel(QStringLiteral("Premier sous projet à exporter :"), this), 0, 0);
    // Shows the current cell's text, which is the first mission's title when the current row is a
    // node.
    lblSousProjet = new QLabel(grid.text(grid.currentColumn(), grid.currentRow()), this);
    lblSousProjet->setObjectName(QStringLiteral("lblSousProjet"));
    champs->addWidget(lblSousProjet, 0, 1, 1, 2);

    auto* lblDossier = new QLabel(QStringLiteral("Dossier d'export :"), this);
    // Starts from the folder stored in the settings, which done writes back.
    edtDossier = new QLineEdit(G_Code::Settings.exportFolder, this);
    edtDossier->setObjectName(QStringLiteral("edtDossier"));
    edtDossier->setAccessibleName(QStringLiteral("Dossier d'export"));
    lblDossier->setBuddy(edtDossier);
    btnParcourir = new QToolButton(this);
    btnParcourir->setText(QStringLiteral("..."));
    btnParcourir->setToolTip(QStringLiteral("Choisir le dossier d'export"));
    btnParcourir->setAccessibleName(QStringLiteral("Choisir le dossier d'export"));
    connect(btnParcourir, &QToolButton::clicked, this, [this] { btnParcourirClick(); });
    champs->addWidget(lblDossier, 1, 0);
    champs->addWidget(edtDossier, 1, 1);
    champs->addWidget(btnParcourir, 1, 2);
    champs->setColumnStretch(1, 1);

    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Journal de l'export"));
    memLog->setReadOnly(true);
    layout->addWidget(memLog, 1);

    auto* boutons = new QHBoxLayout;
    layout->addLayout(boutons);
    // With autoDefault off and no default button, no button becomes the dialog's default, so Enter
    // in the folder field presses none of them.
    auto bouton = [&](const QString& texte, const QString& bulle) {
        auto* b = new QPushButton(texte, this);
        b->setAccessibleName(texte);
        b->setToolTip(bulle);
        b->setAutoDefault(false);
        boutons->addWidget(b);
        return b;
    };
    btnExporter = bouton(QStringLiteral("Exporter les masques"),
                         QStringLiteral("Crée une fiche projet par mission"));
    btnOuvrir = bouton(QStringLiteral("Ouvrir le dossier"),
                       QStringLiteral("Ouvre le dossier d'export dans l'explorateur"));
    boutons->addStretch();
    btnFermer = bouton(QStringLiteral("Fermer"), QStringLiteral("Ferme la fenêtre"));
    connect(btnExporter, &QPushButton::clicked, this, [this] { btnExporterClick(); });
    connect(btnOuvrir, &QPushButton::clicked, this, [this] { btnOuvrirClick(); });
    connect(btnFermer, &QPushButton::clicked, this, [this] { btnFermerClick(); });
    // Only a mission starts a form.
    btnExporter->setEnabled(grid.isNode(grid.currentRow()));
    resize(560, 360);
}

void TfrmExportMasque::btnParcourirClick() {
    // An empty optional, as from a cancelled choice, leaves the field unchanged.
    const std::optional<QString> dossier =
        prompts().folder(QStringLiteral("Dossier d'export"), edtDossier->text());
    if (dossier)
        edtDossier->setText(*dossier);
}

void TfrmExportMasque::btnOuvrirClick() {
    const QString dossier = edtDossier->text();
    if (dossierExiste(dossier))
        desktop().openFolder(dossier);
    else
        prompts().message(QStringLiteral("Le dossier \"%1\" n'existe pas !").arg(dossier));
}

void TfrmExportMasque::btnExporterClick() {
    const QString dossier = edtDossier->text();
    if (!dossierExiste(dossier)) {
        prompts().message(
            QStringLiteral("Le dossier \"%1\" n'existe pas, veuillez le changer !").arg(dossier));
        edtDossier->setFocus();
        return;
    }
    // Every later return restores this cursor: the write failure restores it before its message,
    // and the normal end restores it last.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    memLog->clear();
    memLog->appendPlainText(QStringLiteral("Création des fiches projet :"));
    // The OB_TEXTE of the Objet table's current record fills the first box of every form.
    const QString objet = dmdDatas().tblObjet.value(QStringLiteral("OB_TEXTE")).toString();
    // Missions run from the current row to the end of the grid, so the first file is the current
    // mission's form and not necessarily the grid's first.
    const QList<MissionForm::Mission> missions =
        MissionForm::missionsFrom(grille, grille.currentRow(), grille.currentColumn());
    // The ordinal starts at 1 and follows mission order, so three missions give SP1.doc, SP2.doc
    // and SP3.doc.
    for (int k = 1; k <= missions.size(); ++k) {
        const QString fichier = MissionForm::fileName(dossier, k);
        QString erreur;
        if (!SafeWrite::writeFile(fichier, MissionForm::rtf(objet, missions[k - 1]), &erreur)) {
            QGuiApplication::restoreOverrideCursor();
            // The forms already written stay; the log says which.
            prompts().error(erreur);
            return;
        }
        memLog->appendPlainText(QStringLiteral("  - ") + QDir::toNativeSeparators(fichier));
    }
    memLog->appendPlainText(QStringLiteral("Création Terminée !"));
    QGuiApplication::restoreOverrideCursor();
}

void TfrmExportMasque::btnFermerClick() {
    reject();
}

// Escape and the window's close button also end in reject and then here, as do Fermer and any
// accept.
void TfrmExportMasque::done(int result) {
    // Every way out keeps the folder for the next export and the settings file.
    G_Code::Settings.exportFolder = edtDossier->text();
    QDialog::done(result);
}

} // namespace zetan
