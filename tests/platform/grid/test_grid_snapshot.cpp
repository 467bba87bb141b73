#include <QtTest>

class TestGridsnapshot : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridsnapshot)
#include "test_grid_snapshot.moc"
