#pragma once

#include <QLabel>

namespace zetan {

// The coloured band with a bold title that heads each part of a sheet.
class TitleBand : public QLabel {
    Q_OBJECT
public:
    explicit TitleBand(const QString& title, QWidget* parent = nullptr);
};

} // namespace zetan
