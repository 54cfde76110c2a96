#pragma once
// The running service: its store, the service port with its request handlers and the HTTP side.
// Further ports (uploads, the seller circle) join as more endpoints with their own handlers.

#include "adservice.h"
#include "budgets.h"
#include "datagramendpoint.h"
#include "heartbeat.h"
#include "httpfront.h"
#include "loginservice.h"
#include "servicesettings.h"
#include "store.h"
#include "syncservice.h"
#include "updatepublisher.h"

#include <memory>

class ShopService {
public:
    explicit ShopService(const ServiceSettings &settings);
    ~ShopService();

    bool start(QString *error);
    Store &store() { return m_store; }
    DatagramEndpoint &serviceEndpoint() { return *m_service; }
    DatagramEndpoint &uploadEndpoint() { return *m_upload; }
    SyncService &sync() { return *m_sync; }
    DatagramEndpoint &adEndpoint() { return *m_circle; }
    quint16 httpPort() const { return m_httpPort; }
    HttpFront &http() { return *m_http; }
    ServiceBudgets &budgets() { return m_budgets; }

private:
    ServiceSettings m_settings;
    Store m_store;
    ServiceBudgets m_budgets;
    std::unique_ptr<DatagramEndpoint> m_service;
    std::unique_ptr<LoginService> m_login;
    std::unique_ptr<HttpFront> m_http;
    std::unique_ptr<DatagramEndpoint> m_upload;
    std::unique_ptr<SyncService> m_sync;
    std::unique_ptr<UpdatePublisher> m_updates;
    std::unique_ptr<DatagramEndpoint> m_circle;
    std::unique_ptr<AdService> m_ads;
    std::unique_ptr<Heartbeat> m_heartbeat;
    quint16 m_httpPort = 0;
};
