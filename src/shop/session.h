#pragma once
// The session values held by the main window for the whole run.

#include <QString>
#include <QStringList>
#include <array>

struct Session {
    // Work account text as typed at login, "guest" when empty; recorded with posted documents.
    QString workerName;
    QString merchant;
    // The work account returned by the service; "0" in local mode.
    QString workAccount;
    // Products, orders, suppliers, stock.
    std::array<int, 4> rights{0, 0, 0, 0};
    // Payload of the first successful login reply; empty until one arrives.
    QString loginReply;
    QString configStamp = QStringLiteral("0000000000");
    // Key of SealData/OpenData for change lines, snapshots and configuration lines (32 characters).
    QString dataKey;
    // Mixed into upload, publish and certification requests (8 characters).
    QString sessionSecret;
    // Each name followed by ",".
    QString cloudFileNames;
    QString captionSuffix;
    QString shopName;
    QString certified = QStringLiteral("0");
    std::array<QString, 3> houseAds{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    bool localMode = false;
    // "商户存根模式" of the receipt settings: never stored, off at every start, read at each receipt.
    bool merchantStub = false;
    bool certificationAcknowledged = false;

    enum Right { Products = 0, Orders = 1, Suppliers = 2, Stock = 3 };
    int right(Right r) const { return rights[static_cast<size_t>(r)]; }
};
