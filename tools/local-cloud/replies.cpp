#include "replies.h"

#include "router.h"

#include <QJsonDocument>

#include <limits>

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

namespace {

// The page a request asks for: from "cursor", at most "limit" rows; none when either is refused.
struct PageAsked
{
    qsizetype start = 0;
    qsizetype limit = 0;
};

std::optional<PageAsked> pageAsked(const HttpRequest &request, qsizetype count,
                                   std::optional<HttpResponse> &refused)
{
    PageAsked asked {0, count};
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        asked.limit = text->toLongLong(&ok);
        if (!ok || asked.limit < 1) {
            refused = badRequest(request, QStringLiteral("limit takes a whole number above 0."));
            return std::nullopt;
        }
    }
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("cursor"));
        text && !text->isEmpty()) {
        bool ok = false;
        asked.start = text->toLongLong(&ok);
        if (!ok || asked.start < 0) {
            refused = badRequest(request, QStringLiteral("Unknown cursor."));
            return std::nullopt;
        }
    }
    return asked;
}

} // namespace

HttpResponse pageOfRows(const HttpRequest &request, const QJsonArray &rows, QJsonObject meta)
{
    return pageOfEach(
        request, rows.size(), [&rows](qsizetype at) { return rows.at(at); }, std::move(meta));
}

HttpResponse pageOfEach(const HttpRequest &request, qsizetype count,
                        const std::function<QJsonValue(qsizetype at)> &rowAt, QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    const std::optional<PageAsked> asked = pageAsked(request, count, refused);
    if (!asked)
        return *refused;
    QJsonArray page;
    for (qsizetype at = asked->start; at < count && page.size() < asked->limit; ++at)
        page.append(rowAt(at));
    if (asked->start + page.size() < count)
        meta.insert(QStringLiteral("next_cursor"), QString::number(asked->start + page.size()));
    return ok(request, page, meta);
}

HttpResponse pageRead(const HttpRequest &request, const ReadPage &read, QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    // Without a limit, the whole list.
    const std::optional<PageAsked> asked
        = pageAsked(request, std::numeric_limits<int>::max(), refused);
    if (!asked)
        return *refused;
    bool more = false;
    const QJsonArray page = read(asked->start, asked->limit, &more);
    if (more)
        meta.insert(QStringLiteral("next_cursor"), QString::number(asked->start + page.size()));
    return ok(request, page, meta);
}

namespace {

// The rows of the page a request asks for over filtered rows, and the cursor after them; none
// (and `refused` set) when the limit or cursor is refused.
std::optional<QJsonArray> matchingPage(const HttpRequest &request, qsizetype count,
                                       const RowAt &rowAt, QJsonObject &meta,
                                       std::optional<HttpResponse> &refused)
{
    const std::optional<PageAsked> asked = pageAsked(request, count, refused);
    if (!asked)
        return std::nullopt;
    // The cursor counts matching rows: those before it are passed over, and one match past the
    // page says whether rows remain.
    QJsonArray page;
    qsizetype matched = 0;
    bool more = false;
    for (qsizetype at = 0; at < count; ++at) {
        std::optional<QJsonValue> row = rowAt(at);
        if (!row)
            continue;
        if (matched++ < asked->start)
            continue;
        if (page.size() == asked->limit) {
            more = true;
            break;
        }
        page.append(std::move(*row));
    }
    if (more)
        meta.insert(QStringLiteral("next_cursor"), QString::number(asked->start + page.size()));
    return page;
}

} // namespace

HttpResponse pageOf(const HttpRequest &request, qsizetype count, const RowAt &rowAt,
                    QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    const std::optional<QJsonArray> page = matchingPage(request, count, rowAt, meta, refused);
    if (!page)
        return *refused;
    return ok(request, *page, meta);
}

HttpResponse pageOfUnder(const QString &key, const HttpRequest &request, qsizetype count,
                         const RowAt &rowAt, QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    const std::optional<QJsonArray> page = matchingPage(request, count, rowAt, meta, refused);
    if (!page)
        return *refused;
    return ok(request, QJsonObject {{key, *page}}, meta);
}

HttpRequest withDefaultLimit(const HttpRequest &request, int limit)
{
    HttpRequest limited = request;
    if (!limited.queryValue(QStringLiteral("limit")))
        limited.query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    return limited;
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
