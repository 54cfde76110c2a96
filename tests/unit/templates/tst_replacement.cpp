/*
 * Checks the replacement language used when markers in a text are swapped for other text.
 * expandReplacement turns one template and its MatchContext into the inserted text, and
 * replaceMatches runs a Regex over a text and asks a callback for the template of each match.
 * LostSequences and KeepAsTyped cover the opposite direction: they find what expansion would
 * swallow in typed text and escape it, so the last test feeds their result back through
 * expandReplacement. Size limits and invalid patterns are covered as well, since both must leave
 * text standing instead of failing.
 */
#include "templates/pcre.h"
#include "templates/replacement.h"
#include "templates/textlimit.h"

#include <QTest>

class TestReplacement : public QObject {
    Q_OBJECT

private slots:
    void expand_data();
    void expand();
    void passSemantics_data();
    void passSemantics();
    void markerStaysWhenNotReplaced();
    void growthIsBounded();
    void badPatternMatchesNothing();
    void keepAsTyped_data();
    void keepAsTyped();
};

// In these rows a doubled backslash is one backslash in the template, as C++ takes the other. Most
// rows use "<m>" as the matched text; the rows on letter case need a marker with words in it.
void TestReplacement::expand_data() {
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("expected");
    const QString m = QStringLiteral("<m>");
    QTest::newRow("dollar dollar") << "a$$b" << m << "a$b";
    QTest::newRow("backslash dollar") << "a\\$b" << m << "a$b";
    QTest::newRow("two backslashes") << "a\\\\b" << m << "a\\b";
    QTest::newRow("$&") << "[$&]" << m << "[<m>]";
    QTest::newRow("$0") << "[$0]" << m << "[<m>]";
    QTest::newRow("\\0") << "[\\0]" << m << "[<m>]";
    QTest::newRow("$_ $` $'") << "$_|$`|$'" << m << "W|B|A";
    // A group reference is dropped, not copied: both "$1" and "\9" vanish and leave "xyz".
    QTest::newRow("group digits give nothing") << "x$1y\\9z" << m << "xyz";
    // An unbraced reference takes a single digit, so "$12" is the empty "$1" followed by a plain
    // "2". Only braces allow a longer number, as in "${12}".
    QTest::newRow("one digit only") << "$12" << m << "2";
    QTest::newRow("$0 then digit") << "$05" << m << "<m>5";
    QTest::newRow("braced number and name") << "a${12}b${name_1}c" << m << "abc";
    // Braces without a closing one, or with nothing between them, form no reference and stay as
    // plain text.
    QTest::newRow("incomplete braces copied") << "${ ${ab ${}" << m << "${ ${ab ${}";
    QTest::newRow("named group") << "a\\g<name>b" << m << "ab";
    QTest::newRow("\\g without a name") << "\\g<1> \\gx" << m << "\\g<1> \\gx";
    QTest::newRow("$+") << "a$+b" << m << "ab";
    QTest::newRow("upper") << "\\U0"
                           << "hELLO wORLD"
                           << "HELLO WORLD";
    QTest::newRow("lower") << "\\l0"
                           << "hELLO wORLD"
                           << "hello world";
    // Only the very first letter becomes a capital and all the others become small, so "wORLD"
    // ends as "world".
    QTest::newRow("first") << "\\F0"
                           << "hELLO wORLD"
                           << "Hello world";
    // Each word gets a capital, and a hyphen starts a new word just as a space does: "wORLD-x"
    // gives "World-X".
    QTest::newRow("initials") << "\\i0"
                              << "hELLO wORLD-x"
                              << "Hello World-X";
    QTest::newRow("case of a group") << "a\\U1b" << m << "ab";
    QTest::newRow("case without digit copied") << "\\Ux" << m << "\\Ux";
    QTest::newRow("trailing $") << "a$" << m << "a$";
    QTest::newRow("trailing backslash") << "a\\" << m << "a\\";
    QTest::newRow("other sequences copied") << "$a \\n \\t %" << m << "$a \\n \\t %";
    // Several rules in one text: "$1" vanishes and leaves two spaces, "$$5" gives "$5", the pair
    // of backslashes gives one, and "$&" gives the marker.
    QTest::newRow("module text") << "cost $1 $$5 a\\\\b \\$ $& end" << m << "cost  $5 a\\b $ <m> end";
    QTest::newRow("non-ASCII") << "价$&格"
                               << "<货>"
                               << "价<货>格";
}

void TestReplacement::expand() {
    QFETCH(QString, tmpl);
    QFETCH(QString, marker);
    QFETCH(QString, expected);
    // The three callbacks supply the text before the match, the text after it and the whole text,
    // in that order. Their letters B, A and W show in the result which one was asked for.
    MatchContext context{marker, [] { return QStringLiteral("B"); }, [] { return QStringLiteral("A"); },
                         [] { return QStringLiteral("W"); }};
    const std::optional<QString> out = expandReplacement(tmpl, context, kMaxTextLength);
    QVERIFY(out.has_value());
    QCOMPARE(*out, expected);
}

void TestReplacement::passSemantics_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected");
    // Inserted text is not searched again.
    QTest::newRow("behind the insertion") << "<@--a--><@--b-->"
                                          << "$&$&"
                                          << "<@--a--><@--a--><@--b--><@--b-->";
    // "$`" sees what earlier replacements made of the text.
    QTest::newRow("before") << "x<@--a-->y<@--b-->"
                            << "[$`]"
                            << "x[x]y[x[x]y]";
    // The text after a match has not been processed yet, so the first insertion still holds
    // "<@--b-->". That copy stays, because inserted text is not searched, while the original
    // marker becomes "[z]".
    QTest::newRow("after") << "x<@--a-->y<@--b-->z"
                           << "[$']"
                           << "x[y<@--b-->z]y[z]z";
    QTest::newRow("whole") << "x<@--a-->y"
                           << "[$_]"
                           << "x[x<@--a-->y]y";
    // The match ends at the first "-->", so the second one is left behind as plain text.
    QTest::newRow("non-greedy") << "<@--a-->-->"
                                << "R"
                                << "R-->";
    QTest::newRow("no marker across LF") << "<@--a\n-->"
                                         << "R"
                                         << "<@--a\n-->";
    // The dot does not cross a line break, so the broken marker stays, and the search still goes
    // on to the complete one behind it.
    QTest::newRow("no marker across CR LF") << "<@--a\r\n--><@--b-->"
                                            << "R"
                                            << "<@--a\r\n-->R";
    // Characters outside ASCII stand before, inside and after the marker, so a wrongly counted
    // offset would cut the pieces in the wrong place.
    QTest::newRow("UTF-8 text around") << "中<@--文-->字"
                                       << "[$`|$'|$&]"
                                       << "中[中|字|<@--文-->]字";
    QTest::newRow("no match") << "plain <@- text"
                              << "R"
                              << "plain <@- text";
}

void TestReplacement::passSemantics() {
    QFETCH(QString, text);
    QFETCH(QString, insert);
    QFETCH(QString, expected);
    const Regex re("<@--.*?-->");
    QCOMPARE(replaceMatches(
                 text, re, [&](const QString &) { return insert; }, kMaxTextLength),
             expected);
}

void TestReplacement::markerStaysWhenNotReplaced() {
    const Regex re("<#--.*?-->");
    const QString text = QStringLiteral("a<#--$1$&-->b<#--x-->");
    const QString out = replaceMatches(
        text, re,
        [](const QString &m) -> std::optional<QString> {
            // An empty optional keeps the match untouched. Returning m itself would not do the
            // same, as its "$1" would be dropped and its "$&" expanded.
            if (m.contains(u'$'))
                return std::nullopt;
            return QStringLiteral("X");
        },
        kMaxTextLength);
    QCOMPARE(out, QStringLiteral("a<#--$1$&-->bX"));
}

void TestReplacement::growthIsBounded() {
    // Each "$_" doubles the text; sixty markers would need 2^60 characters.
    QString text;
    // Sixty markers of 8 characters make 480. Expanding the first one alone gives 480 - 8 + 2 *
    // 480 = 1432 characters, and the growth compounds from there.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("<@--m-->");
    const Regex re("<@--.*?-->");
    // A limit of 65536 characters replaces the usual one, so that it is reached after a few
    // markers.
    const QString out = replaceMatches(
        text, re, [](const QString &) { return QStringLiteral("$_$_"); }, 1 << 16);
    QVERIFY(out.size() <= 1 << 16);
    QVERIFY(out.size() > 1 << 14);                     // the first markers were expanded
    QVERIFY(out.endsWith(QStringLiteral("<@--m-->"))); // the rest stayed as they were
}

void TestReplacement::badPatternMatchesNothing() {
    // The text equals the pattern, so a fallback to a literal search would show up as "X".
    const Regex bad("(unclosed");
    QVERIFY(!bad.isValid());
    QCOMPARE(replaceMatches(
                 QStringLiteral("(unclosed"), bad, [](const QString &) { return QStringLiteral("X"); },
                 kMaxTextLength),
             QStringLiteral("(unclosed"));
}

void TestReplacement::keepAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lost");
    // The whole number is reported, "$99" and not "$9", although expansion itself takes only one
    // digit after the "$".
    QTest::newRow("prices") << QStringLiteral("仅售$5起，满$99减$10！")
                            << QStringList{QStringLiteral("$5"), QStringLiteral("$99"),
                                           QStringLiteral("$10")};
    QTest::newRow("marker and context refs")
        << QStringLiteral("a$&b$_c$`d$'e$+f${x}") << QStringList{"$&", "$_", "$`", "$'", "$+", "${x}"};
    QTest::newRow("backslash refs") << QStringLiteral("\\1 \\U2 \\g<n> \\0")
                                    << QStringList{"\\1", "\\U2", "\\g<n>", "\\0"};
    // Escape pairs are how a stored text keeps its "$": saving it again changes nothing.
    QTest::newRow("already escaped") << QStringLiteral("$$5 \\$ \\\\ $ $x \\d 5$") << QStringList{};
    // Each distinct sequence is listed once, in the order of its first appearance.
    QTest::newRow("repeated once") << QStringLiteral("$5 $5") << QStringList{"$5"};
}

void TestReplacement::keepAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QStringList, lost);
    QCOMPARE(LostSequences(typed), lost);
    const QString stored = KeepAsTyped(typed);
    // Only the marker is set. The callbacks are not needed, because a stored text must hold no
    // reference that would ask for its surroundings.
    MatchContext context;
    context.marker = QStringLiteral("<m>");
    // What the page shows of the stored text is what was typed, unless it was already escaped.
    if (!lost.isEmpty())
        QCOMPARE(expandReplacement(stored, context, kMaxTextLength), typed);
    else
        QCOMPARE(stored, typed);
    // Escaping has to be stable: once stored, a text reports nothing as lost, so loading and
    // saving it again adds no further escapes.
    QVERIFY(LostSequences(stored).isEmpty());
}

QTEST_GUILESS_MAIN(TestReplacement)
#include "tst_replacement.moc"
