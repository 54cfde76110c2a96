#pragma once
// The seller circle's ads in the service database: one ad per publishing merchant (house ads added by
// the administrator belong to merchant 0 and may be many), how often each was shown and clicked, and
// the reports against it, one per reporter and ad.

#include <QList>
#include <QString>
#include <optional>

class Store;

struct CircleAd {
    qint64 id = 0;
    qint64 merchant = 0;
    int category = 0;
    QString img;
    QString url;
    QString txt;
    QString mon;
    QString clr;
    qint64 shown = 0;
    qint64 clicked = 0;
    qint64 reports = 0;
};

struct CircleReport {
    qint64 ad = 0;
    QString reporter;
    qint64 received = 0;
    QString text;
};

class AdStore {
public:
    // Reports from this many different reporters keep an ad out of the lists until an administrator
    // removes it or its owner publishes again.
    static constexpr int kReportsToHide = 3;
    // Ad numbers travel as six digits.
    static constexpr qint64 kMaxId = 999999;

    explicit AdStore(Store &store);

    bool ensureSchema(QString *error);

    // The first listed ad of the category (0: every category) whose number is above after, wrapping
    // round to the lowest; a category without ads falls back to every category.
    std::optional<CircleAd> next(int category, qint64 after) const;
    std::optional<CircleAd> ad(qint64 id) const;
    std::optional<CircleAd> adOf(qint64 merchant) const;
    QList<CircleAd> list() const;

    // A merchant's new ad replaces the one he had (its counts start again); merchant 0 always adds.
    // Returns the ad's number, 0 on failure.
    qint64 publish(const CircleAd &ad);
    bool remove(qint64 id);
    bool countShown(qint64 id);
    // Counts a click once a day per source address; false when not counted.
    bool countClick(qint64 id, const QString &source);
    // False when the ad is unknown or this reporter reported it already.
    bool addReport(qint64 id, const QString &reporter, const QString &text);
    QList<CircleReport> reports() const;

private:
    QList<CircleAd> select(const QString &where, const QVariantList &values) const;
    bool exec(const QString &sql, const QVariantList &values) const;

    Store &m_store;
};
