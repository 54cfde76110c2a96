#pragma once
// The reserved-character check: typed fields of the product, order and supplier panels may not hold
// the separators of the records they end up in. It always covers all three panels together.

#include <QString>
#include <functional>

struct ReservedRule {
    const char *control; // object name of the field
    const char16_t *refused;
    const char16_t *caption; // the field as the seller sees it
};

// Every checked field with the characters it refuses.
extern const ReservedRule kReservedRules[];
extern const int kReservedRuleCount;

inline constexpr char16_t kReservedMessage[] = u"表单填写中含有保留字符！";

// The message for the first field holding a refused character, naming that field and the character;
// empty when no field holds one. textOf gives a field's text by object name (empty for a field that
// does not exist).
QString reservedCharsMessage(const std::function<QString(const QString &control)> &textOf);
inline bool hasReservedChars(const std::function<QString(const QString &control)> &textOf) {
    return !reservedCharsMessage(textOf).isEmpty();
}
