/*
 * Replays scripted replies to platform calls and keeps a trace of them for a test to check. A
 * dialog call goes through record() before it takes its reply, so an onShow callback can still
 * queue the answer for the very box it is told about. Hot keys and downloads run the other way,
 * into the caller's callbacks: fire() calls the handler, and download() parks a request until
 * release() passes it to complete(). makeFakePlatform() ties the set together.
 */
#include "support/fakeplatform.h"

#include <QSaveFile>
#include <QTimer>

// --- FakeDialogs

void FakeDialogs::record(Kind kind, const QString &title, const QString &text, bool cancelIsDefault) {
    // Appended before the callback runs, so count(), texts() and lastText() already include this
    // box inside onShow.
    shown.append({kind, title, text, cancelIsDefault});
    if (onShow)
        onShow(shown.last());
}

// Each answer serves one box: with answers holding just true and defaultAnswer false, the first
// question gets true and the second false.
bool FakeDialogs::nextAnswer() {
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

// The three file choosers share this queue, so paths must be queued in the order the choosers will
// open.
QString FakeDialogs::nextPath() {
    return paths.isEmpty() ? QString() : paths.dequeue();
}

int FakeDialogs::count(Kind kind) const {
    return int(std::count_if(shown.begin(), shown.end(), [kind](const Shown &s) { return s.kind == kind; }));
}

QStringList FakeDialogs::texts(Kind kind) const {
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

void FakeDialogs::information(QWidget *, const QString &text, const QString &title) {
    record(Information, title, text);
}

void FakeDialogs::error(QWidget *, const QString &text, const QString &title) {
    record(Error, title, text);
}

bool FakeDialogs::confirm(QWidget *, const QString &text) {
    record(Confirm, QStringLiteral("操作确认"), text);
    return nextAnswer();
}

bool FakeDialogs::confirmCancelDefault(QWidget *, const QString &text) {
    // The flag is only recorded. The reply still comes from the queue or defaultAnswer, and the
    // box counts as Confirm like a plain confirm().
    record(Confirm, QStringLiteral("操作确认"), text, true);
    return nextAnswer();
}

bool FakeDialogs::question(QWidget *, const QString &text, const QString &title) {
    record(Question, title, text);
    return nextAnswer();
}

QString FakeDialogs::openFile(QWidget *, const QString &title, const QString &folder, const QString &) {
    record(OpenFile, title, folder);
    return nextPath();
}

QString FakeDialogs::saveFile(QWidget *, const QString &title, const QString &folder, const QString &) {
    record(SaveFile, title, folder);
    return nextPath();
}

QString FakeDialogs::chooseFolder(QWidget *, const QString &title, const QString &folder) {
    record(ChooseFolder, title, folder);
    return nextPath();
}

std::optional<QColor> FakeDialogs::chooseColor(QWidget *, const QColor &initial) {
    record(ChooseColor, QString(), initial.name());
    // A queued std::nullopt also cancels, which lets a test cancel one chooser and pick a colour
    // in the next.
    return colors.isEmpty() ? std::nullopt : colors.dequeue();
}

// --- FakeShell

bool FakeShell::openUrl(const QString &address) {
    openedUrls << address;
    return succeed;
}

bool FakeShell::openFolder(const QString &path) {
    openedFolders << path;
    return succeed;
}

bool FakeShell::startProgram(const QString &programFolder, const QString &name,
                             const QStringList &arguments) {
    started.append({programFolder, name, arguments});
    return succeed;
}

QStringList FakeShell::startedNames() const {
    QStringList out;
    for (const Started &s : started)
        out << s.name;
    return out;
}

// --- FakeHotKeys

QList<bool> FakeHotKeys::registerKeys(const QList<Key> &keys) {
    // Results match keys by position. A refused key is not stored, so fire() returns false for its
    // id unless an earlier registration still holds it.
    QList<bool> results;
    for (const Key &k : keys) {
        const bool ok = registerSucceeds && !refusedKeys.contains(k.qtKey);
        if (ok)
            registered.insert(k.id, k);
        results.append(ok);
    }
    return results;
}

void FakeHotKeys::unregisterAll() {
    ++unregisterCalls;
    registered.clear();
}

bool FakeHotKeys::fire(int id) {
    if (!registered.contains(id) || !m_handler)
        return false;
    const Key k = registered.value(id);
    // Qt::Key_A to Qt::Key_Z have the character codes of the capitals, so the key converts
    // directly to its text. Modifiers must equal Shift exactly: Shift+A gives "A", Ctrl+Shift+A
    // gives "".
    const bool letter = k.qtKey >= Qt::Key_A && k.qtKey <= Qt::Key_Z;
    m_handler(id, letter && k.modifiers == Qt::ShiftModifier ? QString(QChar(k.qtKey)) : QString());
    return true;
}

bool FakeHotKeys::fireKey(int qtKey) {
    // The map runs in ascending id order, so the lowest id wins when two share a key. Returning
    // straight after fire() means the iterator is not used again if the handler changes the
    // registrations.
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
        if (it.value().qtKey == qtKey)
            return fire(it.key());
    return false;
}

QSet<int> FakeHotKeys::keys() const {
    QSet<int> out;
    for (const Key &k : registered)
        out.insert(k.qtKey);
    return out;
}

// --- FakeScreen

QImage FakeScreen::grab() {
    ++grabs;
    if (!image.isNull())
        return image;
    // A new QImage of a given size has uninitialised pixels, hence the fill.
    QImage white(screenSize, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

// --- FakeDownloader

void FakeDownloader::download(const QString &url, const QString &targetFile,
                              std::function<void(qint64, qint64)> progress,
                              std::function<void(bool, const QString &)> done) {
    requests.append({url, targetFile});
    m_pending.append({{url, targetFile}, std::move(progress), std::move(done)});
    if (hold)
        return;
    // The context object drops the timer if the fake is destroyed first. hold is tested again
    // because it may have been set since the request. One release() completes everything pending,
    // so later timers may find nothing left.
    QTimer::singleShot(0, &m_context, [this] {
        if (!hold)
            release();
    });
}

void FakeDownloader::cancelAll() {
    ++cancelCalls;
    m_pending.clear();
}

void FakeDownloader::release() {
    // The list is emptied before any callback runs, so a download started from done joins a new
    // list and waits for its own turn.
    const QList<Pending> now = std::exchange(m_pending, {});
    for (const Pending &p : now)
        complete(p);
}

void FakeDownloader::complete(const Pending &p) {
    const QString &url = p.request.url;
    QString error;
    // A scripted failure wins over a body for the same url.
    if (failures.contains(url)) {
        error = failures.value(url);
    } else if (!files.contains(url)) {
        error = QStringLiteral("HTTP 404: %1").arg(url);
    } else {
        const QByteArray body = files.value(url);
        if (p.progress) {
            // A 5-byte body reports 2 of 5, then 5 of 5, both before the target is written.
            p.progress(body.size() / 2, body.size());
            p.progress(body.size(), body.size());
        }
        // QSaveFile replaces the target only on commit(), so a failed write leaves an existing
        // file as it was. It is committed before done runs, so the callback can read it.
        QSaveFile out(p.request.target);
        if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
            error = QStringLiteral("cannot write %1").arg(p.request.target);
    }
    if (p.done)
        p.done(error.isEmpty(), error);
}

// --- FakeBrowserFactory

platform::BrowserView *FakeBrowserFactory::create(QWidget *parent) {
    auto *view = new platform::BrowserView(parent);
    // Held through QPointer, so an entry turns null once its view is deleted, for instance by its
    // parent.
    created.append(view);
    return view;
}

FakePlatform makeFakePlatform() {
    FakePlatform f;
    f.dialogs = std::make_shared<FakeDialogs>();
    f.shell = std::make_shared<FakeShell>();
    f.hotKeys = std::make_shared<FakeHotKeys>();
    f.screen = std::make_shared<FakeScreen>();
    f.clipboard = std::make_shared<FakeClipboard>();
    f.printers = std::make_shared<FakePrinters>();
    f.downloader = std::make_shared<FakeDownloader>();
    f.browsers = std::make_shared<FakeBrowserFactory>();
    // Bundle and typed pointers share the same objects, so a reply scripted through f.dialogs
    // reaches code that uses the bundle.
    f.bundle.dialogs = f.dialogs;
    f.bundle.shell = f.shell;
    f.bundle.hotKeys = f.hotKeys;
    f.bundle.screen = f.screen;
    f.bundle.clipboard = f.clipboard;
    f.bundle.printers = f.printers;
    f.bundle.downloader = f.downloader;
    f.bundle.browsers = f.browsers;
    return f;
}
