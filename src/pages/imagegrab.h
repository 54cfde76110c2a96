#pragma once
// Quick browse's image grabbing without widgets: the address typed, the grab page of a shown page's
// pictures, the shop marker that offers certification, and what a click on the grab page does — save a
// picture into the open product's folder (downloaded, kept only when it decodes as an image) or ask for
// certification.

#include "platform/platform.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace grab {

// Lower case, "http://" put in front when it does not begin with "http".
QString browseAddress(const QString &typed);
// Each distinct address once, in document order; empty ones left out.
QStringList distinctSources(const QStringList &sources);
// "[Quillmart:<merchant>]" on some line, or "[tarnwick:<merchant>]" on some lower-cased line.
bool hasShopMarker(const QString &html, const QString &merchant);
// The page written into the browser; certificationAddress empty: no certification link.
QString grabPage(const QStringList &images, const QString &certificationAddress);
// item number + short stamp + the address's last four characters; characters that could leave the
// folder or are not allowed in a name become "_".
QString savedFileName(const QString &itemNo, const QString &stamp, const QString &address);

} // namespace grab

class ImageGrabber : public QObject {
    Q_OBJECT
public:
    // What the window knows about the rest of the program, read at each use.
    struct Context {
        QString programFolder;
        // Item number of the product open in the page editor; empty while the editor is hidden.
        std::function<QString()> openItem;
        std::function<QString()> merchant;
        std::function<QString()> certified;
        std::function<QString()> mainCaption;
        std::function<bool()> certificationAcknowledged;
        // The vendor site's certification address.
        QString certificationAddress;
    };

    enum class Outcome { Browse, CertificationRequested, AlreadyAdded, NoEditor, Downloading, Ignored };

    ImageGrabber(Context context, platform::Downloader *downloader, QObject *parent = nullptr);

    bool grabbing() const { return m_grabbing; }
    // "浏 览": the grab page is left.
    void browse() { m_grabbing = false; }
    // The window was shown again: nothing saved yet in this showing.
    void resetSaved() { m_saved.clear(); }
    // "取 图" with what the shown document holds; the page to write, or empty when nothing is to be done.
    QString makeGrabPage(const QString &documentAddress, const QStringList &imageSources,
                         const QString &html);
    QString grabbedPage() const { return m_page; }
    // A navigation on the grab page; the window cancels it unless the outcome is Browse.
    Outcome navigationRequested(const QString &address);

signals:
    void certificationRequested(const QString &pageAddress);
    void message(const QString &text);
    // A picture was kept in the product folder.
    void saved(const QString &filePath);

private:
    void save(const QString &address, const QString &itemNo);

    Context m_context;
    platform::Downloader *m_downloader;
    bool m_grabbing = false;
    QSet<QString> m_saved;
    QString m_page;
    int m_downloads = 0;
};
