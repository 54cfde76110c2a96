#pragma once
// Remark choices and colours from default/f_1.txt: each line a remark, optionally followed by
// "-#RRGGBB".

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

// The choice a line offers: the text before the first "-" when the line holds "-#", else the line.
QString remarkChoice(const QString &line);
// The colour of a line: white unless it holds "-#" followed (after the first "#") by exactly six
// hexadecimal digits.
QColor remarkColour(const QString &line);

class RemarkColours {
public:
    RemarkColours() = default;
    explicit RemarkColours(const QStringList &lines) : m_lines(lines) {}
    QStringList choices() const;
    // The colour of the first line that starts with text; none when no line does.
    std::optional<QColor> colourFor(const QString &text) const;
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};
