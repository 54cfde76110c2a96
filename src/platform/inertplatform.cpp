#include "platform/platform.h"

namespace platform {
namespace {

class InertDialogs : public Dialogs {
public:
    void information(QWidget *, const QString &, const QString &) override {}
    void error(QWidget *, const QString &, const QString &) override {}
    bool confirm(QWidget *, const QString &) override { return false; }
    bool question(QWidget *, const QString &, const QString &) override { return false; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<QColor> chooseColor(QWidget *, const QColor &) override { return std::nullopt; }
};

class InertShell : public Shell {
public:
    bool openUrl(const QString &) override { return false; }
    bool openFolder(const QString &) override { return false; }
    bool startProgram(const QString &, const QString &, const QStringList &) override { return false; }
};

class InertHotKeys : public HotKeys {
public:
    bool available() const override { return false; }
    QList<bool> registerKeys(const QList<Key> &keys) override { return QList<bool>(keys.size(), false); }
    void unregisterKey(int) override {}
    void unregisterAll() override {}
    void setHandler(Handler) override {}
    void synthesize(const QList<KeyStep> &) override {}
};

// The size a desktop of the supported kind has, so that layouts and warnings behave as on one.
class InertScreen : public Screen {
public:
    QSize size() const override { return {1920, 1080}; }
    QImage grab() override { return {}; }
};

class InertClipboard : public Clipboard {
public:
    QString text() const override { return {}; }
    void setText(const QString &) override {}
    QImage image() const override { return {}; }
    void setImage(const QImage &) override {}
};

class InertPrinters : public Printers {
public:
    QStringList names() const override { return {}; }
};

class InertDownloader : public Downloader {
public:
    void download(const QString &, const QString &, std::function<void(qint64, qint64)>,
                  std::function<void(bool, const QString &)> done) override {
        if (done)
            done(false, QStringLiteral("无法下载：没有可用的网络下载服务。"));
    }
    void cancelAll() override {}
};

class InertBrowsers : public BrowserFactory {
public:
    BrowserView *create(QWidget *) override { return nullptr; }
};

template <typename Service, typename Inert> void fill(std::shared_ptr<Service> &slot) {
    if (!slot)
        slot = std::make_shared<Inert>();
}

} // namespace

Platform Platform::withDefaults() const {
    Platform filled = *this;
    fill<Dialogs, InertDialogs>(filled.dialogs);
    fill<Shell, InertShell>(filled.shell);
    fill<HotKeys, InertHotKeys>(filled.hotKeys);
    fill<Screen, InertScreen>(filled.screen);
    fill<Clipboard, InertClipboard>(filled.clipboard);
    fill<Printers, InertPrinters>(filled.printers);
    fill<Downloader, InertDownloader>(filled.downloader);
    fill<BrowserFactory, InertBrowsers>(filled.browsers);
    return filled;
}

} // namespace platform
