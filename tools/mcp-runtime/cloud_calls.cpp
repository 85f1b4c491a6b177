#include "cloud_calls.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace {

// How long one call may take before the tool reports it failed.
constexpr int callTimeoutMs = 30'000;

CloudCalls::Reply replyOf(QNetworkReply *reply)
{
    CloudCalls::Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    if (out.status >= 200 && out.status < 300) {
        out.data = body.value(QLatin1String("data"));
        return out;
    }
    const QJsonObject error = body.value(QLatin1String("error")).toObject();
    if (out.status == 0) {
        out.error = QStringLiteral("The workspace API did not answer: ") + reply->errorString();
        return out;
    }
    out.error = QStringLiteral("HTTP %1").arg(out.status);
    const QString code = error.value(QLatin1String("code")).toString();
    const QString message = error.value(QLatin1String("message")).toString();
    if (!code.isEmpty())
        out.error += QStringLiteral(" ") + code;
    if (!message.isEmpty())
        out.error += QStringLiteral(": ") + message;
    return out;
}

} // namespace

CloudCalls::CloudCalls(RuntimeSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{ }

void CloudCalls::send(const QByteArray &method, const QString &path, const QUrlQuery &query,
                      const std::optional<QJsonObject> &body, Done done)
{
    QUrl url = m_settings.baseUrl();
    url.setPath(url.path() + QStringLiteral("/api/workspaces/")
                    + QString::fromLatin1(QUrl::toPercentEncoding(m_settings.workspaceId)) + path,
                QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_settings.apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(callTimeoutMs);
    QByteArray bytes;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, bytes);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(replyOf(reply));
    });
}
