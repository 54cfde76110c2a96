/*
 * Runs one administration command against the service's database and returns its exit code: 0 for
 * success, 1 for a refused or failed command, 2 with the usage text when the command is absent or
 * unknown. The raw words are first sorted into positional words, options and flags, then the store
 * is opened and its tables are checked and upgraded, except for init, which creates them. A
 * context then carries the store, arguments and streams to the handlers, which check their input
 * before they write. Commands not recognised here are offered to the seller circle's handler last.
 */
#include "admin.h"

#include "adadmin.h"
#include "heartbeat.h"
#include "store.h"
#include "updatepublisher.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

// Commands handled by runAdAdmin describe themselves in adAdminUsage, so only those handled in
// this file need a line here.
QString adminUsage() {
    return QStringLiteral(
               "shopservice admin <command> [--db FILE | --config FILE] [options]\n"
               "  init                                   create the database and its key file\n"
               "  add-merchant --name SHOP [--certified] prints the new merchant number\n"
               "  add-account --merchant N --account A (--password P | --password-stdin) [--rights 3331]\n"
               "  freeze --merchant N --account A        unfreeze --merchant N --account A\n"
               "  add-category --merchant N --name NAME  prints the category number\n"
               "  set-certified --merchant N on|off\n"
               "  set-house-ad --merchant N --slot 1|2|3 --text TEXT\n"
               "  set-cloud-sets --merchant N --sets a,b,c,d\n"
               "  set-banner (--file IMAGE | --url ADDRESS | --none)\n"
               "  set-update --info TEXT                 update information for the login notice ('0' = "
               "none)\n"
               "  publish-update --folder RELEASE [--files DIR] [--follow-version]\n"
               "                                         publish RELEASE/release.txt and its packages\n"
               "  set-min-version N                      clients below this version are told to upgrade\n"
               "  maintenance on|off\n"
               "  list-certifications\n"
               "  rejected-lines                         change lines left out of uploads, per merchant\n"
               "  status                                 live instances, sessions, uploads in flight, "
               "database size\n") +
           adAdminUsage();
}

namespace {

// Sorts the words by form, so options may stand anywhere: "set-certified --merchant 7 on" gives
// the positional words set-certified and on, and the option --merchant with value 7. The first
// positional word is the command.
struct Args {
    QStringList positional;
    QHash<QString, QString> options;
    QStringList flags;

    explicit Args(const QStringList &args) {
        // A flag must be listed here, or it would be taken for an option and swallow the next word
        // as its value.
        static const QStringList kFlags = {QStringLiteral("--certified"), QStringLiteral("--password-stdin"),
                                           QStringLiteral("--none"), QStringLiteral("--follow-version")};
        for (int i = 0; i < args.size(); ++i) {
            if (kFlags.contains(args[i]))
                flags << args[i];
            else if (args[i].startsWith(QLatin1String("--")) && i + 1 < args.size())
                options.insert(args[i], args[i + 1]), ++i;
            else
                positional << args[i];
        }
    }
    // A missing option reads as an empty string, so callers cannot tell it from one given an empty
    // value.
    QString value(const char *name) const { return options.value(QLatin1String(name)); }
    bool has(const char *name) const { return flags.contains(QLatin1String(name)); }
};

// Control characters count whatever the second argument holds, so a call with an empty set still
// checks that the text is a single line without tabs.
bool hasAny(const QString &text, const QString &chars) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || chars.contains(c))
            return true;
    }
    return false;
}

// Names travel inside records separated by these characters; keep them out.
const QString kSeparators = QStringLiteral("|}{-&,~*:?/");

// Holds references only, so it must not outlive the locals of runAdmin that it points to.
struct Context {
    Store &store;
    const Args &args;
    QTextStream &out;
    QTextStream &err;
    QTextStream &in;

    // Returns the exit code 1, so a handler can report and leave in one statement.
    int fail(const QString &message) {
        err << message << '\n';
        return 1;
    }
    // Zero stands for a missing option, a value that is no number and a merchant the store does
    // not know, so callers need just one test.
    qint64 merchant() {
        bool ok = false;
        const qint64 n = args.value("--merchant").toLongLong(&ok);
        return ok && store.merchant(n) ? n : 0;
    }
    // Reads the word after the command and refuses anything but the exact lower-case on or off, a
    // missing word included. The callback gets true for on and returns whether the store accepted
    // the change.
    int onOff(const std::function<bool(bool)> &apply) {
        const QString v = args.positional.value(1);
        if (v != QLatin1String("on") && v != QLatin1String("off"))
            return fail(QStringLiteral("say on or off"));
        return apply(v == QLatin1String("on")) ? 0 : fail(store.lastError());
    }
};

int addAccount(Context &c) {
    const qint64 m = c.merchant();
    const QString account = c.args.value("--account");
    // Read from the options directly, because value() has no way to supply a default.
    const QString rights = c.args.options.value(QStringLiteral("--rights"), QStringLiteral("3331"));
    QString password = c.args.value("--password");
    // The line from standard input replaces a password given with --password. This way the
    // password need not appear on the command line.
    if (c.args.has("--password-stdin"))
        password = c.in.readLine();
    if (!m)
        return c.fail(QStringLiteral("unknown merchant"));
    // A blank is refused here in addition to the separators, though category names may contain
    // one.
    if (account.isEmpty() || account.size() > 32 || hasAny(account, kSeparators + QLatin1Char(' ')))
        return c.fail(
            QStringLiteral("the account name must be 1-32 characters without separators or blanks"));
    if (password.isEmpty())
        return c.fail(QStringLiteral("a password is required"));
    // Checked as text, not as a number, so leading zeros survive: 0031 is accepted, while 331 and
    // 33a1 are refused.
    if (rights.size() != 4 ||
        !std::all_of(rights.begin(), rights.end(), [](QChar ch) { return ch.isDigit(); }))
        return c.fail(QStringLiteral("rights are four digits: products, orders, suppliers, stock"));
    // Asked beforehand so that a duplicate gets a plain message instead of the store's own error.
    if (c.store.account(m, account))
        return c.fail(QStringLiteral("the account exists already"));
    // Only the CRC text of the password is kept (sealed): the login proof and the key exchange are built
    // on it, so the service cannot do with less.
    if (!c.store.addAccount(m, account, CrcText(ansi::fromUnicode(password)), rights))
        return c.fail(c.store.lastError());
    return 0;
}

// The choices are tried in a fixed order: --none wins over --url, and --url over --file.
int setBanner(Context &c) {
    // Removing the banner takes two writes, an empty image and the address "0". If the first
    // fails, the second is not tried and the store's error is shown.
    if (c.args.has("--none"))
        return c.store.setBlob(QStringLiteral("banner"), {}) &&
                       c.store.setMeta(QStringLiteral("banner_url"), QStringLiteral("0"))
                   ? 0
                   : c.fail(c.store.lastError());
    if (!c.args.value("--url").isEmpty()) {
        const QString url = c.args.value("--url");
        // Control characters are refused along with the '|', so the address stays on one line.
        if (hasAny(url, QStringLiteral("|")))
            return c.fail(QStringLiteral("the address may not hold '|'"));
        return c.store.setBlob(QStringLiteral("banner"), {}) &&
                       c.store.setMeta(QStringLiteral("banner_url"), url)
                   ? 0
                   : c.fail(c.store.lastError());
    }
    // With none of the three options given, the file name is empty, the open fails and the command
    // ends here with an error.
    QFile f(c.args.value("--file"));
    if (!f.open(QIODevice::ReadOnly))
        return c.fail(QStringLiteral("cannot read %1").arg(f.fileName()));
    const QByteArray image = f.readAll();
    if (image.isEmpty())
        return c.fail(QStringLiteral("the image is empty"));
    return c.store.setBlob(QStringLiteral("banner"), image) ? 0 : c.fail(c.store.lastError());
}

int listCertifications(Context &c) {
    // One request per line with tabs between the fields, which suits scripts as well as reading.
    for (const CertificationRequest &r : c.store.certificationRequests())
        c.out << r.merchant << '\t' << r.received << '\t' << r.source << '\t' << r.page << '\n';
    return 0;
}

int listRejectedLines(Context &c) {
    // merchant, how many, when the last one came, the last one as it arrived.
    for (const RejectedLines &r : c.store.rejectedLines())
        c.out << r.merchant << '\t' << r.count << '\t' << r.lastSeen << '\t' << r.lastLine << '\n';
    return 0;
}

int publishUpdate(Context &c, const ServiceSettings &settings) {
    const QString release = c.args.value("--folder");
    QString files = c.args.value("--files");
    if (release.isEmpty())
        return c.fail(QStringLiteral("--folder names the release folder"));
    // The default is a folder next to the database: for /srv/shop/main.db the packages go to
    // /srv/shop/updates.
    if (files.isEmpty())
        files = QFileInfo(settings.database).absolutePath() + QStringLiteral("/updates");
    UpdatePublisher::Published published;
    QString error;
    if (!UpdatePublisher::publish(c.store, release, files, settings.effectivePublicBase(),
                                  c.args.has("--follow-version"), &published, &error))
        return c.fail(error);
    c.out << published.info << '\n';
    return 0;
}

} // namespace

int runAdmin(const ServiceSettings &settings, const QStringList &rawArgs, QTextStream &out, QTextStream &err,
             QTextStream &in) {
    const Args args(rawArgs);
    const QString command = args.positional.value(0);
    // Decided before the store is opened, so a call without a command prints the usage and leaves
    // the database alone.
    if (command.isEmpty()) {
        err << adminUsage();
        return 2;
    }
    Store store;
    QString error;
    // The second argument is true for init alone; the other commands open the store with false.
    if (!store.open(settings, command == QLatin1String("init"), &error)) {
        err << error << '\n';
        return 1;
    }
    if (command == QLatin1String("init")) {
        if (!store.createSchema(&error)) {
            err << error << '\n';
            return 1;
        }
        return 0;
    }
    // Tables must exist before they can be upgraded, so this test comes first and points to init.
    if (!store.hasSchema()) {
        err << "the database has no tables yet; run \"shopservice admin init\" first\n";
        return 1;
    }
    // Runs ahead of all the commands below, so they work on upgraded tables, and a failed upgrade
    // stops the command before it starts.
    if (!store.upgradeSchema(&error)) {
        err << error << '\n';
        return 1;
    }
    Context c{store, args, out, err, in};
    const QString text = args.value("--text");
    const QString name = args.value("--name");

    if (command == QLatin1String("add-merchant")) {
        // Only control characters are refused in a shop name, whereas a category name must also be
        // free of the separators.
        if (name.isEmpty() || hasAny(name, QString()))
            return c.fail(QStringLiteral("a shop name is required"));
        // The store returns the new number, with 0 meaning failure, so standard output carries a
        // number only when the merchant was added.
        const qint64 n = store.addMerchant(name, args.has("--certified"));
        if (!n)
            return c.fail(store.lastError());
        out << n << '\n';
        return 0;
    }
    if (command == QLatin1String("add-account"))
        return addAccount(c);
    // Both commands share one call, and the comparison in its last argument turns freeze into true
    // and unfreeze into false.
    if (command == QLatin1String("freeze") || command == QLatin1String("unfreeze")) {
        const qint64 m = c.merchant();
        if (!m || !store.setFrozen(m, args.value("--account"), command == QLatin1String("freeze")))
            return c.fail(QStringLiteral("unknown merchant or account"));
        return 0;
    }
    if (command == QLatin1String("add-category")) {
        const qint64 m = c.merchant();
        if (!m)
            return c.fail(QStringLiteral("unknown merchant"));
        if (name.isEmpty() || hasAny(name, kSeparators))
            return c.fail(QStringLiteral("a category name without separators is required"));
        const int n = store.addCategory(m, name);
        if (!n)
            return c.fail(store.lastError());
        out << n << '\n';
        return 0;
    }
    if (command == QLatin1String("set-certified")) {
        const qint64 m = c.merchant();
        if (!m)
            return c.fail(QStringLiteral("unknown merchant"));
        return c.onOff([&](bool on) { return store.setCertified(m, on); });
    }
    if (command == QLatin1String("set-house-ad")) {
        const qint64 m = c.merchant();
        // A missing or non-numeric slot converts to 0, which the range test below refuses.
        const int slot = args.value("--slot").toInt();
        if (!m || slot < 1 || slot > 3 || text.isEmpty() || hasAny(text, QString()))
            return c.fail(QStringLiteral("needs a known merchant, --slot 1-3 and a one-line --text"));
        return store.setHouseAd(m, slot, text) ? 0 : c.fail(store.lastError());
    }
    if (command == QLatin1String("set-cloud-sets")) {
        const qint64 m = c.merchant();
        const QString sets = args.value("--sets");
        // Accepts single digits or lower-case letters joined by commas: "a,b,3" passes, while
        // "ab", "A" and "a," do not.
        static const QRegularExpression kSets(QStringLiteral("^[0-9a-z](,[0-9a-z])*$"));
        if (!m || !kSets.match(sets).hasMatch())
            return c.fail(
                QStringLiteral("needs a known merchant and --sets of one-character names like a,b,c,d"));
        return store.setCloudSets(m, sets) ? 0 : c.fail(store.lastError());
    }
    if (command == QLatin1String("set-banner"))
        return setBanner(c);
    if (command == QLatin1String("set-update")) {
        const QString info = args.value("--info");
        // The text "0" passes this test, as it is the way to say that there is no update.
        if (info.isEmpty() || hasAny(info, QString()))
            return c.fail(QStringLiteral("--info needs one line of text"));
        return store.setMeta(QStringLiteral("update_info"), info) ? 0 : c.fail(store.lastError());
    }
    if (command == QLatin1String("publish-update"))
        return publishUpdate(c, settings);
    if (command == QLatin1String("set-min-version")) {
        bool ok = false;
        // The conversion flag is needed because 0 is a valid version: without it a missing or
        // misspelt number would be stored as 0.
        const int v = args.positional.value(1).toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return c.fail(QStringLiteral("the version is a number 0-255"));
        return store.setMeta(QStringLiteral("min_version"), QString::number(v)) ? 0
                                                                                : c.fail(store.lastError());
    }
    if (command == QLatin1String("maintenance"))
        return c.onOff([&](bool on) {
            // The state is kept as the text "1" or "0", and onOff reports the store's error if the
            // write fails.
            return store.setMeta(QStringLiteral("maintenance"),
                                 on ? QStringLiteral("1") : QStringLiteral("0"));
        });
    if (command == QLatin1String("list-certifications"))
        return listCertifications(c);
    if (command == QLatin1String("rejected-lines"))
        return listRejectedLines(c);
    if (command == QLatin1String("status"))
        return Heartbeat::printStatus(store, settings.database, out, err);
    // An empty result means that the command is not one of the seller circle's either, and only
    // then does the usage text follow. An exit code of 0 is still a result, so the test is for
    // presence and not for the value.
    if (const auto rc = runAdAdmin(store, command, args.options, out, err))
        return *rc;
    err << adminUsage();
    return 2;
}
