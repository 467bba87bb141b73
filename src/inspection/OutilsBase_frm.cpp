/*
 * Database inspection sheet. It opens the study file and the parameter file on separate named
 * SQLite connections and lists their tables. The user can browse any study table through one
 * dataset, tblBrowse, which feeds a grid, two navigators and a field-by-field detail view. Picking
 * a table posts pending edits, reopens tblBrowse on that table, refills the field list and
 * rebuilds the detail rows. The dataset's signals then keep the record count and the detail values
 * current. The connections are removed when the form closes and again when it is destroyed.
 */
#include "OutilsBase_frm.h"

#include "DataGrid.h"
#include "DesktopServices.h"
#include "G_Code.h"
#include "Navigator.h"
#include "Prompts.h"
#include "SheetButtons.h"
#include "SqliteMessages.h"
#include "StudyUpgrade.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zetan {

namespace {
constexpr int kLabelColumnWidth = 120;
constexpr int kPictureHeight = 160;
constexpr int kMemoHeight = 90;
// A value longer than this many characters, or holding a line break, is shown in the memo rather
// than the line.
constexpr int kShortText = 80;

// Only ever increases, so each sheet built in the process gets its own connection names.
int instances = 0;

// Registers the connection and tries to open it. A failure is not reported here; callers check
// isOpen and lastError.
QSqlDatabase openFile(const QString& connection, const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.open();
    return db;
}

// Returns early for a connection that was never added. database(connection, false) fetches it
// without reopening, so it can be closed before it is removed.
void closeConnection(const QString& connection) {
    if (!QSqlDatabase::contains(connection))
        return;
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// One value of the detail view: a line of text, a memo or a picture.
class DetailValue : public QStackedWidget {
public:
    DetailValue() {
        line = new QLabel;
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        memo = new QPlainTextEdit;
        memo->setReadOnly(true);
        memo->setMaximumHeight(kMemoHeight);
        picture = new QLabel;
        picture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        addWidget(line);
        addWidget(memo);
        addWidget(picture);
    }

    void showValue(const QVariant& value) {
        // Bytes are first tried as an image; bytes that do not decode are shown as their size on
        // the text line.
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            QImage image;
            if (image.loadFromData(bytes)) {
                // Taller pictures are scaled to 160 pixels; the widget is then the image height
                // plus 4.
                if (image.height() > kPictureHeight)
                    image = image.scaledToHeight(kPictureHeight, Qt::SmoothTransformation);
                picture->setPixmap(QPixmap::fromImage(image));
                setCurrentWidget(picture);
                setFixedHeight(image.height() + 4);
                return;
            }
            showLine(QStringLiteral("(données binaires, %1 octets)").arg(bytes.size()));
            return;
        }
        const QString text = value.toString();
        // Example: a text of 81 characters, or any text with a newline, goes to the memo at its
        // fixed 90-pixel height.
        if (text.contains('\n') || text.size() > kShortText) {
            memo->setPlainText(text);
            setCurrentWidget(memo);
            setFixedHeight(kMemoHeight);
            return;
        }
        showLine(text);
    }

private:
    void showLine(const QString& text) {
        line->setText(text);
        setCurrentWidget(line);
        setFixedHeight(line->sizeHint().height() + 4);
    }

    QLabel* line;
    QPlainTextEdit* memo;
    QLabel* picture;
};
} // namespace

TfrmOutilsBase::TfrmOutilsBase(QWidget* parent) : Sheet(parent) {
    setObjectName(QStringLiteral("frmOutilsBase"));
    setWindowTitle(QStringLiteral("Base de données"));
    // Unique names: a closed tool may still be waiting for its destruction.
    ++instances;
    // The dataset is given the study connection's name here; connectFiles creates that connection
    // later under the same name.
    studyConnection = QStringLiteral("OutilsBaseProjet%1").arg(instances);
    parameterConnection = QStringLiteral("OutilsBaseParametres%1").arg(instances);
    tblBrowse.setObjectName(QStringLiteral("tblBrowse"));
    tblBrowse.setConnectionName(studyConnection);

    auto* layout = new QVBoxLayout(this);
    pgcBase = new QTabWidget;
    pgcBase->setObjectName(QStringLiteral("pgcBase"));
    pgcBase->addTab(createProjectTab(), QStringLiteral("Projet"));

    auto* parameters = new QWidget;
    parameters->setObjectName(QStringLiteral("tsParametres"));
    auto* parametersLayout = new QVBoxLayout(parameters);
    parametersLayout->addWidget(caption(QStringLiteral("Liste des tables :")));
    lstParametres = new QListWidget;
    lstParametres->setObjectName(QStringLiteral("lstParametres"));
    lstParametres->setAccessibleName(QStringLiteral("Tables du fichier de paramètres"));
    lstParametres->setMaximumWidth(260);
    parametersLayout->addWidget(lstParametres, 1);
    pgcBase->addTab(parameters, QStringLiteral("Paramètres"));
    layout->addWidget(pgcBase, 1);

    SheetButtons bottom(this, layout);
    bottom.stretch();
    btnFermer = bottom.add(QStringLiteral("Fermer"),
                           QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
                           [this] { validate(); });
    btnFermer->setObjectName(QStringLiteral("btnFermer"));

    // Must come after both lists exist, since it fills lstTables and lstParametres.
    connectFiles();
}

TfrmOutilsBase::~TfrmOutilsBase() {
    // A second call, after formClose, finds no connections left: closeConnection returns early for
    // each.
    disconnectFiles();
}

QWidget* TfrmOutilsBase::createProjectTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsProjet"));
    auto* splitter = new QSplitter(Qt::Horizontal);

    auto* lists = new QWidget;
    auto* listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->addWidget(caption(QStringLiteral("Liste des tables :")));
    lstTables = new QListWidget;
    lstTables->setObjectName(QStringLiteral("lstTables"));
    lstTables->setAccessibleName(QStringLiteral("Tables de l'étude"));
    lstTables->setToolTip(QStringLiteral("Double-clic : copie le nom dans le presse-papier"));
    listsLayout->addWidget(lstTables, 3);
    listsLayout->addWidget(caption(QStringLiteral("Liste des champs :")));
    lstChamps = new QListWidget;
    lstChamps->setObjectName(QStringLiteral("lstChamps"));
    lstChamps->setAccessibleName(QStringLiteral("Champs de la table"));
    lstChamps->setToolTip(QStringLiteral("Double-clic : copie le nom dans le presse-papier"));
    listsLayout->addWidget(lstChamps, 2);
    splitter->addWidget(lists);

    pgcDonnees = new QTabWidget;
    pgcDonnees->setObjectName(QStringLiteral("pgcDonnees"));

    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tsDonnees"));
    auto* dataLayout = new QVBoxLayout(data);
    dbgDonnees = new DataGrid(&tblBrowse);
    dbgDonnees->setObjectName(QStringLiteral("dbgDonnees"));
    dbgDonnees->setAccessibleName(QStringLiteral("Données de la table"));
    dbgDonnees->horizontalHeader()->setSectionsMovable(true);
    dbgDonnees->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgDonnees->horizontalHeader()->setStretchLastSection(false);
    dbgDonnees->verticalHeader()->setVisible(true);
    dataLayout->addWidget(dbgDonnees, 1);
    auto* dataBar = new QHBoxLayout;
    navDonnees = new Navigator(&tblBrowse);
    navDonnees->setObjectName(QStringLiteral("navDonnees"));
    dataBar->addWidget(navDonnees);
    dataBar->addWidget(new QLabel(QStringLiteral("Index :")));
    cbxIndex = new QComboBox;
    cbxIndex->setObjectName(QStringLiteral("cbxIndex"));
    cbxIndex->setEditable(true);
    cbxIndex->setAccessibleName(QStringLiteral("Index"));
    cbxIndex->setMinimumWidth(140);
    dataBar->addWidget(cbxIndex);
    dataBar->addStretch();
    lblCompte = new QLabel(QStringLiteral("0 eng."));
    lblCompte->setObjectName(QStringLiteral("lblCompte"));
    dataBar->addWidget(lblCompte);
    dataLayout->addLayout(dataBar);
    // Ctrl+Suppr deletes the current row, after the navigator's confirmation.
    auto* deleteRow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), dbgDonnees);
    deleteRow->setContext(Qt::WidgetShortcut);
    connect(deleteRow, &QShortcut::activated, this,
            [this] { navDonnees->click(Navigator::Delete); });
    pgcDonnees->addTab(data, QStringLiteral("Données"));

    pgcDonnees->addTab(createDetailTab(), QStringLiteral("Détail données"));
    auto* queries = new QWidget;
    queries->setObjectName(QStringLiteral("tsRequetes"));
    pgcDonnees->addTab(queries, QStringLiteral("Requêtes"));
    splitter->addWidget(pgcDonnees);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 800});

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);

    // The item is null when the list loses its current item; nothing is opened then.
    connect(lstTables, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            openTable(item->text());
    });
    connect(lstTables, &QListWidget::itemDoubleClicked, this, &TfrmOutilsBase::copyName);
    connect(lstChamps, &QListWidget::itemDoubleClicked, this, &TfrmOutilsBase::copyName);
    // showDetail follows the current row, data reloads and single field edits; the count is
    // refreshed on data changes only.
    connect(&tblBrowse, &Dataset::dataChanged, this, &TfrmOutilsBase::updateCount);
    connect(&tblBrowse, &Dataset::currentChanged, this, &TfrmOutilsBase::showDetail);
    connect(&tblBrowse, &Dataset::dataChanged, this, &TfrmOutilsBase::showDetail);
    connect(&tblBrowse, &Dataset::fieldChanged, this, &TfrmOutilsBase::showDetail);
    return page;
}

QWidget* TfrmOutilsBase::createDetailTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDetail"));
    auto* layout = new QVBoxLayout(page);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    detailRows = new QWidget;
    detailLayout = new QGridLayout(detailRows);
    detailLayout->setColumnMinimumWidth(0, kLabelColumnWidth);
    detailLayout->setColumnStretch(1, 1);
    detailLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(detailRows);
    layout->addWidget(scroll, 1);
    auto* navigator = new Navigator(&tblBrowse);
    navigator->setObjectName(QStringLiteral("navDetail"));
    layout->addWidget(navigator);
    return page;
}

// With no study path, or a path to a missing file, only a message is shown and nothing is opened.
// A file that fails to open gives an error with SQLite's reason. The parameter file is skipped
// silently when absent or unopenable.
void TfrmOutilsBase::connectFiles() {
    const QString study = G_Code::StudyPath;
    if (study.isEmpty()) {
        prompts().message(QStringLiteral(
            "Aucune étude n'est ouverte : la liste des tables du projet restera vide."));
    } else if (!QFileInfo::exists(study)) {
        // Connecting would create an empty file under that name.
        prompts().message(QStringLiteral("Le fichier d'étude %1 est introuvable : la liste des "
                                         "tables du projet restera vide.")
                              .arg(study));
    } else {
        QSqlDatabase db = openFile(studyConnection, study);
        if (db.isOpen())
            lstTables->addItems(tableNames(db));
        else
            prompts().error(QStringLiteral("Le fichier d'étude %1 ne peut pas être ouvert.\n%2")
                                .arg(study, sqliteMessage(db.lastError())));
    }

    const QString parameters = G_Code::ParameterFilePath;
    if (!parameters.isEmpty() && QFileInfo::exists(parameters)) {
        QSqlDatabase db = openFile(parameterConnection, parameters);
        if (db.isOpen())
            lstParametres->addItems(tableNames(db));
    }
}

void TfrmOutilsBase::disconnectFiles() {
    tblBrowse.close();
    closeConnection(studyConnection);
    closeConnection(parameterConnection);
}

void TfrmOutilsBase::formClose() {
    disconnectFiles();
}

bool TfrmOutilsBase::saveChanges() {
    // Posts a row still being edited; the result says whether that succeeded.
    return G_Code::PostIfEditing(tblBrowse);
}

bool TfrmOutilsBase::hasUnsavedChanges() const {
    return tblBrowse.isEditing();
}

void TfrmOutilsBase::openTable(const QString& table) {
    // A refused row stays on screen, with its message, rather than being dropped.
    if (!G_Code::PostIfEditing(tblBrowse))
        return;
    tblBrowse.close();
    // The previous table's sort columns and index text do not apply to the new table.
    tblBrowse.setOrderColumns({});
    cbxIndex->clear();
    cbxIndex->clearEditText();
    tblBrowse.setTableName(table);
    tblBrowse.open();
    lstChamps->clear();
    // Uses the study connection without reopening it; the field names come from the table's
    // schema.
    lstChamps->addItems(columnNames(QSqlDatabase::database(studyConnection, false), table));
    // The detail rows must match the new fields before showDetail runs, because showDetail does
    // nothing while their counts differ.
    rebuildDetail();
    updateCount();
    showDetail();
}

void TfrmOutilsBase::copyName(QListWidgetItem* item) {
    if (item)
        setClipboardText(item->text());
}

void TfrmOutilsBase::updateCount() {
    // An inactive dataset, such as before any table is picked, counts as 0 records.
    const int count = tblBrowse.isActive() ? tblBrowse.recordCount() : 0;
    lblCompte->setText(QStringLiteral("%1 eng.").arg(count));
}

void TfrmOutilsBase::rebuildDetail() {
    // Deletes the labels and values, the direct children of detailRows; the grid layout itself
    // stays and is refilled.
    qDeleteAll(detailRows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    detailValues.clear();
    // An inactive dataset leaves the detail view empty.
    if (!tblBrowse.isActive())
        return;
    int row = 0;
    for (const QString& field : tblBrowse.fieldNames()) {
        auto* name = new QLabel(field, detailRows);
        name->setFixedWidth(kLabelColumnWidth);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = new DetailValue;
        value->setParent(detailRows);
        value->setObjectName("det" + field);
        value->setAccessibleName(field);
        detailLayout->addWidget(name, row, 0);
        detailLayout->addWidget(value, row, 1);
        detailValues << value;
        ++row;
    }
}

void TfrmOutilsBase::showDetail() {
    const QStringList fields = tblBrowse.isActive() ? tblBrowse.fieldNames() : QStringList();
    // A mismatch means the rows were built for other fields, for example when signals arrive
    // before rebuildDetail. Values are then left as they are.
    if (fields.size() != detailValues.size())
        return;
    // Without a current row, each field gets a null variant, which shows as an empty line.
    const bool hasRow = tblBrowse.currentIndex() >= 0;
    for (int i = 0; i < fields.size(); ++i)
        static_cast<DetailValue*>(detailValues[i])
            ->showValue(hasRow ? tblBrowse.value(fields[i]) : QVariant());
}

} // namespace zetan
