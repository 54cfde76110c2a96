/*
 * Splits remark lines into the choice offered and its colour, and finds the colour for a shown
 * remark by searching the lines in order.
 */
#include "shop/remarks.h"

#include <algorithm>

QString remarkChoice(const QString &line) {
    // "Sold-#FF0000" offers "Sold"; "Pre-order" holds no "-#" and stays whole.
    return line.contains(QStringLiteral("-#")) ? line.left(line.indexOf(u'-')) : line;
}

QColor remarkColour(const QString &line) {
    if (!line.contains(QStringLiteral("-#")))
        return Qt::white;
    const QString digits = line.mid(line.indexOf(u'#') + 1).toUpper();
    const bool hex = digits.size() == 6 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                         return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
                     });
    if (!hex)
        return Qt::white;
    // Each pair of digits is one channel: "FF8000" gives 255, 128, 0.
    return QColor(digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
                  digits.mid(4, 2).toInt(nullptr, 16));
}

QStringList RemarkColours::choices() const {
    QStringList out;
    for (const QString &line : m_lines)
        out.append(remarkChoice(line));
    return out;
}

std::optional<QColor> RemarkColours::colourFor(const QString &text) const {
    // Order matters: the first line starting with text decides, even if its colour is white.
    for (const QString &line : m_lines)
        if (line.startsWith(text))
            return remarkColour(line);
    return std::nullopt;
}
