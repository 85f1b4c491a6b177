#include "replies.h"

#include "router.h"

#include <QJsonDocument>

namespace LocalCloud {

HttpResponse ok(const HttpRequest &request, const QJsonValue &data, const QJsonObject &meta,
                int status)
{
    QJsonObject fullMeta = meta;
    fullMeta.insert(QStringLiteral("request_id"), request.requestId);
    QJsonObject envelope {{QStringLiteral("data"), data}, {QStringLiteral("meta"), fullMeta}};
    HttpResponse response;
    response.status = status;
    response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse failure(const HttpRequest &request, int status, const QString &code,
                     const QString &message)
{
    const QJsonObject body {
        {QStringLiteral("error"),
         QJsonObject {{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}},
        {QStringLiteral("meta"), QJsonObject {{QStringLiteral("request_id"), request.requestId}}}};
    HttpResponse response;
    response.status = status;
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse badRequest(const HttpRequest &request, const QString &message)
{
    return failure(request, 400, QStringLiteral("invalid_request"), message);
}

HttpResponse notFound(const HttpRequest &request, const QString &what)
{
    return failure(request, 404, QStringLiteral("not_found"), what);
}

HttpResponse forbidden(const HttpRequest &request, const QString &code)
{
    return failure(request, 403, code, QStringLiteral("You don't have access to this."));
}

bool weighsTooMuch(const QJsonObject &item)
{
    return QJsonDocument(item).toJson(QJsonDocument::Compact).size() > BodyRule::maxJsonBytes;
}

HttpResponse tooHeavy(const HttpRequest &request, const QString &what)
{
    return failure(request, 413, QStringLiteral("item_too_large"),
                   QStringLiteral("The %1 would weigh more than %2 MiB.")
                       .arg(what)
                       .arg(BodyRule::maxJsonBytes / (1024 * 1024)));
}

QString wireTimestamp(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace LocalCloud
