#include "shop/grampostings.h"

#include <QTest>
#include <functional>

class TestGramPostings : public QObject {
    Q_OBJECT
private slots:
    void holdingAllAgreesWithRecords_data();
    void holdingAllAgreesWithRecords();
};

namespace {

// Which records of a run of n hold each character (one key each), at shares that give every kind of
// list: all, all but a few (at both ends too), a third, one in 20 (one-byte gaps), one in 300 (two-byte
// gaps), only the first and last (a gap of the whole run), one record; some records are empty and some
// hold a single key.
struct Key {
    const char *utf8;
    std::function<bool(int r, int n)> holds;
};
bool isEmpty(int r) {
    return r % 97 == 5;
}
bool isSingle(int r) {
    return r % 89 == 3 && !isEmpty(r);
}
const std::vector<Key> &keys() {
    static const std::vector<Key> k{
        {"甲", [](int r, int) { return !isEmpty(r) && !isSingle(r); }},
        {"乙", [](int r, int n) { return r % 1000 != 999 && r != 0 && r != n - 1; }},
        {"丙", [](int r, int) { return r % 3 == 0; }},
        {"丁", [](int r, int) { return r % 20 == 0; }},
        {"戊", [](int r, int) { return r % 300 == 7; }},
        {"己", [](int r, int n) { return r == 0 || r == n - 1; }},
        {"庚", [](int r, int n) { return r == n / 2; }},
        {"壬", [](int, int) { return false; }},
    };
    return k;
}
QByteArray recordText(int r, int n) {
    if (isEmpty(r))
        return {};
    if (isSingle(r))
        return "辛";
    QByteArray text;
    for (const Key &key : keys())
        if (key.holds(r, n))
            text += key.utf8;
    return text;
}

} // namespace

void TestGramPostings::holdingAllAgreesWithRecords_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("stretch"); // records per source, as blocks of a run
    QTest::newRow("one record") << 1 << 1;
    QTest::newRow("a few") << 7 << 3;
    QTest::newRow("past the bitmap minimum") << 1300 << 512;
    QTest::newRow("a whole run in odd stretches") << 65536 << 509;
}

void TestGramPostings::holdingAllAgreesWithRecords() {
    QFETCH(int, records);
    QFETCH(int, stretch);
    std::vector<QByteArray> bytes;
    std::vector<std::vector<std::uint32_t>> starts;
    for (int first = 0; first < records; first += stretch) {
        QByteArray &text = bytes.emplace_back();
        std::vector<std::uint32_t> &at = starts.emplace_back();
        for (int r = first; r < std::min(records, first + stretch); ++r) {
            at.push_back(std::uint32_t(text.size()));
            text += recordText(r, records) + '\n';
        }
        at.push_back(std::uint32_t(text.size()));
    }
    std::vector<GramPostings::Source> sources;
    for (size_t s = 0; s < bytes.size(); ++s)
        sources.push_back({&bytes[s], &starts[s]});
    const GramPostings postings(sources);

    const int n = int(keys().size());
    for (int a = 0; a < n; ++a) {
        for (int b = a; b < n; ++b) {
            const QByteArray needle = QByteArray(keys()[a].utf8) + (a == b ? "" : keys()[b].utf8);
            std::vector<std::uint16_t> expected;
            for (int r = 0; r < records; ++r)
                if (keys()[a].holds(r, records) && keys()[b].holds(r, records) && !isEmpty(r) && !isSingle(r))
                    expected.push_back(std::uint16_t(r));
            QVERIFY2(postings.holdingAll(GramPostings::keysOf(needle)) == expected, needle.constData());
        }
    }
    std::vector<std::uint16_t> single;
    for (int r = 0; r < records; ++r)
        if (isSingle(r))
            single.push_back(std::uint16_t(r));
    QVERIFY(postings.holdingAll(GramPostings::keysOf("辛")) == single);
    QVERIFY(postings.holdingAll(GramPostings::keysOf("辛甲")).empty());
}

QTEST_GUILESS_MAIN(TestGramPostings)
#include "tst_grampostings.moc"
