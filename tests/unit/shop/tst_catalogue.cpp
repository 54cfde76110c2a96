/*
 * Checks the plain-text formats of the shop code: product records, scan codes, stock lines, remark
 * lines, pricing steps and form fields. A slot ending in _data fills a table, and QTest runs its
 * partner once per row, where QFETCH reads the columns by name. The catalogue tests put records
 * into a Catalogue over a local list and query it by item number, free text or link. The tests
 * share no state, so their order does not matter.
 */
#include "shop/catalogue.h"
#include "shop/pricing.h"
#include "shop/remarks.h"
#include "shop/reservedchars.h"
#include "shop/stockfile.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// QTest pairs slots by name, so a test and its _data slot must be renamed together; without its
// table, QFETCH has nothing to read.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void parseAndBuild_data();
    void parseAndBuild();
    void itemNumbers();
    void scanCodes_data();
    void scanCodes();
    void sortedListAndLowerBound();
    void setRecordsSortsAndDropsDuplicates();
    void duplicateTestMatchesAnywhere_data();
    void duplicateTestMatchesAnywhere();
    void resolveLink_data();
    void resolveLink();
    void productLookup();
    void stockFile();
    void remarkColours_data();
    void remarkColours();
    void pricing_data();
    void pricing();
    void reservedCharacters_data();
    void reservedCharacters();
};

// A record reads category|item}name}purchase/sale}web}[scan code]creator/supplier}remark; the
// bracketed part is left out when there is no scan code.
void TestCatalogue::parseAndBuild_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("fields"); // category .. remark, scan code without brackets
    // The slashes of the web address stay in that field; the splits are at 12/18.5 and at the
    // slash after the bracket.
    QTest::newRow("with scan code") << "3|0A1B2C3D}笔记本}12/18.5}http://a/b}[1234ABCD]7/某供货商}正常"
                                    << QStringList{"3",          "0A1B2C3D", "笔记本", "12",       "18.5",
                                                   "http://a/b", "1234ABCD", "7",      "某供货商", "正常"};
    QTest::newRow("without scan code")
        << "0|0A1B2C3D}n}1/2}w}0/s}r" << QStringList{"0", "0A1B2C3D", "n", "1", "2", "w", "", "0", "s", "r"};
    // The remark is the last field and takes the rest of the text, so a}b/c comes back whole.
    QTest::newRow("remark keeps later separators")
        << "0|0A1B2C3D}n}1/2}w}0/s}a}b/c"
        << QStringList{"0", "0A1B2C3D", "n", "1", "2", "w", "", "0", "s", "a}b/c"};
}

void TestCatalogue::parseAndBuild() {
    QFETCH(QString, record);
    QFETCH(QStringList, fields);
    const ProductFields f = parseProduct(record);
    QCOMPARE((QStringList{f.categoryId, f.itemNo, f.name, f.purchasePrice, f.salePrice, f.webAddress,
                          f.scanCode, f.creator, f.supplier, f.remark}),
             fields);
    // Parsing and building must cancel out, or a record would change each time it is read and
    // written. Without a scan code this also rules out empty brackets.
    QCOMPARE(buildProduct(f), record);
    // A packed-list line is the record without its category id.
    const ProductFields g = parseProduct(record.mid(record.indexOf(u'|') + 1), false);
    QCOMPARE(g.itemNo, f.itemNo);
    QCOMPARE(g.remark, f.remark);
}

// The number is the CRC text of the ANSI bytes of the name followed directly by the whole category
// line, id and bar included. The same name in two categories therefore gets two numbers.
void TestCatalogue::itemNumbers() {
    const QString name = QStringLiteral("笔记本");
    QCOMPARE(ItemNumber(name, "0|未分类商品"),
             CrcText(ansi::fromUnicode(QStringLiteral("笔记本0|未分类商品"))));
    // Stock lines put the quantity straight behind the item number with no separator, so another
    // length would split them in the wrong place.
    QCOMPARE(ItemNumber(name, "0|未分类商品").size(), 8);
    QVERIFY(ItemNumber(name, "0|未分类商品") != ItemNumber(name, "1|文具"));
    QCOMPARE(ItemNumber(name, "1|文具"), ItemNumber(name, "1|文具"));
    QCOMPARE(categoryIdOf("12|文具"), QString("12"));
}

// A valid code is exactly eight upper-case hex digits. normalizeScanCode keeps such a code and an
// empty text, and turns other input into the CRC text of its ANSI bytes. ASCII text has the same
// bytes in ANSI, so those rows need no conversion.
void TestCatalogue::scanCodes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("afterEnter");
    QTest::newRow("upper hex stays") << "1234ABCD" << true << "1234ABCD";
    QTest::newRow("lower hex converted") << "1234abcd" << false << CrcText("1234abcd");
    QTest::newRow("barcode converted") << "6901234567892" << false << CrcText("6901234567892");
    QTest::newRow("chinese converted") << "条码" << false << CrcText(ansi::fromUnicode("条码"));
    QTest::newRow("seven digits converted") << "1234567" << false << CrcText("1234567");
    QTest::newRow("empty stays") << "" << false << "";
}

void TestCatalogue::scanCodes() {
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, afterEnter);
    QCOMPARE(isScanCode(typed), valid);
    QCOMPARE(normalizeScanCode(typed), afterEnter);
    // The other fields are empty, so a bracket can only come from the scan code. An invalid code
    // such as 1234abcd gets no bracketed part, so it has to be normalized before building.
    ProductFields f;
    f.scanCode = typed;
    QCOMPARE(buildProduct(f).contains(u'['), valid);
}

static QString rec(const QString &item, const QString &cat = "0", const QString &rest = "n}1/2}w}0/s}正常") {
    return cat + u'|' + item + u'}' + rest;
}

// The list stays sorted by item number, and find returns where a number is or would be inserted.
// That index holds until an insert or remove shifts the entries behind it.
void TestCatalogue::sortedListAndLowerBound() {
    QStringList products;
    Catalogue c(products);
    QVERIFY(!c.find("AAAAAAAA").found);
    // Index 0 of an empty list is no record, so found must be tested before the index is used.
    QCOMPARE(c.find("AAAAAAAA").index, 0);
    for (const char *item : {"BBBBBBBB", "11111111", "FFFFFFFF", "9AAAAAAA"})
        QVERIFY(c.insert(rec(item, "12")));
    // An item number may occur once; category 3 instead of 12 does not make this a new record.
    QVERIFY(!c.insert(rec("BBBBBBBB", "3")));
    QStringList order;
    for (const QString &r : c.records())
        order << Catalogue::itemNoOf(r);
    QCOMPARE(order, (QStringList{"11111111", "9AAAAAAA", "BBBBBBBB", "FFFFFFFF"}));
    QCOMPARE(c.find("9AAAAAAA").found, true);
    QCOMPARE(c.find("9AAAAAAA").index, 1);
    QCOMPARE(c.find("9AAAAAAB").found, false);
    // 9AAAAAAB belongs between 9AAAAAAA at 1 and BBBBBBBB at 2, so its insertion place is 2.
    // FFFFFFFG sorts last and gets 4, one past the end.
    QCOMPARE(c.find("9AAAAAAB").index, 2);
    QCOMPARE(c.find("FFFFFFFG").index, 4);
    c.remove(0);
    QCOMPARE(c.find("9AAAAAAA").index, 0);
}

void TestCatalogue::setRecordsSortsAndDropsDuplicates() {
    QStringList products;
    Catalogue c(products);
    // Sorting goes by item number: AAAAAAAA comes first although its category 1 is greater than
    // the 0 of CCCCCCCC. Of its two records the one given first stays.
    c.setRecords({rec("CCCCCCCC"), rec("AAAAAAAA", "1"), rec("AAAAAAAA", "2")});
    QCOMPARE(c.size(), 2);
    QCOMPARE(c.record(0), rec("AAAAAAAA", "1"));
}

// textOccurs searches the whole record whatever the field, so a number counts as used even when it
// merely appears in a web address. Case matters.
void TestCatalogue::duplicateTestMatchesAnywhere_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("occurs");
    QTest::newRow("item number") << "0A1B2C3D" << true;
    QTest::newRow("scan code") << "1234ABCD" << true;
    QTest::newRow("inside web address") << "77EE77EE" << true;
    QTest::newRow("absent") << "0A1B2C3E" << false;
    QTest::newRow("case differs") << "0a1b2c3d" << false;
}

void TestCatalogue::duplicateTestMatchesAnywhere() {
    QFETCH(QString, item);
    QFETCH(bool, occurs);
    QStringList products;
    Catalogue c(products);
    c.insert("0|0A1B2C3D}n}1/2}http://shop/77EE77EE.htm}[1234ABCD]0/s}正常");
    QCOMPARE(c.textOccurs(item), occurs);
}

// The quoted text is looked up as an item number regardless of case and replaced by the product's
// web address; an unknown number comes back unchanged.
void TestCatalogue::resolveLink_data() {
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("expected");
    QTest::newRow("known, lower case") << "href=\"0a1b2c3d\""
                                       << "href=\"http://x/1\"";
    QTest::newRow("unknown") << "href=\"0A1B2C3E\""
                             << "href=\"0A1B2C3E\"";
    // These nine characters begin with a known number, but the length must be eight, so a prefix
    // is not resolved.
    QTest::newRow("wrong length") << "href=\"0A1B2C3D1\""
                                  << "href=\"0A1B2C3D1\"";
}

void TestCatalogue::resolveLink() {
    QFETCH(QString, attribute);
    QFETCH(QString, expected);
    QStringList products;
    Catalogue c(products);
    c.insert("0|0A1B2C3D}n}1/2}http://x/1}0/s}正常");
    QCOMPARE(c.resolveLink(attribute), expected);
}

void TestCatalogue::productLookup() {
    QStringList products{"0|0A1B2C3D}笔记本}1/2.5}http://x/1}0/s}正常"};
    const Catalogue c(products);
    const ProductLookup &lookup = c;
    // The result is optional: an unknown number gives no value, so it must be checked before the
    // facts are read.
    const auto facts = lookup.findProduct("0A1B2C3D");
    QVERIFY(facts.has_value());
    QCOMPARE((QStringList{facts->name, facts->salePrice, facts->webAddress}),
             (QStringList{"笔记本", "2.5", "http://x/1"}));
    QVERIFY(!lookup.findProduct("0A1B2C3E").has_value());
}

void TestCatalogue::stockFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("stock.data");
    // The first eight characters are the item number and the rest is the quantity with its sign:
    // 1A1B2C3D-3 means -3.
    QVERIFY(saveTextFile(path, {"000000000000000000", "0A1B2C3D5", "1A1B2C3D-3", "FFFFFFFF12"}));
    QStringList lines;
    StockFile stock(lines);
    QVERIFY(stock.load(path));
    QCOMPARE(stock.stock("0A1B2C3D"), QString("5"));
    QCOMPARE(stock.stock("1A1B2C3D"), QString("-3"));
    // An item without a line reports 0, which does not tell it from one that has run out.
    QCOMPARE(stock.stock("1A1B2C3E"), QString("0"));
    QCOMPARE(stock.stock("00000000"), QString("0000000000"));
    // set replaces the line of a known item and inserts a new item at its sorted place, here
    // before FFFFFFFF. Negative stock is accepted.
    stock.set("1A1B2C3D", 7);
    stock.set("2A1B2C3D", -1);
    QVERIFY(stock.save(path));
    QCOMPARE(readTextLines(path),
             (QStringList{"000000000000000000", "0A1B2C3D5", "1A1B2C3D7", "2A1B2C3D-1", "FFFFFFFF12"}));
    // A failed load must leave the list as it was, or a file that is not there would wipe the
    // stock in memory.
    QStringList kept{"000000000000000000"};
    QVERIFY(!StockFile(kept).load(dir.filePath("none.data")));
    QCOMPARE(kept, QStringList{"000000000000000000"});
}

// The choice ends at the first hyphen; the colour needs a hyphen, a hash and six hex digits. An
// unusable colour gives white, but the choice is still cut.
void TestCatalogue::remarkColours_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("plain") << "正常"
                           << "正常" << QColor(Qt::white);
    QTest::newRow("coloured") << "缺货-#FF8000"
                              << "缺货" << QColor(0xFF, 0x80, 0x00);
    QTest::newRow("lower-case digits") << "包邮-#00ff7f"
                                       << "包邮" << QColor(0x00, 0xFF, 0x7F);
    QTest::newRow("cut at first hyphen") << "红-大-#010203"
                                         << "红" << QColor(1, 2, 3);
    QTest::newRow("too short") << "包邮-#3"
                               << "包邮" << QColor(Qt::white);
    QTest::newRow("not hex") << "x-#12345G"
                             << "x" << QColor(Qt::white);
    QTest::newRow("hash without hyphen") << "x#FF0000"
                                         << "x#FF0000" << QColor(Qt::white);
    // The first hash has no hyphen before it, and the search does not go on to the well-formed
    // colour behind it.
    QTest::newRow("first hash counts") << "a#b-#FF0000"
                                       << "a#b" << QColor(Qt::white);
}

void TestCatalogue::remarkColours() {
    QFETCH(QString, line);
    QFETCH(QString, choice);
    QFETCH(QColor, colour);
    QCOMPARE(remarkChoice(line), choice);
    QCOMPARE(remarkColour(line), colour);
}

// Steps run in list order, and the fraction is cut off after each one. NotApplied leaves the sale
// field alone, Failed empties it and Priced overwrites it.
void TestCatalogue::pricing_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("purchase");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("sale");
    const int notApplied = int(PricingRule::Result::NotApplied), priced = int(PricingRule::Result::Priced),
              failed = int(PricingRule::Result::Failed);
    QTest::newRow("truncates after each step") << QStringList{"*1.5", "+0.9"} << "10" << priced << "15";
    // 10+0.9 is cut to 10, and 10*1.5 gives 15. Cutting once at the end would turn 16.35 into 16.
    QTest::newRow("file order") << QStringList{"+0.9", "*1.5"} << "10" << priced << "15";
    // 10-15.5 is -5.5 and becomes -5; rounding down would give -6.
    QTest::newRow("toward zero") << QStringList{"-15.5"} << "10" << priced << "-5";
    QTest::newRow("skipped lines") << QStringList{"", "x2", "*", "*2"} << "7" << priced << "14";
    QTest::newRow("divide") << QStringList{"/3"} << "10" << priced << "3";
    QTest::newRow("decimal purchase not priced") << QStringList{"*2"} << "10.5" << notApplied << "old";
    QTest::newRow("empty purchase not priced") << QStringList{"*2"} << "" << notApplied << "old";
    QTest::newRow("no steps") << QStringList{"x"} << "10" << notApplied << "old";
    QTest::newRow("divide by zero") << QStringList{"/0"} << "10" << failed << "";
    // 9999999*1000 is 9999999000, beyond the 32-bit maximum of 2147483647.
    QTest::newRow("leaves integer range") << QStringList{"*1000"} << "9999999" << failed << "";
    QTest::newRow("purchase too large") << QStringList{"+1"} << "99999999999" << failed << "";
    // A bare * is skipped, but an operator with unreadable text behind it counts as a step and
    // makes the pricing fail.
    QTest::newRow("unreadable number") << QStringList{"*abc"} << "10" << failed << "";
}

void TestCatalogue::pricing() {
    QFETCH(QStringList, lines);
    QFETCH(QString, purchase);
    QFETCH(int, result);
    QFETCH(QString, sale);
    QString field = "old";
    QCOMPARE(int(PricingRule::fromLines(lines).apply(purchase, &field)), result);
    QCOMPARE(field, sale);
}

// The reserved characters depend on the field: Edit3 refuses } and | but takes a slash, which
// Edit6 refuses. A } inside a name would end the name early when the record is parsed.
void TestCatalogue::reservedCharacters_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("name brace") << "Edit3"
                                << "a}b" << true;
    QTest::newRow("name bar") << "Edit3"
                              << "a|b" << true;
    QTest::newRow("name slash allowed") << "Edit3"
                                        << "a/b" << false;
    QTest::newRow("price slash") << "Edit6"
                                 << "1/2" << true;
    QTest::newRow("web bar allowed") << "Edit5"
                                     << "http://a|b" << false;
    QTest::newRow("product supplier slash") << "ComboBox5"
                                            << "a/b" << true;
    QTest::newRow("order courier colon") << "ComboBox2"
                                         << "a:b" << true;
    QTest::newRow("order address question") << "Edit17"
                                            << "a?b" << true;
    QTest::newRow("order item bar") << "Edit8"
                                    << "a|b" << true;
    QTest::newRow("supplier name slash") << "Edit7"
                                         << "a/b" << true;
    QTest::newRow("supplier remark brace") << "Edit23"
                                           << "}" << true;
    QTest::newRow("supplier remark slash allowed") << "Edit23"
                                                   << "/" << false;
    QTest::newRow("unchecked field") << "Edit1"
                                     << "}|/:?" << false;
}

void TestCatalogue::reservedCharacters() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // The checker fetches texts by control name through this callback, so no form is needed. The
    // other controls return ok, so a refusal can only come from the control under test.
    const QString message =
        reservedCharsMessage([&](const QString &name) { return name == control ? text : QString("ok"); });
    QCOMPARE(!message.isEmpty(), refused);
    // The message names the field and the character.
    if (refused)
        QVERIFY2(message.startsWith("表单填写中含有保留字符！“") &&
                     message.contains(QRegularExpression("中的“[}|/:?]”")),
                 qPrintable(message));
}

// A QCoreApplication is enough because QColor is a plain value. The .moc include is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
