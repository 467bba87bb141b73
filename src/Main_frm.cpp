/*
 * Builds and runs the main window. The constructor turns the action table into QActions, menus and
 * a left button bar, and puts the summary page in the tabs Workspace manages. It also tells
 * SheetRecovery how each kept grid, tree or cost-table sheet goes back to its row. At start,
 * formCreate opens the parameter file, settings and a study, then showStart fills the caption,
 * recent studies and state sheet. An application-wide event filter routes window keys and hover
 * hints. Closing settles unsaved sheets first, then drops recovery copies and writes the settings.
 */
#include "Main_frm.h"

#include "ActionTable.h"
#include "AppIcons.h"
#include "ButtonBar.h"
#include "CcoGenerateur.h"
#include "Datas_dmd.h"
#include "DesktopServices.h"
#include "G_Code.h"
#include "OutilsBase_frm.h"
#include "ScreenCopy.h"
#include "Settings.h"
#include "SheetRecovery.h"
#include "SheetRegistry.h"
#include "StudyCommands.h"
#include "TafGenerateur.h"
#include "TafGrille.h"
#include "Workspace.h"
#include "frmCaracterisation.h"
#include "frmCco.h"
#include "frmChangement.h"
#include "frmEtatEtude.h"
#include "frmSaisieArbre.h"
#include "frmTaf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zetan {

namespace {
// The designed size, used at construction; showEvent then applies the size kept in the settings.
constexpr int kDesignedWidth = 1114;
constexpr int kDesignedHeight = 740;
constexpr int kLeftPanelWidth = 185;
constexpr int kVersionPanelWidth = 250;
// Lower bound for each side of the window when the saved size is applied.
constexpr int kSmallestSide = 300;
const QString kNoStudyText = QStringLiteral("Veuillez ouvrir ou créer une étude");
const QString kComments = QStringLiteral("Analyse de la valeur");

// The logo is drawn when the summary is first seen: a study opens on its state sheet,
// and the start should not wait for a picture under it.
class LogoLabel : public QLabel {
protected:
    void showEvent(QShowEvent* event) override {
        // Once set, the pixmap stays, so later shows reuse it.
        if (pixmap().isNull())
            setPixmap(zetanLogo(520));
        QLabel::showEvent(event);
    }
};
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(G_Code::AppName);
    setWindowIcon(zetanIcon());
    // The actions must exist before the menu, which looks them up by name.
    createActions();
    createMenu();

    workspaceTabs = new QTabWidget;
    workspaceTabs->setObjectName(QStringLiteral("pgcMain"));
    workspaceTabs->setDocumentMode(true);
    // The summary page is the first tab, added before Workspace is given the tab widget.
    workspaceTabs->addTab(createSummaryTab(), themeIcon("go-home"), QStringLiteral("Sommaire"));
    sheets = new Workspace(workspaceTabs, this);
    // The recovery keeper takes the workspace, so it is made after it.
    recoveryKeeper = new SheetRecovery(sheets, this);
    // A cost table (TAF, CCO) opens from its list on the current row: a kept one goes back
    // to its row.
    const auto costTable = [this](Taf::CostTableData (*data)(), SheetFactory create) {
        // The opener is keyed by the sheet's name and turns a kept state into a request; the
        // table's data is fetched anew on each call.
        recoveryKeeper->addOpener(data().config.sheetName, [data, create](const QByteArray& state) {
            SheetRequest request;
            const std::optional<qint64> key = TfrmTaf::recoveredKey(state);
            const Taf::CostTableData table = data();
            // No key, or no row with that key, gives a default request with no name or creator;
            // otherwise locate leaves the found row current for the sheet.
            if (!key || !table.table.locate(table.config.keyField, *key))
                return request;
            request.name = table.config.sheetName;
            request.create = create;
            request.caption = table.config.sheetCaption;
            request.icon = themeIcon(QStringLiteral("accessories-calculator"));
            request.needsStudy = true;
            return request;
        });
    };
    costTable(&Taf::tafData, [](QWidget* tab) -> QWidget* { return new TfrmTaf(tab); });
    costTable(&Cco::ccoData, [](QWidget* tab) -> QWidget* { return new TfrmCco(tab); });
    // The grid and tree editors open from their lists on the current row: a kept one goes
    // back to the row its copy names.
    const auto rowEditor = [this](Dataset* table, SheetRequest editor) {
        recoveryKeeper->addOpener(editor.name, [table, editor](const QByteArray& state) {
            const std::optional<qint64> id = Sheet::recoveredRowId(state);
            // A state without an id gives index -1, as does an id no longer in the table; either
            // way the request is empty.
            const int index = id ? table->indexOfRowId(*id) : -1;
            if (index < 0 || !table->moveTo(index))
                return SheetRequest{};
            return editor;
        });
    };
    TdmdDatas& d = dmdDatas();
    const QIcon gridIcon = themeIcon(QStringLiteral("x-office-spreadsheet"));
    // The fields are, in order, name, creator, caption, icon and whether a study must be open, the
    // same order OpenSheet uses.
    rowEditor(&d.tblCaracterisation,
              {QStringLiteral("frmCaracterisation"),
               [](QWidget* tab) -> QWidget* { return new TfrmCaracterisation(tab); },
               QStringLiteral("Saisie grille"), gridIcon, true});
    rowEditor(&d.tblChangement, {QStringLiteral("frmChangement"),
                                 [](QWidget* tab) -> QWidget* { return new TfrmChangement(tab); },
                                 QStringLiteral("Saisie grille changement"), gridIcon, true});
    rowEditor(&d.tblArbre,
              {QStringLiteral("frmSaisieArbre"),
               [](QWidget* tab) -> QWidget* { return new TfrmSaisieArbre(false, tab); },
               QStringLiteral("Saisie arbre"), themeIcon(QStringLiteral("format-indent-more")),
               true});

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->addWidget(createLeftPanel());
    splitter->addWidget(workspaceTabs);
    // Only the tabs stretch, so widening the window leaves the left panel its width.
    splitter->setStretchFactor(1, 1);
    // Of the designed 1114 pixels, 185 go to the left panel and 929 to the tabs.
    splitter->setSizes({kLeftPanelWidth, kDesignedWidth - kLeftPanelWidth});
    setCentralWidget(splitter);
    createStatusBar();

    resize(kDesignedWidth, kDesignedHeight);
    // Sheets missing from the registry have their actions disabled.
    updateActions();
    // A study dropped on the window opens.
    setAcceptDrops(true);
    // The dashboard's "Ouvrir" opens a sheet as its menu entry does.
    TfrmEtatEtude::setActionOpener([this](const QString& action) { OpenSheet(action); });
    // Key preview and hint routing see the events before the controls do.
    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain() {
    TfrmEtatEtude::setActionOpener({});
    qApp->removeEventFilter(this);
}

void TfrmMain::createActions() {
    for (const ActionInfo& info : actionTable()) {
        auto* a = new QAction(themeIcon(info.icon), info.caption, this);
        a->setObjectName(info.name);
        a->setStatusTip(info.hint);
        // An action without a hint shows its caption as its tooltip.
        a->setToolTip(info.hint.isEmpty() ? info.caption : info.hint);
        actions.insert(info.name, a);
        const QString name = info.name;
        // Three actions act on the window itself; every other name opens the sheet of that name.
        if (name == actNouveau)
            connect(a, &QAction::triggered, this, &TfrmMain::newStudy);
        else if (name == actOuvrir)
            connect(a, &QAction::triggered, this, &TfrmMain::openStudy);
        else if (name == actQuitter)
            connect(a, &QAction::triggered, this, &QWidget::close);
        else
            connect(a, &QAction::triggered, this, [this, name] { OpenSheet(name); });
    }
    const QString copyHint = QStringLiteral("Effectue une copie écran dans le presse-papier");
    // The screen copy is not in the action table; its caption is its hint.
    actCopieEcran = new QAction(themeIcon("camera-photo"), copyHint, this);
    actCopieEcran->setObjectName(QStringLiteral("actCopieEcran"));
    actCopieEcran->setStatusTip(copyHint);
    connect(actCopieEcran, &QAction::triggered, this, &TfrmMain::copyScreen);
}

void TfrmMain::createMenu() {
    for (const ActionGroup& group : mainMenu()) {
        QMenu* menu = menuBar()->addMenu(group.title);
        // The group holding actOuvrir becomes the file menu, where updateRecentStudies inserts the
        // recent studies.
        if (group.actions.contains(actOuvrir))
            fileMenu = menu;
        for (const QString& name : group.actions) {
            // A "-" entry in a group stands for a separator.
            if (name == QLatin1String("-"))
                menu->addSeparator();
            else
                menu->addAction(actions.value(name));
        }
    }
}

QToolButton* TfrmMain::iconButton(QAction* a, const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setDefaultAction(a);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setIconSize(QSize(28, 28));
    // The button shows only its icon, so the hint also serves as its tooltip and accessible name.
    button->setToolTip(a->statusTip());
    button->setAccessibleName(a->statusTip());
    return button;
}

QWidget* TfrmMain::createLeftPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlGauche"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    buttonBar = new ButtonBar;
    buttonBar->setObjectName(QStringLiteral("btgMain"));
    QFont barFont = buttonBar->font();
    // The bar's font is one point smaller than its default.
    barFont.setPointSizeF(barFont.pointSizeF() - 1);
    buttonBar->setFont(barFont);
    for (const ActionGroup& group : buttonGroups()) {
        QList<QAction*> groupActions;
        for (const QString& name : group.actions)
            groupActions << actions.value(name);
        buttonBar->addGroup(group.title, groupActions);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(buttonBar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area scrolls only vertically and gives the bar its width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);

    // The bottom row holds the quit, screen copy, open and new buttons, sharing the actions of the
    // same names.
    auto* row = new QHBoxLayout;
    row->addWidget(iconButton(actions.value(actQuitter), QStringLiteral("btnQuitter")));
    row->addWidget(iconButton(actCopieEcran, QStringLiteral("btnCopieEcran")));
    row->addWidget(iconButton(actions.value(actOuvrir), QStringLiteral("btnOuvrir")));
    row->addWidget(iconButton(actions.value(actNouveau), QStringLiteral("btnNouveau")));
    layout->addLayout(row);
    return panel;
}

QWidget* TfrmMain::createSummaryTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSommaire"));
    auto* layout = new QVBoxLayout(page);
    // Two parts of stretch above and three below put the logo and label slightly above centre.
    layout->addStretch(2);
    auto* logo = new LogoLabel;
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(G_Code::AppName);
    layout->addWidget(logo);
    layout->addSpacing(24);
    // Shown only while no study is open (see showStudy).
    lblEtude = new QLabel(kNoStudyText);
    lblEtude->setObjectName(QStringLiteral("lblEtude"));
    lblEtude->setAlignment(Qt::AlignCenter);
    QFont large = lblEtude->font();
    large.setPointSize(large.pointSize() + 4);
    lblEtude->setFont(large);
    layout->addWidget(lblEtude);
    layout->addStretch(3);
    return page;
}

void TfrmMain::createStatusBar() {
    pnlVersion = new QLabel;
    pnlVersion->setObjectName(QStringLiteral("pnlVersion"));
    pnlVersion->setMinimumWidth(kVersionPanelWidth);
    pnlVersion->setAlignment(Qt::AlignCenter);
    pnlHint = new QLabel;
    pnlHint->setObjectName(QStringLiteral("pnlAide"));
    statusBar()->addWidget(pnlVersion);
    // The hint label takes the width left after the version panel.
    statusBar()->addWidget(pnlHint, 1);
}

QString TfrmMain::versionText() {
    return QStringLiteral("Version ") + QStringLiteral(ZETAN_VERSION) + " - " + kComments;
}

bool TfrmMain::openStartFiles(const QString& givenStudy) {
    // Relative paths used afterwards resolve against the application folder.
    QDir::setCurrent(G_Code::applicationFolder());
    // Without the parameter file the start stops, and formCreate returns false without showing
    // anything.
    if (!openParameterFileCommand())
        return false;
    ReadSettings();
    // Temp holds only this run's pictures: empty it at every start.
    QDir(G_Code::TempFolder).removeRecursively();
    QDir().mkpath(G_Code::TempFolder);
    QDir().mkpath(G_Code::DocumentsFolder);
    // Opening the last study only to replace it would double the start's longest step.
    if (givenStudy.isEmpty() || !openStudyCommand(givenStudy))
        openCurrentStudyCommand();
    return true;
}

bool TfrmMain::formCreate(const QString& givenStudy) {
    if (!openStartFiles(givenStudy))
        return false;
    showStart();
    return true;
}

void TfrmMain::showStart() {
    pnlVersion->setText(versionText());
    showStudy();
    showStudyState();
}

void TfrmMain::updateActions() {
    const SheetRegistry& registry = SheetRegistry::instance();
    for (const ActionInfo& info : actionTable()) {
        if (info.name == actNouveau || info.name == actOuvrir || info.name == actQuitter)
            continue;
        // An action is enabled only when the registry holds a sheet of its name; the three fixed
        // actions are left as they are.
        actions.value(info.name)->setEnabled(registry.contains(info.name));
    }
}

void TfrmMain::showStudy() {
    setWindowTitle(G_Code::caption());
    updateRecentStudies();
    lblEtude->setVisible(!G_Code::StudyOpen);
    // At start the study given on the command line may still replace the last one.
    QTimer::singleShot(0, this, &TfrmMain::offerRecovery);
}

void TfrmMain::offerRecovery() {
    // offeredStudy makes the copies be offered once per study path, however often showStudy runs;
    // nothing is offered without an open study.
    if (!G_Code::StudyOpen || G_Code::StudyPath == offeredStudy)
        return;
    offeredStudy = G_Code::StudyPath;
    recoveryKeeper->offerCopies();
}

// The caption follows the study that is really open, whatever the command's outcome.
void TfrmMain::newStudy() {
    NewStudyCommand(sheets->hasSheetTabs());
    showStudy();
}

void TfrmMain::openStudy() {
    const bool opened = OpenStudyCommand(sheets->hasSheetTabs());
    showStudy();
    // The state sheet opens only when the command did open a study.
    if (opened)
        showStudyState();
}

void TfrmMain::openStudyFile(const QString& path) {
    // Made absolute so that the comparison and the command see the same path.
    const QString file = QFileInfo(path).absoluteFilePath();
    // The study already open stays as it is.
    if (G_Code::StudyOpen && QFileInfo(G_Code::StudyPath) == QFileInfo(file))
        return;
    const bool opened = OpenStudyFileCommand(file, sheets->hasSheetTabs());
    showStudy();
    if (opened)
        showStudyState();
}

void TfrmMain::updateRecentStudies() {
    if (!fileMenu)
        return;
    // Old entries are deleted later, not at once: this runs from showStudy, which a recent-study
    // entry's own triggered slot may have called.
    for (QAction* a : std::as_const(recentActions)) {
        fileMenu->removeAction(a);
        a->deleteLater();
    }
    recentActions.clear();
    const QStringList& recent = G_Code::Settings.recentStudies;
    if (recent.isEmpty())
        return;
    // Between "Nouveau projet..." and the separator before "Quitter".
    QAction* before = nullptr;
    const QList<QAction*> items = fileMenu->actions();
    // before becomes the entry after actNouveau; if actNouveau is last or absent it stays null and
    // the entries are appended at the menu's end.
    for (qsizetype i = 0; i + 1 < items.size(); ++i)
        if (items[i] == actions.value(actNouveau))
            before = items[i + 1];
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    fileMenu->insertAction(before, separator);
    recentActions << separator;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        const QFileInfo info(path);
        // The first study "/d/etude.abs" gives "&1 etude.abs (/d)" with native separators; the &
        // makes its digit the mnemonic.
        auto* a = new QAction(QStringLiteral("&%1 %2 (%3)")
                                  .arg(i + 1)
                                  .arg(info.fileName(), QDir::toNativeSeparators(info.path())),
                              this);
        a->setObjectName(QStringLiteral("actEtudeRecente%1").arg(i + 1));
        a->setStatusTip(QStringLiteral("Ouvre l'étude %1").arg(QDir::toNativeSeparators(path)));
        a->setToolTip(a->statusTip());
        connect(a, &QAction::triggered, this, [this, path] { openStudyFile(path); });
        fileMenu->insertAction(before, a);
        recentActions << a;
    }
}

// A study just opened starts on what is left to fix in it.
void TfrmMain::showStudyState() {
    if (G_Code::StudyOpen)
        OpenSheet(QStringLiteral("actEtatEtude"));
}

void TfrmMain::OpenSheet(const QString& name) {
    const ActionInfo* info = findAction(name);
    const SheetEntry* entry = SheetRegistry::instance().find(name);
    // A name needs both an action entry and a registered sheet; if either is missing, nothing
    // opens.
    if (!info || !entry)
        return;
    sheets->openSheet(SheetRequest{entry->sheetName, entry->create, info->tabCaption,
                                   themeIcon(info->icon), info->needsStudy});
}

void TfrmMain::openDatabaseTool() {
    // Reached only through Ctrl+Alt+B, the database tool opens without a study.
    sheets->openSheet(SheetRequest{
        QStringLiteral("frmOutilsBase"), [](QWidget* tab) { return new TfrmOutilsBase(tab); },
        QStringLiteral("Base de données"), themeIcon("drive-harddisk"), false});
}

void TfrmMain::copyScreen() {
    copyScreenToClipboard(this);
}

void TfrmMain::openProgramFolder() {
    desktop().openFolder(G_Code::applicationFolder());
}

void TfrmMain::bringToFront() {
    // A minimized window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool TfrmMain::windowKey(QKeyEvent* key) {
    // The keypad flag is dropped so that keypad keys match the same modifier tests.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_F10:
        // Shift+F10 opens a pop-up menu: the clipboard stays as it is. The key's usual
        // effect still follows.
        if (modifiers == Qt::NoModifier)
            copyScreen();
        // False even after the copy, so the key goes on to its usual target.
        return false;
    case Qt::Key_F12:
        openProgramFolder();
        return true;
    case Qt::Key_B:
        // The match is exact: Ctrl+Alt+Shift+B does not open the tool.
        if (modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
            openDatabaseTool();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets of this window count; events of dialogs and other windows pass untouched.
    const bool mine = widget && widget->window() == this;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        // A new key begins, so the remembered press is forgotten and a later press, even at the
        // same address, is handled.
        lastKeyPress = nullptr;
        break;
    case QEvent::KeyPress:
        // A key press not handled by a control travels up to its parents: act once.
        if (mine && event != lastKeyPress) {
            lastKeyPress = event;
            // A key the window handles is consumed here, before any control sees it.
            if (windowKey(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::Enter:
        if (mine)
            pnlHint->setText(widget->statusTip().isEmpty() ? widget->toolTip()
                                                           : widget->statusTip());
        break;
    default:
        break;
    }
    // Events not consumed above go on to their target.
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Returning true keeps QMainWindow from showing the tip as a temporary status bar message.
        pnlHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

namespace {
// The first study among the dropped files, if any.
QString droppedStudy(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() &&
            QFileInfo(url.toLocalFile()).suffix().compare("abs", Qt::CaseInsensitive) == 0)
            return url.toLocalFile();
    return {};
}
} // namespace

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries a study, so other drops are refused.
    if (!droppedStudy(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    const QString study = droppedStudy(event->mimeData());
    if (study.isEmpty())
        return;
    event->acceptProposedAction();
    // The questions it may ask wait until the drag has ended in the program it came from.
    QTimer::singleShot(0, this, [this, study] { openStudyFile(study); });
}

void TfrmMain::showEvent(QShowEvent* event) {
    // Done only on the first show, so later restores keep the size the user gave.
    if (!sizeApplied) {
        sizeApplied = true;
        // A damaged settings file must not give a window too small to find.
        resize(qMax(G_Code::Settings.width, kSmallestSide),
               qMax(G_Code::Settings.height, kSmallestSide));
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            // The frame is centred on the part of the screen left free by task bars.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QMainWindow::showEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // False when the user cancelled: the window stays open and nothing is saved.
    if (!sheets->settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    // Every sheet was saved or let go by the user: nothing is left to recover.
    recoveryKeeper->dropCopies();
    // The current size is saved, and showEvent applies it at the next start.
    G_Code::Settings.height = height();
    G_Code::Settings.width = width();
    WriteSettings();
    event->accept();
}

} // namespace zetan
