#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <functional>

namespace zetan {

// A row of captioned command buttons under a sheet, each with its hint as tooltip and
// its caption as accessible name.
class SheetButtons {
public:
    SheetButtons(QWidget* owner, QBoxLayout* into) : owner(owner), row(new QHBoxLayout) {
        into->addLayout(row);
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
    // The three buttons that end an editing sheet, with their usual hints.
    void addSaveValidateCancel(std::function<void()> save, std::function<void()> validate,
                               std::function<void()> cancel) {
        add(QStringLiteral("Enregistrer"), QStringLiteral("Sauvegarde les modifications"),
            std::move(save));
        add(QStringLiteral("Valider"),
            QStringLiteral("Sauvegarde les modifications et ferme la fenêtre"),
            std::move(validate));
        add(QStringLiteral("Annuler"),
            QStringLiteral("Annule les modifications et ferme la fenêtre"), std::move(cancel));
    }
    void stretch() { row->addStretch(); }
    QHBoxLayout* layout() const { return row; }

private:
    QWidget* owner;
    QHBoxLayout* row;
};

} // namespace zetan
