/*
 * Handles the seller circle's admin commands: it checks and stores a new ad with its picture, and
 * lists or removes ads and reports. runAdAdmin returns nullopt at once for a command that is not
 * its own, so the caller can go on, and otherwise makes sure the ad tables exist before a command
 * uses them. Refusals go to err with exit code 1; results go to out as a bare number or
 * tab-separated lines. addAd checks the other options before storePicture writes anything, so a
 * refused option leaves no picture in the store.
 */
#include "adadmin.h"

#include "adservice.h"
#include "adstore.h"
#include "store.h"

#include "storage/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString adAdminUsage() {
    return QStringLiteral(
        "  add-ad --category 1-15 --title T (--picture URL | --picture-file IMAGE) [--link URL]\n"
        "         [--price P] [--color RRGGBB] [--merchant N]   prints the ad number\n"
        "  list-ads                               number, merchant, category, shown, clicked, reports, "
        "title\n"
        "  remove-ad --id N\n"
        "  list-reports\n");
}

namespace {

// Returns the exit code so that a caller can report and leave in one statement.
int fail(QTextStream &err, const QString &message) {
    err << message << '\n';
    return 1;
}

// Control characters, tabs and line ends among them, and braces are refused; an empty text passes,
// so callers that need text must test for that themselves.
bool oneLine(const QString &t) {
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c == u'}' || c == u'{')
            return false;
    }
    return true;
}

// By its first bytes: the service links no image library.
bool looksLikePicture(const QByteArray &data, const QString &suffix) {
    // The suffix must already be in lower case, and the content must agree with it: a GIF named
    // .png is refused. Of the JPEG suffixes only jpg is accepted, and empty data fails all three
    // tests.
    if (suffix == QLatin1String("png"))
        return data.startsWith("\x89PNG\r\n\x1a\n");
    if (suffix == QLatin1String("gif"))
        return data.startsWith("GIF87a") || data.startsWith("GIF89a");
    return suffix == QLatin1String("jpg") && data.startsWith("\xFF\xD8\xFF");
}

// Pictures kept in the database are served by the service itself under /circle/.
QString storePicture(Store &store, const QString &file, QTextStream &err) {
    QFile f(file);
    // An unreadable file becomes empty data, which fails the picture check below, so one message
    // covers both cases.
    const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (!looksLikePicture(data, suffix)) {
        err << "the picture must be a readable png, jpg or gif file\n";
        return {};
    }
    const QString name = QStringLiteral("ad%1.%2").arg(Store::now()).arg(suffix);
    QString unique = name;
    // A name is free when its blob is empty, which works because a stored picture has passed the
    // check above and so has content. If the plain name is taken, _1, _2 and so on are tried.
    for (int i = 1; !store.blob(AdService::pictureBlobName(unique)).isEmpty(); ++i)
        unique = QStringLiteral("ad%1_%2.%3").arg(Store::now()).arg(i).arg(suffix);
    if (!store.setBlob(AdService::pictureBlobName(unique), data)) {
        err << store.lastError() << '\n';
        return {};
    }
    return QStringLiteral("/circle/") + unique;
}

int addAd(Store &store, AdStore &ads, const QHash<QString, QString> &o, QTextStream &out, QTextStream &err) {
    CircleAd ad;
    bool ok = false;
    // A missing --category is an empty text, which leaves ok false and is refused below; ok must
    // not be reused before that test.
    ad.category = o.value(QStringLiteral("--category")).toInt(&ok);
    ad.txt = o.value(QStringLiteral("--title"));
    ad.url = o.value(QStringLiteral("--link"), QStringLiteral("http://"));
    ad.mon = o.value(QStringLiteral("--price"), QStringLiteral("☆"));
    ad.merchant = o.value(QStringLiteral("--merchant"), QStringLiteral("0")).toLongLong();
    const QString colour = o.value(QStringLiteral("--color"), QStringLiteral("000000"));
    static const QRegularExpression kColour(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!ok || ad.category < 1 || ad.category > 15)
        return fail(err, QStringLiteral("--category is a number from 1 to 15"));
    // The limits count bytes after conversion, not characters: 30 characters of two bytes each
    // fill a title.
    if (ad.txt.isEmpty() || ansi::fromUnicode(ad.txt).size() > 60 || !oneLine(ad.txt) || !oneLine(ad.mon) ||
        !oneLine(ad.url) || ansi::fromUnicode(ad.mon).size() > 6)
        return fail(err,
                    QStringLiteral("needs a one-line --title of at most 60 bytes and a price of at most 6"));
    if (!kColour.match(colour).hasMatch())
        return fail(err, QStringLiteral("--color is six hexadecimal digits"));
    // 0, the default, means that no merchant is named and is not looked up.
    if (ad.merchant != 0 && !store.merchant(ad.merchant))
        return fail(err, QStringLiteral("unknown merchant"));
    // The colour is stored in one form whatever was typed: ff8800 becomes -#FF8800.
    ad.clr = QStringLiteral("-#") + colour.toUpper();
    if (o.contains(QStringLiteral("--picture-file"))) {
        ad.img = storePicture(store, o.value(QStringLiteral("--picture-file")), err);
        // storePicture has already written its reason to err, so only the exit code is left to
        // return.
        if (ad.img.isEmpty())
            return 1;
    } else {
        ad.img = o.value(QStringLiteral("--picture"));
        if (!ad.img.startsWith(QLatin1String("http://")) && !ad.img.startsWith(QLatin1String("https://")))
            return fail(err, QStringLiteral("--picture needs an http address, or give --picture-file"));
        if (!oneLine(ad.img))
            return fail(err, QStringLiteral("the picture address may not hold braces"));
    }
    const qint64 id = ads.publish(ad);
    // An id of 0 is the store's sign of failure.
    if (!id)
        return fail(err, QStringLiteral("the ad could not be stored: ") + store.lastError());
    out << id << '\n';
    return 0;
}

} // namespace

std::optional<int> runAdAdmin(Store &store, const QString &command, const QHash<QString, QString> &options,
                              QTextStream &out, QTextStream &err) {
    static const QStringList kCommands = {QStringLiteral("add-ad"), QStringLiteral("list-ads"),
                                          QStringLiteral("remove-ad"), QStringLiteral("list-reports")};
    // A name added to this list also needs a branch of its own below, because whatever reaches the
    // end of the function is run as list-reports.
    if (!kCommands.contains(command))
        return std::nullopt;
    AdStore ads(store);
    QString error;
    if (!ads.ensureSchema(&error))
        return fail(err, error);
    if (command == QLatin1String("add-ad"))
        return addAd(store, ads, options, out, err);
    if (command == QLatin1String("list-ads")) {
        for (const CircleAd &a : ads.list())
            out << a.id << '\t' << a.merchant << '\t' << a.category << '\t' << a.shown << '\t' << a.clicked
                << '\t' << a.reports << '\t' << a.txt << '\t' << a.img << '\t' << a.url << '\n';
        return 0;
    }
    if (command == QLatin1String("remove-ad")) {
        bool ok = false;
        const qint64 id = options.value(QStringLiteral("--id")).toLongLong(&ok);
        // A missing or non-numeric --id leaves ok false, so remove is not called and the same
        // message appears as for an unknown number.
        return ok && ads.remove(id) ? 0 : fail(err, QStringLiteral("no ad with that number"));
    }
    for (const CircleReport &r : ads.reports())
        out << r.ad << '\t' << r.reporter << '\t' << r.received << '\t' << r.text << '\n';
    return 0;
}
