#include "shop/history.h"

namespace history {

QString kindLabel(int kind) {
    switch (kind) {
    case 1:
        return QStringLiteral("进货单");
    case 2:
        return QStringLiteral("销售单");
    case 3:
        return QStringLiteral("进货单[红字反冲]");
    case 4:
        return QStringLiteral("销售单[红字反冲]");
    default:
        return {};
    }
}

QString item(const QString &line) {
    // The first five fields never hold "|"; the remark may, so it runs to the last "|".
    QStringList head;
    qsizetype from = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'), from);
        if (bar < 0)
            return {};
        head << line.mid(from, bar - from);
        from = bar + 1;
    }
    const qsizetype last = line.lastIndexOf(QLatin1Char('|'));
    const QString remark = last >= from ? line.mid(from, last - from) : line.mid(from);
    if (head[0] == QLatin1String("0"))
        return {};

    // Keys of years before 2010 have fewer than 12 digits.
    const QString key = head[2].rightJustified(12, QLatin1Char('0'));
    const QString when = key.mid(0, 2) + QLatin1Char('/') + key.mid(2, 2) + QLatin1Char('/') + key.mid(4, 2) +
                         QLatin1Char(' ') + key.mid(6, 2) + QLatin1Char(':') + key.mid(8, 2) +
                         QLatin1Char(':') + key.mid(10, 2);
    const QString &name = head[3];
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString amount = slash < 0 ? name : name.left(slash);
    const QString worker = slash < 0 ? QString() : name.mid(slash + 1);
    return when + QLatin1Char(' ') + worker + QLatin1Char(' ') + kindLabel(head[4].toInt()) +
           QStringLiteral(" 总价：") + amount + QLatin1Char(' ') + remark.left(20) + QStringLiteral("...");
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
