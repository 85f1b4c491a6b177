#pragma once

#include "http_message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <optional>

namespace LocalCloud {

// The success envelope {"data", "meta": {"request_id", ...}}; `meta` adds members to meta. Every
// reply below is written straight from its values into one buffer (json_text.h), in the bytes
// QJsonDocument's compact form gives, with no document or array made of its rows.
HttpResponse ok(const HttpRequest &request, const QJsonValue &data, const QJsonObject &meta = {},
                int status = 200);
// A list's page: `rows` from the position "cursor" names (0 when absent), at most "limit" of them
// (all when absent, as a list asked for without one is sent whole), and "next_cursor" in meta,
// the position after the page, while rows remain. 400 for a limit or cursor that is not a whole
// number (a limit above 0).
HttpResponse pageOfRows(const HttpRequest &request, const QJsonArray &rows, QJsonObject meta = {});
// The same over `count` rows made on demand, `rowAt(i)` the row at position i: only the page's
// rows are made.
HttpResponse pageOfEach(const HttpRequest &request, qsizetype count,
                        const std::function<QJsonValue(qsizetype at)> &rowAt,
                        QJsonObject meta = {});
// The same over a list read a page at a time (a table's): `read(start, limit, &more)` gives up to
// `limit` rows from the position `start` on and says whether others follow.
using ReadPage = std::function<QJsonArray(qsizetype start, qsizetype limit, bool *more)>;
HttpResponse pageRead(const HttpRequest &request, const ReadPage &read, QJsonObject meta = {});
// The same over rows made on demand and filtered: `rowAt(i)` is the row at position i of
// `count`, or none when it does not match the request's filter, and the cursor counts matches.
// Only the rows up to the page's end and one match past it are made.
// A row may be shown as it is kept with members added (a status worked out as it is read): they
// are written among its own in key order, standing for any of the same key, so the kept row is
// not copied to add them.
struct ShownRow
{
    ShownRow(QJsonValue kept)
        : row(std::move(kept))
    { }
    ShownRow(const QJsonObject &kept)
        : row(kept)
    { }
    ShownRow(const QJsonObject &kept, QJsonObject withAdded)
        : row(kept)
        , added(std::move(withAdded))
    { }

    QJsonValue row;
    QJsonObject added;

    // The shown row's member `key`: an added one, else the kept row's.
    QJsonValue value(const QString &key) const
    {
        return added.contains(key) ? added.value(key) : row.toObject().value(key);
    }
};
using RowAt = std::function<std::optional<ShownRow>(qsizetype at)>;
HttpResponse pageOf(const HttpRequest &request, qsizetype count, const RowAt &rowAt,
                    QJsonObject meta = {});
// The same with the page's rows under `key` of the data object, for a list whose reply is an
// object ({"personas": [...]}).
HttpResponse pageOfUnder(const QString &key, const HttpRequest &request, qsizetype count,
                         const RowAt &rowAt, QJsonObject meta = {});
// The request with a "limit" of `limit` when it names none: what a list whose rows cost to make
// gives a client that asks without one, its first page and the cursor to the next, so no request
// makes every row the person has.
HttpRequest withDefaultLimit(const HttpRequest &request, int limit = 100);
// The error body {"error": {"code", "message"}, "meta": {"request_id"}}.
HttpResponse failure(const HttpRequest &request, int status, const QString &code,
                     const QString &message);

HttpResponse badRequest(const HttpRequest &request, const QString &message);
HttpResponse notFound(const HttpRequest &request,
                      const QString &what = QStringLiteral("Not found."));
HttpResponse forbidden(const HttpRequest &request,
                       const QString &code = QStringLiteral("forbidden"));

// Whether a stored item (a card, an object) would weigh more than one may: what one JSON body
// may (BodyRule::maxJsonBytes), an eighth of the page a client reads, so a page of them is read
// whole once it is small enough.
bool weighsTooMuch(const QJsonObject &item);
// The 413 for a write that would make `what` weigh too much.
HttpResponse tooHeavy(const HttpRequest &request, const QString &what);

// The one timestamp form of the server: "YYYY-MM-DDTHH:MM:SS.mmmZ", always 24 characters, UTC.
QString wireTimestamp(const QDateTime &moment);

} // namespace LocalCloud
