/*
 * Builds the text that editor commands insert, search or rewrite, and the HTML of thumbnail pages.
 * Nothing is kept between calls: the functions work on their arguments, and the two setters change
 * the list handed to them. Code library entries and image addresses share one line form, a name,
 * "@" and the content; writers build it and readers cut it at the first "@", so the content may
 * hold further "@" signs. A single walk over module blocks decides which lines count as inserted
 * text, so listing the lost sequences and escaping them cover the same lines.
 */
#include "templates/editcommands.h"

#include "templates/replacement.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QRegularExpression>

namespace editcmd {

QString idKey(const QString &itemName, int kind) {
    // The kind number is put straight behind the name before hashing, so items of the same name
    // but different kind get different input: "A" with kind 2 hashes "A2".
    return CrcText(ansi::fromUnicode(itemName + QString::number(kind))).toLower();
}

QStringList tagIds(const QStringList &lines, TagKind kind, const QString &key) {
    static const QRegularExpression div(QStringLiteral("<div.*?>"));
    static const QRegularExpression table(QStringLiteral("<table.*?>"));
    static const QRegularExpression img(QStringLiteral("<img.*?>"));
    const QRegularExpression &re = kind == TagKind::Div ? div : kind == TagKind::Table ? table : img;
    const QString tag = kind == TagKind::Div     ? QStringLiteral("<div")
                        : kind == TagKind::Table ? QStringLiteral("<table")
                                                 : QStringLiteral("<img");
    const QChar letter = kind == TagKind::Div ? u'd' : kind == TagKind::Table ? u't' : u'i';
    // Lives outside the line loop: restarting it on each line would give several tags the same id.
    int counter = 0;
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        QString result;
        qsizetype last = 0;
        auto it = re.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            result += QStringView(line).mid(last, m.capturedStart() - last);
            // The tag's own attributes follow the new one. With key "0a1b2c3d", the first <div
            // class="x"> becomes <div id="d0a1b2c3d_1" class="x">.
            result += tag + QStringLiteral(" id=\"") + letter + key + u'_' + QString::number(++counter) +
                      u'"' + m.captured().mid(tag.size());
            last = m.capturedEnd();
        }
        // Adds what follows the last match. Without a match last is still 0, so the line is copied
        // whole.
        result += QStringView(line).mid(last);
        out.append(result);
    }
    return out;
}

QStringList removeIds(const QStringList &lines) {
    // The leading space belongs to the match, so no double space stays behind and an attribute
    // such as data-id="5" is not touched. The lazy ".*?" stops at the first closing quote.
    static const QRegularExpression id(QStringLiteral(" id=\".*?\""));
    QStringList out = lines;
    for (QString &line : out)
        line.remove(id);
    return out;
}

namespace {
// Tests just the length and the last character, so it holds after "<#--" as well as "<@--". The
// caller then inserts the bare name, since the opening is already typed.
bool afterMarkerStart(const QString &before) {
    return before.size() >= 3 && before.endsWith(u'-');
}
} // namespace

QString moduleInsertion(const QString &name, const QStringList &moduleLines, const QString &before) {
    if (afterMarkerStart(before))
        return name;
    // A module that starts with "[" lines is inserted as a block to fill in. For name M and lines
    // "[a]x", "[b]y", "text" the result is "[#M]", "[a]x", "[b]y", "[/]"; copying stops at the
    // first line without "[". Other modules, and empty ones, become a single marker.
    if (!moduleLines.isEmpty() && moduleLines.first().startsWith(u'[')) {
        QStringList block{QStringLiteral("[#") + name + u']'};
        for (const QString &line : moduleLines) {
            if (!line.startsWith(u'['))
                break;
            block.append(line);
        }
        block.append(QStringLiteral("[/]"));
        return block.join(QStringLiteral("\r\n"));
    }
    return QStringLiteral("<#--") + name + QStringLiteral("-->");
}

QString imageInsertion(const QString &name, const QString &before) {
    return afterMarkerStart(before) ? name : QStringLiteral("<@--") + name + QStringLiteral("-->");
}

std::optional<QString> insertRefusal(InsertEntry entry, const OpenItem &item) {
    const bool addressList = item.kind == ItemKind::CommonImages || item.kind == ItemKind::PageImages;
    const bool headOrFoot = item.kind == ItemKind::Templates && (item.name == QStringLiteral("描述页头") ||
                                                                 item.name == QStringLiteral("描述页尾"));
    // Checked before the switch, so address lists refuse even the entries that the switch lets
    // through for every other item.
    if (addressList)
        return QStringLiteral("该文件不可插入代码！");
    switch (entry) {
    case InsertEntry::PageImage:
    case InsertEntry::CodeLibrary:
        return std::nullopt;
    case InsertEntry::Module:
        if (headOrFoot || item.kind == ItemKind::Modules)
            return QStringLiteral("模块中不可插入此代码！");
        return std::nullopt;
    case InsertEntry::TextItem:
    case InsertEntry::ImageItem:
        if (headOrFoot)
            return QStringLiteral("模块中不可插入此代码！");
        // With nothing open, kind is empty and compares unequal to Templates, so these entries are
        // refused, while Module, PageImage and CodeLibrary are allowed.
        if (item.kind != ItemKind::Templates)
            return QStringLiteral("非模版文件不可插入模版项目！");
        return std::nullopt;
    }
    return std::nullopt;
}

QString libraryCode(const QString &line) {
    const qsizetype at = line.indexOf(u'@');
    // A line without "@" has no code and gives an empty text, not the whole line.
    QString code = at < 0 ? QString() : line.mid(at + 1);
    return code.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

QStringList libraryMarks(const QStringList &lines) {
    QStringList marks;
    // Without an "@" indexOf gives -1, and left(-1) returns the whole line, so such a line is
    // listed as its own mark.
    for (const QString &line : lines)
        marks.append(line.left(line.indexOf(u'@')));
    return marks;
}

bool setLibraryEntry(QStringList &library, const QString &mark, const QStringList &codeLines,
                     bool keepBreaks) {
    qsizetype found = -1;
    for (qsizetype i = 0; i < library.size() && found < 0; ++i)
        if (library.at(i).startsWith(mark))
            found = i;
    // An entry must stay on one line of the library. Breaks are therefore stored as a backslash
    // and an "n", which libraryCode turns back into CR LF; without keepBreaks the lines are run
    // together.
    const QString code = codeLines.join(keepBreaks ? QStringLiteral("\\n") : QString());
    // An empty editor may arrive as no lines or as one empty line; both mean removal. False is
    // returned only when there was no entry to remove.
    if (codeLines.isEmpty() || (codeLines.size() == 1 && codeLines.first().isEmpty())) {
        if (found < 0)
            return false;
        library.removeAt(found);
        return true;
    }
    const QString entry = mark + u'@' + code;
    if (found >= 0)
        library[found] = entry;
    else
        library.append(entry);
    return true;
}

qsizetype findNext(const QString &text, const QString &needle, qsizetype caret, qsizetype selStart,
                   qsizetype selEnd) {
    if (needle.isEmpty())
        return -1;
    qsizetype from = caret;
    // Without this step, a caret standing at the start of the match would find the same place
    // again. In "abab" with 0 to 2 selected, the search for "ab" starts at 2 and finds the second
    // one.
    if (selEnd > selStart && QStringView(text).mid(selStart, selEnd - selStart) == needle)
        from = selEnd;
    return text.indexOf(needle, from);
}

bool setImageAddress(QStringList &lines, const QString &name, const QString &address) {
    if (address.isEmpty()) {
        // Removal accepts the name anywhere in the line, while the replacement below needs it at
        // the start. Returning right after removeAt also ends the loop before the shifted indexes
        // matter.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(name)) {
                lines.removeAt(i);
                return true;
            }
        return false;
    }
    const QString entry = name + u'@' + address;
    for (QString &line : lines)
        if (line.startsWith(name)) {
            line = entry;
            return true;
        }
    lines.append(entry);
    return true;
}

QString imageAddress(const QStringList &lines, const QString &name) {
    for (const QString &line : lines)
        if (line.startsWith(name)) {
            const qsizetype at = line.indexOf(u'@');
            return at < 0 ? QString() : line.mid(at + 1);
        }
    return {};
}

std::optional<QStringList> batchAddressLines(const QString &folder, const QStringList &files,
                                             const QStringList &addresses) {
    if (addresses.isEmpty() || addresses.size() != files.size())
        return std::nullopt;
    // The prefix is set only when a folder lies below "images": "D:\shop\images\A1\" gives "A1/"
    // and lines like "A1/x.jpg@address", while "D:\shop\images\" gives none. Skipping empty parts
    // keeps a trailing slash from counting as a folder.
    QString prefix;
    QStringList parts = QString(folder).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    const qsizetype at = parts.lastIndexOf(QStringLiteral("images"));
    if (at >= 0 && at + 1 < parts.size())
        prefix = parts.last() + u'/';
    QStringList out;
    for (qsizetype i = 0; i < files.size(); ++i)
        out.append(prefix + files.at(i) + u'@' + addresses.at(i));
    return out;
}

QStringList thumbnailPage(const ThumbnailSource &source, int page) {
    const bool links = !source.linkScheme.isEmpty();
    QStringList out;
    out.append(links ? QStringLiteral("<html><head><style>body{font-family:\"宋体\";font-size:9pt;}.red "
                                      "{color:#FF0000;} img {border:none;} a{ text-decoration:none;}</style>"
                                      "</head><body>")
                     : QStringLiteral("<html><head><style>body{font-family:\"宋体\";font-size:9pt;}</style>"
                                      "</head><body>"));
    constexpr int perPage = 100;
    const qsizetype count = source.names.size();
    QString paging;
    if (links && count > perPage) {
        paging = QStringLiteral("页码：");
        // Links carry the page number from 0 but show it from 1. For 250 names they run from
        // page:0 as [1] to page:2 as [3], the current one in bold.
        for (qsizetype i = 0; i * perPage < count; ++i) {
            const QString number = u'[' + QString::number(i + 1) + u']';
            paging += QStringLiteral("<a href=\"page:") + QString::number(i) + QStringLiteral("\">") +
                      (i == page ? QStringLiteral("<b>") + number + QStringLiteral("</b>") : number) +
                      QStringLiteral("</a>&nbsp;");
        }
        out.append(QStringLiteral("<p>") + paging + QStringLiteral("</p>"));
    }
    out.append(QStringLiteral("<div style=\"width:100%; height:auto\">"));
    // Decoration images are not paged, so page is ignored for them. With links, page 2 of 250
    // names shows indexes 200 to 249, and a page beyond the last shows no pictures.
    const qsizetype first = links ? qsizetype(page) * perPage : 0;
    const qsizetype end = links ? qMin(count, first + perPage) : count;
    for (qsizetype i = first; i < end; ++i) {
        const QString &name = source.names.at(i);
        const QString path = source.folder + name;
        const QSize natural = source.size(path);
        const QSize shown = source.shown(natural);
        // The picture is drawn at thumbnail size, while its alt text carries the natural size,
        // such as 800*600.
        const QString picture = QStringLiteral("<img src=\"") + path + QStringLiteral("\" width=") +
                                QString::number(shown.width()) + QStringLiteral(" height=") +
                                QString::number(shown.height()) + QStringLiteral(" alt=\"") +
                                QString::number(natural.width()) + u'*' + QString::number(natural.height()) +
                                QStringLiteral("\">");
        QString line = QStringLiteral("<div style=\"border:1px solid #000000;width:164px; height:180px; "
                                      "float:left\"><div style=\"width:162px;height:162px;padding:5px;\">");
        if (!links) {
            line += picture + QStringLiteral("</div><div>&nbsp;") + name + QStringLiteral("</div></div>");
        } else {
            const QString href = QStringLiteral("<a href=\"") + source.linkScheme + source.token(name) + u'"';
            bool marked = false;
            for (const QString &l : source.marking)
                marked = marked || l.startsWith(name);
            line += href + u'>' + picture + QStringLiteral("</a></div><div>&nbsp;") + href + u' ' +
                    (marked ? QStringLiteral("class=\"red\"") : QString()) + u'>' + name +
                    QStringLiteral("</a></div></div>");
        }
        out.append(line);
    }
    out.append(QStringLiteral("</div>"));
    if (links && count > perPage)
        out.append(QStringLiteral("<br><div><p>") + paging + QStringLiteral("</p></div>"));
    return out;
}

namespace {

// Calls visit for each line that is inserted as a replacement template.
template <typename Visit> void forEachInsertedLine(QStringList &lines, bool module, Visit visit) {
    // In a module every line is visited. Otherwise only the lines strictly between a "[#" line and
    // the next line holding "[/]" are, so the block's own first and last lines stay unchanged.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (module) {
            visit(lines[i]);
            continue;
        }
        if (!lines.at(i).startsWith(QStringLiteral("[#")))
            continue;
        qsizetype close = i + 1;
        while (close < lines.size() && !lines.at(close).contains(QStringLiteral("[/]")))
            ++close;
        if (close >= lines.size())
            return; // an unclosed block is left as plain text, and so is every block after it
        for (qsizetype j = i + 1; j < close; ++j)
            visit(lines[j]);
        // Continues after the closing line, so lines already visited are not visited again;
        // escaping them twice would change them twice.
        i = close;
    }
}

} // namespace

QStringList lostInInsertedText(const QStringList &lines, bool module) {
    QStringList lost;
    // The walk hands out modifiable lines, so it runs on a copy here. Each sequence is listed
    // once, in the order of first appearance.
    QStringList copy = lines;
    forEachInsertedLine(copy, module, [&](const QString &line) {
        for (const QString &s : LostSequences(line))
            if (!lost.contains(s))
                lost << s;
    });
    return lost;
}

QStringList keepInsertedTextAsTyped(QStringList lines, bool module) {
    forEachInsertedLine(lines, module, [](QString &line) { line = KeepAsTyped(line); });
    return lines;
}

} // namespace editcmd
