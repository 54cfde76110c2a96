#pragma once
// A compiled PCRE2 pattern, matched on UTF-16 text as QString holds it, so no subject is converted.
// A dot never matches CR or LF, so no marker spans lines. Any failure of the library (bad pattern,
// invalid subject, match limit) reads as "no match".

#include <QString>
#include <QStringView>
#include <optional>

struct pcre2_real_code_16;
struct pcre2_real_match_context_16;
struct pcre2_real_match_data_16;

class Regex {
public:
    // literal: text that every match contains, so that a subject without it needs no matching.
    explicit Regex(const char *pattern, const char *literal = "");
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const { return m_code != nullptr; }
    const QString &literal() const { return m_literal; }

    // Offsets in UTF-16 code units, end exclusive.
    struct Match {
        qsizetype start;
        qsizetype end;
    };
    // The first match at or after the offset. checkedSubject: the subject was already found to be
    // valid UTF-16 by an earlier call, so the library need not scan all of it again.
    std::optional<Match> match(QStringView subject, qsizetype offset, bool checkedSubject = false) const;

private:
    QString m_literal;
    pcre2_real_code_16 *m_code = nullptr;
    pcre2_real_match_context_16 *m_context = nullptr;
    pcre2_real_match_data_16 *m_data = nullptr;
};
