/*
 * Runs pattern passes over a text and expands the replacement template for each match.
 * replaceMatches finds a marker, asks its callback for a template and hands that to
 * expandReplacement, whose context reads the state of the running pass. The second half examines
 * templates without expanding them: LostSequences reports what would not come out as typed, and
 * KeepAsTyped escapes it. Both rest on lostLength, which repeats the decisions of
 * expandReplacement, so a sequence added or changed in one must be changed in the other.
 */
#include "templates/replacement.h"

#include "templates/pcre.h"

#include <cstdlib>

namespace {

// ASCII only, unlike QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isNameStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isNameChar(QChar c) {
    return isNameStart(c) || isAsciiDigit(c);
}

// A word is a run of letters and digits, so "red T-SHIRT 2xl" becomes "Red T-Shirt 2xl"; the "x"
// stays small because the digit already began the word.
QString initialCaps(const QString &text) {
    QString out = text.toLower();
    bool inWord = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool wordChar = out.at(i).isLetterOrNumber();
        if (wordChar && !inWord)
            out[i] = out.at(i).toUpper();
        inWord = wordChar;
    }
    return out;
}

// The mode letter counts in either case, and "I" is handled by the default. "F" raises only the
// very first character, so a marker that begins with "<" just comes out in lower case.
QString changeCase(const QString &text, QChar mode) {
    switch (mode.toUpper().unicode()) {
    case u'U':
        return text.toUpper();
    case u'L':
        return text.toLower();
    case u'F': {
        QString out = text.toLower();
        if (!out.isEmpty())
            out[0] = out.at(0).toUpper();
        return out;
    }
    default:
        return initialCaps(text);
    }
}

// Length of "{digits}" or "{name}" at t[i] (t[i] == '{'), or 0 when the form is incomplete.
qsizetype bracedReference(const QString &t, qsizetype i) {
    qsizetype j = i + 1;
    if (j >= t.size())
        return 0;
    // A reference that begins with a digit must be digits throughout: "{12}" has length 4, "{1a}"
    // gives 0.
    if (isAsciiDigit(t.at(j))) {
        while (j < t.size() && isAsciiDigit(t.at(j)))
            ++j;
    } else if (isNameStart(t.at(j))) {
        while (j < t.size() && isNameChar(t.at(j)))
            ++j;
    } else {
        return 0;
    }
    return (j < t.size() && t.at(j) == u'}') ? j + 1 - i : 0;
}

// Length of "<name>" at t[i] (t[i] == '<'), or 0.
qsizetype angledName(const QString &t, qsizetype i) {
    qsizetype j = i + 1;
    if (j >= t.size() || !isNameStart(t.at(j)))
        return 0;
    while (j < t.size() && isNameChar(t.at(j)))
        ++j;
    return (j < t.size() && t.at(j) == u'>') ? j + 1 - i : 0;
}

// Whether text holds literal, through the fast single-character search for its first character: most
// descriptions hold no marker of a kind, and each pass asks before matching.
bool holdsLiteral(QStringView text, QStringView literal) {
    if (literal.isEmpty())
        return true;
    // Negative when the text is shorter than the literal, which ends the loop before any
    // comparison.
    const qsizetype last = text.size() - literal.size();
    for (qsizetype p = text.indexOf(literal.front()); p >= 0 && p <= last;
         p = text.indexOf(literal.front(), p + 1))
        if (text.mid(p, literal.size()) == literal)
            return true;
    return false;
}

} // namespace

// Scans the template once from left to right; inserted parts are not read for sequences again.
// With the marker "<a>", "$$5 \U0" becomes "$5 <A>": the pair gives "$", "5" and the space are
// copied, and "\U0" gives the marker in upper case.
std::optional<QString> expandReplacement(const QString &t, const MatchContext &context, qsizetype maxLength) {
    // Most inserted texts (addresses, sizes) hold no sequence at all.
    if (!t.contains(u'$') && !t.contains(u'\\')) {
        if (t.size() > maxLength)
            return std::nullopt;
        return t;
    }
    QString out;
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto append = [&](const QString &s) {
        if (out.size() + s.size() > maxLength)
            return false;
        out += s;
        return true;
    };
    while (i < n) {
        const QChar c = t.at(i);
        // A "\" or "$" at the very end has nothing to combine with and is copied; this also keeps
        // the read of the next character in range.
        if ((c != u'\\' && c != u'$') || i == n - 1) {
            if (out.size() >= maxLength)
                return std::nullopt;
            out += c;
            ++i;
            continue;
        }
        const QChar d = t.at(i + 1);
        if (c == u'\\') {
            if (d == u'$' || d == u'\\') {
                out += d;
                i += 2;
            } else if (d == u'0') {
                if (!append(context.marker))
                    return std::nullopt;
                i += 2;
            } else if (isAsciiDigit(d)) {
                // "\0" was handled above, so this is a group reference and gives nothing. Just one
                // digit is consumed: "\12" leaves "2".
                i += 2;
            } else if (d == u'g' && i + 2 < n && t.at(i + 2) == u'<' && angledName(t, i + 2) > 0) {
                i += 2 + angledName(t, i + 2);
            } else if (QStringLiteral("ULFIulfi").contains(d) && i + 2 < n && isAsciiDigit(t.at(i + 2))) {
                // Only the digit 0 stands for the marker; "\U1" is a group reference and is
                // dropped.
                if (t.at(i + 2) == u'0' && !append(changeCase(context.marker, d)))
                    return std::nullopt;
                i += 3;
            } else {
                // Copies the backslash alone; the next round looks at the character after it.
                out += c;
                ++i;
            }
            continue;
        }
        // c == '$'
        if (d == u'$') {
            out += d;
            i += 2;
        } else if (d == u'&' || d == u'0') {
            if (!append(context.marker))
                return std::nullopt;
            i += 2;
        } else if (isAsciiDigit(d) || d == u'+') {
            i += 2;
        } else if (d == u'_' || d == u'`' || d == u'\'') {
            // A part whose function is not set counts as empty text.
            const auto &part = d == u'_' ? context.whole : d == u'`' ? context.before : context.after;
            if (!append(part ? part() : QString()))
                return std::nullopt;
            i += 2;
        } else if (d == u'{' && bracedReference(t, i + 1) > 0) {
            i += 1 + bracedReference(t, i + 1);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// done grows from left to right and holds everything before the current match. The context's
// functions read done, m and marker by reference, so all three must be up to date before
// expandReplacement runs.
QString replaceMatches(const QString &text, const Regex &regex,
                       const std::function<std::optional<QString>(const QString &marker)> &compute,
                       qsizetype maxLength) {
    if (!holdsLiteral(text, regex.literal()))
        return text;
    const QStringView subject(text);
    QString done; // the text in front of the search position, replacements included
    qsizetype pos = 0;
    std::optional<Regex::Match> m;
    QStringView marker;
    // One context for the pass; its parts read the current match.
    MatchContext context;
    context.before = [&] { return done; };
    context.after = [&] { return subject.mid(m->end).toString(); };
    context.whole = [&] {
        QString whole = done;
        whole += marker;
        whole += subject.mid(m->end);
        return whole;
    };
    while (pos <= subject.size()) {
        // Beyond position 0 an earlier call has already matched on this same subject, so its check
        // need not be repeated.
        m = regex.match(subject, pos, pos > 0);
        if (!m)
            break;
        if (done.isEmpty())
            done.reserve(text.size() + text.size() / 2);
        done += subject.mid(pos, m->start - pos);
        marker = subject.mid(m->start, m->end - m->start);
        context.marker = marker.toString();
        // The rest of the text stays, so the room left is what the finished text may still grow by.
        const qsizetype room = maxLength - (done.size() + (subject.size() - m->start));
        std::optional<QString> inserted;
        // With maxLength 100, 30 characters done and 60 from the marker on, room is 10; a marker
        // of 8 goes away, so its expansion may take 18. With no room left compute is not called
        // and the marker stays.
        if (room > 0) {
            if (const std::optional<QString> tmpl = compute(context.marker))
                inserted = expandReplacement(*tmpl, context, room + marker.size());
        }
        if (inserted)
            done += *inserted;
        else
            done += marker;
        if (m->end == m->start) { // never loop on an empty match
            if (m->end >= subject.size())
                break;
            qsizetype next = m->end + 1;
            // Steps over both halves of a surrogate pair, so that the next search does not start
            // inside a character.
            if (subject.at(m->end).isHighSurrogate() && next < subject.size() &&
                subject.at(next).isLowSurrogate())
                ++next;
            done += subject.mid(m->end, next - m->end);
            pos = next;
        } else {
            pos = m->end;
        }
    }
    if (pos == 0 && done.isEmpty())
        return text;
    if (pos < subject.size())
        done += subject.mid(pos);
    return done;
}

namespace {

// At t[i]: the length of a sequence the expansion does not copy as typed, 0 for a character copied
// as it is, or -2 for an escape pair.
qsizetype lostLength(const QString &t, qsizetype i) {
    const QChar c = t.at(i);
    if ((c != u'\\' && c != u'$') || i == t.size() - 1)
        return 0;
    const QChar d = t.at(i + 1);
    // Pairs are told apart so that the scan skips both characters: in "$$5" the second "$" must
    // not be taken for the start of "$5". "$\" is no pair; there the "\" is examined on its own.
    if (d == u'$' || (c == u'\\' && d == u'\\'))
        return -2;
    if (c == u'\\') {
        if (isAsciiDigit(d))
            return 2;
        if (d == u'g' && i + 2 < t.size() && t.at(i + 2) == u'<')
            return angledName(t, i + 2) > 0 ? 2 + angledName(t, i + 2) : 0;
        if (QStringLiteral("ULFIulfi").contains(d) && i + 2 < t.size() && isAsciiDigit(t.at(i + 2)))
            return 3;
        return 0;
    }
    if (isAsciiDigit(d) || QStringView(u"&+_`'").contains(d))
        return 2;
    if (d == u'{')
        return bracedReference(t, i + 1) > 0 ? 1 + bracedReference(t, i + 1) : 0;
    return 0;
}

// Calls visit(position, length) for lost sequences only: "a$$5$1" gives one call, (4, 2).
template <typename Visit> void forEachLost(const QString &t, Visit visit) {
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype n = lostLength(t, i);
        if (n > 0)
            visit(i, n);
        i += n == 0 ? 1 : std::abs(n);
    }
}

} // namespace

QStringList LostSequences(const QString &tmpl) {
    QStringList out;
    forEachLost(tmpl, [&](qsizetype at, qsizetype length) {
        // Extends only the text shown: of "$99.50" the expansion drops "$9", but the list gets
        // "$99". Repeated sequences are listed once, in order of first appearance.
        qsizetype end = at + length;
        while (end < tmpl.size() && isAsciiDigit(tmpl.at(end)))
            ++end;
        const QString shown = tmpl.mid(at, end - at);
        if (!out.contains(shown))
            out << shown;
    });
    return out;
}

// Doubles the first character of each lost sequence: "Only $5" becomes "Only $$5". Existing pairs
// stay as they are, so a second run changes nothing.
QString KeepAsTyped(const QString &tmpl) {
    QString out;
    qsizetype copied = 0;
    forEachLost(tmpl, [&](qsizetype at, qsizetype) {
        out += QStringView(tmpl).mid(copied, at - copied);
        out += tmpl.at(at); // "$" before "$", "\" before "\": the pair gives the character itself
        // The character at this position is still uncopied, so the next run writes it a second
        // time.
        copied = at;
    });
    out += QStringView(tmpl).mid(copied);
    return out;
}
