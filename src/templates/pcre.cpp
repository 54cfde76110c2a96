#include "templates/pcre.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {
// Marker patterns are linear; the limits only stop a runaway match on hostile text.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 10'000;
} // namespace

Regex::Regex(const char *pattern, const char *literal) : m_literal(QString::fromUtf8(literal)) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_compile_context *compile = pcre2_compile_context_create(nullptr);
    if (!compile)
        return;
    pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
    const QString text = QString::fromUtf8(pattern);
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()),
                           PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &errorOffset, compile);
    pcre2_compile_context_free(compile);
    if (!m_code)
        return;
    m_context = pcre2_match_context_create(nullptr);
    m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    if (!m_context || !m_data) {
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
        m_context = nullptr;
        m_data = nullptr;
        m_code = nullptr;
        return;
    }
    // The marker passes run over every description of a batch; JIT compiling makes them several times
    // faster. Without JIT support matching falls back to the interpreter.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    pcre2_set_match_limit(m_context, kMatchLimit);
    pcre2_set_depth_limit(m_context, kDepthLimit);
}

Regex::~Regex() {
    pcre2_match_data_free(m_data);
    pcre2_match_context_free(m_context);
    pcre2_code_free(m_code);
}

std::optional<Regex::Match> Regex::match(QStringView subject, qsizetype offset, bool checkedSubject) const {
    if (!m_code || offset < 0 || offset > subject.size())
        return std::nullopt;
    const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                               static_cast<PCRE2_SIZE>(subject.size()), static_cast<PCRE2_SIZE>(offset),
                               checkedSubject ? PCRE2_NO_UTF_CHECK : 0, m_data, m_context);
    if (rc < 0)
        return std::nullopt;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(m_data);
    if (ovector[0] > ovector[1]) // \K tricks; our patterns never do this
        return std::nullopt;
    return Match{static_cast<qsizetype>(ovector[0]), static_cast<qsizetype>(ovector[1])};
}
