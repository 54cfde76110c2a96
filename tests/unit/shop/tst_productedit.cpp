/*
 * Checks how products are added, changed and deleted through ProductEditor, and which change lines
 * each edit leaves waiting for upload. Each editor test gives the editor a fresh Catalogue and a
 * pending list, performs edits under an EditRights value, then looks at the outcome, the stored
 * record and the pending lines together. A refused edit must leave both the record and the list as
 * they were. The rewriting of pending lines is also tested directly through changelines, and the
 * last test measures a full line against the frame size.
 */
#include "shop/changelines.h"
#include "shop/productedit.h"
#include "shop/textlimits.h"
#include "storage/ansi.h"
#include "storage/changeline.h"
#include "storage/codecs.h"
#include "storage/settings.h"

#include <QTest>

// Slots ending in _data supply the rows for the slot of the same name. The order of the slots does
// not matter, since the tests share no state beyond constants.
class TestProductEdit : public QObject {
    Q_OBJECT
private slots:
    void addWritesRecordAndChangeLine();
    void nameLimit_data();
    void nameLimit();
    void addRefusals_data();
    void addRefusals();
    void rights_data();
    void rights();
    void changeLineRewriting_data();
    void changeLineRewriting();
    void modifyKeepsCreatorAndReplaces();
    void modifyOfVanishedProductChangesNothing();
    void lineBreakRefused_data();
    void lineBreakRefused();
    void lengthLimits_data();
    void lengthLimits();
    void fullRecordFitsOneFrame();
};

static const QString kCategory = QStringLiteral("3|文具");

// A complete product that add accepts, so a test can spoil one field and know that this field
// caused the refusal. The item number is derived from the name and the category entry: two calls
// with the same name describe the same product, and another name gives another one.
static ProductInput input(const QString &name = QStringLiteral("笔记本")) {
    ProductInput in;
    in.categoryEntry = kCategory;
    in.itemNo = ItemNumber(name, kCategory);
    in.name = name;
    in.purchasePrice = "12";
    in.salePrice = "18.5";
    in.webAddress = "http://shop/1";
    in.scanCode = "1234ABCD";
    in.creator = "7";
    in.supplier = "供货商";
    in.remark = "正常";
    return in;
}

// The defaults give full rights to account 7, the same account that input() names as creator, with
// no upload running.
static EditRights session(int products = 3, int suppliers = 3, const QString &account = "7") {
    return EditRights{products, suppliers, account, false};
}

void TestProductEdit::lineBreakRefused_data() {
    QTest::addColumn<QString>("breakText");
    QTest::newRow("crlf") << "\r\n";
    QTest::newRow("lf") << "\n";
    QTest::newRow("cr") << "\r";
}

// A break would cut the change line in two, the second half a bogus line of its own.
void TestProductEdit::lineBreakRefused() {
    QFETCH(QString, breakText);
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    ProductInput in = input();
    in.remark = "第一行" + breakText + "第二行";
    // The refusal has to come before anything is stored, so both the catalogue and the pending
    // list are still empty.
    QCOMPARE(editor.add(in, session()), ProductOutcome::LineBreak);
    QVERIFY(pending.isEmpty() && c.isEmpty());
    in.remark = "正常";
    QCOMPARE(editor.add(in, session()), ProductOutcome::Done);
    // The item number still belongs to the stored product, so the break in the name is the reason
    // for the refusal. The one pending line counted below is the one from the successful add.
    in.name = "笔记" + breakText + "本";
    QCOMPARE(editor.modify(in, session()), ProductOutcome::LineBreak);
    QCOMPARE(parseProduct(c.record(0)).name, QString("笔记本"));
    QCOMPARE(pending.size(), 1);
    QVERIFY(!productMessage(ProductOutcome::LineBreak).isEmpty());
}

// Pins the exact text of a stored record and of its change line. The record is category id, item
// number, name, purchase/sale price, address, scan code in brackets, creator/supplier and remark.
void TestProductEdit::addWritesRecordAndChangeLine() {
    QStringList products;
    Catalogue c(products);
    QStringList pending{"3ORDERKEYx"};
    ProductEditor editor(c, pending);
    const ProductInput in = input();
    // The session account is 9 while the input says creator 7. The new record carries 9, so add
    // takes the creator from the session and not from the input.
    QCOMPARE(editor.add(in, session(3, 3, "9")), ProductOutcome::Done);
    const QString record = "3|" + in.itemNo + "}笔记本}12/18.5}http://shop/1}[1234ABCD]9/供货商}正常";
    QCOMPARE(c.records(), QStringList{record});
    // The new line goes after the order line already waiting. It is made of kind 0 for an add, the
    // item number, the account, an ampersand and the whole record.
    QCOMPARE(pending, (QStringList{"3ORDERKEYx", "0" + in.itemNo + "9&" + record}));
    // The same name in the same category gives the same number: refused.
    QCOMPARE(editor.add(in, session()), ProductOutcome::Duplicate);
    QCOMPARE(productMessage(ProductOutcome::Duplicate), QString("同名商品已存在！"));
    // In another category it is a different product.
    ProductInput other = in;
    // The number has to be derived again after the category changes; otherwise the old one would
    // be kept and the add refused as a duplicate.
    other.categoryEntry = "4|纸品";
    other.itemNo = ItemNumber(other.name, other.categoryEntry);
    // A scan code that is not well formed does not stop the add. It is left out of the record
    // together with its brackets, as the last check of this test shows.
    other.scanCode = "bad";
    QCOMPARE(editor.add(other, session()), ProductOutcome::Done);
    QCOMPARE(c.size(), 2);
    QVERIFY(!c.record(c.find(other.itemNo).index).contains(u'['));
}

// The limit of 60 counts encoded bytes, not characters. U+4E2D takes two bytes, so 30 of them fill
// it exactly and one more ASCII letter makes 61.
void TestProductEdit::nameLimit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("60 bytes, 30 characters") << QString(30, QChar(0x4E2D)) << true;
    QTest::newRow("61 bytes") << QString(30, QChar(0x4E2D)) + "a" << false;
    QTest::newRow("60 ascii") << QString(60, 'a') << true;
}

void TestProductEdit::nameLimit() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    const ProductInput in = input(name);
    QCOMPARE(editor.add(in, session()), accepted ? ProductOutcome::Done : ProductOutcome::NameTooLong);
    // Modify does not apply the limit.
    ProductInput longer = input("短");
    // A second, short product is used because the first may have been refused. Its item number
    // stays the same when the name grows to 120 or 122 bytes, which is how modify finds it. The
    // record is looked up by number since its position depends on whether the first add succeeded.
    QCOMPARE(editor.add(longer, session()), ProductOutcome::Done);
    longer.name = name + name;
    QCOMPARE(editor.modify(longer, session()), ProductOutcome::Done);
    QCOMPARE(parseProduct(c.record(c.find(longer.itemNo).index)).name, name + name);
}

// Each row replaces one field of a valid product and names the outcome add must return. The
// outcome is kept as an int, so the test converts it back where it needs the message.
void TestProductEdit::addRefusals_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<int>("outcome");
    const int ignored = int(ProductOutcome::Ignored);
    // An empty required field is named to the seller, not refused in silence.
    for (const char *field : {"name", "purchase", "sale", "web", "supplier", "remark"})
        QTest::newRow(field) << field << "" << false << int(ProductOutcome::MissingFields);
    // A product without a usable item number is ignored without a message, unlike an empty text
    // field.
    QTest::newRow("item number zero") << "item" << kNoItemNumber << false << ignored;
    QTest::newRow("item number unset") << "item"
                                       << "--------" << false << ignored;
    QTest::newRow("scan code may be empty") << "scan"
                                            << "" << false << int(ProductOutcome::Done);
    QTest::newRow("uploading") << ""
                               << "" << true << int(ProductOutcome::Uploading);
    // Prices are plain decimals with at most two places, below ten million.
    const int badPurchase = int(ProductOutcome::BadPurchasePrice),
              badSale = int(ProductOutcome::BadSalePrice);
    const int done = int(ProductOutcome::Done);
    QTest::newRow("two points") << "purchase"
                                << "1.2.3" << false << badPurchase;
    QTest::newRow("double point") << "sale"
                                  << "4..5" << false << badSale;
    QTest::newRow("30 digits") << "sale" << QString(30, '9') << false << badSale;
    QTest::newRow("three decimals") << "sale"
                                    << "1.005" << false << badSale;
    QTest::newRow("letters") << "purchase"
                             << "12元" << false << badPurchase;
    QTest::newRow("negative") << "purchase"
                              << "-3" << false << badPurchase;
    QTest::newRow("trailing point") << "sale"
                                    << "5." << false << badSale;
    // The two sides of the upper limit: 9999999.99 passes and 10000000 does not. Zero is also a
    // valid price, as the last row shows.
    QTest::newRow("largest") << "sale"
                             << "9999999.99" << false << done;
    QTest::newRow("ten million") << "sale"
                                 << "10000000" << false << badSale;
    QTest::newRow("whole") << "purchase"
                           << "0" << false << done;
}

void TestProductEdit::addRefusals() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, uploading);
    QFETCH(int, outcome);
    ProductInput in = input();
    // Picks the field by name. The uploading row has an empty field name and gets a null pointer,
    // so its input stays valid and the running upload alone causes the refusal. The item number
    // was derived before the replacement, so an emptied name still comes with a valid number.
    QString *target = field == "name"       ? &in.name
                      : field == "purchase" ? &in.purchasePrice
                      : field == "sale"     ? &in.salePrice
                      : field == "web"      ? &in.webAddress
                      : field == "supplier" ? &in.supplier
                      : field == "remark"   ? &in.remark
                      : field == "item"     ? &in.itemNo
                      : field == "scan"     ? &in.scanCode
                                            : nullptr;
    if (target)
        *target = value;
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    EditRights r = session();
    r.uploading = uploading;
    QCOMPARE(int(ProductEditor(c, pending).add(in, r)), outcome);
    // A refused number names its field.
    if (outcome == int(ProductOutcome::BadSalePrice) || outcome == int(ProductOutcome::BadPurchasePrice))
        QVERIFY(productMessage(ProductOutcome(outcome))
                    .startsWith(outcome == int(ProductOutcome::BadSalePrice) ? "“售价”" : "“单件进价”"));
    // An add leaves exactly one record and one line when it succeeds, and neither when it is
    // refused.
    QCOMPARE(pending.size(), outcome == int(ProductOutcome::Done) ? 1 : 0);
    QCOMPARE(c.size(), outcome == int(ProductOutcome::Done) ? 1 : 0);
}

// The products right must be at least 2 for any edit. A suppliers right of 3 allows changing
// products of other accounts, while 2 limits changes to the account's own: account 7 may change
// its product, account 8 may not. Adding does not depend on the suppliers right in these rows.
void TestProductEdit::rights_data() {
    QTest::addColumn<int>("productsRight");
    QTest::addColumn<int>("suppliersRight");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("mayAdd");
    QTest::addColumn<bool>("mayChange"); // a product created by account "7"
    QTest::newRow("products 0") << 0 << 3 << "7" << false << false;
    QTest::newRow("products 1") << 1 << 3 << "7" << false << false;
    QTest::newRow("products 2") << 2 << 3 << "8" << true << true;
    QTest::newRow("local mode") << 3 << 3 << "0" << true << true;
    QTest::newRow("own records, creator") << 3 << 2 << "7" << true << true;
    QTest::newRow("own records, other") << 3 << 2 << "8" << true << false;
}

void TestProductEdit::rights() {
    QFETCH(int, productsRight);
    QFETCH(int, suppliersRight);
    QFETCH(QString, account);
    QFETCH(bool, mayAdd);
    QFETCH(bool, mayChange);
    const EditRights r = session(productsRight, suppliersRight, account);

    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    // Without the write right the seller is told; another account's product is refused quietly.
    const ProductOutcome refusal = productsRight < 2 ? ProductOutcome::NoRight : ProductOutcome::Ignored;
    // The name differs from the product added next, so a successful add here cannot make the
    // second one a duplicate.
    QCOMPARE(editor.add(input("新"), r), mayAdd ? ProductOutcome::Done : refusal);

    ProductInput existing = input();
    // Added with full rights whatever the row says, so there is a product by account 7 to change
    // even when the tested session may not add. The pending list is then cleared so that the count
    // below covers the change alone.
    QCOMPARE(editor.add(existing, session(3, 3, "7")), ProductOutcome::Done);
    pending.clear();
    existing.salePrice = "20";
    const ProductOutcome expected = mayChange ? ProductOutcome::Done : refusal;
    QCOMPARE(editor.modify(existing, r), expected);
    QCOMPARE(pending.size(), mayChange ? 1 : 0);
    // Delete must follow the same rule as change. The product is still there when it was refused
    // and gone when it was allowed.
    QCOMPARE(editor.remove(existing, r), expected);
    QCOMPARE(c.find(existing.itemNo).found, !mayChange);
}

// A line starts with its kind: 0 for an add, 1 for a change, 2 for a delete, followed by the
// eight-character item number, the account and an ampersand. So 00A1B2C3D7&old is an add of
// 0A1B2C3D by account 7 with the record "old". A delete has nothing after the ampersand.
void TestProductEdit::changeLineRewriting_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("after");
    const QString k = "0A1B2C3D";
    QTest::newRow("change appends 1")
        << QStringList{"3ORDER001x"} << "change" << QStringList{"3ORDER001x", "10A1B2C3D7&R"};
    // The add has not been uploaded yet, so its record is replaced and its kind stays 0. The line
    // also keeps its place before the order line.
    QTest::newRow("pending add stays an add")
        << QStringList{"00A1B2C3D7&old", "5ORDER001"} << "change" << QStringList{"00A1B2C3D7&R", "5ORDER001"};
    QTest::newRow("pending change rewritten")
        << QStringList{"10A1B2C3D7&old"} << "change" << QStringList{"10A1B2C3D7&R"};
    QTest::newRow("delete appends 2") << QStringList{} << "delete" << QStringList{"20A1B2C3D7&"};
    // An add that was not uploaded needs no delete: dropping its line is enough, and the unrelated
    // line stays.
    QTest::newRow("delete of a pending add leaves nothing")
        << QStringList{"5ORDER001", "00A1B2C3D7&old"} << "delete" << QStringList{"5ORDER001"};
    // The line is rewritten in place, not removed and appended, so it stays ahead of the line
    // after it.
    QTest::newRow("delete turns a pending change into a delete")
        << QStringList{"10A1B2C3D7&old", "x"} << "delete" << QStringList{"20A1B2C3D7&", "x"};
    // Deleted (uploaded before) and added again: the latest line is the one to rewrite or drop.
    QTest::newRow("change after delete and add again")
        << QStringList{"20A1B2C3D7&", "00A1B2C3D7&old"} << "change"
        << QStringList{"20A1B2C3D7&", "00A1B2C3D7&R"};
    QTest::newRow("delete after delete and add again")
        << QStringList{"20A1B2C3D7&", "00A1B2C3D7&old"} << "delete" << QStringList{"20A1B2C3D7&"};
    // Lines of other kinds whose key happens to equal the item number are left alone.
    QTest::newRow("stock line untouched") << QStringList{"90A1B2C3D5|FFFFFFFF1|"} << "change"
                                          << QStringList{"90A1B2C3D5|FFFFFFFF1|", "10A1B2C3D7&R"};
    QTest::newRow("supplier line untouched")
        << QStringList{"80A1B2C3D"} << "delete" << QStringList{"80A1B2C3D", "20A1B2C3D7&"};
    QTest::newRow("order line untouched")
        << QStringList{"30A1B2C3Dx"} << "change" << QStringList{"30A1B2C3Dx", "10A1B2C3D7&R"};
}

void TestProductEdit::changeLineRewriting() {
    QFETCH(QStringList, before);
    QFETCH(QString, operation);
    QFETCH(QStringList, after);
    QStringList pending = before;
    if (operation == "change")
        changelines::productChanged(pending, "0A1B2C3D", "7", "R");
    else
        changelines::productDeleted(pending, "0A1B2C3D", "7");
    QCOMPARE(pending, after);
}

// Follows one product through add, change, refused change and delete, with a second product
// present to show that the others are not touched.
void TestProductEdit::modifyKeepsCreatorAndReplaces() {
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    ProductInput in = input();
    QCOMPARE(editor.add(in, session(3, 3, "7")), ProductOutcome::Done);
    QCOMPARE(editor.add(input("另一个"), session(3, 3, "7")), ProductOutcome::Done);
    pending.clear(); // as after an upload

    // These values change everything the item number was derived from, yet the number in the input
    // is left alone, since it is the key modify uses to find the stored product. The cleared scan
    // code must make its brackets disappear from the record.
    in.categoryEntry = "5|新类";
    in.name = "新名字";
    in.salePrice = "30";
    in.scanCode.clear();
    QCOMPARE(editor.modify(in, session(3, 3, "8")), ProductOutcome::Done);
    // The item number stays; the category is the panel's; the creator is the panel's, not the editor's.
    const QString record = "5|" + in.itemNo + "}新名字}12/30}http://shop/1}7/供货商}正常";
    QCOMPARE(c.record(c.find(in.itemNo).index), record);
    QCOMPARE(c.size(), 2);
    // The account in the change line is 7, the creator, although account 8 made the edit. The size
    // checked above shows that the record was replaced and not added a second time.
    QCOMPARE(pending, QStringList{"1" + in.itemNo + "7&" + record});
    // A change that empties a required field is refused with its message and changes nothing.
    ProductInput emptied = in;
    emptied.webAddress.clear();
    QCOMPARE(editor.modify(emptied, session(3, 3, "8")), ProductOutcome::MissingFields);
    QVERIFY(!productMessage(ProductOutcome::MissingFields).isEmpty());
    QCOMPARE(c.record(c.find(in.itemNo).index), record);
    QCOMPARE(pending.size(), 1);

    // An upload in progress blocks a delete even with full rights. The check is static and needs
    // only the rights, so it can run without an editor.
    QCOMPARE(ProductEditor::checkDelete(EditRights{3, 3, "7", true}), ProductOutcome::Uploading);
    QCOMPARE(editor.remove(in, session(3, 3, "8")), ProductOutcome::Done);
    // The pending change turned into a delete, so a single line is left. The empty text after the
    // ampersand shows that the record is no longer sent.
    QCOMPARE(pending, QStringList{"2" + in.itemNo + "7&"});
    QVERIFY(!c.find(in.itemNo).found);
    QCOMPARE(c.size(), 1);
}

// Modify must not turn into an add when the item number is not in the catalogue, for example
// because the product was deleted meanwhile. It returns Ignored, queues nothing and leaves the
// other product alone.
void TestProductEdit::modifyOfVanishedProductChangesNothing() {
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    QCOMPARE(editor.add(input("在"), session()), ProductOutcome::Done);
    pending.clear();
    QCOMPARE(editor.modify(input("不在"), session()), ProductOutcome::Ignored);
    QVERIFY(pending.isEmpty());
    QCOMPARE(parseProduct(c.record(0)).name, QString("在"));
}

// The limits count encoded bytes: 2048 for the address, 1000 for the remark and 200 for the
// supplier. The four-byte characters take two QString units each, so a check on the QString length
// would see only 1024 units in 512 of them and miss the limit.
void TestProductEdit::lengthLimits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ProductOutcome>("expected");
    const QString fire = QStringLiteral("🔥"), rare = QStringLiteral("𠮷");
    QTest::newRow("address at limit") << "address" << QString(2048, u'a') << ProductOutcome::Done;
    QTest::newRow("address one over")
        << "address" << QString(2049, u'a') << ProductOutcome::WebAddressTooLong;
    QTest::newRow("address four-byte at limit") << "address" << rare.repeated(512) << ProductOutcome::Done;
    QTest::newRow("address four-byte one over")
        << "address" << rare.repeated(512) + "a" << ProductOutcome::WebAddressTooLong;
    QTest::newRow("remark at limit") << "remark" << QString("正").repeated(500) << ProductOutcome::Done;
    QTest::newRow("remark one over") << "remark" << QString("正").repeated(500) + "a"
                                     << ProductOutcome::RemarkTooLong;
    QTest::newRow("remark four-byte at limit") << "remark" << fire.repeated(250) << ProductOutcome::Done;
    // 999 bytes and a two-byte character: the character counts whole.
    QTest::newRow("remark 999 then hanzi")
        << "remark" << fire.repeated(249) + "abc" + "正" << ProductOutcome::RemarkTooLong;
    QTest::newRow("remark 4000 bytes") << "remark" << fire.repeated(1000) << ProductOutcome::RemarkTooLong;
    QTest::newRow("supplier at limit") << "supplier" << fire.repeated(50) << ProductOutcome::Done;
    QTest::newRow("supplier one over")
        << "supplier" << fire.repeated(50) + "a" << ProductOutcome::SupplierTooLong;
}

// A longer field would make an upload line that no datagram can carry: the change could never be sent.
void TestProductEdit::lengthLimits() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(ProductOutcome, expected);
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    ProductEditor editor(c, pending);
    // All branches of the conditional below are fields of the same type, so it yields the field
    // itself and the text is assigned straight into the input.
    ProductInput in = input();
    (field == "address" ? in.webAddress : field == "remark" ? in.remark : in.supplier) = text;
    // The static check and add must agree, so a caller can test the lengths first and get the same
    // answer.
    QCOMPARE(ProductEditor::checkLengths(in), expected);
    QCOMPARE(editor.add(in, session()), expected);
    QCOMPARE(pending.isEmpty(), expected != ProductOutcome::Done);
    if (expected == ProductOutcome::Done) {
        QCOMPARE(parseProduct(c.record(0)).webAddress, in.webAddress);
        // Changing a product to values exactly at the limit must work as well; the refusal cases
        // continue below.
        QCOMPARE(editor.modify(in, session()), ProductOutcome::Done);
        return;
    }
    const QString message = productMessage(expected);
    const QString caption = field == "address" ? "网页地址" : field == "remark" ? "备注" : "供货";
    // The message must name the field by its caption and state the limit in bytes, so the seller
    // knows what to shorten.
    QVERIFY2(message.startsWith("“" + caption + "”过长") && message.contains(" 字节"), qPrintable(message));
    // Modify checks the same limits: a stored product is not changed into one that cannot be sent.
    ProductInput stored = input();
    // The oversized input was refused by add, so a valid product is stored under the same item
    // number first. After the refused modify, the record must still equal the one built from that
    // valid input.
    QCOMPARE(editor.add(stored, session()), ProductOutcome::Done);
    in.itemNo = stored.itemNo;
    QCOMPARE(editor.modify(in, session()), expected);
    QCOMPARE(c.record(0), ProductEditor::recordFor(stored, "7"));
}

// Every field at its limit in four-byte characters, a long account: the sealed line still fits.
void TestProductEdit::fullRecordFitsOneFrame() {
    const QString rare = QStringLiteral("𠮷");
    // Dividing each byte limit by four gives the number of four-byte characters that fill it: a
    // 60-byte name holds 15. The item number is derived from this long name but keeps its fixed
    // length.
    ProductInput in = input(rare.repeated(kMaxNameBytes / 4));
    in.purchasePrice = in.salePrice = "9999999.99";
    in.webAddress = rare.repeated(textlimits::kWebAddressBytes / 4);
    in.supplier = rare.repeated(textlimits::kShortTextBytes / 4);
    in.remark = rare.repeated(textlimits::kRemarkBytes / 4);
    // The account takes 256 bytes and appears twice, in the head of the change line and as creator
    // in the record.
    const QString account = rare.repeated(64);
    QCOMPARE(ProductEditor::checkLengths(in), ProductOutcome::Done);
    QStringList products;
    Catalogue c(products);
    QStringList pending;
    QCOMPARE(ProductEditor(c, pending).add(in, EditRights{3, 3, account, false}), ProductOutcome::Done);
    // Reading with value(0) gives an empty string if nothing was queued, and the check on the next
    // line then fails instead of reading past the list.
    std::optional<ChangeLine> line = ChangeLine::parse(pending.value(0));
    QVERIFY(line && !line->record.isEmpty());
    // Only the record part is sealed; the kind, item number and account stay readable. Sealing
    // comes before measuring because the sealed size is what has to fit.
    line->record = QString::fromLatin1(SealData("0123456789ABCDEF", ansi::fromUnicode(line->record)));
    // Frame header, slot and count (7), merchant (12 digits), token and session secret (8 each).
    const qsizetype frame = 7 + 12 + 8 + 8 + ansi::fromUnicode(line->text()).size();
    QVERIFY2(frame <= settings::kMaxFrameSize, qPrintable(QString::number(frame)));
}

QTEST_GUILESS_MAIN(TestProductEdit)
#include "tst_productedit.moc"
