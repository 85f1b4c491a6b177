/*
 * Builds absolute request URLs and performs a GET whose every failure comes back as an empty
 * optional. Callers form the address with url(), may add their own query, and then await get(), so
 * they handle one kind of failure and never see a status code.
 */
#include "public_fetch.h"

#include "tallowin_kit/network_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace PublicFetch {

std::optional<QUrl> url(const QUrl &apiBase, const QString &path)
{
    if (!apiBase.isValid() || apiBase.isRelative())
        return std::nullopt;
    QUrl url = apiBase;
    QString joined = url.path();
    // Exactly one slash joins the parts: a base path of /v1 or /v1/ with api/x gives /v1/api/x.
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    url.setPath(joined + path);
    url.setQuery(QString());
    return url.isValid() ? std::optional(url) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> get(QNetworkAccessManager &network, QUrl url,
                                           TallowinKit::Milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Qt counts this limit from the last transferred bytes, so it bounds silence on the line and
    // not the total time.
    request.setTransferTimeout(int(timeout.count()));
    TallowinKit::OwnedNetworkReply reply(network.get(request));
    // Ends at once, as no answer, when the manager goes with the reply still waiting.
    TallowinKit::ReplyEnd end(reply.get());
    if (!co_await end)
        co_return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An unfollowed redirect can end without a transfer error, so the status is tested too. A
    // missing status reads as 0 and fails the range.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    co_return reply->readAll();
}

} // namespace PublicFetch
