/*
 * Checks how orders are written as text records, numbered, looked up and totalled, and how
 * OrderBook changes the stored orders and the queue of pending upload lines. OrderBook works
 * directly on the two string lists handed to it, so the tests read results from those lists after
 * submit or remove, and the lists must outlive the book. An order's pending line starts with a
 * code digit, 3 for an add, 4 for a change and 5 for a delete, followed by the order's
 * eight-character key; adds and changes then carry the whole record. order() and rights() supply
 * an acceptable order and full rights, from which the refusal cases depart.
 */
#include "shop/orders.h"
#include "shop/textlimits.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QTest>

// Needed for the EditRights column in submitRefusals_data.
Q_DECLARE_METATYPE(EditRights)

class TestOrders : public QObject {
    Q_OBJECT
private slots:
    void recordRoundTrip();
    void newNumbers();
    void lookupByPrefix_data();
    void lookupByPrefix();
    void prefixSubmitKeepsKey();
    void lineProducts_data();
    void lineProducts();
    void totals_data();
    void totals();
    void submitChangeLines_data();
    void submitChangeLines();
    void deleteChangeLines_data();
    void deleteChangeLines();
    void submitRefusals_data();
    void submitRefusals();
    void deleteRights();
    void recordLimit();
    void gridNewestFirst();
};

// '}' separates the fields: key, number, date, people, lines, shipping, recipient, money. Inside a
// field the separator differs: '|' for the people and after each order line, ':' for shipping, '?'
// for recipient and money. The stored total 45 is not the 38 that lines and freight add up to
// (12.5*2 + 3*1 + 10), so the round trip also shows that a total is carried as it stands.
static const QString kRecord = "A1B2C3D4}202405061230451}20240506}7|张三|买家甲}"
                               "0A1B2C3D 12.5*2 钢笔~红色|1234ABCD 3*1 本子~0|}顺丰:SF100:加急}"
                               "李四?13800000000?北京市}10?45";

// An order that submit accepts. The key is derived from the number given here; a test that changes
// the number afterwards keeps the old key. The total matches the single line, 12.5 * 2 = 25, with
// no freight.
static OrderFields order(const QString &number, const QString &creator = "7") {
    OrderFields f;
    f.number = number;
    f.key = orderKey(number);
    f.created = "20240506";
    f.creator = creator;
    f.handler = "0";
    f.buyer = "-";
    f.lines = {"0A1B2C3D 12.5*2 钢笔~0"};
    f.courier = "顺丰";
    f.waybill = "0";
    f.remark = "正常";
    f.recipient = f.phone = f.address = "0";
    f.freight = "0";
    f.total = "25";
    return f;
}

// The default account "7" equals the default creator in order(), so ownership checks pass unless a
// test picks another account.
static EditRights rights(int products = 3, int suppliers = 3, const QString &account = "7",
                         bool uploading = false) {
    return EditRights{products, suppliers, account, uploading};
}

void TestOrders::recordRoundTrip() {
    const OrderFields f = parseOrder(kRecord);
    QCOMPARE(f.key, QString("A1B2C3D4"));
    QCOMPARE(f.number, QString("202405061230451"));
    QCOMPARE(f.created, QString("20240506"));
    QCOMPARE((QStringList{f.creator, f.handler, f.buyer}), (QStringList{"7", "张三", "买家甲"}));
    QCOMPARE(f.lines, (QStringList{"0A1B2C3D 12.5*2 钢笔~红色", "1234ABCD 3*1 本子~0"}));
    QCOMPARE((QStringList{f.courier, f.waybill, f.remark}), (QStringList{"顺丰", "SF100", "加急"}));
    QCOMPARE((QStringList{f.recipient, f.phone, f.address}), (QStringList{"李四", "13800000000", "北京市"}));
    QCOMPARE((QStringList{f.freight, f.total}), (QStringList{"10", "45"}));
    // Comparing the rebuilt text with the source catches a lost or swapped separator that the
    // field checks above would miss.
    QCOMPARE(buildOrder(f), kRecord);

    // A line reads as item number, price*quantity, then name~note, so "12.5*2" splits into price
    // 12.5 and quantity 2.
    const OrderLine line = parseOrderLine(f.lines.first());
    QCOMPARE((QStringList{line.itemNo, line.price, line.quantity, line.name, line.note}),
             (QStringList{"0A1B2C3D", "12.5", "2", "钢笔", "红色"}));
    QCOMPARE(formatOrderLine(line), f.lines.first());

    // An order without lines keeps an empty lines field.
    OrderFields empty = f;
    empty.lines.clear();
    // The two braces in a row are the empty lines field. Leaving the field out would move the
    // shipping, recipient and money fields up by one place.
    QVERIFY(buildOrder(empty).contains("买家甲}}顺丰"));
    QVERIFY(parseOrder(buildOrder(empty)).lines.isEmpty());
}

void TestOrders::newNumbers() {
    const QDateTime t(QDate(2024, 5, 6), QTime(12, 30, 45));
    const QString a = newOrderNumber(t, 3);
    // Year, month, day, hour, minute and second give 14 digits, 20240506123045, and the digit
    // passed in, 3, is added as the fifteenth.
    QCOMPARE(a, QString("202405061230453"));
    QCOMPARE(a.size(), 15);
    // Within one second only the random digit differs.
    QCOMPARE(newOrderNumber(t, 8).left(14), a.left(14));
    // The key is a checksum of the number's ANSI bytes, so the same number gives the same key
    // wherever it is computed.
    QCOMPARE(orderKey(a), CrcText(ansi::fromUnicode(a)));
}

void TestOrders::lookupByPrefix_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");
    QTest::newRow("whole number") << "202405061230451" << 0;
    QTest::newRow("8-character prefix") << "20240506" << 0;
    QTest::newRow("prefix of the second") << "20240507" << 1;
    // These digits do occur inside the first order's number, but a match has to start at its first
    // character.
    QTest::newRow("middle of a number") << "05061230" << -1;
    QTest::newRow("unknown") << "20990101" << -1;
    // The typed text must be a prefix of the stored number, not the other way round.
    QTest::newRow("longer than the stored number") << "2024050612304519" << -1;
}

void TestOrders::lookupByPrefix() {
    QFETCH(QString, typed);
    QFETCH(int, found);
    QStringList orders{buildOrder(order("202405061230451"))};
    OrderFields second = order("202405079999990");
    // Puts the first order's number into another field of the second record, where it must not
    // count as a match.
    second.buyer = "202405061230451";
    orders << buildOrder(second);
    QCOMPARE(findOrder(orders, typed), qsizetype(found));
}

// The key identifies an order, not the number shown. It comes from the opened record and stays the
// same although the number is now shorter; a key recomputed from "20240506" would miss the stored
// order and add a second one.
void TestOrders::prefixSubmitKeepsKey() {
    QStringList orders{buildOrder(order("202405061230451"))};
    QStringList pending;
    OrderBook book(orders, pending);
    // The panel opens the order found by the typed prefix and keeps the typed text as the number.
    const qsizetype at = findOrder(orders, "20240506");
    QCOMPARE(at, 0);
    OrderFields open = parseOrder(orders.at(at));
    open.number = "20240506";
    QCOMPARE(book.submit(open, SubmitCode::ExistingOrder, rights()), OrderOutcome::Done);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(parseOrder(orders.first()).number, QString("20240506"));
    QCOMPARE(parseOrder(orders.first()).key, orderKey("202405061230451"));
    // The key stands in this line twice: once after the code digit and once at the start of the
    // record itself.
    QCOMPARE(pending, QStringList{"4" + orderKey("202405061230451") + orders.first()});

    // A field still holding a line break is refused whole rather than written as two lines.
    open.remark = "a\r\nb";
    QCOMPARE(book.submit(open, SubmitCode::ExistingOrder, rights()), OrderOutcome::LineBreak);
    // The refusal leaves both lists as the earlier submit left them.
    QCOMPARE(pending.size(), 1);
    QCOMPARE(parseOrder(orders.first()).remark, QString("正常"));
}

void TestOrders::lineProducts_data() {
    QTest::addColumn<QStringList>("catalogue");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("item");
    // The catalogue holds a barcode as its checksum text in square brackets, so typed digits have
    // to be put through the same checksum before they can be compared.
    const QString scan = CrcText(ansi::fromUnicode("6901234567892"));
    const QStringList products{"0|0A1B2C3D}钢笔}5/12.5}http://a}7/供货商}正常",
                               "0|1234ABCD}本子}1/3}http://b}[" + scan + "]7/供货商}正常"};
    QTest::newRow("upper case") << products << "0A1B2C3D"
                                << "0A1B2C3D";
    // Lower case input is accepted, but the product comes back with the item number as the
    // catalogue writes it.
    QTest::newRow("lower case") << products << "0a1b2c3d"
                                << "0A1B2C3D";
    QTest::newRow("barcode") << products << "6901234567892"
                             << "1234ABCD";
    QTest::newRow("unknown barcode") << products << "6901234567000"
                                     << "";
    QTest::newRow("unknown item") << products << "FFFFFFFF"
                                  << "";
    QTest::newRow("empty catalogue") << QStringList() << "0A1B2C3D"
                                     << "";
}

void TestOrders::lineProducts() {
    QFETCH(QStringList, catalogue);
    QFETCH(QString, typed);
    QFETCH(QString, item);
    Catalogue c(catalogue);
    const auto product = productForLine(c, typed);
    // An empty expected item means that no product may be found.
    QCOMPARE(product.has_value(), !item.isEmpty());
    if (product) {
        QCOMPARE(product->itemNo, item);
        // The sale price is the part after the slash in the product's price field: "5/12.5" gives
        // 12.5 and "1/3" gives 3.
        QCOMPARE(product->salePrice, item == "0A1B2C3D" ? QString("12.5") : QString("3"));
    }
}

void TestOrders::totals_data() {
    QTest::addColumn<QString>("freight");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("total");
    const QStringList two{"0A1B2C3D 12.5*2 钢笔~0", "1234ABCD 3*1 本子~0"};
    // 12.5*2 + 3*1 + 10 = 38.
    QTest::newRow("lines and freight") << "10" << two << "38";
    // Without a freight text the result is "0", not the 28 the lines alone would give.
    QTest::newRow("no freight text") << "" << two << "0";
    // Freight alone makes no total: without lines the result is "0", not 10.
    QTest::newRow("no lines") << "10" << QStringList() << "0";
    // In binary floating point 0.1 * 3 comes out slightly above 0.3, so the result has to be
    // written without the stray digits.
    QTest::newRow("shortest form") << "0" << QStringList{"0A1B2C3D 0.1*3 x~0"} << "0.3";
    QTest::newRow("decimal freight") << "0.5" << QStringList{"0A1B2C3D 2*2 x~0"} << "4.5";
}

void TestOrders::totals() {
    QFETCH(QString, freight);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);
    QCOMPARE(computedTotal(freight, lines), total);
}

// An order has at most one pending line of its own. A new submit replaces that line, and the code
// in the replacement depends on the old one as well as on the submitted code.
void TestOrders::submitChangeLines_data() {
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expectedCode"); // code of the order's pending line afterwards
    QTest::addColumn<int>("pendingCount");
    const QString key = orderKey("202405061230451");
    QTest::newRow("new order appends 3") << QStringList() << 3 << "3" << 1;
    QTest::newRow("change appends 4") << QStringList() << 4 << "4" << 1;
    // An order whose add is still waiting has not been uploaded, so a later change must still go
    // out as an add, now with the new record.
    QTest::newRow("pending add stays an add") << QStringList{"3" + key + "old"} << 4 << "3" << 1;
    QTest::newRow("pending change rewritten") << QStringList{"4" + key + "old"} << 4 << "4" << 1;
    // The delete has not gone out yet. Submitting the order again replaces it with a change,
    // although the submit itself was for a new order.
    QTest::newRow("pending delete becomes a change") << QStringList{"5" + key} << 3 << "4" << 1;
    // A stock or product line that starts with the same eight characters is not the order's.
    QTest::newRow("other codes untouched")
        << QStringList{"9" + key + "5|", "0" + key + "7&x"} << 3 << "3" << 3;
}

void TestOrders::submitChangeLines() {
    QFETCH(QStringList, pending);
    QFETCH(int, code);
    QFETCH(QString, expectedCode);
    QFETCH(int, pendingCount);
    // Copied first, because submit rewrites pending in place.
    const QStringList before = pending;
    // The order is not stored beforehand, even for code 4: a change to an order that is not in the
    // list adds it.
    QStringList orders;
    OrderBook book(orders, pending);
    const OrderFields f = order("202405061230451");
    QCOMPARE(book.submit(f, SubmitCode(code), rights()), OrderOutcome::Done);
    QCOMPARE(pending.size(), pendingCount);
    const QString record = orders.first();
    // The whole line is compared, so a leftover of the "old" text would fail here.
    QVERIFY(pending.contains(expectedCode + f.key + record));
    for (const QString &line : before)
        if (!line.startsWith(u'3') && !line.startsWith(u'4') && !line.startsWith(u'5'))
            QVERIFY(pending.contains(line));
}

void TestOrders::deleteChangeLines_data() {
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("after");
    const QString key = orderKey("202405061230451");
    // Dropping the add is enough; sending a delete for an order that was not uploaded would have
    // no purpose. The unrelated line stays.
    QTest::newRow("never uploaded: add dropped")
        << QStringList{"9X|", "3" + key + "rec"} << QStringList{"9X|"};
    // A delete line is just the digit and the key, so the waiting record text goes too.
    QTest::newRow("pending change becomes delete")
        << QStringList{"4" + key + "rec"} << QStringList{"5" + key};
    QTest::newRow("nothing pending") << QStringList{"0" + key + "7&p"}
                                     << QStringList{"0" + key + "7&p", "5" + key};
}

void TestOrders::deleteChangeLines() {
    QFETCH(QStringList, pending);
    QFETCH(QStringList, after);
    // The order to delete stands second, so removing by position instead of by key would fail.
    QStringList orders{buildOrder(order("20240101000000")), buildOrder(order("202405061230451"))};
    OrderBook book(orders, pending);
    const QString key = orderKey("202405061230451");
    // The "7" is the creator of the order, which is compared with the account in the rights.
    QCOMPARE(book.remove(key, "7", rights()), OrderOutcome::Done);
    QCOMPARE(pending, after);
    QCOMPARE(orders.size(), 1);
    QVERIFY(!orders.first().startsWith(key));
}

void TestOrders::submitRefusals_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("code");
    QTest::addColumn<EditRights>("r");
    QTest::addColumn<int>("outcome");
    const int ignored = int(OrderOutcome::Ignored);
    QTest::newRow("uploading") << "20240506" << true << 0 << 3 << rights(3, 3, "7", true)
                               << int(OrderOutcome::Uploading);
    QTest::newRow("no lines") << "20240506" << false << 0 << 3 << rights() << ignored;
    // A number must have 8 to 20 characters. This row and the next two cover 7, 21 and 20, and the
    // other rows use 8.
    QTest::newRow("7 characters") << "2024050" << true << 0 << 3 << rights() << ignored;
    QTest::newRow("21 characters") << QString(21, '1') << true << 0 << 3 << rights() << ignored;
    QTest::newRow("20 characters") << QString(20, '1') << true << 0 << 3 << rights()
                                   << int(OrderOutcome::Done);
    QTest::newRow("1000 orders, new")
        << "20240506" << true << 1000 << 3 << rights() << int(OrderOutcome::TooMany);
    // The limit holds for a change as well when the order is not among the stored ones, since it
    // would then be added as number 1001.
    QTest::newRow("1000 orders, change")
        << "20240506" << true << 1000 << 4 << rights() << int(OrderOutcome::TooMany);
    // The last free place: the list ends at exactly 1000 orders.
    QTest::newRow("999 orders") << "20240506" << true << 999 << 3 << rights() << int(OrderOutcome::Done);
    QTest::newRow("read-only right") << "20240506" << true << 0 << 3 << rights(1)
                                     << int(OrderOutcome::NoRight);
    // With 2 as the second right an account may change just its own orders: account 8 is refused
    // quietly for an order created by 7.
    QTest::newRow("not the creator") << "20240506" << true << 0 << 4 << rights(3, 2, "8") << ignored;
    // The same rights allow a new order, because it becomes the submitter's own.
    QTest::newRow("restricted, new order")
        << "20240506" << true << 0 << 3 << rights(3, 2, "8") << int(OrderOutcome::Done);
}

void TestOrders::submitRefusals() {
    QFETCH(QString, number);
    QFETCH(bool, withLines);
    QFETCH(int, stored);
    QFETCH(int, code);
    QFETCH(EditRights, r);
    QFETCH(int, outcome);
    QStringList orders;
    // Filler records with distinct eight-character keys, K0000000, K0000001 and so on, so none is
    // taken for the order under test.
    for (int i = 0; i < stored; ++i)
        orders << QString("K%1}x").arg(i, 7, 10, QChar('0'));
    QStringList pending;
    OrderBook book(orders, pending);
    OrderFields f = order(number);
    if (!withLines)
        f.lines.clear();
    QCOMPARE(int(book.submit(f, SubmitCode(code), r)), outcome);
    if (outcome == int(OrderOutcome::Done)) {
        QCOMPARE(orders.size(), stored + 1);
        // A new order belongs to whoever submits it.
        QCOMPARE(parseOrder(orders.last()).creator, code == 3 ? r.workAccount : f.creator);
    } else {
        // A refused submit leaves both lists untouched, whatever the reason.
        QCOMPARE(orders.size(), stored);
        QVERIFY(pending.isEmpty());
    }
}

void TestOrders::deleteRights() {
    QStringList orders{buildOrder(order("202405061230451", "7"))};
    QStringList pending;
    OrderBook book(orders, pending);
    const QString key = orderKey("202405061230451");
    // checkDelete is static and looks at the rights alone, so these refusals can be given before
    // an order is chosen.
    QCOMPARE(OrderBook::checkDelete(rights(3, 3, "7", true)), OrderOutcome::Uploading);
    // Without the write right the seller is told; another account's order is refused quietly.
    QCOMPARE(OrderBook::checkDelete(rights(1)), OrderOutcome::NoRight);
    QCOMPARE(book.remove(key, "7", rights(1)), OrderOutcome::NoRight);
    QCOMPARE(book.remove(key, "7", rights(3, 2, "8")), OrderOutcome::Ignored);
    QCOMPARE(orders.size(), 1);
    QVERIFY(pending.isEmpty());
    // 2 as the first right is enough to delete, and 2 as the second does not stand in the way
    // because the order belongs to account 7.
    QCOMPARE(book.remove(key, "7", rights(2, 2, "7")), OrderOutcome::Done);
    QVERIFY(orders.isEmpty());
}

void TestOrders::gridNewestFirst() {
    OrderFields a = order("202401010000001");
    a.buyer = "甲";
    OrderFields b = order("202402020000002");
    b.buyer = "乙";
    b.created = "20240202";
    b.remark = "加急";
    QStringList orders{buildOrder(a), buildOrder(b)};
    QStringList pending;
    // The list is stored oldest first and the grid shows it reversed.
    const QList<QStringList> rows = OrderBook(orders, pending).gridRows();
    QCOMPARE(rows.size(), 3);
    // The last column joins creation date and remark with a colon.
    QCOMPARE(rows.at(0), (QStringList{"202402020000002", "乙", "20240202:加急"}));
    QCOMPARE(rows.at(1).first(), QString("202401010000001"));
    // The closing row is a summary with the number of orders in its middle cell.
    QCOMPARE(rows.at(2), (QStringList{"", "2", ""}));
}

// An order too long for one upload line is refused whole, before anything is stored or queued.
void TestOrders::recordLimit() {
    OrderFields f = order("20240506123045");
    f.remark.clear();
    // Size of the record with an empty remark; the rest up to the limit is what the remark may
    // fill.
    const qsizetype base = ansi::byteLength(buildOrder(f));
    // Four-byte characters up to three bytes short of the limit, then ASCII to reach it exactly.
    const qsizetype room = textlimits::kRecordBytes - base;
    // Fills room exactly: with room = 4q + m this gives 4(q - 1) + 4 + m bytes. For room 29903, q
    // is 7475 and m is 3, so 7474 characters take 29896 bytes and 7 letters the rest. The wide
    // characters show that encoded bytes are counted, not QString length.
    f.remark = QStringLiteral("🔥").repeated(room / 4 - 1) + QString(4 + room % 4, u'a');
    QCOMPARE(ansi::byteLength(buildOrder(f)), qsizetype(textlimits::kRecordBytes));
    QStringList orders, pending;
    OrderBook book(orders, pending);
    // One byte over the limit is refused; chopping it off again further down gives exactly the
    // limit, which is accepted.
    f.remark += u'a';
    QCOMPARE(book.submit(f, SubmitCode::NewOrder, rights()), OrderOutcome::TooLong);
    QVERIFY(orders.isEmpty() && pending.isEmpty());
    QVERIFY(orderMessage(OrderOutcome::TooLong).contains(QStringLiteral("30000 字节")));
    f.remark.chop(1);
    QCOMPARE(book.submit(f, SubmitCode::NewOrder, rights()), OrderOutcome::Done);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(pending.size(), 1);
    // Many lines add up the same way.
    OrderFields many = order("20240506123046");
    // A line has 20 characters, so 2000 of them come to 40000 before any separator, past the 30000
    // bytes named in the message.
    many.lines = QStringList(2000, QStringLiteral("0A1B2C3D 12.5*2 钢笔~0"));
    QCOMPARE(book.submit(many, SubmitCode::NewOrder, rights()), OrderOutcome::TooLong);
}

QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
