#include <QtTest>

class TestGridexcel : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridexcel)
#include "test_grid_excel.moc"
