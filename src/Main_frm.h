#pragma once

#include <QHash>
#include <QMainWindow>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QLabel;
class QTabWidget;
class QToolButton;

namespace zetan {

class ButtonBar;
class SheetRecovery;
class Workspace;

// The main window: menu, button bar, workspace of sheet tabs, status bar, the start
// and end of the program and the window-wide keys. Which sheet an action opens comes
// from the SheetRegistry; the window holds no code of its own per sheet.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The creation step: version, working folder, parameter file, settings, last study,
    // Temp emptied and Documents created. False when the program must end (no
    // parameter file). A study given to the program (opened from the file manager) is
    // opened in place of the last one, which is opened only when the given one cannot be.
    bool formCreate(const QString& givenStudy = {});
    // The two halves of formCreate. The files first (parameter file, settings, Temp emptied
    // and Documents created, the study), false when the program must end: they need no
    // window, so the start opens them while the window's fonts are still being read. Then
    // the window's part: version, caption, the study's state sheet.
    static bool openStartFiles(const QString& givenStudy = {});
    void showStart();

    QAction* action(const QString& name) const { return actions.value(name); }
    QTabWidget* pgcMain() const { return workspaceTabs; }
    Workspace* workspace() const { return sheets; }
    SheetRecovery* recovery() const { return recoveryKeeper; }
    QLabel* studyLabel() const { return lblEtude; }
    QLabel* versionPanel() const { return pnlVersion; }
    QLabel* hintPanel() const { return pnlHint; }

    // Enables the actions whose sheet is registered (call after registering sheets).
    void updateActions();
    // Caption and "Sommaire" label after the study changed; once back in the event loop,
    // a study opened since the last offer has its kept sheets offered back.
    void showStudy();
    // Offers the copies kept for the open study, unless they were offered for it already.
    void offerRecovery();

    // Commands.
    void newStudy();
    void openStudy();
    // Opens the study at `path` as "Ouvrir" does once its file is chosen: a recent study
    // of "Fichier", a study given to a second start, a study dropped on the window.
    void openStudyFile(const QString& path);
    // The recent studies of "Fichier", newest first.
    QList<QAction*> recentStudyActions() const { return recentActions; }
    // Opens "État de l'étude" when a study is open (after it was opened).
    void showStudyState();
    // OpenSheet for the action `name`: the sheet registered for it, with the caption, icon
    // and study check of the action table.
    void OpenSheet(const QString& name);
    void openDatabaseTool();
    void copyScreen();
    void openProgramFolder();
    // Brings the window to the front (a second start asked for it).
    void bringToFront();

    // "Version 1.0.0 - …"
    static QString versionText();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenu();
    QWidget* createLeftPanel();
    QWidget* createSummaryTab();
    void createStatusBar();
    // Puts the recent studies in "Fichier", before "Quitter".
    void updateRecentStudies();
    QToolButton* iconButton(QAction* action, const QString& name);
    // The window-wide keys; true when the key is handled.
    bool windowKey(QKeyEvent* key);

    QHash<QString, QAction*> actions;
    QMenu* fileMenu = nullptr;
    QList<QAction*> recentActions;
    QAction* actCopieEcran = nullptr;
    ButtonBar* buttonBar = nullptr;
    QTabWidget* workspaceTabs = nullptr;
    Workspace* sheets = nullptr;
    SheetRecovery* recoveryKeeper = nullptr;
    QString offeredStudy;
    QLabel* lblEtude = nullptr;
    QLabel* pnlVersion = nullptr;
    QLabel* pnlHint = nullptr;
    bool sizeApplied = false;
    QEvent* lastKeyPress = nullptr;
};

} // namespace zetan
