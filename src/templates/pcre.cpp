#include "templates/pcre.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {
// Marker patterns are linear; the limits only stop a runaway match on hostile text.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 10'000;
} // namespace

Regex::Regex(const char *pattern, const char *literal) : literal_(QString::fromUtf8(literal)) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_compile_context *compile = pcre2_compile_context_create(nullptr);
    if (!compile)
        return;
    pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
                          &errorOffset, compile);
    pcre2_compile_context_free(compile);
    if (!code_)
        return;
    context_ = pcre2_match_context_create(nullptr);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!context_ || !data_) {
        pcre2_match_context_free(context_);
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
        context_ = nullptr;
        data_ = nullptr;
        code_ = nullptr;
        return;
    }
    // The marker passes run over every description of a batch; JIT compiling makes them several times
    // faster. Without JIT support matching falls back to the interpreter.
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
}

Regex::~Regex() {
    pcre2_match_data_free(data_);
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
}

std::optional<Regex::Match> Regex::match(const QByteArray &subject, qsizetype offset,
                                         bool checkedSubject) const {
    if (!code_ || offset < 0 || offset > subject.size())
        return std::nullopt;
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                               static_cast<PCRE2_SIZE>(subject.size()), static_cast<PCRE2_SIZE>(offset),
                               checkedSubject ? PCRE2_NO_UTF_CHECK : 0, data_, context_);
    if (rc < 0)
        return std::nullopt;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data_);
    if (ovector[0] > ovector[1]) // \K tricks; our patterns never do this
        return std::nullopt;
    return Match{static_cast<qsizetype>(ovector[0]), static_cast<qsizetype>(ovector[1])};
}
