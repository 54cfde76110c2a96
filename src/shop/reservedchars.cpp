/*
 * Checks the typed fields against a table of refused characters, reading each field through the
 * caller's textOf and stopping at the first hit.
 */
#include "shop/reservedchars.h"

// Each string is a set of single characters, not a sequence: "/}" refuses "a/b" as well as "a}b".
const ReservedRule kReservedRules[] = {
    // product panel
    {"Edit3", u"}|"},
    {"Edit4", u"/}"},
    {"Edit6", u"/}"},
    {"Edit5", u"}"},
    {"ComboBox5", u"/}"},
    {"ComboBox4", u"}"},
    // order panel
    {"Edit12", u"}"},
    {"Edit8", u"}|"},
    {"Edit13", u"}|"},
    {"Edit14", u"}|"},
    {"Edit30", u"}|"},
    {"ComboBox8", u"}|"},
    {"Edit27", u"}|"},
    {"ComboBox2", u"}:"},
    {"Edit19", u"}:"},
    {"ComboBox1", u"}:"},
    {"Edit15", u"}?"},
    {"Edit16", u"}?"},
    {"Edit17", u"}?"},
    {"Edit26", u"}?"},
    {"Edit31", u"}?"},
    // supplier panel
    {"Edit7", u"}/"},
    {"Edit10", u"}"},
    {"Edit11", u"}"},
    {"Edit21", u"}"},
    {"Edit22", u"}"},
    {"Edit23", u"}"},
};
// Taken from the array's size, so it follows when rows are added.
const int kReservedRuleCount = int(sizeof(kReservedRules) / sizeof(kReservedRules[0]));

bool hasReservedChars(const std::function<QString(const QString &control)> &textOf) {
    for (const ReservedRule &rule : kReservedRules) {
        const QString text = textOf(QString::fromLatin1(rule.control));
        // The terminating zero ends the set. An empty text contains none of its characters and
        // passes.
        for (const char16_t *c = rule.refused; *c; ++c)
            if (text.contains(QChar(*c)))
                return true;
    }
    return false;
}
