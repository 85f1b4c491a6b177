#include "replies.h"

#include "json_text.h"
#include "router.h"

#include <QJsonDocument>

#include <limits>
#include <string>

namespace LocalCloud {

namespace {

// A reply's body, written once into a buffer this thread keeps between replies (so a page grows
// no buffer of its own while it is written, and a heap left with holes by the state's fill costs
// no moves of a growing answer), then copied out at its size. A buffer grown past keptRoom by a
// list sent whole is let go rather than kept. One written while another is (a row made by a
// reply) takes a buffer of its own.
class AnswerText
{
public:
    AnswerText() { m_text.swap(spare()); }
    ~AnswerText()
    {
        if (m_text.capacity() > keptRoom)
            return;
        m_text.clear();
        m_text.swap(spare());
    }
    AnswerText(const AnswerText &) = delete;
    AnswerText &operator=(const AnswerText &) = delete;

    std::string &text() { return m_text; }

    // The envelope's end, meta with the request's id, and the reply holding the body.
    HttpResponse reply(const HttpRequest &request, QJsonObject meta, int status)
    {
        meta.insert(QStringLiteral("request_id"), request.requestId);
        m_text += m_text.size() > 1 ? ",\"meta\":" : "\"meta\":";
        appendJson(m_text, meta);
        m_text += '}';
        HttpResponse response;
        response.status = status;
        response.body = QByteArray(m_text.data(), qsizetype(m_text.size()));
        return response;
    }

private:
    static constexpr std::size_t keptRoom = std::size_t(4) << 20;
    static std::string &spare()
    {
        thread_local std::string kept;
        return kept;
    }
    std::string m_text;
};

void appendRow(std::string &out, const ShownRow &row)
{
    if (row.added.isEmpty())
        appendJson(out, row.row);
    else
        appendJsonMerged(out, row.row.toObject(), row.added);
}

} // namespace

HttpResponse ok(const HttpRequest &request, const QJsonValue &data, const QJsonObject &meta,
                int status)
{
    AnswerText answer;
    answer.text() += '{';
    // An undefined value is no member of the envelope, as an object would hold none.
    if (!data.isUndefined()) {
        answer.text() += "\"data\":";
        appendJson(answer.text(), data);
    }
    return answer.reply(request, meta, status);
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

// The envelope of a page up to its rows: {"data":[ or, under `key`, {"data":{"key":[.
void beginPage(std::string &out, const QString *key)
{
    out += "{\"data\":";
    if (key) {
        out += '{';
        appendJsonString(out, *key);
        out += ':';
    }
    out += '[';
}

void endPage(std::string &out, const QString *key)
{
    out += key ? "]}" : "]";
}

// The page a request asks for over filtered rows, written onto `answer`, and the cursor after
// it in `meta`; false (and `refused` set) when the limit or cursor is refused.
bool writeMatchingPage(std::string &out, const QString *key, const HttpRequest &request,
                       qsizetype count, const RowAt &rowAt, QJsonObject &meta,
                       std::optional<HttpResponse> &refused)
{
    const std::optional<PageAsked> asked = pageAsked(request, count, refused);
    if (!asked)
        return false;
    beginPage(out, key);
    // The cursor counts matching rows: those before it are passed over, and one match past the
    // page says whether rows remain.
    qsizetype matched = 0;
    qsizetype written = 0;
    bool more = false;
    for (qsizetype at = 0; at < count; ++at) {
        const std::optional<ShownRow> row = rowAt(at);
        if (!row)
            continue;
        if (matched++ < asked->start)
            continue;
        if (written == asked->limit) {
            more = true;
            break;
        }
        if (written++ > 0)
            out += ',';
        appendRow(out, *row);
    }
    endPage(out, key);
    if (more)
        meta.insert(QStringLiteral("next_cursor"), QString::number(asked->start + written));
    return true;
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
    AnswerText answer;
    std::string &out = answer.text();
    beginPage(out, nullptr);
    qsizetype written = 0;
    for (qsizetype at = asked->start; at < count && written < asked->limit; ++at) {
        if (written++ > 0)
            out += ',';
        appendJson(out, rowAt(at));
    }
    endPage(out, nullptr);
    if (asked->start + written < count)
        meta.insert(QStringLiteral("next_cursor"), QString::number(asked->start + written));
    return answer.reply(request, std::move(meta), 200);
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

HttpResponse pageOf(const HttpRequest &request, qsizetype count, const RowAt &rowAt,
                    QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    AnswerText answer;
    if (!writeMatchingPage(answer.text(), nullptr, request, count, rowAt, meta, refused))
        return *refused;
    return answer.reply(request, std::move(meta), 200);
}

HttpResponse pageOfUnder(const QString &key, const HttpRequest &request, qsizetype count,
                         const RowAt &rowAt, QJsonObject meta)
{
    std::optional<HttpResponse> refused;
    AnswerText answer;
    if (!writeMatchingPage(answer.text(), &key, request, count, rowAt, meta, refused))
        return *refused;
    return answer.reply(request, std::move(meta), 200);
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
