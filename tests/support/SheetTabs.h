#pragma once

// The workspace in small for sheet tests: each sheet in a page of its own (850 × 620, the
// room a sheet gets in the main window), one sheet per name; a page goes when its sheet
// closes. Install it with setSheetHost() so that lists open their editors in it.

#include "Sheet.h"

#include <QMap>
#include <QPointer>
#include <QVBoxLayout>

namespace zetan::testing {

class SheetTabs : public SheetHost {
public:
    QMap<QString, QPointer<QWidget>> pages;

    QWidget* openSheet(const SheetRequest& request) override {
        if (QWidget* open = findSheet(request.name))
            return open;
        auto* page = new QWidget;
        page->resize(850, 620);
        QWidget* sheet = request.create(page);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        pages[request.name] = page;
        if (auto* s = qobject_cast<Sheet*>(sheet))
            QObject::connect(s, &Sheet::closed, page, &QObject::deleteLater);
        page->show();
        return sheet;
    }
    QWidget* findSheet(const QString& name) const override {
        const QPointer<QWidget> page = pages.value(name);
        return page ? page->findChild<Sheet*>() : nullptr;
    }
    ~SheetTabs() override {
        for (const QPointer<QWidget>& page : pages)
            delete page.data();
    }
};

} // namespace zetan::testing
