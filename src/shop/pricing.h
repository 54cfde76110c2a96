#pragma once
// The pricing rule of default/calc.txt: steps "+n", "-n", "*n", "/n" applied in file order to a whole
// purchase price, truncating toward zero after every step.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class PricingRule {
public:
    struct Step {
        QChar op;
        QString number; // as written; checked when the rule is applied
    };

    // Lines shorter than 2 characters or not starting with an operator are skipped.
    static PricingRule fromLines(const QStringList &lines);

    bool isEmpty() const { return m_steps.isEmpty(); }
    const QList<Step> &steps() const { return m_steps; }

    enum class Result {
        NotApplied, // no steps, or the purchase price is not digits only: leave the sale price alone
        Priced,     // the sale price is salePrice
        Failed,     // a step divides by zero, a number is unreadable or the value leaves the integer
                    // range: the sale price is cleared rather than left showing a stale figure
    };
    Result apply(const QString &purchasePrice, QString *salePrice) const;

private:
    QList<Step> m_steps;
};
