/*
 * Turns raw index lines into one-line display texts and display texts back into keys. items walks
 * the index from its end and drops the lines for which item returns an empty text, so a row number
 * in its result is not an index position. keyOf recovers the key from the time stamp at the front
 * of a text, so the two formats must change together.
 */
#include "shop/history.h"

#include "shop/docstore.h"

namespace history {

QString item(const QString &line) {
    // An index line has its first five fields closed by bars; the remark may hold bars itself.
    if (line.count(u'|') < 5)
        return {};
    using stockdocs::indexField;
    if (indexField(line, 0) == QLatin1String("0"))
        return {};

    // Keys of years before 2010 have fewer than 12 digits.
    const QString key = indexField(line, 2).rightJustified(12, QLatin1Char('0'));
    // An 11-digit key such as 90315142501 is padded to 090315142501 and shown as "09/03/15
    // 14:25:01"; these are the 17 characters keyOf reads back, padding zero included.
    const QString when = key.mid(0, 2) + QLatin1Char('/') + key.mid(2, 2) + QLatin1Char('/') + key.mid(4, 2) +
                         QLatin1Char(' ') + key.mid(6, 2) + QLatin1Char(':') + key.mid(8, 2) +
                         QLatin1Char(':') + key.mid(10, 2);
    const QString name = indexField(line, 3);
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString amount = slash < 0 ? name : name.left(slash);
    const QString worker = slash < 0 ? QString() : name.mid(slash + 1);
    return when + QLatin1Char(' ') + worker + QLatin1Char(' ') +
           stockdocs::kindLabel(indexField(line, 4).toInt()) + QStringLiteral(" 总价：") + amount +
           QLatin1Char(' ') + indexField(line, 5).left(20) + QStringLiteral("...");
}

QStringList items(const QStringList &index) {
    QStringList out;
    for (auto it = index.crbegin(); it != index.crend(); ++it) {
        const QString text = item(*it);
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

QString keyOf(const QString &text) {
    QString key = text.left(17);
    key.remove(QLatin1Char(' ')).remove(QLatin1Char('/')).remove(QLatin1Char(':'));
    return key;
}

} // namespace history
