#pragma once

#include "DiagramTypes.h"
#include "Sheet.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace zetan {

class Dataset;
class DiagramEditor;
class DiagramModel;
class DiagramPanel;
class DiagramToolbar;
class RichTextEdit;

// One box of a method (QQOQCP, PESTEL, SWOT): its heading, the block name that ties the
// box to its column, and the column its text is copied into on save.
struct MethodItem {
    QString heading;
    QString key;
    QString column;
};

// A box the sheet adds on demand, unnamed ("Ajouter un acteur").
struct ExtraBox {
    QString objectName; // of its button
    QString caption;
    QString hint;
    QString text;
    QSizeF size;
};

// What a preliminary sheet states about itself; the rest is shared.
struct PreliminaryForm {
    QString name;    // component name, "frmIdeeDepart"
    QString caption; // window and tab caption
    QString title;   // title band
    Dataset* table = nullptr;
    QString drawingColumn;
    QString explanationColumn; // of the parameter file's Explication row
    QString methodLabel;
    QString pictureName; // proposed by the picture export

    // Method sheets: the items in table order, the size of the default drawing's boxes
    // and the caption of the reset button.
    QList<MethodItem> items;
    QSizeF defaultBoxSize{250, 100};
    QString resetCaption;

    // Sheets without method items: the column that gets the text of every box, and the
    // box their button adds.
    QString allBoxesColumn;
    std::optional<ExtraBox> extraBox;
};

// A preliminary sheet: title band, drawing with its toolbar, the method panel with the
// read-only explanatory text, and the command buttons. The drawing is stored in the
// table's single row with the texts the report prints.
class PreliminarySheet : public Sheet {
    Q_OBJECT
public:
    static inline const QString placeholder = QStringLiteral("Saisissez votre texte...");
    static constexpr QSizeF addedItemSize{250, 100};

    // The standard box: grey rectangle, text at the top left, four link points.
    static DiagramControl standardBox(const QRectF& rect, const QString& text,
                                      const QString& name = {});
    // A heading and the placeholder, separated by a single line feed.
    static QString boxText(const QString& heading);
    // Each block's text followed by an empty line, lines ended by CR LF.
    static QString allBoxesText(const DiagramModel& model);

    PreliminarySheet(PreliminaryForm form, QWidget* parent = nullptr);

    const PreliminaryForm& form() const { return m_form; }
    DiagramEditor* editor() const { return cadDessin; }
    DiagramToolbar* toolbar() const { return barreDessin; }
    RichTextEdit* explanation() const { return edtExplication; }
    // Where a sheet adds its own fields under the explanatory text.
    QVBoxLayout* methodPanel() const { return panneauMethode; }

    bool hasUnsavedChanges() const override;

    // Commands.
    void btnEnregistrerClick();
    void btnValiderClick();
    void btnAnnulerClick();
    void btnNouveauClick();
    void btnAjouterItemClick();
    void btnAjouterBoiteClick();
    void btnLienClick();
    void exportPicture();

    // The method sheets' item list (headings; the chosen item's key as data).
    QComboBox* cbxItem = nullptr;
    QPushButton* btnNouveau = nullptr;
    QPushButton* btnAjouterItem = nullptr;
    QPushButton* btnAjouterBoite = nullptr;
    QToolButton* btnLien = nullptr;
    QAction* actExporter = nullptr;

protected:
    bool saveChanges() override;
    // Puts the row in edit (or insert) state and sets the columns a save writes; false at
    // the first refusal. Sheets with more columns add theirs after calling it.
    virtual bool fillRow();

private:
    void buildWindow();
    void openDrawing();
    void buildDefaultDrawing();
    // The first place from the top left where a box of `size` covers no other.
    QRectF freePlace(const QSizeF& size) const;
    // Inserts a box and shows it; the id, or 0 when the drawing refused it (reported).
    int addBox(const DiagramControl& box);

    PreliminaryForm m_form;
    DiagramPanel* panDessin = nullptr;
    DiagramEditor* cadDessin = nullptr;    // the panel's
    DiagramToolbar* barreDessin = nullptr; // the panel's
    RichTextEdit* edtExplication = nullptr;
    QVBoxLayout* panneauMethode = nullptr;
    // The stored drawing could not be read: it is only replaced when the user agrees.
    bool dessinIllisible = false;
};

} // namespace zetan
