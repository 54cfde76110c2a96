#include "templates/engine.h"

#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/filereads.h"
#include "templates/itemmarkers.h"
#include "templates/listingrow.h"
#include "templates/pcre.h"
#include "templates/replacement.h"
#include "templates/textlimit.h"

#include <QVarLengthArray>
#include <QtEndian>
#include <cstring>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The inverse of join("\r\n") for text that may also hold lone CR or LF: every break splits, empty
// lines included.
QStringList splitAllLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break, so the LF is stepped over; otherwise every CR LF would leave an
        // extra empty line. "a", CR LF, LF, "b" gives "a", "", "b".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// Removes every CR and LF in place, moving the text between them: the lines of a description are
// long, so this costs far less than a test of every character.
void removeLineBreaks(QString &text) {
    qsizetype cr = text.indexOf(u'\r'), lf = text.indexOf(u'\n');
    if (cr < 0 && lf < 0)
        return;
    const qsizetype n = text.size();
    QChar *data = text.data();
    const QStringView view(data, n);
    qsizetype out = 0, from = 0;
    while (from < n) {
        if (cr >= 0 && cr < from)
            cr = view.indexOf(u'\r', from);
        if (lf >= 0 && lf < from)
            lf = view.indexOf(u'\n', from);
        qsizetype stop = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (stop < 0)
            stop = n;
        if (out != from)
            std::memmove(data + out, data + from, size_t(stop - from) * sizeof(QChar));
        out += stop - from;
        from = stop + 1;
    }
    text.truncate(out);
}

QStringList joinedLines(const QStringList &lines, const std::function<QString(const QString &)> &passes) {
    // Splitting an empty text gives one empty line, so an empty list has to be returned early to
    // stay empty.
    if (lines.isEmpty())
        return {};
    // The passes get one joined text, so their length limit applies to all lines together.
    // Splitting again afterwards also separates lines that a replacement brought in.
    return splitAllLines(passes(lines.join(kCrLf)));
}

QString forwardSlashes(QString s) {
    return s.replace(u'\\', u'/');
}

// Text after the first "@" of an address line (the whole line when it has none).
QString addressOf(const QString &line) {
    // Without an "@", indexOf gives -1 and the copy starts at 0, which yields the whole line.
    return line.mid(line.indexOf(u'@') + 1);
}

// Whether the line holds "{/" anywhere, found through the fast single-character search.
bool holdsClosing(QStringView line) {
    for (qsizetype p = line.indexOf(u'{'); p >= 0 && p + 1 < line.size(); p = line.indexOf(u'{', p + 1))
        if (line.at(p + 1) == u'/')
            return true;
    return false;
}

// A marker's name: the text between its four-character opening and "-->".
QString markerName(const QString &marker) {
    // Seven is the four-character opening plus the three-character end: a marker of 12 characters
    // around "a.jpg" gives 5 characters from position 4.
    return marker.mid(4, marker.size() - 7);
}

// The listing's bytes: a byte-order mark, the rows joined by LF and a final CR LF, in UTF-16LE, made
// in one buffer.
QByteArray listingBytes(const QStringList &rows) {
    qsizetype units = 2; // CR LF
    for (const QString &row : rows)
        units += row.size() + 1;
    if (!rows.isEmpty())
        --units;
    QByteArray bytes(2 + units * 2, Qt::Uninitialized);
    char *out = bytes.data();
    *out++ = '\xFF';
    *out++ = '\xFE';
    const auto put = [&](QStringView text) {
        qToLittleEndian<quint16>(text.utf16(), text.size(), out);
        out += text.size() * 2;
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            put(u"\n");
        put(rows.at(i));
    }
    put(u"\r\n");
    return bytes;
}

} // namespace

ImageAddressSettings ImageAddressSettings::load(const QString &workspace) {
    const QStringList lines = readTextLines(Workspace(workspace).imageAddressFile());
    ImageAddressSettings s;
    if (lines.size() > 0)
        s.productPattern = lines.at(0);
    if (lines.size() > 1)
        s.commonFolder = lines.at(1);
    if (lines.size() > 2)
        s.pageFolder = lines.at(2);
    return s;
}

TemplateEngine::TemplateEngine(const QString &workspace, ImageAddressSettings settings,
                               const ProductLookup *products)
    : m_files(workspace), m_settings(std::move(settings)), m_products(products),
      m_fileCache(std::make_shared<FileCache>()) {}

RenderBatch::RenderBatch(const TemplateEngine &engine) : m_cache(engine.m_fileCache) {
    m_cache->beginBatch();
}

RenderBatch::~RenderBatch() {
    m_cache->endBatch();
}

QStringList TemplateEngine::expandedTemplate(const QString &file, const QStringList &lines, RenderMode part,
                                             FileReads &reads) const {
    // The expansion depends on the template and the modules it names, never on the product: it is
    // made once and kept while none of those files changes.
    const QString key = (part == RenderMode::Export ? u'E' : u'P') + file;
    if (const QStringList *kept = reads.cache().derived(key))
        return *kept;
    QStringList sources{file};
    reads.record(&sources);
    QStringList expanded = expandTemplate(lines, part, reads);
    reads.record(nullptr);
    sources.removeDuplicates();
    FileCache::Derived derived;
    for (const QString &source : sources)
        derived.sources.append({source, reads.cache().version(source)});
    derived.lines = expanded;
    reads.cache().storeDerived(key, std::move(derived));
    return expanded;
}

bool TemplateEngine::renderSections(const QString &itemNo, const QStringList &page,
                                    const QStringList &imageLines, RenderMode mode, QStringList &output,
                                    FileReads &reads) const {
    // Lines count too (each is joined by a line break), so that repeated empty sections stay bounded.
    qsizetype outputTotal = totalLength(output) + output.size();
    QStringList current;
    qsizetype i = page.first().contains(u'{') ? 0 : 1;
    while (i < page.size()) {
        const QString &line = page.at(i);
        if (line.startsWith(QStringLiteral("{/"))) {
            // The section list is not cleared, so a repeated closing line repeats the section.
            const qsizetype size = totalLength(current) + current.size();
            if (outputTotal + size <= kMaxTextLength) {
                output += current;
                outputTotal += size;
            }
            ++i;
            continue;
        }
        const bool freeCode = line.startsWith(QStringLiteral("{*"));
        if (!freeCode && !line.startsWith(u'{')) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < page.size() && !holdsClosing(page.at(end)))
            ++end;
        if (freeCode) {
            current = page.mid(i + 1, end - i - 1);
            i = end;
            continue;
        }
        const qsizetype dash = line.indexOf(u'-');
        const QString name = dash < 0 ? QString() : line.mid(1, dash - 1);
        const QString tmplPath = m_files.templateFile(name);
        const QStringList tmpl = reads.lines(tmplPath);
        if (tmpl.isEmpty())
            return false;
        current = expandedTemplate(tmplPath, tmpl, mode, reads);
        // Keys and most values are views into the page; the values made here are kept beside them
        // (a view points at the characters, which stay where they are when the list grows).
        QVarLengthArray<ItemValue, 16> items;
        QVarLengthArray<QString, 8> made;
        for (qsizetype j = i + 1; j < end; ++j) {
            const QStringView itemLine = page.at(j);
            const qsizetype close = itemLine.indexOf(u']');
            if (close < 0)
                continue;
            ItemValue item{close == 0 ? QStringView() : itemLine.mid(1, close - 1), itemLine.mid(close + 1)};
            if (item.value.startsWith(u"i=")) {
                made.append(
                    resolveImageReference(itemNo, item.value.mid(2).toString(), mode, imageLines, reads));
                item.value = made.last();
            } else if (item.value.indexOf(u'\\') >= 0 && item.value.contains(u"\\n")) {
                // a value kept with its line breaks holds backslash-n for each
                made.append(item.value.toString().replace(QStringLiteral("\\n"), QStringLiteral("<br>")));
                item.value = made.last();
            }
            items.append(item);
        }
        qsizetype total = totalLength(current);
        SubstituteItems(current, std::span(items.data(), size_t(items.size())), total);
        i = end;
    }
    return true;
}

QString TemplateEngine::pageImagePass(const QString &text, RenderMode mode, FileReads &reads) const {
    // Each thread compiles its own pattern once and reuses it in later calls, so no Regex object
    // is shared between threads.
    thread_local const Regex pageImage("<@--.*?-->", "<@--");
    return replaceMatches(
        text, pageImage, [&](const QString &m) { return resolvePageImage(markerName(m), mode, reads); },
        kMaxTextLength);
}

QString TemplateEngine::imageReferencePass(const QString &text, const QString &itemNo, RenderMode mode,
                                           const QStringList &imageLines, FileReads &reads) const {
    thread_local const Regex imageReference("<i--.*?-->", "<i--");
    return replaceMatches(
        text, imageReference,
        [&](const QString &m) {
            return resolveImageReference(itemNo, markerName(m), mode, imageLines, reads);
        },
        kMaxTextLength);
}

QString TemplateEngine::RenderDescription(const QString &itemNo, bool doubleQuotes) const {
    return RenderDescription(itemNo, readTextLines(m_files.pageFile(itemNo)),
                             readTextLines(m_files.imageListFile(itemNo)), doubleQuotes);
}

QString TemplateEngine::RenderDescription(const QString &itemNo, const QStringList &pageLines,
                                          const QStringList &imageLines, bool doubleQuotes) const {
    if (pageLines.isEmpty())
        return {};
    FileReads reads(*m_fileCache);
    QStringList output;
    if (!renderSections(itemNo, pageLines, imageLines, RenderMode::Export, output, reads))
        return {};
    QString text = pageImagePass(output.join(kCrLf), RenderMode::Export, reads);
    text = RewriteItemLinks(text);
    text = imageReferencePass(text, itemNo, RenderMode::Export, imageLines, reads);
    removeLineBreaks(text);
    if (doubleQuotes)
        text.replace(u'"', QStringLiteral("\"\""));
    return text;
}

std::optional<QStringList> TemplateEngine::RenderPagePreview(const QString &itemNo,
                                                             const QStringList &pageLines,
                                                             const QStringList &imageLines,
                                                             RenderMode mode) const {
    if (pageLines.size() < 2)
        return std::nullopt;
    FileReads reads(*m_fileCache);
    QStringList output;
    if (mode == RenderMode::Preview)
        output = reads.lines(m_files.pageHeadFile());
    if (!renderSections(itemNo, pageLines, imageLines, mode, output, reads))
        return std::nullopt;
    QStringList lines = joinedLines(output, [&](const QString &text) {
        QString t = pageImagePass(text, mode, reads);
        t = RewriteItemLinks(t);
        return imageReferencePass(t, itemNo, mode, imageLines, reads);
    });
    if (mode == RenderMode::Export)
        return lines;
    lines += joinedLines(reads.lines(m_files.pageFootFile()), [&](const QString &text) {
        return RewriteItemLinks(pageImagePass(text, mode, reads));
    });
    if (lines.isEmpty())
        return std::nullopt;
    return lines;
}

QStringList TemplateEngine::RenderTemplatePreview(const QStringList &editorLines, SourceKind kind,
                                                  RenderMode view) const {
    FileReads reads(*m_fileCache);
    QStringList lines = editorLines;
    if (kind == SourceKind::Template || kind == SourceKind::Page)
        lines = expandTemplate(lines, view, reads);
    if (kind == SourceKind::Module && !lines.isEmpty()) {
        // A module reaches the page as a replacement text: show it as the page will ("$$5" as "$5").
        const std::optional<QString> shown =
            expandReplacement(lines.join(kCrLf), MatchContext{}, kMaxTextLength);
        if (shown)
            lines = splitAllLines(*shown);
    }
    // No product here: item markers and image references stay as they are.
    return joinedLines(
        lines, [&](const QString &text) { return RewriteItemLinks(pageImagePass(text, view, reads)); });
}

QString TemplateEngine::ResolvePageImage(const QString &name, RenderMode mode) const {
    FileReads reads(*m_fileCache);
    return resolvePageImage(name, mode, reads);
}

QString TemplateEngine::resolvePageImage(const QString &name, RenderMode mode, FileReads &reads) const {
    if (mode == RenderMode::Preview)
        return forwardSlashes(m_files.pageImage(name));
    // The last line of the list naming the picture wins; only without one is the address made.
    const QString list = m_files.pageImageSettings();
    const bool listed = !reads.lines(list).isEmpty();
    if (listed) {
        if (const std::optional<QString> line = reads.lineStartingWith(list, name, true))
            return addressOf(*line);
    }
    const QString address =
        forwardSlashes(ImageAddressSettings::isSet(m_settings.pageFolder) ? m_settings.pageFolder + name
                                                                          : m_files.pageImage(name));
    return listed ? addressOf(address) : address;
}

QString TemplateEngine::ResolveImageReference(const QString &itemNo, const QString &reference,
                                              RenderMode mode, const QStringList &imageLines) const {
    FileReads reads(*m_fileCache);
    return resolveImageReference(itemNo, reference, mode, imageLines, reads);
}

QString TemplateEngine::resolveImageReference(const QString &itemNo, const QString &reference,
                                              RenderMode mode, const QStringList &imageLines,
                                              FileReads &reads) const {
    const auto productFolder = [&] { return m_files.productFolder(itemNo); };
    if (reference.startsWith(QStringLiteral("p:"))) {
        const QString rest = reference.mid(2);
        const QString file =
            rest.startsWith(u'@') ? m_files.commonImage(rest.mid(1)) : productFolder() + rest;
        return reads.exists(file) ? reads.sizeStyle(file) : file;
    }
    const bool common = reference.startsWith(u'@');
    const QString file = common ? reference.mid(1) : reference;
    if (mode == RenderMode::Preview)
        return common ? m_files.commonImage(file) : forwardSlashes(productFolder() + file);

    if (common) {
        const std::optional<QString> line =
            reads.lineStartingWith(m_files.commonImageSettings(), file, false);
        if (line)
            return addressOf(*line);
        return forwardSlashes(ImageAddressSettings::isSet(m_settings.commonFolder)
                                  ? m_settings.commonFolder + file
                                  : m_files.commonImage(file));
    }
    // An address line of the product wins over the pattern, which then need not be filled.
    for (const QString &line : imageLines) {
        if (line.startsWith(file))
            return addressOf(line);
    }
    QString address;
    if (ImageAddressSettings::isSet(m_settings.productPattern)) {
        // The pattern keeps its case (paths on a web server are case-sensitive); the item number and
        // file name go in lower case, as they always have, so published addresses stay as they were.
        address = QString(m_settings.productPattern)
                      .replace(QStringLiteral("[#]"), itemNo.toLower())
                      .replace(QStringLiteral("[*]"), file.toLower());
    } else {
        address = forwardSlashes(productFolder() + file);
    }
    return address;
}

QString TemplateEngine::RewriteItemLinks(const QString &text) const {
    thread_local const Regex link("href=\".*?\"", "href=\"");
    return replaceMatches(
        text, link,
        [&](const QString &m) -> std::optional<QString> {
            // Six characters of href=" plus eight of item number plus the closing quote make 15,
            // so links of other lengths are skipped without a product lookup. The number is
            // upper-cased for the lookup.
            if (m.size() != 15 || !m_products)
                return std::nullopt;
            const std::optional<ProductFacts> product = m_products->findProduct(m.mid(6, 8).toUpper());
            if (!product)
                return std::nullopt;
            return QStringLiteral("href=\"") + product->webAddress + u'"';
        },
        kMaxTextLength);
}

bool TemplateEngine::WriteListingFile(const QString &itemNo, const QString &group, const QString &name,
                                      const QString &price, const QStringList &pageLines,
                                      const QStringList &imageLines) const {
    const QString groupFile = m_files.csvGroupFile(group);
    QStringList lines;
    {
        FileReads reads(*m_fileCache);
        if (!reads.exists(groupFile))
            return true;
        lines = reads.lines(groupFile);
    }
    std::optional<QString> description;
    for (QString &line : lines) {
        line = FillListingRow(line, [&](QChar placeholder) -> QString {
            switch (placeholder.unicode()) {
            case u'#':
                return itemNo;
            case u'$':
                return price;
            case u'!':
                return name;
            default:
                // Quoted as a cell by the row filler, which doubles the description's quotes.
                if (!description)
                    description = RenderDescription(itemNo, pageLines, imageLines, false);
                return *description;
            }
        });
    }
    const QByteArray bytes = listingBytes(lines);
    // Rebuilt at every save and by batch updates over the whole catalogue: replaced in one step, not
    // forced to disk each, and left alone when it already holds these bytes (a batch run again).
    const QString target = m_files.listingFile(itemNo);
    return fileHoldsBytes(target, bytes) || replaceFileUnsynced(target, bytes);
}
