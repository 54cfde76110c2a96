// The change-line grammar: what each code carries, and the lines that are not change lines.

#include "storage/changeline.h"

#include <QTest>

class TestChangeLine : public QObject {
    Q_OBJECT
private slots:
    void parseAndWriteBack_data();
    void parseAndWriteBack();
    void refused_data();
    void refused();
};

void TestChangeLine::parseAndWriteBack_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("record");
    QTest::addColumn<ChangeLine::Op>("op");
    using Op = ChangeLine::Op;
    QTest::newRow("product add") << "0AAAAAAAAalice&0|AAAAAAAA}围巾"
                                 << "AAAAAAAA"
                                 << "alice"
                                 << "0|AAAAAAAA}围巾" << Op::Add;
    // The first "&" after the key ends the account; the record may hold more.
    QTest::newRow("record with &") << "1AAAAAAAA2&a&b"
                                   << "AAAAAAAA"
                                   << "2"
                                   << "a&b" << Op::Change;
    QTest::newRow("product delete") << "2AAAAAAAA1&"
                                    << "AAAAAAAA"
                                    << "1"
                                    << "" << Op::Delete;
    QTest::newRow("order add") << "3K1111111K1111111}x"
                               << "K1111111"
                               << ""
                               << "K1111111}x" << Op::Add;
    QTest::newRow("order change") << "4K1111111K1111111}x"
                                  << "K1111111"
                                  << ""
                                  << "K1111111}x" << Op::Change;
    QTest::newRow("supplier change") << "7S1111111S1111111}y"
                                     << "S1111111"
                                     << ""
                                     << "S1111111}y" << Op::Change;
    QTest::newRow("supplier delete") << "8S1111111"
                                     << "S1111111"
                                     << ""
                                     << "" << Op::Delete;
    QTest::newRow("stock base") << "9@2701021030"
                                << ""
                                << ""
                                << "@2701021030" << Op::Stock;
    QTest::newRow("empty stock") << "9"
                                 << ""
                                 << ""
                                 << "" << Op::Stock;
}

void TestChangeLine::parseAndWriteBack() {
    QFETCH(QString, line);
    const std::optional<ChangeLine> c = ChangeLine::parse(line);
    QVERIFY(c);
    QTEST(c->key, "key");
    QTEST(c->account, "account");
    QTEST(c->record, "record");
    QTEST(c->op(), "op");
    QCOMPARE(c->isDelete(), c->op() == ChangeLine::Op::Delete);
    QCOMPARE(c->text(), line);
}

void TestChangeLine::refused_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown code") << "ZAAAAAAAAalice&";
    QTest::newRow("short order line") << "5K11";
    QTest::newRow("product line without &") << "0AAAAAAAAalice";
}

void TestChangeLine::refused() {
    QFETCH(QString, line);
    QVERIFY(!ChangeLine::parse(line));
}

QTEST_GUILESS_MAIN(TestChangeLine)
#include "tst_changeline.moc"
