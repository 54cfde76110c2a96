// The service's budgets: failures in a sliding window lock a key for a time that doubles, buckets
// refill at their rate, and live sources are told apart by merchant and expiry.

#include "budgets.h"

#include <QTest>

class TestBudgets : public QObject {
    Q_OBJECT
private slots:
    void failuresLockAndLocksGrow();
    void failuresOutsideTheWindowDoNotCount();
    void bucketRefillsAtItsRate();
    void liveSources();
};

void TestBudgets::failuresLockAndLocksGrow() {
    FailureCounter c(3, 60'000, 1'000, 3'000);
    QVERIFY(!c.fail("a", 1'000));
    QVERIFY(!c.fail("a", 1'100));
    QVERIFY(c.fail("a", 1'200));
    QVERIFY(c.locked("a", 2'199));
    QVERIFY(!c.locked("b", 2'199));
    QVERIFY(!c.locked("a", 2'200));
    // The second lock lasts twice as long, the third is held at the maximum.
    c.fail("a", 3'000);
    c.fail("a", 3'000);
    QVERIFY(c.fail("a", 3'000));
    QVERIFY(c.locked("a", 4'999) && !c.locked("a", 5'000));
    c.fail("a", 6'000);
    c.fail("a", 6'000);
    QVERIFY(c.fail("a", 6'000));
    QVERIFY(c.locked("a", 8'999) && !c.locked("a", 9'000));
}

void TestBudgets::failuresOutsideTheWindowDoNotCount() {
    FailureCounter c(3, 60'000, 1'000, 1'000);
    c.fail("a", 0);
    c.fail("a", 1);
    QVERIFY(!c.fail("a", 60'002));
    QVERIFY(!c.locked("a", 60'003));
}

void TestBudgets::bucketRefillsAtItsRate() {
    RateBucket b(10, 2);
    QVERIFY(b.take(1'000));
    QVERIFY(b.take(1'000));
    QVERIFY(!b.take(1'000));
    QVERIFY(!b.take(1'050));
    QVERIFY(b.take(1'100));
    // A long quiet time fills it to its burst, no further.
    QVERIFY(b.take(60'000) && b.take(60'000) && !b.take(60'000));
}

void TestBudgets::liveSources() {
    LiveSources live;
    const QHostAddress a(QStringLiteral("127.0.0.2")), b(QStringLiteral("127.0.0.3"));
    live.add(a, 10001, 100);
    QVERIFY(live.holds(a, 10001, 99) && live.holdsAny(a, 99));
    QVERIFY(!live.holds(a, 10002, 99) && !live.holdsAny(b, 99));
    QVERIFY(!live.holds(a, 10001, 100) && !live.holdsAny(a, 100));
}

QTEST_GUILESS_MAIN(TestBudgets)
#include "tst_budgets.moc"
