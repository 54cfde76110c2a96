// Modules: parameter defaults, export/preview parts, module blocks and module markers.

#include "templates/engine.h"
#include "templates/filereads.h"
#include "templates/pcre.h"
#include "templates/replacement.h"
#include "templates/textlimit.h"

namespace {

// One default line split up: "[color]red" gives key "[color]" and value "red".
struct Parameter {
    QString key; // "[name]", brackets included
    QString value;
};

QStringList nonEmpty(const QStringList &lines) {
    QStringList out;
    for (const QString &line : lines)
        if (!line.isEmpty())
            out.append(line);
    return out;
}

} // namespace

// Leading "[name]value" lines are taken off as parameters and filled into the part asked for:
// Export gets the lines before the first "-" line, without empty ones, other modes those after it.
// {"[c]red", "x [c]", "-", "y [c]"} gives "x red" or "y red". A list not starting with "[" comes
// back untouched, "-" line included.
QStringList ApplyModuleParameters(const QStringList &lines, RenderMode part) {
    if (lines.isEmpty() || !lines.first().startsWith(u'['))
        return lines;

    QList<Parameter> parameters;
    qsizetype bodyStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'[')) {
            bodyStart = i;
            break;
        }
        // The first "]" ends the key, so "[a]b]c" has the value "b]c". A line without "]" yields
        // no parameter but still counts as part of the header.
        const qsizetype close = line.indexOf(u']');
        if (close >= 0)
            parameters.append({line.left(close + 1), line.mid(close + 1)});
    }
    // A module that is all parameter lines keeps them as its body.
    const QStringList body = bodyStart < 0 ? lines : lines.mid(bodyStart);

    qsizetype separator = -1;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i).startsWith(u'-')) {
            separator = i;
            break;
        }
    }
    QStringList chosen;
    if (separator < 0)
        chosen = part == RenderMode::Export ? nonEmpty(body) : body;
    else if (separator == body.size() - 1)
        return {};
    else
        chosen = part == RenderMode::Export ? nonEmpty(body.mid(0, separator)) : body.mid(separator + 1);

    // Parameters run in file order on each line, so a value that holds a later key is filled in
    // turn.
    qsizetype total = totalLength(chosen);
    for (QString &line : chosen)
        for (const Parameter &p : parameters)
            replaceAllBounded(line, p.key, p.value, total);
    return chosen;
}

// The kept lines go in front of the module's body, so that ApplyModuleParameters finds their
// parameters at the head. A missing module file gives an empty text.
QString TemplateEngine::moduleBlockText(const QString &name, const QStringList &kept, const QString &closing,
                                        RenderMode part, FileReads &reads) const {
    const QString file = m_files.moduleFile(name);
    if (!reads.exists(file))
        return {};
    QStringList list = kept;
    const QStringList module = reads.lines(file);
    if (!kept.isEmpty() && !module.isEmpty()) {
        // The block brings its own parameters; the module's defaults go. A module made only of
        // defaults adds no body.
        qsizetype first = 0;
        while (first < module.size() && module.at(first).startsWith(u'['))
            ++first;
        list += module.mid(first);
    }
    if (!list.isEmpty())
        list = ApplyModuleParameters(list, part);
    const QString text = list.join(QStringLiteral("\r\n"));
    // The block text is inserted like any replacement, in place of its closing line.
    MatchContext context;
    // With these parts "$&" and "$_" in the block text give the closing line, "$`" and "$'"
    // nothing.
    context.marker = closing;
    context.before = [] { return QString(); };
    context.after = [] { return QString(); };
    context.whole = [&closing] { return closing; };
    return expandReplacement(text, context, kMaxTextLength).value_or(QString());
}

QStringList TemplateEngine::ExpandTemplate(const QStringList &lines, RenderMode part) const {
    FileReads reads(*m_fileCache);
    return expandTemplate(lines, part, reads);
}

// Blocks are replaced first, then markers, so a marker inside a block's text is expanded too. A
// block's text becomes one list entry with line breaks inside it.
QStringList TemplateEngine::expandTemplate(const QStringList &input, RenderMode part,
                                           FileReads &reads) const {
    QStringList lines;
    lines.reserve(input.size());
    qsizetype total = totalLength(input);
    bool closingsLeft = true; // once a search fails, no later block can close either
    qsizetype i = 0;
    while (i < input.size()) {
        const QString &line = input.at(i);
        qsizetype close = -1;
        // The first later line that holds "[/]" anywhere closes the block, so blocks do not nest.
        if (closingsLeft && line.startsWith(QStringLiteral("[#"))) {
            for (qsizetype j = i + 1; j < input.size() && close < 0; ++j)
                if (input.at(j).contains(QStringLiteral("[/]")))
                    close = j;
            closingsLeft = close >= 0;
        }
        // An unclosed block stays as plain text rather than swallowing the rest of the template.
        if (close < 0) {
            lines.append(line);
            ++i;
            continue;
        }
        const qsizetype nameEnd = line.indexOf(u']', 2);
        const QString name = nameEnd < 0 ? QString() : line.mid(2, nameEnd - 2);
        const QString text =
            moduleBlockText(name, input.mid(i + 1, close - i - 1), input.at(close), part, reads);
        // Counts the block from opening to closing line, since its text replaces them all.
        qsizetype removed = 0;
        for (qsizetype j = i; j <= close; ++j)
            removed += input.at(j).size();
        if (total - removed + text.size() > kMaxTextLength) {
            lines += input.mid(i, close - i + 1);
        } else {
            total += text.size() - removed;
            lines.append(text);
        }
        // The search goes on after the block; its text is not searched for blocks again.
        i = close + 1;
    }

    // Thread-local because matching writes to the Regex's own match data, even in a const call.
    thread_local const Regex marker("<#--.*?-->", "<#--");
    for (QString &line : lines) {
        // This line may use what the others leave: if they hold 300 characters, it may grow to
        // kMaxTextLength - 300.
        const qsizetype before = line.size();
        line = replaceMatches(
            line, marker,
            [&](const QString &m) -> std::optional<QString> {
                // Cuts "<#--" (4) and "-->" (3): "<#--foot-->" has 11 characters, so mid(4, 4)
                // gives "foot".
                const QString file = m_files.moduleFile(m.mid(4, m.size() - 7));
                if (!reads.exists(file))
                    return std::nullopt;
                return ApplyModuleParameters(reads.lines(file), part).join(QStringLiteral("\r\n"));
            },
            kMaxTextLength - (total - before));
        total += line.size() - before;
    }
    return lines;
}
