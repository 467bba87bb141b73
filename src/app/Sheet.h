#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zetan {

class Dataset;

// Builds a sheet inside `parent` (the tab that will own it).
using SheetFactory = std::function<QWidget*(QWidget* parent)>;

// What the workspace needs to open a sheet as one of its tabs.
struct SheetRequest {
    QString name;            // the sheet's component name ("frmIdeeDepart"); one sheet per name
    SheetFactory create;     // called only when no sheet of that name is open
    QString caption;         // tab caption when the sheet sets no window title of its own
    QIcon icon;              // tab icon
    bool needsStudy = false; // refuse with "Veuillez ouvrir une étude !" while no study is open
};

// Base of the sheets docked in the workspace. A sheet leaves through its own buttons:
// "Valider", "Annuler" and "Fermer" call closeSheet() once the sheet's work is done.
//
//     void TfrmListeVerbe::btnFermerClick() { closeSheet(); }
//
// closeSheet() runs the sheet's own close step (formClose), emits closed() — which
// clears the workspace's reference to it, so that its action builds a fresh sheet next
// time — and then runs G_Code::CloseActiveSheet(), which destroys the sheet's tab. A sheet
// shown outside the workspace (a test, a dialog) is only closed.
class Sheet : public QWidget {
    Q_OBJECT
public:
    explicit Sheet(QWidget* parent = nullptr);

    void closeSheet();
    bool isClosing() const { return closing; }

    // Whether the sheet holds changes that "Enregistrer" would store (pending rows, a
    // drawing or grid changed since it was stored, an edited text).
    virtual bool hasUnsavedChanges() const { return false; }
    // Stores everything as "Enregistrer" does and tells, once, when something could not
    // be stored: "Valider" and the quit question close the sheet only on true.
    bool save();
    // "Valider" (and the lists' "Fermer"): save(), then closeSheet() once all was stored;
    // on a failure the sheet stays open with its message.
    void validate();
    // Asked before "Annuler" drops unsaved changes, as on quitting: "Oui" stores them
    // first, "Non" lets them go, "Annuler" (or a failed save) keeps the sheet as it is.
    // True when the cancel may go on.
    bool confirmDropChanges();
    // Makes every sheet's "Annuler" button ask confirmDropChanges() first; the workspace
    // installs it for the running program.
    static void askBeforeCancelling();
    // The question on quitting or cancelling a sheet with unsaved changes.
    static QString unsavedChangesQuestion(const QString& sheetName);

    // The unsaved state a crash would lose, in the sheet's own text (empty: nothing to
    // keep). The workspace copies it aside every few minutes, never into the study.
    virtual QByteArray recoveryState() const { return {}; }
    // Puts back a state given by recoveryState(); the sheet then holds unsaved changes.
    // False, with the sheet as it was, when the state cannot be read.
    virtual bool restoreRecoveryState(const QByteArray& state) {
        (void)state;
        return false;
    }
    // A sheet opened from a list starts its state with the row it edits ("ligne: 12"), so
    // that it comes back on that row; empty for a row never stored.
    static QByteArray recoveryRowLine(const Dataset& table);
    static std::optional<qint64> recoveredRowId(const QByteArray& state);
    // The rest of the state, after the row line and an empty line.
    static QByteArray recoveryRest(const QByteArray& state);

signals:
    // The sheet is leaving the workspace (a list that opened it re-enables itself).
    void closed();
    // save() stored everything: a copy kept against a crash is out of date.
    void saved();

protected:
    // The sheet's own close step (FormClose): release what it holds.
    virtual void formClose() {}
    // The work behind save(): false as soon as something could not be stored. Failures
    // are reported through FailureScope::report, which save() gathers into one message.
    virtual bool saveChanges() { return true; }

private:
    bool closing = false;
};

// The workspace that hosts the sheets (the main window's tab control). Sheets use it to
// open another sheet in its own tab, such as a list opening its editor.
class SheetHost {
public:
    virtual ~SheetHost() = default;
    // The OpenSheet steps: study check, bring an open sheet of that name to the front,
    // or create it in a new tab. Returns the sheet, or nullptr when refused.
    virtual QWidget* openSheet(const SheetRequest& request) = 0;
    // The open sheet of that name, or nullptr.
    virtual QWidget* findSheet(const QString& name) const = 0;
};

// The host in use (the running main window's workspace), or nullptr.
SheetHost* sheetHost();
void setSheetHost(SheetHost* host);

// Opens `request` as its own tab and keeps `list` disabled until that sheet closes.
// Returns the editor sheet, or nullptr when no host is installed or it refused.
QWidget* openEditorSheet(QWidget* list, const SheetRequest& request);

} // namespace zetan
