/*
 * Tests the supplier list, where a supplier is one line of eight fields joined by "}" and a change
 * is also queued as a pending line for upload. SupplierList writes into the string list it was
 * built on, so a test can look there or at records() after a save. save and remove take a position
 * in the selection: 0 is the entry for a new supplier and n is record n - 1. The SupplierOutcome
 * they return tells whether the change went through or which rule stopped it: rights, a running
 * upload, the record limit or a field check.
 */
#include "shop/suppliers.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QTest>

class TestSuppliers : public QObject {
    Q_OBJECT
private slots:
    void parseAndBuild();
    void choices_data();
    void choices();
    void addModifyDelete();
    void changeLines_data();
    void changeLines();
    void limitAndRights_data();
    void limitAndRights();
    void renamedSupplierKeepsIdAndIsOverwritten();
    void fieldChecks_data();
    void fieldChecks();
};

// Input as it would be typed, with id and creator left empty; save supplies them for a new
// supplier and keeps the stored ones on a change.
static SupplierFields typed(const QString &name, const QString &categories = "3 12",
                            const QString &contact = "王先生") {
    SupplierFields f;
    f.name = name;
    f.number = "001";
    f.categories = categories;
    f.webAddress = "http://s";
    f.contact = contact;
    f.remark = "备注";
    return f;
}

// The defaults stand for an account that may change any supplier, with no upload running.
static EditRights session(int products = 3, int suppliers = 3, const QString &account = "7") {
    return EditRights{products, suppliers, account, false};
}

void TestSuppliers::parseAndBuild() {
    const QString record = "0A1B2C3D}7}某商家}001}3 12}http://s}王先生}备注";
    const SupplierFields f = parseSupplier(record);
    QCOMPARE(
        (QStringList{f.id, f.creator, f.name, f.number, f.categories, f.webAddress, f.contact, f.remark}),
        (QStringList{"0A1B2C3D", "7", "某商家", "001", "3 12", "http://s", "王先生", "备注"}));
    // Building from the parsed fields gives back the identical line, so the field order in the two
    // functions has to change together.
    QCOMPARE(buildSupplier(f), record);
    // A record that ends after the name still parses, and the absent fields come back empty.
    QCOMPARE(parseSupplier("X}7}n").contact, QString());
}

// The first choice is the default text the caller passes in. It is offered even when no supplier
// fits or the list is empty.
void TestSuppliers::choices_data() {
    QTest::addColumn<QString>("categoryId");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("3") << "3" << QStringList{"小店", "甲", "丙"};
    QTest::newRow("12") << "12" << QStringList{"小店", "甲"};
    // Categories are compared as whole numbers between spaces; a plain substring search would find
    // 1 and 2 inside 12.
    QTest::newRow("1 is not 12") << "1" << QStringList{"小店"};
    QTest::newRow("2 is not 12") << "2" << QStringList{"小店"};
    // 0 stands for having no category: 乙 is offered here and in none of the other rows.
    QTest::newRow("uncategorised") << "0" << QStringList{"小店", "乙"};
}

void TestSuppliers::choices() {
    QFETCH(QString, categoryId);
    QFETCH(QStringList, choices);
    // The spaces around the 3 of 丙 do not keep it from matching.
    QStringList records{"A}7}甲}1}3 12}w}c}r", "B}7}乙}1}0}w}c}r", "C}7}丙}1} 3 }w}c}r"};
    SupplierList list(records);
    QCOMPARE(list.choicesFor(categoryId, "小店"), choices);
    QStringList none;
    QCOMPARE(SupplierList(none).choicesFor(categoryId, "供货商"), QStringList{"供货商"});
}

void TestSuppliers::addModifyDelete() {
    QStringList records;
    SupplierList list(records);
    QStringList pending;
    QCOMPARE(list.save(0, typed("甲"), session(3, 3, "9"), pending), SupplierOutcome::Done);
    // The id is a checksum over the name in its ANSI bytes, so equal names give equal ids.
    const QString id = CrcText(ansi::fromUnicode("甲"));
    const QString record = id + "}9}甲}001}3 12}http://s}王先生}备注";
    QCOMPARE(list.records(), QStringList{record});
    // A pending line is an operation digit, the id and, unless it deletes, the whole record. 6
    // adds, 7 modifies and 8 deletes.
    QCOMPARE(pending, QStringList{"6" + id + record});
    // A line break still in a field is refused, nothing written.
    SupplierFields broken = typed("乙");
    broken.remark = "一\n二";
    QCOMPARE(list.save(0, broken, session(), pending), SupplierOutcome::LineBreak);
    QCOMPARE(pending.size(), 1);
    // The new-supplier entry takes position 0, which is why 甲 is addressed as 1 from here on.
    QCOMPARE(list.selectionEntries(), (QStringList{"新增供货商", "甲"}));

    // Changing a pending add keeps it an add; the id and creator stay as loaded.
    QCOMPARE(list.save(1, typed("甲二", "5"), session(3, 3, "8"), pending), SupplierOutcome::Done);
    const QString changed = id + "}9}甲二}001}5}http://s}王先生}备注";
    QCOMPARE(list.records(), QStringList{changed});
    QCOMPARE(pending, QStringList{"6" + id + changed});

    // Missing name or contact, or no entry, changes nothing.
    QCOMPARE(list.save(0, typed(""), session(), pending), SupplierOutcome::Ignored);
    QCOMPARE(list.save(0, typed("乙", "1", ""), session(), pending), SupplierOutcome::Ignored);
    QCOMPARE(list.save(-1, typed("乙"), session(), pending), SupplierOutcome::Ignored);
    QCOMPARE(list.size(), 1);

    // Deleting the supplier added since the last upload leaves no line.
    QCOMPARE(list.checkDelete(0, session()), SupplierOutcome::Ignored);
    QCOMPARE(list.remove(1, session(), pending), SupplierOutcome::Done);
    QVERIFY(list.isEmpty());
    QVERIFY(pending.isEmpty());
    QCOMPARE(list.checkDelete(1, session()), SupplierOutcome::Ignored);
}

// A further change to a supplier does not lengthen the queue: its pending 7 is replaced where it
// stands, by a new 7 or by an 8.
void TestSuppliers::changeLines_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("after");
    const QString rec = "AAAAAAAA}7}甲}1}3}w}c}r";
    QTest::newRow("modify appends 7") << QStringList{} << "modify" << QStringList{"7AAAAAAAA" + rec};
    QTest::newRow("modify rewrites pending 7")
        << QStringList{"7AAAAAAAAold"} << "modify" << QStringList{"7AAAAAAAA" + rec};
    QTest::newRow("delete appends 8") << QStringList{} << "delete" << QStringList{"8AAAAAAAA"};
    // The unrelated "x" keeps its place in front, so the rewrite preserves the order of the queue.
    QTest::newRow("delete turns 7 into 8")
        << QStringList{"x", "7AAAAAAAAold"} << "delete" << QStringList{"x", "8AAAAAAAA"};
    // Product changes share this queue and may carry the same eight characters as key. A match
    // needs the operation digit as well as the key, so the 1 line stays and the 8 is appended.
    QTest::newRow("product line with same key untouched")
        << QStringList{"1AAAAAAAA7&r"} << "delete" << QStringList{"1AAAAAAAA7&r", "8AAAAAAAA"};
}

void TestSuppliers::changeLines() {
    QFETCH(QStringList, before);
    QFETCH(QString, operation);
    QFETCH(QStringList, after);
    QStringList records{"BBBBBBBB}7}mentions AAAAAAAA}1}3}w}c}r", "AAAAAAAA}7}甲}1}3}w}c}old"};
    SupplierList list(records);
    QStringList pending = before;
    if (operation == "modify") {
        // These values make the saved record equal to rec in the data rows.
        SupplierFields f = typed("甲", "3", "c");
        f.number = "1";
        f.webAddress = "w";
        f.remark = "r";
        QCOMPARE(list.save(2, f, session(), pending), SupplierOutcome::Done);
        QCOMPARE(list.records().at(1), QString("AAAAAAAA}7}甲}1}3}w}c}r"));
    } else {
        QCOMPARE(list.remove(2, session(), pending), SupplierOutcome::Done);
        // The record whose id it is goes, not the one that merely mentions it.
        QCOMPARE(list.records(), QStringList{"BBBBBBBB}7}mentions AAAAAAAA}1}3}w}c}r"});
    }
    QCOMPARE(pending, after);
}

void TestSuppliers::limitAndRights_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("productsRight");
    QTest::addColumn<int>("suppliersRight");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("addOutcome");
    QTest::addColumn<int>("modifyOutcome"); // of the first supplier, created by "7"
    const int done = int(SupplierOutcome::Done), ignored = int(SupplierOutcome::Ignored),
              tooMany = int(SupplierOutcome::TooMany);
    QTest::newRow("499 stored") << 499 << 3 << 3 << "7" << done << done;
    // The limit looks at the number stored before the save, so a change that would not add a
    // record is refused too.
    QTest::newRow("500 stored, even a change") << 500 << 3 << 3 << "7" << tooMany << tooMany;
    const int noRight = int(SupplierOutcome::NoRight);
    // Right 1 on products blocks the save even with 3 on suppliers, so both rights have to be
    // sufficient.
    QTest::newRow("no write right") << 1 << 1 << 3 << "7" << noRight << noRight;
    QTest::newRow("own records, creator") << 1 << 2 << 2 << "7" << done << done;
    // With right 2 an account may add suppliers but not alter one created by 7. That gives
    // Ignored, a different answer from NoRight.
    QTest::newRow("own records, another account") << 1 << 2 << 2 << "8" << done << ignored;
}

void TestSuppliers::limitAndRights() {
    QFETCH(int, count);
    QFETCH(int, productsRight);
    QFETCH(int, suppliersRight);
    QFETCH(QString, account);
    QFETCH(int, addOutcome);
    QFETCH(int, modifyOutcome);
    QStringList records;
    // The counter padded to eight digits serves as id, so the ids are distinct and entry 1 is
    // 00000000.
    for (int i = 0; i < count; ++i)
        records << QStringLiteral("%1}7}n%2}1}3}w}c}r").arg(i, 8, 10, QChar('0')).arg(i);
    const EditRights r = session(productsRight, suppliersRight, account);
    // save changes this list in place, so it is set back to records between the steps. Otherwise
    // the add to 499 would leave 500, and the steps after it would start at the limit.
    QStringList stored = records;
    SupplierList list(stored);
    QStringList pending;
    QCOMPARE(int(list.save(1, typed("改"), r, pending)), modifyOutcome);
    stored = records;
    QCOMPARE(int(list.save(0, typed("新"), r, pending)), addOutcome);
    stored = records;
    // Deleting obeys the same rights as modifying, but not the record limit: with 500 stored it is
    // still allowed, so the count can come down again.
    const SupplierOutcome deleteExpected =
        modifyOutcome == int(SupplierOutcome::Ignored) || modifyOutcome == int(SupplierOutcome::NoRight)
            ? SupplierOutcome(modifyOutcome)
            : SupplierOutcome::Done;
    QCOMPARE(list.checkDelete(1, r), deleteExpected);
    // A running upload comes before the other refusals: the rows that expect TooMany, NoRight or
    // Ignored above also give Uploading here.
    EditRights uploading = r;
    uploading.uploading = true;
    QCOMPARE(list.save(1, typed("改"), uploading, pending), SupplierOutcome::Uploading);
    QCOMPARE(list.checkDelete(1, uploading), SupplierOutcome::Uploading);
}

void TestSuppliers::renamedSupplierKeepsIdAndIsOverwritten() {
    QStringList records;
    SupplierList list(records);
    QStringList pending;
    QVERIFY(list.save(0, typed("甲"), session(), pending) == SupplierOutcome::Done);
    QVERIFY(list.save(1, typed("乙"), session(), pending) == SupplierOutcome::Done);
    const QString id = CrcText(ansi::fromUnicode("甲"));
    QCOMPARE(parseSupplier(list.records().at(0)).id, id);
    // A new supplier given the former name gets the same id and overwrites the renamed one.
    QVERIFY(list.save(0, typed("甲", "9"), session(), pending) == SupplierOutcome::Done);
    // The new 甲 is matched by id and not by its current name 乙, so it replaces the record instead
    // of joining it.
    QCOMPARE(list.size(), 1);
    QCOMPARE(parseSupplier(list.records().at(0)).categories, QString("9"));
    // The queue is matched by id as well: the pending add is rewritten and no second line appears.
    QCOMPARE(pending.size(), 1);
}

// Lengths are counted in encoded bytes, not characters. 🔥 takes four bytes, so 50 of them make
// exactly 200, and one more letter gives 201, too long for a name.
void TestSuppliers::fieldChecks_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SupplierOutcome>("expected");
    const QString fire = QStringLiteral("🔥");
    QTest::newRow("number with a letter") << "number"
                                          << "0a7" << SupplierOutcome::BadNumber;
    QTest::newRow("number with a space") << "number"
                                         << "0 7" << SupplierOutcome::BadNumber;
    // QChar::isDigit accepts this full-width zero, so the check has to be narrowed to the
    // characters 0 to 9.
    QTest::newRow("number full-width digit") << "number"
                                             << "０7" << SupplierOutcome::BadNumber;
    // The number may be blank, whereas a blank name is turned away as Ignored.
    QTest::newRow("number empty") << "number"
                                  << "" << SupplierOutcome::Done;
    QTest::newRow("categories with a letter") << "categories"
                                              << "3 x12" << SupplierOutcome::BadCategories;
    QTest::newRow("categories with a comma") << "categories"
                                             << "3,12" << SupplierOutcome::BadCategories;
    QTest::newRow("number at limit") << "number" << QString(200, u'1') << SupplierOutcome::Done;
    QTest::newRow("number one over") << "number" << QString(201, u'1') << SupplierOutcome::NumberTooLong;
    QTest::newRow("name four-byte at limit") << "name" << fire.repeated(50) << SupplierOutcome::Done;
    QTest::newRow("name one over") << "name" << fire.repeated(50) + "a" << SupplierOutcome::NameTooLong;
    // At two bytes for each 王 this comes to 100 * 2 + 1 = 201.
    QTest::newRow("contact one over")
        << "contact" << QString("王").repeated(100) + "a" << SupplierOutcome::ContactTooLong;
    QTest::newRow("address one over") << "address" << QString(2049, u'a') << SupplierOutcome::AddressTooLong;
    // 250 * 4 = 1000 bytes still fit; the extra letter in the next row makes 1001.
    QTest::newRow("remark at limit") << "remark" << fire.repeated(250) << SupplierOutcome::Done;
    QTest::newRow("remark one over") << "remark" << fire.repeated(250) + "a"
                                     << SupplierOutcome::RemarkTooLong;
    QTest::newRow("categories one over")
        << "categories" << QString(1001, u'1') << SupplierOutcome::CategoriesTooLong;
}

// Refused before anything is stored or queued, with a message that names the field.
void TestSuppliers::fieldChecks() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(SupplierOutcome, expected);
    SupplierFields f = typed("甲");
    // A field name not listed here falls through to the remark, which the remark rows rely on.
    QString *target = field == "number"       ? &f.number
                      : field == "categories" ? &f.categories
                      : field == "name"       ? &f.name
                      : field == "contact"    ? &f.contact
                      : field == "address"    ? &f.webAddress
                                              : &f.remark;
    *target = text;
    QStringList records, pending;
    SupplierList list(records);
    QCOMPARE(list.save(0, f, session(), pending), expected);
    // records is the list the SupplierList was built on, so a refusal must leave it and the queue
    // empty, while Done must have filled both.
    QCOMPARE(records.isEmpty(), expected != SupplierOutcome::Done);
    QCOMPARE(pending.isEmpty(), expected != SupplierOutcome::Done);
    if (expected != SupplierOutcome::Done)
        QVERIFY(!supplierMessage(expected).isEmpty());
}

QTEST_GUILESS_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
