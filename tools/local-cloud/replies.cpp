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

HttpResponse pageOfRows(const HttpRequest &request, const QJsonArray &rows, QJsonObject meta)
{
    qsizetype limit = rows.size();
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        limit = text->toLongLong(&ok);
        if (!ok || limit < 1)
            return badRequest(request, QStringLiteral("limit takes a whole number above 0."));
    }
    qsizetype start = 0;
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("cursor"));
        text && !text->isEmpty()) {
        bool ok = false;
        start = text->toLongLong(&ok);
        if (!ok || start < 0)
            return badRequest(request, QStringLiteral("Unknown cursor."));
    }
    QJsonArray page;
    for (qsizetype at = start; at < rows.size() && page.size() < limit; ++at)
        page.append(rows.at(at));
    if (start + page.size() < rows.size())
        meta.insert(QStringLiteral("next_cursor"), QString::number(start + page.size()));
    return ok(request, page, meta);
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
