#pragma once
// Perl-style replacement templates. Text put in place of a marker by a pattern pass is read as a
// template: "$$" and "\$" give "$", "\\" gives "\", "$&", "$0", "\0" give the marker, "$_" the whole
// text being searched, "$`" and "$'" the text before and after the marker. Group references give
// nothing (the marker patterns have no groups); "\U0", "\L0", "\F0", "\I0" give the marker with its
// case changed. Everything else is copied.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Regex;

// What a template can refer to. before/after/whole are asked for only when the template uses them.
struct MatchContext {
    QString marker;
    std::function<QString()> before;
    std::function<QString()> after;
    std::function<QString()> whole;
};

// The expanded template, or nothing when it would grow longer than maxLength.
std::optional<QString> expandReplacement(const QString &tmpl, const MatchContext &context,
                                         qsizetype maxLength);

// One pattern pass: every match, left to right, is replaced by the expansion of the template that
// compute returns for it (nothing: the marker stays as it is); the search goes on behind the
// inserted text. Earlier replacements are part
// of the text that "$_" and "$`" see. A replacement that would make the text longer than maxLength
// leaves its marker in place.
QString replaceMatches(const QString &text, const Regex &regex,
                       const std::function<std::optional<QString>(const QString &marker)> &compute,
                       qsizetype maxLength);

// The sequences of a replacement template that do not come out as typed ("$5", "\1", "$&", "${x}"),
// each shown with the digits that follow it ("$99"); the escape pairs "$$", "\$" and "\\" are not among
// them, since they are how a "$" or "\" is kept.
QStringList LostSequences(const QString &tmpl);
// The template with each of those sequences escaped, so that it expands to the text as typed.
QString KeepAsTyped(const QString &tmpl);
