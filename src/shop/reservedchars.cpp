/*
 * Walks a fixed table of form fields, fetching each one's text through the caller's function, and
 * stops at the first refused character, so a form with several faults reports them one at a time,
 * in table order.
 */
#include "shop/reservedchars.h"

const ReservedRule kReservedRules[] = {
    // product panel
    {"Edit3", u"}|", u"商品名称"},
    {"Edit4", u"/}", u"单件进价"},
    {"Edit6", u"/}", u"售价"},
    {"Edit5", u"}", u"网页地址"},
    {"ComboBox5", u"/}", u"供货"},
    {"ComboBox4", u"}", u"商品备注"},
    // order panel
    {"Edit12", u"}", u"订单编号"},
    {"Edit8", u"}|", u"商品货号"},
    {"Edit13", u"}|", u"购买数量"},
    {"Edit14", u"}|", u"单件备注"},
    {"Edit30", u"}|", u"商品单价"},
    {"ComboBox8", u"}|", u"经手人"},
    {"Edit27", u"}|", u"买家昵称"},
    {"ComboBox2", u"}:", u"发货快递"},
    {"Edit19", u"}:", u"运单编号"},
    {"ComboBox1", u"}:", u"订单备注"},
    {"Edit15", u"}?", u"收件姓名"},
    {"Edit16", u"}?", u"收件电话"},
    {"Edit17", u"}?", u"收件地址"},
    {"Edit26", u"}?", u"运费"},
    {"Edit31", u"}?", u"总价"},
    // supplier panel
    {"Edit7", u"}/", u"供货商名称"},
    {"Edit10", u"}", u"供货商编号"},
    {"Edit11", u"}", u"类号"},
    {"Edit21", u"}", u"网址"},
    {"Edit22", u"}", u"联系"},
    {"Edit23", u"}", u"供货商备注"},
};
// Counted here because the header declares the array without a size, so sizeof works only beside
// the definition.
const int kReservedRuleCount = int(sizeof(kReservedRules) / sizeof(kReservedRules[0]));

QString reservedCharsMessage(const std::function<QString(const QString &control)> &textOf) {
    for (const ReservedRule &rule : kReservedRules) {
        const QString text = textOf(QString::fromLatin1(rule.control));
        // Goes by the order of the refused characters, not of the text: "}/" in Edit4, which
        // refuses "/}", is reported for "/".
        for (const char16_t *c = rule.refused; *c; ++c)
            if (text.contains(QChar(*c)))
                return QString::fromUtf16(kReservedMessage) +
                       QStringLiteral("“%1”中的“%2”是保留字符，请删除或换成其他字符。")
                           .arg(QString::fromUtf16(rule.caption), QChar(*c));
    }
    return {};
}
