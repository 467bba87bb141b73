#include <QtTest>

class TestGridmodel : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridmodel)
#include "test_grid_model.moc"
