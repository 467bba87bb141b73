/*
 * Shows a study's findings grouped under the main menu's stages, and lets the user jump to the
 * sheet and row that a finding concerns. The constructor builds the summary label, the scroll area
 * and the buttons, then reads the findings once. Later reads come from study events and from
 * returning to the tab, all through refreshFindings, which stores the list in shown and hands it
 * to rebuildLines. rebuildLines replaces the scroll area's whole content widget on each call.
 * openFinding opens the stage's sheet through the installed action opener or through the registry,
 * then moves the shared table onto the row concerned.
 */
#include "frmEtatEtude.h"

#include "Datas_dmd.h"
#include "NumberFormat.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "SheetRegistry.h"
#include "TitleBand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zetan {

namespace {

using Findings::Finding;
using Findings::Severity;
using Findings::Stage;
using Findings::Subject;

// A function-local static, so every sheet of this class shares one opener and it can be installed
// before any sheet is built. It stays empty until setActionOpener sets it, and while empty
// openFinding takes the registry path.
TfrmEtatEtude::ActionOpener& actionOpener() {
    static TfrmEtatEtude::ActionOpener opener;
    return opener;
}

// The order in which rebuildLines lists the stages, the same as the enum's declaration order. All
// twelve stages are listed, so a stage with no findings still gets its heading.
constexpr Stage kStages[] = {
    Stage::Context,           Stage::Functions,     Stage::Trees,
    Stage::CrossSort,         Stage::Criteria,      Stage::Families,
    Stage::Characterisation,  Stage::SubAssemblies, Stage::FunctionCost,
    Stage::CostSubAssemblies, Stage::CostTarget,    Stage::Change,
};

// Uses the singular for 0 or 1 and the plural from 2: 1 gives "1 point à corriger", 3 gives "3
// points à corriger". Callers show "À jour" or nothingToFix() instead when the count is 0.
QString pointsToFix(qsizetype n) {
    return fr::number(double(n), 0) +
           (n > 1 ? QStringLiteral(" points à corriger") : QStringLiteral(" point à corriger"));
}

// The shared table and key of what a finding concerns, so that its list opens on it.
struct RowPlace {
    // Null when the subject has no row to locate.
    Dataset* table = nullptr;
    QString keyField;
};

// CrossSort and None have no row to open on, so they give an empty place with a null table;
// openFinding then skips locating.
RowPlace rowPlace(Subject subject) {
    TdmdDatas& d = dmdDatas();
    switch (subject) {
    case Subject::Function:
        return {&d.tblFonction, QStringLiteral("FE_COMPTEUR")};
    case Subject::Criterion:
        return {&d.tblCritere, QStringLiteral("CR_COMPTEUR")};
    case Subject::Family:
        return {&d.tblFamille, QStringLiteral("FA_COMPTEUR")};
    case Subject::Tree:
        return {&d.tblArbre, QStringLiteral("AR_COMPTEUR")};
    case Subject::Characterisation:
        return {&d.tblCaracterisation, QStringLiteral("CA_COMPTEUR")};
    case Subject::Change:
        return {&d.tblChangement, QStringLiteral("CH_COMPTEUR")};
    case Subject::FunctionCost:
        return {&d.tblTaf, QStringLiteral("TA_COMPTEUR")};
    case Subject::CostTarget:
        return {&d.tblCco, QStringLiteral("CC_COMPTEUR")};
    case Subject::SubAssembly:
        return {&d.tblSousEnsemble, QStringLiteral("SE_COMPTEUR")};
    case Subject::CrossSort:
    case Subject::None:
        break;
    }
    return {};
}

} // namespace

TfrmEtatEtude::TfrmEtatEtude(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmEtatEtude"));
    setWindowTitle(QStringLiteral("État de l'étude"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TitleBand(QStringLiteral("État de l'étude"), this));
    lblResume = new QLabel(this);
    lblResume->setObjectName(QStringLiteral("lblResume"));
    lblResume->setWordWrap(true);
    QFont bold = lblResume->font();
    bold.setBold(true);
    lblResume->setFont(bold);
    layout->addWidget(lblResume);

    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scbEtapes"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    SheetButtons buttons(this, layout);
    btnActualiser = buttons.add(QStringLiteral("Actualiser"),
                                QStringLiteral("Relit l'étude et met les lignes à jour"),
                                [this] { btnActualiserClick(); });
    btnActualiser->setObjectName(QStringLiteral("btnActualiser"));
    buttons.stretch();
    btnFermer = buttons.add(QStringLiteral("Fermer"), QStringLiteral("Ferme la fenêtre"),
                            [this] { btnFermerClick(); });
    btnFermer->setObjectName(QStringLiteral("btnFermer"));

    // Several notices in a row (a list saving many rows) give one reading.
    const auto later = [this] {
        // The first notice schedules one zero-delay read. Later notices return here until the
        // timer fires and clears the flag, so a burst of notices handled before the event loop
        // runs again gives a single refresh.
        if (refreshPending)
            return;
        refreshPending = true;
        // The sheet is the timer's context, so a pending read is dropped if the sheet is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            refreshPending = false;
            refreshFindings();
        });
    };
    StudyEvents& events = dmdDatas().events;
    connect(&events, &StudyEvents::functionsChanged, this, later);
    connect(&events, &StudyEvents::criteriaChanged, this, later);
    connect(&events, &StudyEvents::subAssembliesChanged, this, later);
    connect(&events, &StudyEvents::objectRenamed, this, later);

    // The first read is done here, which is why showEvent skips the first show.
    refreshFindings();
}

// The return after the switch only covers values outside the enumerators.
QString TfrmEtatEtude::stageAction(Stage stage) {
    switch (stage) {
    case Stage::Context:
        return QStringLiteral("actContexte");
    case Stage::Functions:
        return QStringLiteral("actListeFonction");
    case Stage::Trees:
        return QStringLiteral("actArbre");
    case Stage::CrossSort:
        return QStringLiteral("actTriCroise");
    case Stage::Criteria:
        return QStringLiteral("actCritere");
    case Stage::Families:
        return QStringLiteral("actFamilleCritere");
    case Stage::Characterisation:
        return QStringLiteral("actCaracterisation");
    case Stage::SubAssemblies:
        return QStringLiteral("actSousEnsemble");
    case Stage::FunctionCost:
        return QStringLiteral("actTaf");
    case Stage::CostSubAssemblies:
        return QStringLiteral("actSousEnsembleCco");
    case Stage::CostTarget:
        return QStringLiteral("actListeCco");
    case Stage::Change:
        return QStringLiteral("actChangement");
    }
    return {};
}

// Applies to every sheet of this class; installing an empty function brings back the registry
// path.
void TfrmEtatEtude::setActionOpener(ActionOpener opener) {
    actionOpener() = std::move(opener);
}

// On failure the previous findings are cleared, so findings() and the lines never pair a stale
// read with the error. The message always goes to the summary line and to an error prompt only
// when tellFailure is set, as the Actualiser button does. Returns whether the study was read.
bool TfrmEtatEtude::refreshFindings(bool tellFailure) {
    QString error;
    const std::optional<QList<Finding>> read =
        Findings::studyFindings(dmdDatas().projectDb(), &error);
    if (!read) {
        const QString message = QStringLiteral("L'étude n'a pas pu être lue : %1").arg(error);
        shown.clear();
        rebuildLines(message);
        if (tellFailure)
            prompts().error(message);
        return false;
    }
    shown = *read;
    rebuildLines({});
    return true;
}

// A non-empty failure replaces the summary and leaves the new content with only its stretch, so no
// stage heading appears.
void TfrmEtatEtude::rebuildLines(const QString& failure) {
    // Only ToFix findings count: two to fix and three information findings give "2 points à
    // corriger dans l'étude."
    qsizetype toFix = 0;
    for (const Finding& f : shown)
        toFix += f.severity == Severity::ToFix ? 1 : 0;
    if (!failure.isEmpty())
        lblResume->setText(failure);
    else
        lblResume->setText(toFix == 0 ? Findings::nothingToFix()
                                      : pointsToFix(toFix) + QStringLiteral(" dans l'étude."));

    // The old lines may hold the "Ouvrir" being pressed: they go once it has returned.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pnlEtapes"));
    auto* lines = new QVBoxLayout(content);
    if (failure.isEmpty()) {
        // Each stage rescans all of shown and keeps the findings' order within the stage. The
        // pointers into shown stay valid because shown is not changed during the rebuild.
        for (const Stage stage : kStages) {
            QList<const Finding*> ofStage;
            qsizetype stageToFix = 0;
            for (const Finding& f : shown)
                if (f.stage == stage) {
                    ofStage << &f;
                    stageToFix += f.severity == Severity::ToFix ? 1 : 0;
                }
            // The stage name is HTML-escaped because the heading is rich text. A stage without any
            // ToFix finding reads "À jour" even when it has information lines.
            auto* heading = new QLabel(
                QStringLiteral("<b>%1</b> — %2")
                    .arg(Findings::stageName(stage).toHtmlEscaped(),
                         stageToFix == 0 ? QStringLiteral("À jour") : pointsToFix(stageToFix)),
                content);
            heading->setObjectName(QStringLiteral("lblEtape"));
            heading->setTextFormat(Qt::RichText);
            heading->setContentsMargins(0, 8, 0, 2);
            lines->addWidget(heading);
            for (const Finding* f : ofStage) {
                auto* row = new QHBoxLayout;
                row->setContentsMargins(16, 0, 0, 0);
                // The model's sentences follow a stage name; here each starts a line.
                const QString shownText =
                    f->text.isEmpty() ? f->text : f->text.at(0).toUpper() + f->text.mid(1);
                auto* text = new QLabel(shownText, content);
                text->setObjectName(f->severity == Severity::ToFix
                                        ? QStringLiteral("lblACorriger")
                                        : QStringLiteral("lblInformation"));
                text->setWordWrap(true);
                // Plain text, so the model's sentences are never read as markup.
                text->setTextFormat(Qt::PlainText);
                if (f->severity == Severity::Information) {
                    QPalette grey = text->palette();
                    QColor colour = grey.color(QPalette::WindowText);
                    // An alpha of 170 out of 255 dims the information lines next to the lines to
                    // fix.
                    colour.setAlpha(170);
                    grey.setColor(QPalette::WindowText, colour);
                    text->setPalette(grey);
                }
                row->addWidget(text, 1);
                // Every line to fix has its sheet: the stage's own, on the row concerned.
                if (f->severity == Severity::ToFix) {
                    auto* open = new QPushButton(QStringLiteral("Ouvrir"), content);
                    open->setObjectName(QStringLiteral("btnOuvrir"));
                    open->setAccessibleName(QStringLiteral("Ouvrir : ") + shownText);
                    open->setToolTip(QStringLiteral("Ouvre la fenêtre ") +
                                     Findings::stageName(f->stage));
                    // A copy, not the pointer, because a later read can reassign shown while this
                    // button still exists.
                    const Finding finding = *f;
                    connect(open, &QPushButton::clicked, this,
                            [this, finding] { openFinding(finding); });
                    row->addWidget(open, 0, Qt::AlignTop);
                }
                lines->addLayout(row);
            }
        }
    }
    lines->addStretch();
    // takeWidget hands the old content back to the caller, so it must be deleted here; it returns
    // null on the first build.
    if (QWidget* old = scroll->takeWidget())
        old->deleteLater();
    scroll->setWidget(content);
}

// The finding's stage picks the sheet, and its subject and key pick the row. On the registry path,
// the method returns without locating when the action is not registered or there is no host.
void TfrmEtatEtude::openFinding(const Finding& finding) {
    const QString action = stageAction(finding.stage);
    if (actionOpener()) {
        actionOpener()(action);
    } else {
        const SheetEntry* entry = SheetRegistry::instance().find(action);
        SheetHost* host = sheetHost();
        if (!entry || !host)
            return;
        SheetRequest request;
        request.name = entry->sheetName;
        request.create = entry->create;
        request.caption = Findings::stageName(finding.stage);
        request.needsStudy = true;
        host->openSheet(request);
    }
    // After the opening, which puts a new list on its first row. A table being edited
    // keeps its row: moving would post that edit.
    const RowPlace place = rowPlace(finding.concern.subject);
    // A zero key means no particular row, so the list stays where the opening put it. The result
    // of locate is discarded, so a key that is not found is not reported.
    if (place.table && finding.concern.key != 0 && place.table->isActive() &&
        !place.table->isEditing())
        (void)place.table->locate(place.keyField, finding.concern.key);
}

// Passes true so that a failed read also raises an error prompt.
void TfrmEtatEtude::btnActualiserClick() {
    refreshFindings(true);
}

void TfrmEtatEtude::btnFermerClick() {
    closeSheet();
}

// shownOnce skips the first show, whose read the constructor has already done.
void TfrmEtatEtude::showEvent(QShowEvent* event) {
    // Back on its tab: the other sheets may have stored changes meanwhile.
    if (shownOnce)
        refreshFindings();
    shownOnce = true;
    Sheet::showEvent(event);
}

} // namespace zetan
