#pragma once
// A compiled PCRE2 pattern (8-bit, UTF mode). A dot never matches CR or LF, so no marker spans lines.
// Any failure of the library (bad pattern, invalid subject, match limit) reads as "no match".

#include <QByteArray>
#include <QString>
#include <optional>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

class Regex {
public:
    // literal: text that every match contains, so that a subject without it needs no matching.
    explicit Regex(const char *pattern, const char *literal = "");
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const { return m_code != nullptr; }
    const QString &literal() const { return m_literal; }

    // Byte offsets into the UTF-8 subject, end exclusive.
    struct Match {
        qsizetype start;
        qsizetype end;
    };
    // The first match at or after the byte offset. checkedSubject: the subject was already found to
    // be valid UTF-8 by an earlier call, so the library need not scan all of it again.
    std::optional<Match> match(const QByteArray &subject, qsizetype offset,
                               bool checkedSubject = false) const;

private:
    QString m_literal;
    pcre2_real_code_8 *m_code = nullptr;
    pcre2_real_match_context_8 *m_context = nullptr;
    pcre2_real_match_data_8 *m_data = nullptr;
};
