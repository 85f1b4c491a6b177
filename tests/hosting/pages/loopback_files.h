#pragma once

#include "hosting/pages/hosted_outside_download.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// A loopback HTTPS server of outside files, with the resolver and address policy that let the
// copy rules reach it.
namespace HostingTests {

using namespace HostedOutsideFiles;

// A certificate for "files.test" and "other.test", made once with the openssl tool.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
};

inline const TestCertificate &testCertificate()
{
    static const TestCertificate made = [] {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-days", "2", "-subj", "/CN=files.test", "-addext",
                       "subjectAltName=DNS:files.test,DNS:other.test", "-keyout",
                       dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        openssl.waitForFinished(30000);
        QFile certificate(dir.filePath("cert.pem"));
        QFile key(dir.filePath("key.pem"));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return TestCertificate {QSslCertificate(), QSslKey()};
        return TestCertificate {QSslCertificate(certificate.readAll()),
                                QSslKey(key.readAll(), QSsl::Ec)};
    }();
    return made;
}

struct Route
{
    QByteArray head; // status line and headers, without the final blank line
    QByteArray body;
    bool held = false; // answered only once the test releases it
};

// A loopback HTTPS server answering each path from a table, closing after each answer.
class LoopbackFiles : public QObject
{
public:
    explicit LoopbackFiles(QHash<QByteArray, Route> routes)
        : m_routes(std::move(routes))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(testCertificate().certificate);
        tls.setPrivateKey(testCertificate().key);
        m_server.setSslConfiguration(tls);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }
    QByteArray lastHost() const { return m_lastHost; }

private:
    void serve(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            ++m_requests;
            const QList<QByteArray> lines = received->left(end).split('\n');
            const QByteArray path = lines.value(0).split(' ').value(1);
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("host:"))
                    m_lastHost = line.mid(5).trimmed();
            }
            const Route route
                = m_routes.value(path, Route {"HTTP/1.1 404 Not Found\r\nContent-Length: 0", {}});
            received->clear();
            if (route.held) {
                m_held.insert(path, socket);
                return;
            }
            answer(socket, route);
        });
    }

public:
    // Answers the request held on `path`, when it is still connected.
    void release(const QByteArray &path)
    {
        const QPointer<QTcpSocket> socket = m_held.take(path);
        if (socket)
            answer(socket, m_routes.value(path));
    }

private:
    static void answer(QTcpSocket *socket, const Route &route)
    {
        socket->write(route.head + "\r\nConnection: close\r\n\r\n" + route.body);
        socket->disconnectFromHost();
    }

    QSslServer m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, QPointer<QTcpSocket>> m_held;
    int m_requests = 0;
    QByteArray m_lastHost;
};

// Answers each name with the next list of addresses given for it (the last one repeats).
class ScriptedResolver final : public HostResolving
{
public:
    explicit ScriptedResolver(QList<QList<QHostAddress>> answers)
        : m_answers(std::move(answers))
    { }
    QList<QHostAddress> resolve(const QString &) const override
    {
        const int call = m_calls++;
        return m_answers.value(std::min<qsizetype>(call, m_answers.size() - 1));
    }
    int calls() const { return m_calls; }

private:
    QList<QList<QHostAddress>> m_answers;
    mutable std::atomic<int> m_calls {0};
};

// The standard rules, with the loopback server's port and the given addresses admitted.
class LoopbackPolicy final : public AddressPolicy
{
public:
    LoopbackPolicy(quint16 port, QStringList publicAddresses)
        : m_port(port)
        , m_public(std::move(publicAddresses))
    { }
    std::optional<Refusal> refusal(const QUrl &url) const override
    {
        QUrl standardPort = url;
        if (url.port() == m_port)
            standardPort.setPort(-1);
        return AddressPolicy::refusal(standardPort);
    }
    bool isPrivate(const QString &address) const override
    {
        return !m_public.contains(address) && AddressPolicy::isPrivate(address);
    }

private:
    quint16 m_port;
    QStringList m_public;
};

} // namespace HostingTests
