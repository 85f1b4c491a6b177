/*
 * Turns a tool's call into an HTTP request and the server's answer into one Reply handed to a
 * callback. send encodes a JSON body and passes it to sendBytes, which checks the path and builds
 * the headers once; transmit then puts the request on the wire and waits for it to finish. The
 * finished handler either lets resendAfter bring the same request back to transmit or has replyOf
 * judge the reply and runs the callback. m_current ties requests to a tool call, so it must be
 * restored whenever a callback runs; m_outstanding decides whether a request counts as sent at
 * once.
 */
#include "cloud_calls.h"

#include "tallowin_kit/json_body_reading.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/write_retry.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QPointer>

#include <memory>
#include <utility>

namespace {

// The connections the network stack opens to one host; a request beyond them waits for one.
constexpr int connectionsPerHost = 6;

using TallowinKit::InputLimits::maxBodyBytes;

const QString unansweredText = QStringLiteral("The workspace API did not answer: ");

// The data stays Undefined, so a caller that reads it as an object or array before looking at the
// error gets an empty one.
CloudCalls::Reply failure(int status, QString error)
{
    return {status, QJsonValue::Undefined, std::move(error)};
}

// A whole reply, read strictly: a success is an envelope object holding "data"; anything else
// with a 2xx status is a failure, never an empty success.
CloudCalls::Reply replyOf(QNetworkReply *reply, bool timedOut,
                          const TallowinKit::CollectedBody &body)
{
    // Tested first because a deadline ends the reply by aborting it, and the abort would otherwise
    // be reported as a plain transport error. The text counts in whole seconds: 30000 ms / 1000
    // gives "30 s".
    if (timedOut)
        return failure(0,
                       unansweredText
                           + QStringLiteral("no whole reply within %1 s.")
                                 .arg(CloudCalls::callDeadline.count() / 1000));
    if (body.tooLarge) {
        CloudCalls::Reply tooLarge
            = failure(0,
                      QStringLiteral("The workspace API's reply is larger than %1 MiB.")
                          .arg(maxBodyBytes / (1024 * 1024)));
        // The status is 0 here as it is for a lost connection, so this flag is how a caller can
        // tell the two apart.
        tooLarge.tooLarge = true;
        return tooLarge;
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply cut short after its head fails whatever status the head carried.
    if (body.cutShort)
        return failure(0,
                       unansweredText
                           + QStringLiteral("the connection closed before the whole reply came."));
    // Qt sets error() for 4xx and 5xx answers too, so testing it alone would throw away the
    // server's own code and message. A reply without a status attribute never got an HTTP head.
    if (TallowinKit::endedInTransportFailure(reply->error()) || !statusAttribute.isValid())
        return failure(0, unansweredText + reply->errorString());
    const int status = statusAttribute.toInt();
    QJsonParseError problem {};
    const QJsonDocument document = TallowinKit::readJsonBody(body.bytes, &problem);
    // Empty when the body is not a JSON object, which lets the error branch below read it without
    // another test: a 502 with an HTML page simply becomes "HTTP 502".
    const QJsonObject envelope = document.object();
    if (status >= 200 && status < 300) {
        // Only the presence of "data" counts, not its value: {"data":null} is a success holding
        // null, while a bare list is a failure.
        if (problem.error != QJsonParseError::NoError || !document.isObject()
            || !envelope.contains(QLatin1String("data")))
            return failure(status,
                           QStringLiteral("HTTP %1 with a reply that is not the "
                                          "workspace API's JSON envelope.")
                               .arg(status));
        return {status, envelope.value(QLatin1String("data")), QString()};
    }
    // Any status outside 200 to 299 comes here. A 409 with code "conflict" and message "Already
    // closed" reads "HTTP 409 conflict: Already closed"; an empty part is left out along with its
    // separator.
    QString error = QStringLiteral("HTTP %1").arg(status);
    const QJsonObject detail = envelope.value(QLatin1String("error")).toObject();
    // The server's words reach an agent's context: one plain line of a bounded length.
    const QString code
        = TallowinKit::TextRules::shownMessage(detail.value(QLatin1String("code")).toString(), 100);
    const QString message
        = TallowinKit::TextRules::shownMessage(detail.value(QLatin1String("message")).toString());
    if (!code.isEmpty())
        error += QStringLiteral(" ") + code;
    if (!message.isEmpty())
        error += QStringLiteral(": ") + message;
    return failure(status, error);
}

} // namespace

// The sleeper is kept by reference, so it must outlive this object and its pending deadlines and
// resends.
CloudCalls::CloudCalls(RuntimeSettings settings, TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_sleeper(sleeper)
{ }

// The call that was current is kept rather than cleared, so scopes can nest; they must end in the
// reverse of the order they began.
CloudCalls::Scope::Scope(CloudCalls &cloud, std::shared_ptr<Call> call)
    : m_cloud(cloud)
    , m_previous(std::exchange(cloud.m_current, std::move(call)))
{ }

CloudCalls::Scope::~Scope()
{
    m_cloud.m_current = std::move(m_previous);
}

bool CloudCalls::cancel(Call &call)
{
    // Set before anything is aborted: abort() can run the finished handler, and through it the
    // callback, right inside the loop below. A request sent from there then meets the flag in
    // sendBytes and is refused.
    call.cancelled = true;
    if (call.sent)
        return false;
    // The list is moved out first because the finished handler removes its reply from
    // call.waiting, which would change the list while it is being walked.
    const QList<QPointer<QNetworkReply>> waiting = std::exchange(call.waiting, {});
    for (const QPointer<QNetworkReply> &reply : waiting) {
        if (reply)
            reply->abort();
    }
    return true;
}

void CloudCalls::send(const QByteArray &method, const QString &path, const QUrlQuery &query,
                      const std::optional<QJsonObject> &body, Done done)
{
    // An empty object still counts as a body and goes out as "{}"; only nullopt sends neither a
    // body nor a Content-Type.
    if (body)
        sendBytes(method, path, query, QJsonDocument(*body).toJson(QJsonDocument::Compact),
                  QStringLiteral("application/json"), std::move(done));
    else
        sendBytes(method, path, query, QByteArray(), QString(), std::move(done));
}

void CloudCalls::sendBytes(const QByteArray &method, const QString &path, const QUrlQuery &query,
                           const QByteArray &bytes, const QString &contentType, Done done)
{
    const std::shared_ptr<Call> call = m_current;
    // A cancelled call that already had a request sent may go on sending, so a sequence of writes
    // is not left half done.
    if (call && call->cancelled && !call->sent) {
        done(failure(0, QStringLiteral("The call was cancelled; nothing was sent.")));
        return;
    }
    const QString fullPath = TallowinKit::workspacePath(m_settings.workspaceId) + path;
    if (!TallowinKit::isRoutablePath(fullPath)) {
        done(failure(0,
                     QStringLiteral("An id in this call is empty or only dots; nothing was "
                                    "sent.")));
        return;
    }
    QUrl url = m_settings.baseUrl();
    // The path already carries its percent escapes. TolerantMode keeps them, so an id written as
    // a%2Fb stays one segment; the default DecodedMode would turn each "%" into "%25".
    url.setPath(url.path(QUrl::FullyEncoded) + fullPath, QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query);
    auto outgoing = std::make_shared<Outgoing>(
        Outgoing {QNetworkRequest(url), method, {}, call, std::move(done), {}});
    QNetworkRequest &request = outgoing->request;
    request.setRawHeader("Authorization", "Bearer " + m_settings.apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(0); // the deadline below times the whole call
    TallowinKit::refuseRedirects(request);
    // Every write names its key, so its resends (and a retry of its call) are done once.
    if (method != "GET") {
        // A call with key "k" sends its writes as "k.1", "k.2" and so on; GETs use up no number. A
        // retry therefore matches only if it makes the same writes in the same order. The header
        // is stored in the request itself, so a resend from transmit repeats it instead of taking
        // a new number.
        const QString key = call && !call->idempotencyKey.isEmpty()
            ? call->idempotencyKey + QLatin1Char('.') + QString::number(++call->requests)
            : TallowinKit::WriteRetry::newKey();
        request.setRawHeader(TallowinKit::WriteRetry::keyHeader, key.toUtf8());
    }
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    outgoing->bytes = bytes;
    transmit(std::move(outgoing));
}

void CloudCalls::transmit(std::shared_ptr<Outgoing> outgoing)
{
    const std::shared_ptr<Call> &call = outgoing->call;
    QNetworkReply *reply
        = m_network.sendCustomRequest(outgoing->request, outgoing->method, outgoing->bytes);
    // Raised before the comparison below, so the count includes this request: the sixth still
    // passes as sent, the seventh is put on the waiting list. Requests without a call count too,
    // since they take connections as well.
    ++m_outstanding;
    const std::shared_ptr<TallowinKit::CollectedBody> collected = TallowinKit::collectBody(reply);
    auto timedOut = std::make_shared<bool>(false);
    const TallowinKit::CancellationToken stopDeadline = TallowinKit::Cancellation::create();
    TallowinKit::abortReplyAfter(m_sleeper, callDeadline, stopDeadline,
                                 QPointer<QNetworkReply>(reply), timedOut);
    if (call && m_outstanding <= connectionsPerHost) {
        // A connection is free, so the network thread writes it at once and says so only
        // later: a cancellation heard meanwhile must not abort a request the workspace has.
        call->sent = true;
    } else if (call) {
        call->waiting.append(reply);
        // Until this signal comes, the request sits in the waiting list, where cancel can abort
        // it.
        connect(reply, &QNetworkReply::requestSent, this, [call, reply] {
            call->sent = true;
            call->waiting.removeAll(reply);
        });
    }
    connect(reply, &QNetworkReply::finished, this,
            [this, outgoing, reply, collected, timedOut, stopDeadline] {
                // Lowered before the callback runs, so a follow-up request sent from it sees the
                // freed connection.
                --m_outstanding;
                stopDeadline->cancel();
                // The reply is the sender of the signal being handled and is still read below, so
                // it may only be deleted later.
                reply->deleteLater();
                const std::shared_ptr<Call> &call = outgoing->call;
                if (call)
                    call->waiting.removeAll(reply);
                // A write that found no server goes again under its key, for a while.
                if (outgoing->method != "GET"
                    && TallowinKit::WriteRetry::foundNoServer(
                        TallowinKit::endingError(reply, *collected), *timedOut)) {
                    // An attempt that timed out reports the full deadline to the retry, any other
                    // reports zero. Without a wait in return, the failure goes to the callback
                    // like any other.
                    if (const std::optional<TallowinKit::Milliseconds> wait
                        = outgoing->retry.waitAfterFailure(
                            *timedOut ? callDeadline : TallowinKit::Milliseconds {0})) {
                        resendAfter(outgoing, *wait);
                        return;
                    }
                }
                // The callback runs long after the sender's own scope ended. Making the request's
                // call current again keeps follow-up requests under its cancellation and key
                // numbering.
                const Scope scope(*this, call);
                outgoing->done(replyOf(reply, *timedOut, *collected));
            });
}

QCoro::Task<> CloudCalls::resendAfter(std::shared_ptr<Outgoing> outgoing,
                                      TallowinKit::Milliseconds wait)
{
    // The object may be destroyed during the sleep, so it is reached through a QPointer
    // afterwards; in that case the request is dropped and its callback never runs. The shared
    // pointer parameter keeps the request alive meanwhile.
    QPointer<CloudCalls> self(this);
    co_await m_sleeper.sleep(wait);
    if (self)
        self->transmit(std::move(outgoing));
}
