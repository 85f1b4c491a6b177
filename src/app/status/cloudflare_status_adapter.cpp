/*
 * Fetches the Cloudflare status page over HTTP and reduces it to one platform status, or to no
 * value when it cannot be read. The fetch method reads the overall indicator first and stops there
 * when it ranks as no trouble; otherwise it requests the component and incident lists together and
 * hands both to classify. Each request goes through getDocument, which applies the timeout and
 * turns a failed reply into no value.
 */
#include "cloudflare_status_adapter.h"

#include "foundation/application_info.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/network_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QUrl CloudflareStatusAdapter::statusPageURL(const ApplicationInfo &info)
{
    // A configured address that is invalid or relative is not replaced by the default; getDocument
    // turns it down before a request is sent.
    return QUrl(
        info.trimmedValue(ApplicationInfo::platformStatusURLKey).value_or(defaultStatusPageURL));
}

CloudflareStatusAdapter::CloudflareStatusAdapter(QUrl baseURL, QNetworkAccessManager &session,
                                                 TallowinKit::Sleeper &sleeper)
    : m_baseURL(std::move(baseURL))
    , m_session(&session)
    , m_sleeper(&sleeper)
{ }

// Parameters are taken by value so that the coroutine frame holds its own copies. The sleeper is
// still a bare pointer, so its object must outlive the request.
QCoro::Task<std::optional<QByteArray>>
CloudflareStatusAdapter::getDocument(QPointer<QNetworkAccessManager> session,
                                     TallowinKit::Sleeper *sleeper, QUrl baseURL, QString path)
{
    if (!session || !baseURL.isValid() || baseURL.isRelative())
        co_return std::nullopt;
    // The path goes below the root's own path, as path segments.
    QUrl url = baseURL;
    // The slash is added only when missing: a base path of /status gives
    // /status/api/v2/status.json, and an empty one gives /api/v2/status.json.
    QString joined = url.path();
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    url.setPath(joined + path);
    QNetworkRequest request(url);
    // Always from the origin, with no cookie sent or kept.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    TallowinKit::OwnedNetworkReply reply(session->get(request));
    const std::shared_ptr<TallowinKit::CollectedBody> body = TallowinKit::collectBody(reply.get());
    auto stop = TallowinKit::Cancellation::create();
    auto timedOut = std::make_shared<bool>(false);
    TallowinKit::abortReplyAfter(*sleeper, requestTimeout, stop,
                                 QPointer<QNetworkReply>(reply.get()), timedOut);
    TallowinKit::ReplyEnd end(reply.get());
    const bool finished = co_await end;
    // Cancelled before the checks so that no return below leaves the timeout waiting.
    stop->cancel();
    if (!finished || *timedOut || body->tooLarge || body->cutShort
        || reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    // A reply without an HTTP status reads as 0 here and is turned down with the rest outside 200
    // to 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return std::nullopt;
    co_return body->bytes;
}

QCoro::Task<std::optional<CloudflarePlatformStatus>> CloudflareStatusAdapter::fetch() const
{
    // Only copies cross the awaits: the adapter may be gone when a reply comes.
    const QPointer<QNetworkAccessManager> session = m_session;
    TallowinKit::Sleeper *sleeper = m_sleeper;
    const QUrl base = m_baseURL;
    QCoro::Task<std::optional<QByteArray>> reading
        = getDocument(session, sleeper, base, CloudflareStatusDocuments::statusPath);
    const std::optional<QByteArray> statusBody = co_await std::move(reading);
    if (!statusBody)
        co_return std::nullopt;
    const std::optional<QString> indicator = CloudflareStatusDocuments::indicator(*statusBody);
    if (!indicator)
        co_return std::nullopt;
    // Words that fromIndicator does not know rank 0 too, so they also end here, with one request
    // made and the components unread.
    if (PlatformSeverities::rank(PlatformSeverities::fromIndicator(*indicator)) == 0)
        co_return CloudflarePlatformStatus::operational();
    // Both details are asked for before either is awaited: the two requests run together.
    QCoro::Task<std::optional<QByteArray>> componentsTask
        = getDocument(session, sleeper, base, CloudflareStatusDocuments::componentsPath);
    QCoro::Task<std::optional<QByteArray>> incidentsTask
        = getDocument(session, sleeper, base, CloudflareStatusDocuments::incidentsPath);
    const std::optional<QByteArray> componentsBody = co_await std::move(componentsTask);
    const std::optional<QByteArray> incidentsBody = co_await std::move(incidentsTask);
    if (!componentsBody)
        co_return std::nullopt;
    const std::optional<QList<CloudflareComponentReading>> components
        = CloudflareStatusDocuments::components(*componentsBody);
    if (!components)
        co_return std::nullopt;
    // Incidents only refine the answer: if their request or parsing fails, the components alone
    // set the severity and no incident is named.
    std::optional<QList<CloudflareIncidentReading>> incidents;
    if (incidentsBody)
        incidents = CloudflareStatusDocuments::incidents(*incidentsBody);
    // The indicator itself is not passed on: if it says major but only unwatched components are
    // down, the result is Operational.
    co_return CloudflarePlatformStatus::classify(
        *components, incidents.value_or(QList<CloudflareIncidentReading> {}));
}
