#include <QtTest>

class TestGridcli : public QObject {
    Q_OBJECT
};

QTEST_MAIN(TestGridcli)
#include "test_grid_cli.moc"
