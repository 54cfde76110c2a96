/*
 * Keeps ads, reports and clicks in three tables of the Store's database, reached through its named
 * connection. Reads of ads go through select(), which pairs kColumns with fromRow(), and most
 * writes go through exec(). Primary keys enforce one report per reporter and one click per source
 * and day, so a refused insert is an ordinary outcome. ensureSchema() must have succeeded before
 * the other methods can work.
 */
#include "adstore.h"

#include "store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// fromRow() reads these by position, so the order here and the indexes there must change together.
// The report count is computed on each read, and the "a." prefix relies on the alias that select()
// gives the table.
const QString kColumns =
    QStringLiteral("a.id, a.merchant, a.category, a.img, a.url, a.txt, a.mon, a.clr, a.shown, a.clicked,"
                   " (SELECT COUNT(*) FROM circle_reports r WHERE r.ad = a.id)");

CircleAd fromRow(const QSqlQuery &q) {
    CircleAd ad;
    ad.id = q.value(0).toLongLong();
    ad.merchant = q.value(1).toLongLong();
    ad.category = q.value(2).toInt();
    ad.img = q.value(3).toString();
    ad.url = q.value(4).toString();
    ad.txt = q.value(5).toString();
    ad.mon = q.value(6).toString();
    ad.clr = q.value(7).toString();
    ad.shown = q.value(8).toLongLong();
    ad.clicked = q.value(9).toLongLong();
    ad.reports = q.value(10).toLongLong();
    return ad;
}

} // namespace

AdStore::AdStore(Store &store) : m_store(store) {}

// Can be run at every start, as existing tables are left alone; for the same reason a column added
// here does not reach a table that already exists. It stops at the first failure and writes the
// reason to error, which must not be null.
bool AdStore::ensureSchema(QString *error) {
    const QStringList ddl = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS circle_ads (id BIGINT PRIMARY KEY, merchant BIGINT NOT NULL,"
            " category INTEGER NOT NULL, img TEXT NOT NULL, url TEXT NOT NULL, txt TEXT NOT NULL,"
            " mon TEXT NOT NULL, clr TEXT NOT NULL, shown BIGINT NOT NULL DEFAULT 0,"
            " clicked BIGINT NOT NULL DEFAULT 0, created BIGINT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS circle_reports (ad BIGINT NOT NULL, reporter TEXT NOT NULL,"
            " received BIGINT NOT NULL, text TEXT NOT NULL, PRIMARY KEY (ad, reporter))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS circle_clicks (ad BIGINT NOT NULL, source TEXT NOT NULL,"
                       " day BIGINT NOT NULL, PRIMARY KEY (ad, source, day))"),
    };
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    for (const QString &sql : ddl) {
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Values are bound in the order of the question marks. False covers a broken statement as well as
// a key conflict, while true does not mean that a row was changed.
bool AdStore::exec(const QString &sql, const QVariantList &values) const {
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// The where text becomes part of the SQL, so outside data belongs in values. A failed query gives
// an empty list, which callers cannot tell from no match.
QList<CircleAd> AdStore::select(const QString &where, const QVariantList &values) const {
    QList<CircleAd> out;
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (!q.prepare(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM circle_ads a ") + where))
        return out;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec()) {
        while (q.next())
            out.append(fromRow(q));
    }
    return out;
}

std::optional<CircleAd> AdStore::next(int category, qint64 after) const {
    // Ads with three or more reports are left out here, while ad(), adOf() and list() still return
    // them.
    const QString listed =
        QStringLiteral("(SELECT COUNT(*) FROM circle_reports r WHERE r.ad = a.id) < %1").arg(kReportsToHide);
    QList<CircleAd> ads;
    if (category > 0)
        ads = select(QStringLiteral("WHERE a.category = ? AND ") + listed + QStringLiteral(" ORDER BY a.id"),
                     {category});
    // Also reached when the category has ads but all of them are hidden by reports.
    if (ads.isEmpty())
        ads = select(QStringLiteral("WHERE ") + listed + QStringLiteral(" ORDER BY a.id"), {});
    if (ads.isEmpty())
        return std::nullopt;
    // With ads 3, 8 and 12, after 8 gives 12 and after 12 wraps round to 3. The number in after
    // need not exist any more: after 9 also gives 12.
    for (const CircleAd &ad : ads) {
        if (ad.id > after)
            return ad;
    }
    return ads.first();
}

std::optional<CircleAd> AdStore::ad(qint64 id) const {
    const auto found = select(QStringLiteral("WHERE a.id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional<CircleAd>(found.first());
}

// The highest number wins should a merchant have more than one ad.
std::optional<CircleAd> AdStore::adOf(qint64 merchant) const {
    const auto found = select(QStringLiteral("WHERE a.merchant = ? ORDER BY a.id DESC"), {merchant});
    return found.isEmpty() ? std::nullopt : std::optional<CircleAd>(found.first());
}

QList<CircleAd> AdStore::list() const {
    return select(QStringLiteral("ORDER BY a.id"), {});
}

qint64 AdStore::publish(const CircleAd &ad) {
    if (ad.merchant != 0) {
        // The old ad goes before the highest number is looked up, so its number may be given out
        // again: with ads 4 and 7, replacing 7 creates 5, but replacing the only ad, 1, creates 1
        // again.
        if (const auto old = adOf(ad.merchant))
            remove(old->id);
    }
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (!q.exec(QStringLiteral("SELECT MAX(id) FROM circle_ads")))
        return 0;
    // MAX over an empty table yields one row holding null, hence the null test; numbering then
    // begins at 1.
    const qint64 id = q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() + 1 : 1;
    if (id > kMaxId)
        return 0;
    const bool ok = exec(
        QStringLiteral("INSERT INTO circle_ads (id, merchant, category, img, url, txt, mon, clr, created)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, ad.merchant, ad.category, ad.img, ad.url, ad.txt, ad.mon, ad.clr, Store::now()});
    return ok ? id : 0;
}

bool AdStore::remove(qint64 id) {
    // Deleting no rows counts as success in SQL, so an unknown number has to be caught here to
    // return false.
    if (!ad(id))
        return false;
    // Reports and clicks must go too, because a later ad may receive the same number and would
    // inherit them. The ad's own row goes last: if an earlier step fails, the ad is still found
    // and the removal can be repeated.
    return exec(QStringLiteral("DELETE FROM circle_reports WHERE ad = ?"), {id}) &&
           exec(QStringLiteral("DELETE FROM circle_clicks WHERE ad = ?"), {id}) &&
           exec(QStringLiteral("DELETE FROM circle_ads WHERE id = ?"), {id});
}

// The addition is done inside the database, so no count read earlier is written back. An unknown
// number changes nothing and still returns true.
bool AdStore::countShown(qint64 id) {
    return exec(QStringLiteral("UPDATE circle_ads SET shown = shown + 1 WHERE id = ?"), {id});
}

bool AdStore::countClick(qint64 id, const QString &source) {
    // The click table has no foreign key, so without this test clicks on unknown numbers would
    // leave rows behind.
    if (!ad(id))
        return false;
    // Whole days since the start of the clock: 172799 seconds is day 1 and 172800 is day 2. The
    // limit therefore ends at a day boundary, not 24 hours after the click.
    const qint64 day = Store::now() / 86400;
    // The key refuses a second click of the same source on the same day.
    if (!exec(QStringLiteral("INSERT INTO circle_clicks (ad, source, day) VALUES (?, ?, ?)"),
              {id, source, day}))
        return false;
    return exec(QStringLiteral("UPDATE circle_ads SET clicked = clicked + 1 WHERE id = ?"), {id});
}

bool AdStore::addReport(qint64 id, const QString &reporter, const QString &text) {
    // As with clicks, the table itself would accept a report on an ad that does not exist.
    if (!ad(id))
        return false;
    return exec(
        QStringLiteral("INSERT INTO circle_reports (ad, reporter, received, text) VALUES (?, ?, ?, ?)"),
        {id, reporter, Store::now(), text});
}

QList<CircleReport> AdStore::reports() const {
    QList<CircleReport> out;
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (q.exec(QStringLiteral(
            "SELECT ad, reporter, received, text FROM circle_reports ORDER BY ad, received"))) {
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                        q.value(3).toString()});
    }
    return out;
}
