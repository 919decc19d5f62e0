#include <QtTest>

class Placeholder : public QObject
{
    Q_OBJECT
private slots:
    void nothingYet() { QSKIP("written next"); }
};

QTEST_MAIN(Placeholder)
#include "ui_main_window_test.moc"
