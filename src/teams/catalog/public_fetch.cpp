#include "public_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>

#include <memory>

namespace PublicFetch {

std::optional<QUrl> url(const QUrl &apiBase, const QString &path)
{
    if (!apiBase.isValid() || apiBase.isRelative())
        return std::nullopt;
    QUrl url = apiBase;
    QString joined = url.path();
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
    request.setTransferTimeout(int(timeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    co_return reply->readAll();
}

} // namespace PublicFetch
