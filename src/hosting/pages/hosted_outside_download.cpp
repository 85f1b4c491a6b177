/*
 * Turns a list of outside addresses into copies and refusals, working through them in order. For
 * each one, `downloadOne` applies the address policy, resolves the name on a worker thread and
 * vets the answer, then calls `fetchOnce` hop by hop with every connection pinned to the one
 * vetted address. A `ResourceDeadline` is shared between the running fetch and the `expireAfter`
 * timer beside it, so a single time limit spans the whole redirect chain. Redirects come back to
 * `downloadOne`, which tests each target before it is requested.
 */
#include "hosting/pages/hosted_outside_download.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace HostedOutsideFiles {
namespace {

using namespace std::chrono_literals;

// Counts redirects, not requests: the loop runs from hop 0 to hop 10, so a copy may take up to 11
// requests.
constexpr int redirectLimit = 10;
// Limits silence within one request, while `resourceLimit` below covers all hops of a copy
// together.
constexpr auto idleLimit = 20s;
constexpr auto resourceLimit = 40s;

// The time limit of one copy: started before its first request, it aborts whichever request of
// the copy is running when it passes, and none starts after it.
struct ResourceDeadline
{
    // Clears itself when the reply is deleted, so a deadline passing between two hops finds
    // nothing to abort and leaves only the flag.
    QPointer<QNetworkReply> current;
    bool passed = false;
};

// The sleeper is the download's own and outlives this wait: going, it ends the wait cut short.
QCoro::Task<> expireAfter(TallowinKit::Sleeper &sleeper, TallowinKit::CancellationToken stop,
                          std::shared_ptr<ResourceDeadline> deadline)
{
    const bool elapsed = co_await sleeper.sleep(resourceLimit, stop);
    if (!elapsed)
        co_return;
    // Set before the abort, because aborting finishes the reply and `fetchOnce` reads this flag
    // once it resumes.
    deadline->passed = true;
    if (deadline->current)
        deadline->current->abort();
}

// The outcome of one request: with `refusal` set, the body and type are empty; without it, the
// response was a 2xx within the size cap.
struct Fetched
{
    std::optional<Refusal> refusal;
    QByteArray body;
    QString contentType;
};

// The vetted address, when every resolved address is public; none otherwise.
std::optional<QHostAddress> vettedAddress(const QList<QHostAddress> &addresses,
                                          const AddressPolicy &policy)
{
    std::optional<QHostAddress> first;
    for (const QHostAddress &address : addresses) {
        // Cuts an IPv6 zone, so "fe80::1%eth0" is judged as "fe80::1".
        const QString text = address.toString().section(u'%', 0, 0);
        if (text.isEmpty())
            continue;
        if (policy.isPrivate(text))
            return std::nullopt;
        if (!first)
            first = address;
    }
    return first;
}

QNetworkRequest pinnedRequest(const QUrl &url, const QHostAddress &address,
                              const QSslConfiguration &tls)
{
    QUrl connectTo = url;
    // Connecting by number means no second lookup takes place, which could answer with an address
    // that was never vetted.
    connectTo.setHost(address.toString());
    QNetworkRequest request(connectTo);
    // The URL now holds a number, so the name travels separately: here for the server, with an
    // explicit port kept as in "example.com:8443", and below as the name the certificate must
    // match.
    QString host = url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        host += u':' + QString::number(url.port());
    request.setRawHeader("Host", host.toUtf8());
    request.setPeerVerifyName(url.host());
    request.setSslConfiguration(tls);
    // Following redirects automatically would connect to targets that had passed neither the
    // redirect rule nor the pinning.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(int(std::chrono::milliseconds(idleLimit).count()));
    return request;
}

// One GET to the pinned address, read up to `maxBytes`.
QCoro::Task<Fetched> fetchOnce(QNetworkAccessManager &network, QNetworkRequest request,
                               qint64 maxBytes, std::shared_ptr<ResourceDeadline> deadline,
                               QUrl *redirect)
{
    if (deadline->passed)
        co_return Fetched {Refusal::Failed, {}, {}};
    // Deletion is deferred because the coroutine can resume from within one of the reply's own
    // signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network.get(request), [](QNetworkReply *r) { r->deleteLater(); });
    // Shared with the handlers below, which stay connected until the deferred deletion and so can
    // outlive this coroutine's frame.
    auto buffer = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    // Stops early when the announced length is over the cap. A missing or understated length is
    // caught by counting the bytes in the next handler.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, maxBytes, tooLarge] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) {
            *tooLarge = true;
            raw->abort();
        }
    });
    // Asks for at most one byte beyond the cap: with a cap of 100 and 60 bytes held it reads up to
    // 41, and a size of 101 proves the excess without buffering more.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, maxBytes, buffer, tooLarge] {
        if (*tooLarge)
            return;
        *buffer += raw->read(maxBytes + 1 - buffer->size());
        if (buffer->size() > maxBytes) {
            *tooLarge = true;
            raw->abort();
        }
    });
    deadline->current = raw;
    if (!raw->isFinished())
        co_await raw;
    // The timer and the size cap both end the reply by aborting it, so its error cannot tell them
    // apart; the two flags do.
    if (deadline->passed)
        co_return Fetched {Refusal::Failed, {}, {}};
    if (*tooLarge)
        co_return Fetched {Refusal::TooLarge, {}, {}};
    // Takes in what the handler left unread when the reply finished, under the same cap.
    if (!*tooLarge && raw->bytesAvailable() > 0) {
        *buffer += raw->read(maxBytes + 1 - buffer->size());
        if (buffer->size() > maxBytes)
            co_return Fetched {Refusal::TooLarge, {}, {}};
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // `Failed` only fills the slot here; the caller looks at `redirect` first. An unparsable
    // Location leaves that invalid, and the refusal then stands.
    if (status >= 300 && status < 400 && raw->hasRawHeader("Location")) {
        *redirect = QUrl(QString::fromUtf8(raw->rawHeader("Location")));
        co_return Fetched {Refusal::Failed, {}, {}};
    }
    // Without an HTTP response the status reads as 0, which falls outside 200 to 299 too.
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return Fetched {Refusal::Failed, {}, {}};
    co_return Fetched {std::nullopt, *buffer, QString::fromUtf8(raw->rawHeader("Content-Type"))};
}

QCoro::Task<std::variant<HostedPageTransformer::Copy, Refusal>>
downloadOne(QNetworkAccessManager &network, QString text, qint64 maxBytes,
            const DownloadSetup &setup)
{
    const QUrl requested(text, QUrl::StrictMode);
    if (!requested.isValid())
        co_return Refusal::NotSecure;
    // Runs before the lookup, so a refused address causes no network traffic at all.
    if (const std::optional<Refusal> refused = setup.policy->refusal(requested))
        co_return *refused;
    const QString host = requested.host();
    const auto resolver = setup.resolver;
    // The worker holds its own share of the resolver and its own copy of the host, so neither
    // depends on this frame.
    auto resolving = QtConcurrent::run([resolver, host] { return resolver->resolve(host); });
    const QList<QHostAddress> addresses = co_await resolving;
    const std::optional<QHostAddress> address = vettedAddress(addresses, *setup.policy);
    if (!address)
        co_return Refusal::PrivateNetwork;
    auto deadline = std::make_shared<ResourceDeadline>();
    const TallowinKit::CancellationToken stopDeadline = TallowinKit::Cancellation::create();
    // Not awaited: the timer runs beside the fetches. It starts after the lookup, so resolving
    // does not use up the copy's time, and the guard below cancels it on every way out.
    expireAfter(*setup.sleeper, stopDeadline, deadline);
    const auto stopOnReturn = qScopeGuard([stopDeadline] { stopDeadline->cancel(); });
    QUrl url = requested;
    for (int hop = 0; hop <= redirectLimit; ++hop) {
        QUrl redirect;
        // The same address serves every hop, which holds because `redirectAllowed` keeps the
        // target on the requested host.
        auto fetching = fetchOnce(network, pinnedRequest(url, *address, setup.tls), maxBytes,
                                  deadline, &redirect);
        const Fetched fetched = co_await fetching;
        if (redirect.isValid()) {
            const QUrl target = url.resolved(redirect);
            if (!redirectAllowed(requested, target, *setup.policy))
                co_return Refusal::Failed;
            url = target;
            continue;
        }
        if (fetched.refusal)
            co_return *fetched.refusal;
        // The extension is judged from the address the page named, not the redirect's target,
        // together with the type served by the last hop.
        const std::optional<QString> extension = copyExtension(requested, fetched.contentType);
        if (!extension)
            co_return Refusal::WrongType;
        co_return HostedPageTransformer::Copy {fetched.body, *extension};
    }
    // Reached when the response to the last permitted hop is yet another redirect.
    co_return Refusal::Failed;
}

} // namespace

QList<QHostAddress> SystemHostResolver::resolve(const QString &host) const
{
    // A failed lookup becomes an empty list, for which `vettedAddress` returns none.
    const QHostInfo info = QHostInfo::fromName(host);
    return info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress> {};
}

QCoro::Task<Downloads> download(QStringList urls, qint64 maxBytes, DownloadSetup setup)
{
    // One manager per call; its requests read and write no cookies and no cache, and nothing
    // outlives the call.
    QNetworkAccessManager network;
    Downloads out;
    for (const QString &text : urls) {
        auto one = downloadOne(network, text, maxBytes, setup);
        const auto result = co_await one;
        if (const auto *copy = std::get_if<HostedPageTransformer::Copy>(&result))
            out.copies.insert(text, *copy);
        else
            out.refusals.insert(text, std::get<Refusal>(result));
    }
    co_return out;
}

} // namespace HostedOutsideFiles
