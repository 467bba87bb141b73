/*
 * Turns the main window's tab control into the host of sheets. openSheet either brings forward the
 * tab of a sheet already open under the requested name, or builds a page, adds it as a tab, lets
 * the request's factory fill it and records the sheet by name. findSheet and tabOf count a
 * recorded sheet as open only while it sits in a tab after the first and is not closing. The
 * constructor installs the object as sheet host and active-sheet closer, and the destructor
 * withdraws both only while it is still the host. Each new sheet's splitter sizes are restored
 * from the settings, and every move writes them back.
 */
#include "Workspace.h"

#include "G_Code.h"
#include "Prompts.h"

#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace zetan {

namespace {
// A sheet's splitters come back where the user left them, in the settings file, under
// "<sheet>/<splitter name>" (its rank among the sheet's splitters when it has no name).
void keepSplitterPositions(QWidget* sheet, const QString& sheetName) {
    // The rank in findChildren order is the key of an unnamed splitter, so its stored sizes follow
    // its position among the sheet's splitters.
    const QList<QSplitter*> splitters = sheet->findChildren<QSplitter*>();
    for (int i = 0; i < splitters.size(); ++i) {
        QSplitter* splitter = splitters[i];
        const QString name =
            splitter->objectName().isEmpty() ? QString::number(i) : splitter->objectName();
        const QString key = sheetName + '/' + name;
        // A missing key gives an empty string, which splits into one empty entry; toInt fails on
        // it, so nothing is applied.
        const QStringList stored = G_Code::Settings.splitters.value(key).split(';');
        QList<int> sizes;
        // Entries that are not numbers or are negative are dropped: "120;-5;300" gives [120, 300],
        // and two sizes then fit a splitter of two panes.
        for (const QString& size : stored)
            if (bool ok = false; size.toInt(&ok) >= 0 && ok)
                sizes.append(size.toInt());
        // Sizes kept for another layout of the sheet are left aside.
        if (sizes.size() == splitter->count() && sizes.size() > 1)
            splitter->setSizes(sizes);
        // The splitter is the context object, so the connection ends with it; each move rewrites
        // the key with all current sizes joined by ';'.
        QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, key] {
            QStringList sizes;
            for (int size : splitter->sizes())
                sizes.append(QString::number(size));
            G_Code::Settings.splitters.insert(key, sizes.join(';'));
        });
    }
}
} // namespace

Workspace::Workspace(QTabWidget* tabs, QObject* parent) : QObject(parent), tabControl(tabs) {
    setSheetHost(this);
    G_Code::setActiveSheetCloser([this] { closeActiveSheet(); });
    Sheet::askBeforeCancelling();
}

Workspace::~Workspace() {
    // Only a workspace that is still the host clears the global registration, so one installed
    // later keeps its own.
    if (sheetHost() == this) {
        setSheetHost(nullptr);
        G_Code::setActiveSheetCloser(nullptr);
    }
}

QWidget* Workspace::tabOf(const QWidget* sheet) const {
    if (!sheet)
        return nullptr;
    // Starts at 1 because tab 0 is "Sommaire"; isAncestorOf matches the page that holds the sheet
    // at any depth.
    for (int i = 1; i < tabControl->count(); ++i)
        if (tabControl->widget(i)->isAncestorOf(sheet))
            return tabControl->widget(i);
    return nullptr;
}

QWidget* Workspace::findSheet(const QString& name) const {
    // The QPointer becomes null once the sheet is destroyed, so a deleted sheet reads the same as
    // an unknown name.
    QWidget* sheet = sheets.value(name);
    // A sheet whose tab has left the workspace is gone, even before it is destroyed.
    if (!sheet || !tabOf(sheet))
        return nullptr;
    if (auto* s = qobject_cast<Sheet*>(sheet); s && s->isClosing())
        return nullptr;
    return sheet;
}

QWidget* Workspace::openSheet(const SheetRequest& request) {
    if (request.needsStudy && !G_Code::StudyOpen) {
        prompts().message(QStringLiteral("Veuillez ouvrir une étude !"));
        return nullptr;
    }
    if (QWidget* open = findSheet(request.name)) {
        tabControl->setCurrentWidget(tabOf(open));
        return open;
    }
    if (!request.create)
        return nullptr;

    // The page becomes a tab before the factory runs, so the factory receives its parent page and
    // may close the tab itself.
    auto* page = new QWidget;
    page->setObjectName("ts" + request.name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabControl->addTab(page, request.icon, request.caption);

    QWidget* sheet = request.create(page);
    // The index is read after the factory returns; -1 means the tab is already gone.
    const int index = tabControl->indexOf(page);
    if (!sheet || index < 0) {
        // A sheet that could not be built, or closed itself while being built, leaves no
        // empty tab behind.
        if (index >= 0) {
            tabControl->removeTab(index);
            page->deleteLater();
        }
        return nullptr;
    }
    if (sheet->objectName().isEmpty())
        sheet->setObjectName(request.name);
    if (sheet->windowTitle().isEmpty())
        sheet->setWindowTitle(request.caption);
    // Qt::Widget makes the sheet a child widget inside the page even if the factory built it as a
    // window.
    sheet->setParent(page, Qt::Widget);
    layout->addWidget(sheet);
    sheet->setVisible(true);
    // The page is renamed after the sheet's final object name, which may differ from request.name.
    page->setObjectName("ts" + sheet->objectName());
    keepSplitterPositions(sheet, request.name);
    tabControl->setTabText(index, sheet->windowTitle());
    tabControl->setTabToolTip(index, sheet->windowTitle());
    sheets.insert(request.name, sheet);
    if (auto* s = qobject_cast<Sheet*>(sheet))
        connect(s, &Sheet::closed, this, [this, name = request.name, s] {
            if (sheets.value(name) == s)
                sheets.remove(name);
        });
    tabControl->setCurrentIndex(index);
    emit sheetOpened(sheet);
    return sheet;
}

void Workspace::closeActiveSheet() {
    tabControl->setVisible(false);
    const int index = tabControl->currentIndex();
    // "Sommaire" is not a sheet and always stays.
    if (index > 0) {
        QWidget* page = tabControl->widget(index);
        tabControl->removeTab(index);
        page->hide();
        // The sheet may be running the click that closes it: destroy it once that returns.
        page->deleteLater();
    }
    // The last tab becomes current; with only "Sommaire" left this is index 0.
    tabControl->setCurrentIndex(tabControl->count() - 1);
    tabControl->setVisible(true);
}

bool Workspace::hasSheetTabs() const {
    return tabControl->count() > 1;
}

bool Workspace::settleUnsavedChanges() {
    for (int i = 1; i < tabControl->count(); ++i) {
        // Tabs whose page holds no Sheet, a closing sheet or no unsaved changes are passed over.
        Sheet* sheet = tabControl->widget(i)->findChild<Sheet*>();
        if (!sheet || sheet->isClosing() || !sheet->hasUnsavedChanges())
            continue;
        // The tab is made current first, so the question concerns the sheet on screen.
        tabControl->setCurrentIndex(i);
        const QString name =
            sheet->windowTitle().isEmpty() ? tabControl->tabText(i) : sheet->windowTitle();
        // No answer (Annuler) stops at once; true saves and stops if saving fails; false goes on
        // without saving.
        const std::optional<bool> answer =
            prompts().questionWithCancel(Sheet::unsavedChangesQuestion(name));
        if (!answer)
            return false;
        if (*answer && !sheet->save())
            return false;
    }
    return true;
}

} // namespace zetan
