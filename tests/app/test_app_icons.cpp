// The window icon: its mark is drawn at the size asked for, with a clear border, and greyed
// like any other icon when disabled.
#include "AppIcons.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

using namespace zetan;

namespace {
bool isGrey(QRgb pixel) {
    return qAbs(qRed(pixel) - qGreen(pixel)) < 12 && qAbs(qGreen(pixel) - qBlue(pixel)) < 12;
}
} // namespace

class TestAppIcons : public QObject {
    Q_OBJECT

private slots:
    void windowIconAtEverySize_data();
    void windowIconAtEverySize();
    void windowIconDisabledIsGrey();
};

void TestAppIcons::windowIconAtEverySize_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("48, between the listed sizes") << 48;
    QTest::newRow("128") << 128;
    QTest::newRow("256, beyond them") << 256;
}

void TestAppIcons::windowIconAtEverySize() {
    QFETCH(int, side);
    const QIcon icon = zetanIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    const QImage image =
        icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(side, side));
    // Rounded corners: the very corner stays (nearly) clear.
    QVERIFY2(qAlpha(image.pixel(0, 0)) < 32,
             qPrintable(QString::number(qAlpha(image.pixel(0, 0)))));
    // Blue box under a yellow "Z": the box shows near the left edge, mid-height.
    const QRgb box = image.pixel(side / 10, side / 2);
    QCOMPARE(qAlpha(box), 255);
    QVERIFY2(qBlue(box) > qRed(box) + 60, qPrintable(QColor(box).name()));
    // The Z's top bar runs along the upper inner margin.
    const QRgb bar = image.pixel(side / 2, side * 24 / 100);
    QVERIFY2(qRed(bar) > 200 && qGreen(bar) > 150 && qBlue(bar) < 150,
             qPrintable(QColor(bar).name()));
}

void TestAppIcons::windowIconDisabledIsGrey() {
    const QImage image = zetanIcon()
                             .pixmap(QSize(32, 32), QIcon::Disabled)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    const QRgb box = image.pixel(3, 16);
    QVERIFY(qAlpha(box) > 0);
    QVERIFY2(isGrey(box), qPrintable(QColor(box).name()));
}

QTEST_MAIN(TestAppIcons)
#include "test_app_icons.moc"
