#pragma once
// A compiled PCRE2 pattern (8-bit, UTF mode). A dot never matches CR or LF, so no marker spans lines.
// Any failure of the library (bad pattern, invalid subject, match limit) reads as "no match".

#include <QByteArray>
#include <optional>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

class Regex {
public:
    explicit Regex(const char *pattern);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const { return code_ != nullptr; }

    // Byte offsets into the UTF-8 subject, end exclusive.
    struct Match {
        qsizetype start;
        qsizetype end;
    };
    // The first match at or after the byte offset.
    std::optional<Match> match(const QByteArray &subject, qsizetype offset) const;

private:
    pcre2_real_code_8 *code_ = nullptr;
    pcre2_real_match_context_8 *context_ = nullptr;
    pcre2_real_match_data_8 *data_ = nullptr;
};
