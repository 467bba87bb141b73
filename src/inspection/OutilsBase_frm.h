#pragma once

#include "Dataset.h"
#include "Sheet.h"

#include <QList>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QGridLayout;

namespace zetan {

class DataGrid;
class Navigator;

// The database inspection tool: the tables of the study and of the parameter file, the
// rows of any study table in an editable grid and one row at a time, and table and
// column names copied to the clipboard by a double-click. It keeps its own connections
// to both files, so it works beside the shared ones.
class TfrmOutilsBase : public Sheet {
    Q_OBJECT
public:
    explicit TfrmOutilsBase(QWidget* parent = nullptr);
    ~TfrmOutilsBase() override;
    bool hasUnsavedChanges() const override;

    // Opens the clicked study table in the grid and the detail view.
    void openTable(const QString& table);
    Dataset& browseTable() { return tblBrowse; }

    QListWidget* tableList() const { return lstTables; }
    QListWidget* columnList() const { return lstChamps; }
    QListWidget* parameterTableList() const { return lstParametres; }
    QLabel* countLabel() const { return lblCompte; }

protected:
    void formClose() override;
    bool saveChanges() override;

private:
    QWidget* createProjectTab();
    QWidget* createDetailTab();
    void connectFiles();
    void disconnectFiles();
    void copyName(QListWidgetItem* item);
    void updateCount();
    void rebuildDetail();
    void showDetail();

    QString studyConnection;
    QString parameterConnection;
    Dataset tblBrowse;

    QTabWidget* pgcBase = nullptr;
    QListWidget* lstTables = nullptr;
    QListWidget* lstChamps = nullptr;
    QListWidget* lstParametres = nullptr;
    QTabWidget* pgcDonnees = nullptr;
    DataGrid* dbgDonnees = nullptr;
    Navigator* navDonnees = nullptr;
    QComboBox* cbxIndex = nullptr;
    QLabel* lblCompte = nullptr;
    QWidget* detailRows = nullptr;
    QGridLayout* detailLayout = nullptr;
    QList<QWidget*> detailValues;
    QPushButton* btnFermer = nullptr;
};

} // namespace zetan
