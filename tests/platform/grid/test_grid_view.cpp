#include <QtTest>

class TestGridview : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridview)
#include "test_grid_view.moc"
