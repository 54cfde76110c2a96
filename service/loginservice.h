#pragma once
// Request types 0 (banner and update information), 1 (login) and 2 (certification request) of the
// service port, and the configuration file each shop downloads after login.

#include "budgets.h"
#include "datagramendpoint.h"
#include "store.h"

#include <QByteArray>
#include <QString>
#include <optional>

class LoginService {
public:
    // How long a login's download token opens cfg.cfg, and how long its session secret is honoured.
    static constexpr qint64 kConfigTokenLifetime = 3600;
    static constexpr qint64 kSessionLifetime = 7 * 24 * 3600;
    // Live sessions one account keeps; a further login ends the oldest.
    static constexpr int kSessionsPerAccount = 8;

    LoginService(Store &store, const QString &publicBase);

    void install(DatagramEndpoint &endpoint);
    // Failed logins are counted there, and successful ones give their address precedence.
    void setBudgets(ServiceBudgets *budgets) { m_budgets = budgets; }

    std::optional<DatagramReply> banner(const DatagramRequest &request);
    std::optional<DatagramReply> login(const DatagramRequest &request);
    std::optional<DatagramReply> certification(const DatagramRequest &request);

    // cfg.cfg as the client stores it: stamp, version/certified/shop name, three house ads, categories
    // sealed with the data key. ANSI, CR LF.
    static QByteArray configFile(const Merchant &merchant, const QStringList &categories);
    static QString tenDigits(qint64 stamp);

private:
    // Code "5" (try again later) while the account has had too many wrong passwords, nullopt to go on.
    std::optional<DatagramReply> lockedOut(const DatagramRequest &request, qint64 merchant,
                                           const QString &account, QString *key);
    void failed(const DatagramRequest &request, const QString &key);

    Store &m_store;
    QString m_base;
    ServiceBudgets *m_budgets = nullptr;
};
