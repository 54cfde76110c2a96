/*
 * Builds a page that frames each picture of a browsed page with a save link, then treats
 * navigations on that page as commands. makeGrabPage() switches grabbing on, and until browse()
 * switches it off navigationRequested() sorts a clicked address into certification, no open
 * editor, already added or download, in that order. An address to download goes to save(), whose
 * transfer ends later and is reported by signal. The free functions in grab hold the text rules
 * and keep no state.
 */
#include "pages/imagegrab.h"

#include "pages/pagedata.h"
#include "storage/stamps.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

namespace grab {

QString browseAddress(const QString &typed) {
    QString address = typed;
    if (!address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("http://"));
    // Only the scheme and host are case-insensitive; a server's paths are not.
    const qsizetype hostStart = address.indexOf(QLatin1String("://"));
    // Without "://" the scan starts at 0, so "HTTPD/Pic" is still lower-cased up to its first
    // slash.
    qsizetype hostEnd = hostStart < 0 ? 0 : hostStart + 3;
    // The host ends at the first "/", "?" or "#", or with the text: "Shop/Pic?A" keeps "/Pic?A" as
    // typed behind the lower-cased "shop".
    while (hostEnd < address.size() && !QStringView(u"/?#").contains(address.at(hostEnd)))
        ++hostEnd;
    return address.left(hostEnd).toLower() + address.mid(hostEnd);
}

QStringList distinctSources(const QStringList &sources) {
    QStringList out;
    for (const QString &s : sources) {
        // The comparison is exact, so two addresses that differ only in case both stay.
        if (!s.isEmpty() && !out.contains(s))
            out << s;
    }
    return out;
}

// With an empty merchant the bare "[Quillmart:]" would match; makeGrabPage() rules that out before
// it calls.
bool hasShopMarker(const QString &html, const QString &merchant) {
    const QString ours = QStringLiteral("[Quillmart:") + merchant + QLatin1Char(']');
    const QString older = QStringLiteral("[tarnwick:") + merchant + QLatin1Char(']');
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (line.contains(ours) || line.toLower().contains(older))
            return true;
    }
    return false;
}

QString grabPage(const QStringList &images, const QString &certificationAddress) {
    QStringList lines{QStringLiteral("<body>")};
    if (!certificationAddress.isEmpty())
        lines << QStringLiteral("<Br><Br><a href=\"") + certificationAddress +
                     QStringLiteral("\">点击这里提交卖家认证申请</a><br><br>");
    for (const QString &a : images) {
        // Addresses come from someone else's page: keep them inside their attribute.
        const QString attr = a.toHtmlEscaped();
        // Picture and link carry the same address. The browser undoes the escaping, so the
        // navigation that follows a click brings the original address back.
        lines << QStringLiteral("<table style=\"border:1px solid #FF0000\"><tr><td><img src=\"") + attr +
                     QStringLiteral("\"><br><a href=\"") + attr +
                     QStringLiteral("\">保存</a></td></tr></table> <br />");
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString savedFileName(const QString &itemNo, const QString &stamp, const QString &address) {
    // A ".jpeg" picture is saved as ".jpg", the one JPEG ending the image list, the page and the exports
    // know (as a loaded picture is); "jpeg" without its dot would be no picture to any of them.
    QString tail = address.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive) ? QStringLiteral(".jpg")
                                                                                 : address.right(4);
    // An address ending in "pic?a=b" has the tail "?a=b", which becomes "_a=b".
    for (QChar &c : tail) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'?' || c == u'*' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    }
    // Only an address that is itself ".." gets here, because right(4) returns a shorter text
    // whole.
    if (tail == QLatin1String(".."))
        tail = QStringLiteral("__");
    return itemNo + stamp + tail;
}

} // namespace grab

ImageGrabber::ImageGrabber(Context context, platform::Downloader *downloader, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_downloader(downloader) {}

QString ImageGrabber::makeGrabPage(const QString &documentAddress, const QStringList &imageSources,
                                   const QString &html) {
    // Refused while grabbing, since the document on show would then be the grab page itself.
    if (!documentAddress.toLower().startsWith(QLatin1String("http")) || m_grabbing)
        return {};
    // Kept because certificationRequested() later reports the page the pictures came from, not the
    // grab page.
    m_page = documentAddress;
    m_grabbing = true;
    const QStringList images = grab::distinctSources(imageSources);
    if (images.isEmpty())
        return {};
    // A missing callback counts as "no". The link needs a merchant, the certified value "0", the
    // marker in the html and the caption together, and the html is searched only after the first
    // two hold.
    const QString merchant = m_context.merchant ? m_context.merchant() : QString();
    const bool uncertified = m_context.certified && m_context.certified() == QLatin1String("0");
    const bool marker = !merchant.isEmpty() && uncertified && grab::hasShopMarker(html, merchant);
    const bool offer =
        marker && m_context.mainCaption && m_context.mainCaption().contains(QStringLiteral("[未认证]"));
    return grab::grabPage(images, offer ? m_context.certificationAddress : QString());
}

ImageGrabber::Outcome ImageGrabber::navigationRequested(const QString &address) {
    if (!m_grabbing)
        return Outcome::Browse;
    // An address with and without a final "/" must compare equal, as browsers add one to a bare
    // host.
    const auto trimmed = [](QString a) {
        while (a.endsWith(QLatin1Char('/')))
            a.chop(1);
        return a;
    };
    if (!m_context.certificationAddress.isEmpty() &&
        trimmed(address) == trimmed(m_context.certificationAddress)) {
        // Only the signal depends on the acknowledgement; message and outcome are the same either
        // way.
        if (!(m_context.certificationAcknowledged && m_context.certificationAcknowledged()))
            emit certificationRequested(m_page);
        emit message(QStringLiteral("卖家认证申请已提交，请稍候重新登录查看认证结果！"));
        return Outcome::CertificationRequested;
    }
    // Asked after the certification test, because certification needs no open product.
    const QString itemNo = m_context.openItem ? m_context.openItem() : QString();
    if (itemNo.isEmpty()) {
        emit message(QStringLiteral("请先打开需要保存此图片的商品编辑窗口！"));
        return Outcome::NoEditor;
    }
    if (m_saved.contains(address)) {
        emit message(QStringLiteral("此图片已添加！"));
        return Outcome::AlreadyAdded;
    }
    // Recorded before the transfer starts, so a second click during the download is answered as
    // already added.
    m_saved.insert(address);
    save(address, itemNo);
    return Outcome::Downloading;
}

void ImageGrabber::save(const QString &address, const QString &itemNo) {
    const QString folder = PageData(m_context.programFolder).productFolder(itemNo);
    const QString lower = address.toLower();
    if (folder.isEmpty() || !m_downloader ||
        !(lower.startsWith(QLatin1String("http")) || lower.startsWith(QLatin1String("ftp"))))
        return;
    if (!QDir().mkpath(folder)) {
        emit message(QStringLiteral("无法创建商品文件夹：") + QDir::toNativeSeparators(folder));
        return;
    }
    const QString target = folder + grab::savedFileName(itemNo, shortStamp(), address);
    // Kept under its name only once it has arrived whole and decodes as a picture.
    // No picture ending in its name, so the image list never shows it half-way.
    const QString part = target.left(target.size() - 4) + QStringLiteral(".part%1").arg(++m_downloads);
    // The grabber may be gone by the time the download ends (the window was given a new context).
    QPointer<ImageGrabber> self(this);
    // The lambda holds both paths by value: the part file is renamed or removed even when the
    // grabber is gone, and only the signals need self.
    m_downloader->download(address, part, {}, [self, part, target](bool ok, const QString &error) {
        const auto tell = [&self](const QString &text) {
            if (self)
                emit self->message(text);
        };
        if (!ok) {
            QFile::remove(part);
            tell(QStringLiteral("图片下载失败：") + error);
            return;
        }
        QImageReader reader(part);
        // The ending ".part1" names no image format, so the content has to decide; an error page
        // sent in place of a picture fails to decode.
        reader.setDecideFormatFromContent(true);
        const bool image = !reader.read().isNull();
        // The order matters: an older target is removed only once the new picture has decoded, and
        // it must be gone before the rename, as QFile::rename() does not overwrite.
        if (!image || (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(part, target)) {
            QFile::remove(part);
            tell(image ? QStringLiteral("图片无法保存到商品文件夹！")
                       : QStringLiteral("下载的文件不是图片，未保存！"));
            return;
        }
        if (self)
            emit self->saved(target);
    });
}
