#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <functional>

namespace zetan {

// A row of captioned command buttons under a sheet, each with its hint as tooltip and
// its caption as accessible name.
class SheetButtons {
public:
    // The three buttons that end an editing sheet.
    struct EditButtons {
        QPushButton* save = nullptr;
        QPushButton* validate = nullptr;
        QPushButton* cancel = nullptr;
    };

    SheetButtons(QWidget* owner, QBoxLayout* into) : owner(owner), row(new QHBoxLayout) {
        into->addLayout(row);
    }
    // Buttons put in `line` itself (a column beside a form, say).
    static SheetButtons in(QWidget* owner, QBoxLayout* line) {
        return SheetButtons(owner, line, 0);
    }

    QPushButton* add(const QString& caption, const QString& hint, std::function<void()> run) {
        auto* button = new QPushButton(caption, owner);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setAccessibleName(caption);
        button->setAccessibleDescription(hint);
        QObject::connect(button, &QPushButton::clicked, owner, [run = std::move(run)] { run(); });
        row->addWidget(button);
        return button;
    }
    // "Enregistrer", "Valider" and "Annuler", named btnEnregistrer, btnValider and
    // btnAnnuler; a sheet that wants another order or other hints adds them one by one.
    QPushButton* addSave(std::function<void()> run) {
        return named(add(QStringLiteral("Enregistrer"),
                         QStringLiteral("Sauvegarde les modifications"), std::move(run)),
                     "btnEnregistrer");
    }
    QPushButton* addValidate(
        std::function<void()> run,
        const QString& hint = QStringLiteral("Sauvegarde les modifications et ferme la fenêtre")) {
        return named(add(QStringLiteral("Valider"), hint, std::move(run)), "btnValider");
    }
    QPushButton* addCancel(
        std::function<void()> run,
        const QString& hint = QStringLiteral("Annule les modifications et ferme la fenêtre")) {
        QWidget* sheet = owner;
        auto guarded = [sheet, run = std::move(run)] {
            if (const CancelGuard& guard = cancelGuard(); guard && !guard(sheet))
                return;
            run();
        };
        return named(add(QStringLiteral("Annuler"), hint, std::move(guarded)), "btnAnnuler");
    }
    // Asked before an "Annuler" button drops anything; false leaves the sheet as it is.
    // The sheets' base installs the question about unsaved changes.
    using CancelGuard = std::function<bool(QWidget* owner)>;
    static void setCancelGuard(CancelGuard guard) { cancelGuard() = std::move(guard); }
    static CancelGuard& cancelGuard() {
        static CancelGuard guard;
        return guard;
    }
    // The three buttons that end an editing sheet, in their usual order and with their
    // usual hints.
    EditButtons addSaveValidateCancel(std::function<void()> save, std::function<void()> validate,
                                      std::function<void()> cancel) {
        EditButtons buttons;
        buttons.save = addSave(std::move(save));
        buttons.validate = addValidate(std::move(validate));
        buttons.cancel = addCancel(std::move(cancel));
        return buttons;
    }
    void stretch() { row->addStretch(); }
    QBoxLayout* layout() const { return row; }

private:
    SheetButtons(QWidget* owner, QBoxLayout* line, int) : owner(owner), row(line) {}
    static QPushButton* named(QPushButton* button, const char* name) {
        button->setObjectName(QLatin1String(name));
        return button;
    }

    QWidget* owner;
    QBoxLayout* row;
};

} // namespace zetan
