#pragma once

#include "runtime_settings.h"

#include "tallowin_kit/clock.h"
#include "tallowin_kit/write_retry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The cloud API as the tools call it: one request under "/api/workspaces/<workspace>" with the
// workspace key, answered with the envelope's data or the error the server gave. Calls run side
// by side, each with its own deadline; none follows a redirect, so the key stays with the
// configured origin. Every request but a GET is a write: it carries an "Idempotency-Key" and,
// when it finds no server, goes again under it for a while (TallowinKit::WriteRetry), so a
// stand-in restarted or stalled between a tool's call and its answer loses none and does none
// twice.
class CloudCalls : public QObject
{
public:
    struct Reply
    {
        int status = 0; // the HTTP status; 0 when no whole answer came
        QJsonValue data; // the envelope's "data"
        QString error; // empty on success: the server's code and message, or the transport's
        // The reply was larger than the runtime reads: a smaller page may not be.
        bool tooLarge = false;
    };
    using Done = std::function<void(const Reply &)>;

    // The requests of one tool call. A call cancelled before any of its requests has left is
    // stopped (what waits is aborted, what would follow is never sent); once one has left, the
    // workspace may already have acted, so the call runs to its end.
    struct Call
    {
        bool cancelled = false;
        bool sent = false; // a request of the call has left, or is leaving, for the workspace
        QList<QPointer<QNetworkReply>> waiting;
        // Set for a call that writes: each request but a GET carries it as "Idempotency-Key",
        // numbered in the order the call sends them, so a retry's requests name the same keys
        // (a write sent outside a call names a fresh key of its own).
        QString idempotencyKey;
        int requests = 0;
    };
    // While it lives, the requests sent (and those sent from their replies' callbacks, however
    // late) belong to `call`.
    class Scope
    {
    public:
        Scope(CloudCalls &cloud, std::shared_ptr<Call> call);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        CloudCalls &m_cloud;
        std::shared_ptr<Call> m_previous;
    };
    // Marks the call cancelled and aborts its requests that have not left; true when none of
    // them had left, so nothing reached the workspace.
    static bool cancel(Call &call);

    // How long one request may take, from sending to the last byte of its reply (each resend of a
    // write as long again).
    static constexpr std::chrono::milliseconds callDeadline {30'000};

    CloudCalls(RuntimeSettings settings, TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);

    const RuntimeSettings &settings() const { return m_settings; }

    // `path` follows the workspace ("" for the workspace itself, "/tasks", ...); each id in it
    // goes through TallowinKit::pathSegment, so an empty or dot-only id fails the call before
    // anything is sent. `done` may run before send returns.
    void send(const QByteArray &method, const QString &path, const QUrlQuery &query,
              const std::optional<QJsonObject> &body, Done done);
    // The same with a body of `contentType` as it is (a file's bytes); none when `contentType`
    // is empty.
    void sendBytes(const QByteArray &method, const QString &path, const QUrlQuery &query,
                   const QByteArray &bytes, const QString &contentType, Done done);

private:
    // One request, kept for its resends.
    struct Outgoing
    {
        QNetworkRequest request;
        QByteArray method;
        QByteArray bytes;
        std::shared_ptr<Call> call;
        Done done;
        TallowinKit::WriteRetry retry;
    };
    void transmit(std::shared_ptr<Outgoing> outgoing);
    QCoro::Task<> resendAfter(std::shared_ptr<Outgoing> outgoing, TallowinKit::Milliseconds wait);

    RuntimeSettings m_settings;
    TallowinKit::Sleeper &m_sleeper;
    QNetworkAccessManager m_network;
    std::shared_ptr<Call> m_current;
    int m_outstanding = 0; // requests handed to m_network and not finished
};
