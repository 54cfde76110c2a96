/*
 * Converts between the stock text and its list of entries, recognises the line that names a base,
 * and merges a workstation's stock into the current one. The merge keys entries by their first
 * eight characters and applies the difference between sent and base, so changes made elsewhere in
 * the meantime survive.
 */
#include "storage/stocktext.h"

#include <QMap>
#include <optional>

namespace stocktext {

namespace {

using Entries = QMap<QString, QString>; // item number -> quantity text

// A repeated item keeps its last quantity. The map's key order is what sorts the merged list.
Entries byItem(const QStringList &entries) {
    Entries out;
    for (const QString &e : entries)
        if (!e.isEmpty())
            out.insert(e.left(8), e.mid(8));
    return out;
}

std::optional<qint64> whole(const QString &text) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

QString baseLine(const QString &baseId) {
    return QString::fromUtf16(kBaseMark) + baseId;
}

QString baseIdOf(const QString &line) {
    return line.startsWith(QStringView(kBaseMark)) ? line.mid(2) : QString();
}

bool isBaseId(const QString &id) {
    auto all = [&id](auto pred) {
        for (QChar c : id)
            if (!pred(c))
                return false;
        return true;
    };
    if (id.size() == 10)
        return all([](QChar c) { return c >= u'0' && c <= u'9'; });
    if (id.size() == 8)
        return all([](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
    return false;
}

QStringList entriesOf(const QString &text) {
    QStringList pieces = text.split(u'|');
    // split returns at least one piece, even for empty text, so there is always one to remove:
    // "a|b|" splits into "a", "b" and "", leaving two entries.
    pieces.removeLast();
    return pieces;
}

QString textOf(const QStringList &entries) {
    QString text;
    for (const QString &e : entries)
        text += e + u'|';
    return text;
}

QStringList merge(const QStringList &current, const QStringList &sent, const QStringList &base) {
    Entries result = byItem(current);
    const Entries was = byItem(base);
    const Entries now = byItem(sent);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString before = was.value(it.key(), QStringLiteral("0"));
        if (it.value() == before)
            continue;
        const auto s = whole(it.value()), b = whole(before);
        const auto c = whole(result.value(it.key(), QStringLiteral("0")));
        // With current 10, base 8 and sent 5 the result is 7: the three that left the workstation
        // come off the current quantity.
        if (s && b && c)
            result[it.key()] = QString::number(*c + *s - *b);
        else
            result[it.key()] = it.value();
    }
    QStringList out;
    out.reserve(result.size());
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        out << it.key() + it.value();
    return out;
}

} // namespace stocktext
