/*
 * Turns operator lines into an ordered list of steps and runs a purchase price through them to
 * produce a sale price. fromLines checks the operator but keeps the number as text, so a bad
 * number surfaces as Failed when apply reaches it. NotApplied leaves the caller's sale price as it
 * was.
 */
#include "shop/pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>

PricingRule PricingRule::fromLines(const QStringList &lines) {
    PricingRule rule;
    for (const QString &line : lines) {
        if (line.size() < 2 || !QStringLiteral("+-*/").contains(line.at(0)))
            continue;
        rule.m_steps.append({line.at(0), line.mid(1)});
    }
    return rule;
}

PricingRule::Result PricingRule::apply(const QString &purchasePrice, QString *salePrice) const {
    if (m_steps.isEmpty() || purchasePrice.isEmpty() ||
        !std::all_of(purchasePrice.begin(), purchasePrice.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Result::NotApplied;
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    bool ok = false;
    double v = purchasePrice.toDouble(&ok);
    if (!ok || v > hi) {
        salePrice->clear();
        return Result::Failed;
    }
    for (const Step &step : m_steps) {
        const double n = step.number.trimmed().toDouble(&ok);
        if (!ok || (step.op == u'/' && n == 0)) {
            salePrice->clear();
            return Result::Failed;
        }
        switch (step.op.unicode()) {
        case u'+':
            v = v + n;
            break;
        case u'-':
            v = v - n;
            break;
        case u'*':
            v = v * n;
            break;
        default:
            v = v / n;
            break;
        }
        v = std::trunc(v);
        // Tested after each step, so an intermediate overflow fails even if a later step would
        // bring the value back. With steps *1.5 and +2, a price of 15 becomes 22.5, is cut to 22
        // and ends as 24.
        if (!std::isfinite(v) || v < lo || v > hi) {
            salePrice->clear();
            return Result::Failed;
        }
    }
    *salePrice = QString::number(qint64(v));
    return Result::Priced;
}
