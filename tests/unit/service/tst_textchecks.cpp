// Field checks of the service: a number field is ASCII digits and nothing else, not even a trailing
// line break (the stores are line files), and proofs compare equal only when every character is.
#include "textchecks.h"

#include <QTest>

class TestTextChecks : public QObject {
    Q_OBJECT
private slots:
    void digits_data();
    void digits();
    void sameText();
};

void TestTextChecks::digits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minLen");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("in range") << "123456" << 6 << 6 << true;
    QTest::newRow("too short") << "12345" << 6 << 6 << false;
    QTest::newRow("too long") << "1234567890123" << 1 << 12 << false;
    QTest::newRow("empty") << "" << 0 << 12 << false;
    QTest::newRow("letter") << "12a4" << 1 << 12 << false;
    QTest::newRow("trailing line break") << "1234\n" << 1 << 12 << false;
    QTest::newRow("sign") << "-12" << 1 << 12 << false;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 1 << 12 << false;
}

void TestTextChecks::digits() {
    QFETCH(QString, text);
    QFETCH(int, minLen);
    QFETCH(int, maxLen);
    QFETCH(bool, accepted);
    QCOMPARE(textchecks::isDigits(text, minLen, maxLen), accepted);
}

void TestTextChecks::sameText() {
    QVERIFY(textchecks::sameText(QStringLiteral("A1B2C3D4"), QStringLiteral("A1B2C3D4")));
    QVERIFY(!textchecks::sameText(QStringLiteral("A1B2C3D4"), QStringLiteral("A1B2C3D5")));
    QVERIFY(!textchecks::sameText(QStringLiteral("A1B2C3D4"), QStringLiteral("A1B2C3D")));
    QVERIFY(!textchecks::sameText(QStringLiteral("X"), QString()));
}

QTEST_GUILESS_MAIN(TestTextChecks)
#include "tst_textchecks.moc"
