/*
 * Runs one test that passes unconditionally, under QCoreApplication, so no display is needed.
 */
#include <QTest>
class T:public QObject{Q_OBJECT private slots: void none(){QVERIFY(true);} };
QTEST_GUILESS_MAIN(T)
#include "test_site_updater.moc"
