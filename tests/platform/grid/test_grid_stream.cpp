#include <QtTest>

class TestGridstream : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridstream)
#include "test_grid_stream.moc"
