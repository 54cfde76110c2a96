// Hostile datagrams in both directions: the service's frame check and its request handlers (over a
// throw-away database), and the client's reply check and reply parsing.

#include "datagramendpoint.h"
#include "loginservice.h"
#include "shell/channel.h"
#include "shell/login.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Each input is tried twice, as a request to the service and as a reply to the client, and no
// result is compared, so a failure shows as a crash. One World is built before the first input and
// never reset, so all inputs share its database. The service is created last because it works on
// the opened and filled store.
struct World {
    QTemporaryDir dir;
    Store store;
    std::unique_ptr<LoginService> service;
    World() {
        ServiceSettings s;
        s.database = dir.filePath(QStringLiteral("fuzz.db"));
        QString error;
        if (!store.open(s, true, &error) || !store.createSchema(&error))
            qFatal("%s", qPrintable(error));
        // With these rows present, a request that names them can get past the lookups. The account
        // and password are one character each, within easy reach of mutation.
        const qint64 m = store.addMerchant(QStringLiteral("小店"), false);
        store.addAccount(m, QStringLiteral("A"), CrcText("p"), QStringLiteral("3331"));
        store.addCategory(m, QStringLiteral("服装"));
        service = std::make_unique<LoginService>(store, QStringLiteral("http://127.0.0.1:1"));
    }
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Qt's database drivers need an application object, so it is made before World and kept
    // static.
    static QCoreApplication app(*argc, *argv);
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (auto request = DatagramEndpoint::parseRequest(bytes)) {
        std::optional<DatagramReply> reply;
        if (request->type == 0)
            reply = world->service->banner(*request);
        else if (request->type == 1)
            reply = world->service->login(*request);
        else if (request->type == 2)
            reply = world->service->certification(*request);
        // A handler may give no reply; a reply is built just to exercise the framing, and the
        // result is dropped.
        if (reply)
            DatagramEndpoint::buildReply(*reply);
    }

    const QString server = QStringLiteral("127.0.0.1");
    // Both addresses are equal, so the bytes alone decide whether the reply is accepted.
    if (auto reply = frames::acceptReply(bytes, server, server)) {
        const QString text = ansi::toUnicode(reply->payload);
        login::codeMessage(reply->payload);
        login::parseBannerReply(text);
        if (auto success = login::parseSuccess(text)) {
            success->rights();
            ShiftDecode(QStringLiteral("0123ABCD"), success->f3.left(32));
        }
    }
    return 0;
}
