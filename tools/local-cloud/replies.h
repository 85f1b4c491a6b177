#pragma once

#include "http_message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

namespace LocalCloud {

// The success envelope {"data", "meta": {"request_id", ...}}; `meta` adds members to meta.
HttpResponse ok(const HttpRequest &request, const QJsonValue &data, const QJsonObject &meta = {},
                int status = 200);
// The error body {"error": {"code", "message"}, "meta": {"request_id"}}.
HttpResponse failure(const HttpRequest &request, int status, const QString &code,
                     const QString &message);

HttpResponse badRequest(const HttpRequest &request, const QString &message);
HttpResponse notFound(const HttpRequest &request,
                      const QString &what = QStringLiteral("Not found."));
HttpResponse forbidden(const HttpRequest &request,
                       const QString &code = QStringLiteral("forbidden"));

// The one timestamp form of the server: "YYYY-MM-DDTHH:MM:SS.mmmZ", always 24 characters, UTC.
QString wireTimestamp(const QDateTime &moment);

} // namespace LocalCloud
