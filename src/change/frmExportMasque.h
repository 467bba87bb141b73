#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zetan {

class GridModel;

// "Export masques projet de changement": one form per mission of the change grid, from
// the mission of the grid's current row to the end, texts taken from the current column.
// Closing keeps the folder as the export folder of the settings.
class TfrmExportMasque : public QDialog {
    Q_OBJECT
public:
    TfrmExportMasque(GridModel& grid, QWidget* parent = nullptr);

    void btnExporterClick();
    void btnOuvrirClick();
    void btnParcourirClick();
    void btnFermerClick();

    QLabel* lblSousProjet = nullptr;
    QLineEdit* edtDossier = nullptr;
    QToolButton* btnParcourir = nullptr;
    QPlainTextEdit* memLog = nullptr;
    QPushButton* btnExporter = nullptr;
    QPushButton* btnOuvrir = nullptr;
    QPushButton* btnFermer = nullptr;

    void done(int result) override;

private:
    GridModel& grille;
};

} // namespace zetan
