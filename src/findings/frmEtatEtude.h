#pragma once

#include "Sheet.h"
#include "StudyFindings.h"

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zetan {

// "État de l'étude": each stage of the main menu in its order with its state and its
// findings, the lines to fix with "Ouvrir" to the sheet concerned. It stores nothing.
class TfrmEtatEtude : public Sheet {
    Q_OBJECT
public:
    explicit TfrmEtatEtude(QWidget* parent = nullptr);

    // Reads the study again and rebuilds the lines; a study that cannot be read is told
    // through the prompts when `tellFailure`, and in the sheet's summary line always.
    bool refreshFindings(bool tellFailure = false);

    void btnActualiserClick();
    void btnFermerClick();

    // The action of the main window that shows a stage's sheet ("actCritere").
    static QString stageAction(Findings::Stage stage);
    // Opens the sheet of an action as the main window's menu does. The main window
    // installs it; without one the sheet is opened through the registry alone.
    using ActionOpener = std::function<void(const QString& action)>;
    static void setActionOpener(ActionOpener opener);

    // The findings shown, as last read.
    const QList<Findings::Finding>& findings() const { return shown; }

    QLabel* lblResume = nullptr;
    QPushButton* btnActualiser = nullptr;
    QPushButton* btnFermer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildLines(const QString& failure);
    void openFinding(const Findings::Finding& finding);

    QScrollArea* scroll = nullptr;
    QList<Findings::Finding> shown;
    bool refreshPending = false;
    bool shownOnce = false;
};

} // namespace zetan
