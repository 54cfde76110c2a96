/*
 * Brings the service up in one pass: it checks the settings, opens the store, then binds the HTTP
 * port and three datagram ports and connects the handlers to them. The handlers share one store,
 * and the datagram side shares one set of budgets, which is filled from the live sessions before a
 * port opens. A step that fails makes start return false with the reason in error. The endpoint
 * accessors dereference pointers that start fills, so they may be used only after it has
 * succeeded.
 */
#include "shopservice.h"

#include "httpgate.h"

ShopService::ShopService(const ServiceSettings &settings) : m_settings(settings) {}

ShopService::~ShopService() = default;

bool ShopService::start(QString *error) {
    // The desktop takes a data set's name from after the first "_" of a download address.
    if (m_settings.publicBase.contains(u'_')) {
        *error =
            QStringLiteral("the public base %1 holds \"_\", which the desktop programs cannot download from")
                .arg(m_settings.publicBase);
        return false;
    }
    if (!m_store.open(m_settings, false, error))
        return false;
    // Tables are not created here. Without this check upgradeSchema would try to alter tables that
    // do not exist.
    if (!m_store.hasSchema()) {
        *error = QStringLiteral("the database has no tables yet; run \"shopservice admin init\" first");
        return false;
    }
    // This has to come before the sessions are read below, because liveSessionSources selects the
    // peer column that older tables get only here.
    if (!m_store.upgradeSchema(error))
        return false;
    // Addresses logged in before a restart keep their precedence.
    for (const auto &[address, merchant, age] : m_store.liveSessionSources(LoginService::kSessionLifetime))
        m_budgets.live.add(QHostAddress(address), merchant,
                           Store::now() - age + LoginService::kSessionLifetime);
    m_http = std::make_unique<HttpFront>(m_store);
    // The limit is raised before listening because the connection cap is worked out from the limit
    // reached.
    const int fileLimit = HttpGate::raiseFileLimit();
    m_httpPort = m_http->listen(m_settings.listen, m_settings.httpPort, HttpGate::connectionCap(fileLimit));
    if (m_httpPort == 0) {
        *error = QStringLiteral("HTTP %1:%2 cannot be listened on")
                     .arg(m_settings.listen.toString())
                     .arg(m_settings.httpPort);
        return false;
    }
    // The copy carries the port that listen returned, so the public base given to the handlers is
    // worked out with the bound port set and not the configured one.
    ServiceSettings effective = m_settings;
    effective.httpPort = m_httpPort;
    m_service = std::make_unique<DatagramEndpoint>();
    if (!m_service->bind(m_settings.listen, m_settings.udpPort, error))
        return false;
    m_login = std::make_unique<LoginService>(m_store, effective.effectivePublicBase());
    m_login->install(*m_service);
    m_login->setBudgets(&m_budgets);
    m_service->setSourceLimit(m_settings.sourceRate);
    m_service->setBudgets(&m_budgets);

    m_upload = std::make_unique<DatagramEndpoint>();
    if (!m_upload->bind(m_settings.listen, m_settings.effectiveUploadPort(), error))
        return false;
    m_upload->setDropShare(m_settings.uploadDropShare);
    m_upload->setSourceLimit(m_settings.sourceRate);
    m_upload->setBudgets(&m_budgets);
    m_sync = std::make_unique<SyncService>(m_store, effective.effectivePublicBase());
    m_sync->setBudgets(&m_budgets);
    m_upload->setExemption([this](const DatagramRequest &r) { return m_sync->holdsSlot(r); });
    if (!m_sync->prepare(error))
        return false;
    m_sync->install(*m_service, *m_upload, m_http->server());
    m_updates = std::make_unique<UpdatePublisher>(m_store);
    m_updates->install(*m_service, m_http->server());

    m_circle = std::make_unique<DatagramEndpoint>();
    if (!m_circle->bind(m_settings.listen, m_settings.effectiveAdPort(), error))
        return false;
    m_circle->setSourceLimit(m_settings.sourceRate);
    m_circle->setBudgets(&m_budgets);
    m_ads = std::make_unique<AdService>(m_store, effective.effectivePublicBase());
    if (!m_ads->prepare(error))
        return false;
    m_ads->install(*m_service, *m_circle, m_http->server());
    if (!Heartbeat::ensureSchema(m_store, error))
        return false;
    // The callback reads m_sync, so the heartbeat comes after it here. It is also the last pointer
    // declared, and so is destroyed before m_sync.
    m_heartbeat = std::make_unique<Heartbeat>(m_store, [this] { return m_sync->activeUploads(); });
    if (!m_heartbeat->beat()) {
        *error = m_store.lastError();
        return false;
    }
    return true;
}
