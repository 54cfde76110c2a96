/*
 * Edits a product page held as a flat list of lines: an optional group line, then sections running
 * from "{name}" to "{/name}". The chooser lists the section names behind the source entry at index
 * 0, and its order has to match the page, because positions in one are used to find places in the
 * other. openSection() copies a section's body into m_section, the grid and item calls read that
 * copy, and a commit writes the body back into the page. The gallery functions build the HTML
 * image list and turn the addresses of its links back into actions.
 */
#include "pages/pagedocument.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/settings.h"
#include "storage/workspacefiles.h"
#include "templates/pcre.h"
#include "templates/templatestore.h"

#include <QDir>

namespace {

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

bool containsAny(const QString &name, std::initializer_list<const char *> parts) {
    for (const char *part : parts)
        if (name.contains(QLatin1String(part)))
            return true;
    return false;
}

// Of two equal lines the later one goes.
QStringList withoutRepeats(const QStringList &lines) {
    QStringList out;
    for (const QString &line : lines)
        if (!out.contains(line))
            out << line;
    return out;
}

} // namespace

const QString &PageDocument::sourceEntry() {
    static const QString entry = QStringLiteral("显示源代码");
    return entry;
}

const QString &PageDocument::freeCodeEntry() {
    static const QString entry = QStringLiteral("自由代码");
    return entry;
}

QStringList PageDocument::templateNames(const QString &workspace) {
    QStringList names{freeCodeEntry()};
    // A name with ".csv" in it is a CSV group, never a template.
    for (const QString &name : TemplateStore(workspace).list(ItemKind::Templates).mid(2))
        if (!name.contains(QLatin1String(".csv")))
            names << name;
    return names;
}

QStringList PageDocument::csvGroups(const QString &workspace) {
    return QStringList{QStringLiteral("CSV")} + TemplateStore(workspace).list(ItemKind::CsvGroups);
}

QStringList PageDocument::commonImages(const QString &workspace) {
    QStringList names;
    for (const QString &file : filesIn(Workspace(workspace).commonImageFolder()))
        if (containsAny(file, {".jpg", ".png", ".gif"}))
            names << u'@' + file;
    return names;
}

void PageDocument::open(const QStringList &pageLines) {
    m_page = pageLines;
    m_section.clear();
    m_chooser = QStringList{sourceEntry()};
    // A page of one line holds at most the group line, so there is no section to list.
    if (m_page.size() <= 1)
        return;
    for (const QString &line : m_page) {
        if (!line.startsWith(u'{'))
            continue;
        const qsizetype close = line.indexOf(u'}');
        // "{tea-12}" has its brace at 7, so mid(1, 6) gives "tea-12". Without a closing brace the
        // rest of the line is the name.
        const QString name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
        if (!name.contains(u'/')) // headers only, not footers
            m_chooser << name;
    }
}

// The whole line has to equal "{name}"; the first match wins, and -1 means there is none.
qsizetype PageDocument::headerOf(const QString &name) const {
    return m_page.indexOf(u'{' + name + u'}');
}

// The footer's index, or the page's end when the section has none.
qsizetype PageDocument::footerAfter(qsizetype header, const QString &name) const {
    const qsizetype footer = m_page.indexOf(QStringLiteral("{/") + name + u'}', header + 1);
    return footer < 0 ? m_page.size() : footer;
}

// Builds the new section's lines, then puts them into page and chooser at the same place, behind
// section n, or in front when n is 0. A null templateLines makes an empty free code section, whose
// name starts with "*"; an empty template adds nothing and returns -1. Otherwise the result is the
// new section's chooser index, ready for openSection().
int PageDocument::addSection(const QString &templateName, const QStringList *templateLines, int n,
                             const QString &stamp) {
    QString name;
    QStringList lines;
    if (templateLines) {
        if (templateLines->isEmpty())
            return -1;
        name = templateName + u'-' + stamp;
        lines << u'{' + name + u'}';
        // Every marker of every template line, in order; a marker never spans lines.
        static const Regex marker("<!--.*?-->", "<!--");
        for (const QString &line : *templateLines) {
            qsizetype offset = 0;
            while (const auto m = marker.match(line, offset, offset > 0)) {
                // Cuts 4 characters of "<!--" and 3 of "-->": the 9 characters of "<!--1t-->"
                // leave 9 - 7 = 2, giving the line "[1t]" with an empty value.
                lines << u'[' + line.mid(m->start + 4, m->end - m->start - 7) + u']';
                offset = m->end > m->start ? m->end : m->end + 1;
            }
        }
    } else {
        name = u'*' + stamp;
        lines << u'{' + name + u'}';
    }
    lines << QStringLiteral("{/") + name + u'}';
    // A marker used twice in a template becomes one key, since commitItem() finds a line by its
    // key.
    lines = withoutRepeats(lines);

    // The chooser's first entry is no section, so the largest n is the number of sections.
    n = qBound(0, n, int(m_chooser.size()) - 1);
    const bool groupLine = !m_page.isEmpty() && !m_page.first().contains(u'{');
    if (n == 0 && m_chooser.size() > 1) {
        // The group line has to stay first, as groupLine() and the listing file look for it there.
        const qsizetype at = groupLine ? 1 : 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            m_page.insert(at + i, lines.at(i));
        m_chooser.insert(1, name);
    } else if (n < m_chooser.size() - 1) {
        // With the chooser at source, A, B and n = 1, the new name goes to index 2, between A and
        // B, and the lines go behind the first footer. If the page has fewer than n footers, they
        // go to its end.
        m_chooser.insert(n + 1, name);
        // After the n-th footer of the page.
        qsizetype at = m_page.size();
        int footers = 0;
        for (qsizetype i = 0; i < m_page.size(); ++i)
            if (m_page.at(i).startsWith(QStringLiteral("{/")) && ++footers == n) {
                at = i + 1;
                break;
            }
        for (qsizetype i = 0; i < lines.size(); ++i)
            m_page.insert(at + i, lines.at(i));
    } else {
        // Reached for n at the last section, and also when the page has no section yet.
        m_chooser << name;
        m_page << lines;
    }
    return n + 1;
}

QString PageDocument::openSection(int index) {
    m_section.clear();
    if (index <= 0 || index >= m_chooser.size())
        return {};
    const QString name = m_chooser.at(index);
    const qsizetype header = headerOf(name);
    // The body lies between header and footer: with them at 1 and 5, it is the 3 lines from 2 to
    // 4.
    if (header >= 0)
        m_section = m_page.mid(header + 1, footerAfter(header, name) - header - 1);
    return name;
}

// Gives one row per line of m_section, in order, so a row number is also an index into m_section;
// item() relies on that. A line without a leading "[key]" gets an empty key. The value is a
// preview of at most 10 characters.
QList<PageDocument::GridRow> PageDocument::gridRows() const {
    QList<GridRow> rows;
    for (const QString &line : m_section) {
        const qsizetype close = line.indexOf(u']');
        const bool keyed = line.startsWith(u'[') && close > 0;
        const QString value = keyed ? line.mid(close + 1) : line;
        rows.append({keyed ? line.mid(1, close - 1) : QString(), value.left(10) + QStringLiteral("...")});
    }
    return rows;
}

std::optional<PageDocument::ItemValue> PageDocument::item(int row) const {
    const QList<GridRow> rows = gridRows();
    if (row < 0 || row >= rows.size() || rows.at(row).key.isEmpty())
        return std::nullopt;
    const QString &line = m_section.at(row);
    // Taken from the section line again, because the grid row holds the shortened value.
    const QString value = line.mid(line.indexOf(u']') + 1);
    ItemValue v;
    v.key = rows.at(row).key;
    // The breaks are stored as the two characters backslash and n, which keeps a value of several
    // lines on one page line.
    v.keepBreaks = value.contains(QLatin1String("\\n"));
    v.lines = v.keepBreaks ? value.split(QLatin1String("\\n")) : QStringList{value};
    v.image = v.key.contains(u'i');
    return v;
}

// A line starting with "{" would be read as a section header or footer the next time the page is
// opened.
bool PageDocument::refused(const QStringList &lines) {
    for (const QString &line : lines)
        if (line.contains(QLatin1String("\"\"")) || line.startsWith(u'{'))
            return true;
    return false;
}

// Stores an edited value in m_section and then replaces the section's whole body in the page with
// it. So chooserIndex has to be the section that openSection() loaded last; another one would
// receive the wrong body.
PageDocument::Commit PageDocument::commitItem(const QString &key, QStringList lines, bool keepBreaks,
                                              int chooserIndex) {
    if (lines.join(QString()).isEmpty())
        return Commit::Ignored;
    // An image value under a key with "ii" gets the "p:" form: "i=a.jpg" becomes "i=p:a.jpg". A
    // value that already has "i=p" is left as it is. The list cannot be empty here, since the test
    // above has returned.
    if (lines.first().startsWith(QLatin1String("i=")) && key.contains(QLatin1String("ii")) &&
        !lines.first().contains(QLatin1String("i=p")))
        lines.first().replace(0, 2, QStringLiteral("i=p:"));
    if (refused(lines))
        return Commit::Ignored;
    const QString value = keepBreaks ? lines.join(QLatin1String("\\n")) : lines.join(QString());
    // The closing bracket belongs to the prefix, so that key "1" does not match a line of "[12]".
    const QString prefix = u'[' + key + u']';
    for (QString &line : m_section)
        if (line.startsWith(prefix)) {
            line = prefix + value;
            break;
        }
    // value() gives an empty name for an index out of range, which then counts as a missing
    // section.
    const QString name = m_chooser.value(chooserIndex);
    const qsizetype header = name.isEmpty() ? -1 : headerOf(name);
    if (header < 0)
        return Commit::SectionMissing;
    const qsizetype footer = footerAfter(header, name);
    // The header and footer lines stay; the body between them is dropped and inserted again right
    // behind the header.
    m_page.erase(m_page.begin() + header + 1, m_page.begin() + footer);
    for (qsizetype i = 0; i < m_section.size(); ++i)
        m_page.insert(header + 1 + i, m_section.at(i));
    return Commit::Done;
}

// Here the lines become the section's body as they are, one page line each, without keys.
// m_section follows after the page has been changed, so a refused text or a missing section leaves
// both untouched.
PageDocument::Commit PageDocument::commitFreeCode(const QString &sectionName, const QStringList &lines) {
    if (lines.join(QString()).isEmpty() || refused(lines))
        return Commit::Ignored;
    const qsizetype header = headerOf(sectionName);
    if (header < 0)
        return Commit::SectionMissing;
    const qsizetype footer = footerAfter(header, sectionName);
    m_page.erase(m_page.begin() + header + 1, m_page.begin() + footer);
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_page.insert(header + 1 + i, lines.at(i));
    m_section = lines;
    return Commit::Done;
}

bool PageDocument::deleteSection(int index) {
    if (index <= 0 || index >= m_chooser.size())
        return false;
    const QString name = m_chooser.at(index);
    const qsizetype header = headerOf(name);
    if (header < 0)
        return false;
    const qsizetype footer = footerAfter(header, name);
    // Takes the footer along. Without one, footer is already the page size, and qMin keeps footer
    // + 1 from running past the end.
    m_page.erase(m_page.begin() + header, m_page.begin() + qMin(footer + 1, m_page.size()));
    m_chooser.removeAt(index);
    // The copy may belong to the section just removed.
    m_section.clear();
    return true;
}

void PageDocument::deleteAll() {
    // The same single line that a newly created page file holds, for which no listing file is
    // written.
    m_page = QStringList{QStringLiteral("CSV")};
    m_chooser = QStringList{sourceEntry()};
    m_section.clear();
}

QString PageDocument::groupLine() const {
    return !m_page.isEmpty() && !m_page.first().contains(u'{') ? m_page.first() : QString();
}

void PageDocument::setGroup(const QString &name) {
    // Gives first() a line to work on; the placeholder is then replaced by name below.
    if (m_page.isEmpty())
        m_page << QStringLiteral("CSV");
    // A page that starts with a section has no group line yet, so one is put in front rather than
    // overwriting the header.
    if (m_page.first().contains(u'{'))
        m_page.prepend(name);
    else
        m_page.first() = name;
}

namespace gallery {

// Fits a picture into 150 x 150 without enlarging small ones. 300 x 200 gives 150.0 / 300 * 200 +
// 1 = 101, so 150 x 101; the added 1 keeps a very thin picture from getting a side of 0.
QSize thumbnailSize(const QSize &natural) {
    const int w = natural.width(), h = natural.height();
    if (w <= 150 && h <= 150)
        return natural;
    if (w == h)
        return {150, 150};
    const int longer = qMax(w, h), shorter = qMin(w, h);
    const int other = int(150.0 / longer * shorter) + 1;
    return w > h ? QSize(150, other) : QSize(other, 150);
}

// Turns a file name into the text that the "img:" links carry; name() is the way back.
QString code(const QString &name) {
    return QString::fromLatin1(SealData(QByteArray(settings::kLinkKey), ansi::fromUnicode(name)));
}

QString name(const QString &code) {
    try {
        // The code comes out of a link address, so a ConversionError ends as an empty name instead
        // of leaving the function.
        return ansi::toUnicode(OpenData(QByteArray(settings::kLinkKey), code.toLatin1()));
    } catch (const ConversionError &) {
        return {};
    }
}

// Builds page p of the image list, counted from 0, so p must not be negative; a p past the end
// gives an empty list. imageFolder is put directly before the file name and needs its trailing
// separator. naturalSize is asked just for the images of this page.
QString page(const QStringList &images, int p, const QString &imageFolder,
             const std::function<QSize(const QString &)> &naturalSize) {
    QString html = QStringLiteral("<html><head><style>body{font-family:\"宋体\";font-size:9pt;}.red "
                                  "{color:#FF0000;} img {border:none;} "
                                  "a{ text-decoration:none;}</style></head><body>");
    QString bar;
    if (images.size() > kPerPage) {
        bar = QStringLiteral("<p>页码：");
        // Rounds up, so a partly filled last page is counted.
        const int pages = int((images.size() + kPerPage - 1) / kPerPage);
        for (int i = 0; i < pages; ++i) {
            // The label counts from 1 while the link carries i from 0, the number that classify()
            // hands back.
            const QString label = QStringLiteral("[%1]").arg(i + 1);
            bar += QStringLiteral("<a href=\"page:%1\">%2</a>&nbsp;")
                       .arg(i)
                       .arg(i == p ? QStringLiteral("<b>") + label + QStringLiteral("</b>") : label);
        }
        bar += QStringLiteral("</p>");
        html += bar;
    }
    html += QStringLiteral("<div style=\"width:100%; height:auto\">");
    for (qsizetype i = qsizetype(p) * kPerPage; i < images.size() && i < qsizetype(p + 1) * kPerPage; ++i) {
        const QString &image = images.at(i);
        const QSize natural = naturalSize(image);
        const QSize shown = thumbnailSize(natural);
        const QString c = code(image);
        const QString thumbnail = QStringLiteral("<img src=\"%1\" width=%2 height=%3 alt=\"%4*%5\">")
                                      .arg(imageFolder + image)
                                      .arg(shown.width())
                                      .arg(shown.height())
                                      .arg(natural.width())
                                      .arg(natural.height());
        html +=
            QStringLiteral("<div style=\"border:1px solid #000000;width:164px; height:180px; float:left\">"
                           "<div style=\"width:162px;height:162px;padding:5px;\"><a href=\"img:") +
            c + QStringLiteral("\">") + thumbnail + QStringLiteral("</a></div><div>&nbsp;<a href=\"img:") +
            c + QStringLiteral("\" >") + image + QStringLiteral("</a></div></div>");
    }
    html += QStringLiteral("</div>");
    // The page bar is repeated below the images; it is empty when they all fit on one page.
    if (!bar.isEmpty())
        html += QStringLiteral("<br><div>") + bar + QStringLiteral("</div>");
    return html;
}

Navigation classify(QString address) {
    Navigation n;
    if (address == QLatin1String("about:blank")) {
        n.kind = Navigation::Allow;
        return n;
    }
    // A trailing slash would spoil the number or code at the end: "page:2/" has to be read as
    // "page:2".
    if (address.endsWith(u'/'))
        address.chop(1);
    if (address.contains(QLatin1String("page:"))) {
        n.kind = Navigation::GalleryPage;
        n.pageNumber = address.mid(5).toInt();
    } else if (!address.contains(QLatin1String("img:")) && address.startsWith(QLatin1String("copy:"))) {
        const QStringList parts = address.mid(5).split(u',');
        // "copy:10,20,300,200" gives the four numbers 10, 20, 300 and 200. With another count of
        // parts, kind and crop keep their initial values; a part that is no number becomes 0.
        if (parts.size() == 4) {
            n.kind = Navigation::Crop;
            for (const QString &part : parts)
                n.crop << part.toInt();
        }
    } else if (address.contains(QLatin1String("img:"))) {
        n.kind = Navigation::PickImage;
        // The image is empty when the code cannot be turned back into a name, so PickImage alone
        // does not promise one.
        n.image = name(address.mid(4));
    }
    return n;
}

} // namespace gallery
