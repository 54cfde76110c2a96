#pragma once
// A workstation's side of the service protocol on blocking sockets, for tests and benchmarks that
// drive many workstations from threads: login, an upload of order lines, the cloud check and the
// order set's download. Make it in the thread that uses it (its sockets belong to that thread).

#include "shell/channel.h"
#include "shell/login.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>
#include <QtEndian>
#include <optional>

struct ShopPorts {
    quint16 service = 0, upload = 0, http = 0;
};

class ShopClient {
public:
    ShopClient(const QHostAddress &address, QString merchant, QString account, QString password,
               ShopPorts ports, int replyMs = 400)
        : m_merchant(std::move(merchant)), m_account(std::move(account)), m_password(std::move(password)),
          m_ports(ports), m_replyMs(replyMs) {
        m_service.bind(address, 0);
        m_upload.bind(address, 0);
    }

    bool login() {
        const auto reply = ask(
            m_service, m_ports.service,
            frames::buildRequest(
                1, 1, ansi::fromUnicode(login::requestText(m_merchant, m_account, m_password, "0000000000"))),
            1);
        const auto success = reply ? login::parseSuccess(ansi::toUnicode(*reply)) : std::nullopt;
        if (!success)
            return false;
        const QString key = login::passwordKey(m_password);
        m_dataKey = ShiftDecode(key, success->f3.left(32)).toLatin1();
        m_secret = ShiftDecode(key, success->f3.mid(32));
        return true;
    }

    // One attempt at an upload of order adds (key, record) after a login; false when any step went
    // unanswered. The same token on a later attempt makes it a replay of this one.
    bool uploadOrders(const QString &token, const QList<QPair<QString, QString>> &lines) {
        const int total = int(lines.size());
        const auto grant = ask(
            m_upload, m_ports.upload,
            frames::buildRequest(1, 2, (m_merchant + m_secret + token + QString::number(total)).toLatin1()),
            2);
        if (!grant || grant->isEmpty() || grant->at(0) == 0)
            return false;
        const auto slot = static_cast<quint8>(grant->at(0));
        for (int i = 0; i < total; ++i) {
            const int remaining = total - i;
            const QString sealed =
                QString::fromLatin1(SealData(m_dataKey, ansi::fromUnicode(lines[i].second)));
            const QString text =
                m_merchant + token + (remaining == 1 ? m_secret : QString()) + u'3' + lines[i].first + sealed;
            const auto ack =
                ask(m_upload, m_ports.upload,
                    frames::buildUploadLine(1, slot, quint16(remaining), ansi::fromUnicode(text)), 3);
            if (!ack || ack->size() < 2 || qFromLittleEndian<quint16>(ack->constData()) != remaining - 1)
                return false;
        }
        return true;
    }

    // The shop's order set after a login: each line's key and opened record, in the snapshot's order.
    std::optional<QList<QPair<QString, QString>>> downloadOrders(QString *error) {
        const auto check = ask(m_service, m_ports.service,
                               frames::buildRequest(1, 4, (m_merchant + "a,b,c,d,").toLatin1()), 4);
        if (!check) {
            *error = QStringLiteral("the cloud check went unanswered");
            return std::nullopt;
        }
        const QString prefix = QString::fromLatin1(*check).section(u'|', 0, 0);
        QTcpSocket http;
        http.connectToHost(QHostAddress::LocalHost, m_ports.http);
        if (!http.waitForConnected(5000)) {
            *error = QStringLiteral("no HTTP connection");
            return std::nullopt;
        }
        http.write("GET " + (QUrl(prefix).path() + m_merchant + "_a.txt").toLatin1() +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray response;
        while (http.state() == QAbstractSocket::ConnectedState && http.waitForReadyRead(5000))
            response += http.readAll();
        response += http.readAll();
        const qsizetype bodyAt = response.indexOf("\r\n\r\n");
        if (!response.startsWith("HTTP/1.1 200") || bodyAt < 0) {
            *error = QStringLiteral("download failed: ") + QString::fromLatin1(response.left(80));
            return std::nullopt;
        }
        QList<QPair<QString, QString>> out;
        // Line 1 is the set's stamp.
        for (const QString &row : splitLines(ansi::toUnicode(response.mid(bodyAt + 4))).mid(1))
            if (!row.isEmpty())
                out.append({row.left(8), ansi::toUnicode(OpenData(m_dataKey, row.mid(8).toLatin1()))});
        return out;
    }

private:
    // Sends until a reply of that type comes, four tries at most.
    std::optional<QByteArray> ask(QUdpSocket &socket, quint16 port, const QByteArray &frame, int type) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            while (socket.hasPendingDatagrams())
                socket.receiveDatagram();
            socket.writeDatagram(frame, QHostAddress::LocalHost, port);
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < m_replyMs && socket.waitForReadyRead(int(m_replyMs - t.elapsed()))) {
                while (socket.hasPendingDatagrams()) {
                    const QByteArray d = socket.receiveDatagram().data();
                    if (d.size() >= 3 && d.at(2) == type) // length (2), type, payload
                        return d.mid(3);
                }
            }
        }
        return std::nullopt;
    }

    QString m_merchant, m_account, m_password;
    ShopPorts m_ports;
    int m_replyMs;
    QUdpSocket m_service, m_upload;
    QByteArray m_dataKey;
    QString m_secret;
};
