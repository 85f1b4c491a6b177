#pragma once

#include "cloud_state.h"
#include "fault_script.h"
#include "hosted_auth.h"
#include "http_server.h"
#include "router.h"

#include "tallowin_kit/clock.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <memory>

namespace LocalCloud {

// The local stand-in of the cloud server: a faithful, small REST server with in-memory state.
// Tests start it in-process (`auto cloud = LocalCloudServer::start();`); the program
// tallowin-local-cloud runs the same server, and keeps its state in a state file between runs
// (state().keepIn): each request's changes are written before its answer goes out. Its first
// construction sets the process's allocator to hand small blocks back last freed first, so a
// request costs the same however many items the stand-in has made and freed before it.
class LocalCloudServer : public QObject
{
    Q_OBJECT
public:
    static inline const QString developmentToken = QStringLiteral("tmp-grantab");
    static inline const User developmentUser {QStringLiteral("dev-user"),
                                              QStringLiteral("dev@tallowin.local")};

    // `clock` (the server's timestamps) must outlive the server; none means the system clock.
    explicit LocalCloudServer(const TallowinKit::Clock *clock = nullptr, QObject *parent = nullptr);
    ~LocalCloudServer() override;

    // Listening on 127.0.0.1 and an ephemeral port, or null (with a warning) when it cannot.
    static std::unique_ptr<LocalCloudServer> start(const TallowinKit::Clock *clock = nullptr);

    // Before listening: what connections may hold (the stand-in's own limits by default), how a
    // client's account is found (the kernel's lists when none is given), and what their times
    // sleep on (the system's clock when none is).
    void setConnectionLimits(const TallowinKit::ConnectionLimits &limits,
                             TallowinKit::ConnectionAdmission::Owner owner = {},
                             TallowinKit::Sleeper *sleeper = nullptr);

    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    // "http://127.0.0.1:<port>", without a path.
    QUrl baseUrl() const;

    Router &router() { return m_router; }
    const TallowinKit::Clock &clock() const { return *m_clock; }
    CloudState &state() { return *m_state; }
    FaultScript &faults() { return m_faults; }
    // The hosted-authentication stand-in, served under "/v1" on the same address.
    HostedAuthStandIn &auth() { return m_state->area<HostedAuthStandIn>(); }
    // The publishable key whose Frontend API is this server (once listening).
    QString publishableKey() const { return HostedAuthStandIn::publishableKey(baseUrl()); }
    // Hooks on the hosted-authentication load: its environment answers late, or never.
    void loadAuthSlowly(std::chrono::milliseconds delay);
    void neverLoadAuth();

    // The requests received, in order (WebSocket upgrades included), for the tests to read:
    // the last `limit` of them once a test asks for it (start() and the tests' fixtures do),
    // none otherwise, so a stand-in left running does not grow with every request.
    static constexpr qsizetype recordedByTests = 10'000;
    void recordRequests(qsizetype limit = recordedByTests);
    const QList<HttpRequest> &received() const { return m_received; }
    int countReceived(const QByteArray &method, const QString &path) const;
    void clearReceived() { m_received.clear(); }

    // The caller a request's credentials name under `access`, or none.
    std::optional<Caller> authenticate(const HttpRequest &request, Access access) const;

private:
    HttpResponse handle(HttpRequest &request);
    // Refuses, before its body is read, a request whose body is larger than its route takes.
    std::optional<HttpResponse> checkHead(HttpRequest &head, const HttpServer::Arrival &arrival);
    // What a connection refused as it connects is told: another account's 403, the newest past
    // the cap 503.
    HttpResponse refuseAtConnect(TallowinKit::ConnectionAdmission::Verdict verdict);
    HttpResponse answer(HttpRequest &request);
    // Writes what changed to the state file; the error (logged) when that failed.
    std::optional<QString> saveState(StateKeeping::OnFailure onFailure
                                     = StateKeeping::OnFailure::Keep);
    // What a write that could not be saved answers, for the person to read.
    static QString notSavedMessage(const QString &error);
    HttpResponse faultResponse(const Fault &fault, const HttpRequest &request) const;
    bool lookUpUpgrade(const HttpRequest &request, HttpServer::UpgradeCheck *check,
                       HttpServer::UpgradeAccepted *accepted);

    std::unique_ptr<TallowinKit::SystemClock> m_ownClock;
    const TallowinKit::Clock *m_clock;
    std::unique_ptr<CloudState> m_state;
    Router m_router;
    void record(const HttpRequest &request);

    FaultScript m_faults;
    QList<HttpRequest> m_received;
    qsizetype m_recorded = 0;
    HttpServer *m_http;
};

} // namespace LocalCloud
