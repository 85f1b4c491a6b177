#include "diagnostics/loopback/debug_http_request.h"

#include "foundation/percent_decoding.h"

#include <QStringList>

#include <algorithm>

namespace {

QStringList headLines(const QByteArray &head)
{
    return QString::fromUtf8(head).split(QStringLiteral("\r\n"));
}

QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

DebugHTTPFraming DebugHTTPFraming::of(const QByteArray &head)
{
    const QStringList lines = headLines(head);
    const QStringList requestLine = lines.value(0).split(u' ');
    const QString method = requestLine.value(0);
    const QString target = requestLine.value(1);
    const QString path
        = target.left(target.indexOf(u'?') < 0 ? target.size() : target.indexOf(u'?'));
    const qint64 limit = method == QStringLiteral("POST") && path == QStringLiteral("/artifacts")
        ? DebugHTTPLimits::artifactsBodyLimit
        : DebugHTTPLimits::defaultBodyLimit;

    DebugHTTPFraming framing;
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        if (lower.startsWith(QStringLiteral("transfer-encoding:")))
            framing.encoded = true;
        if (lower.startsWith(QStringLiteral("expect:"))
            && trimmedSpacesAndTabs(QStringView(lower).mid(7)) == QStringLiteral("100-continue"))
            framing.expectsContinue = true;
    }
    for (const QString &line : lines) {
        if (!line.toLower().startsWith(QStringLiteral("content-length:")))
            continue;
        bool parsed = false;
        const qint64 length
            = trimmedSpacesAndTabs(QStringView(line).mid(15)).toLongLong(&parsed, 10);
        framing.bodyLength = parsed && length > 0 ? length : 0;
        break;
    }
    framing.tooLarge = framing.bodyLength > limit;
    if (framing.tooLarge)
        framing.bodyLength = 0;
    return framing;
}

DebugHTTPRequest DebugHTTPRequest::parse(const QByteArray &head, QByteArray body)
{
    DebugHTTPRequest request;
    request.body = std::move(body);
    const QStringList lines = headLines(head);
    const QStringList requestLine = lines.value(0).split(u' ');
    request.method = requestLine.value(0);
    QString target = requestLine.size() > 1 ? requestLine[1] : QStringLiteral("/");
    // The absolute form, as proxies and some clients send it: served as its path.
    for (const QString &scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (!target.startsWith(scheme, Qt::CaseInsensitive))
            continue;
        const qsizetype slash = target.indexOf(u'/', scheme.size());
        const qsizetype mark = target.indexOf(u'?', scheme.size());
        const qsizetype end = slash < 0 ? mark : (mark < 0 ? slash : std::min(slash, mark));
        request.authority = target.mid(scheme.size(), end < 0 ? -1 : end - scheme.size());
        target = end < 0 ? QStringLiteral("/") : target.mid(end);
        if (target.startsWith(u'?'))
            target.prepend(u'/');
        break;
    }

    const qsizetype mark = target.indexOf(u'?');
    request.path = mark < 0 ? target : target.left(mark);
    if (mark >= 0) {
        const QStringList pieces = target.mid(mark + 1).split(u'&', Qt::SkipEmptyParts);
        for (const QString &piece : pieces) {
            const qsizetype equals = piece.indexOf(u'=');
            const QString key = equals < 0 ? piece : piece.left(equals);
            const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
            // "=x" splits into the one piece "x", which is then the key.
            if (key.isEmpty()) {
                if (!value.isEmpty())
                    request.query.insert(value, QString());
                continue;
            }
            request.query.insert(
                key, value.isEmpty() ? QString() : strictPercentDecoded(value).value_or(QString()));
        }
    }

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = trimmedSpacesAndTabs(QStringView(line).left(colon)).toLower();
        if (name.isEmpty())
            continue;
        if (name == QStringLiteral("host"))
            ++request.hostHeaders;
        request.headers.insert(name, trimmedSpacesAndTabs(QStringView(line).mid(colon + 1)));
    }
    return request;
}

std::optional<QString> DebugHTTPRequest::header(const QString &lowercasedName) const
{
    const auto found = headers.constFind(lowercasedName);
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<quint64> DebugHTTPRequest::lastEventID() const
{
    QString value = headers.value(QStringLiteral("last-event-id"));
    if (value.startsWith(u'+'))
        value.remove(0, 1);
    if (value.isEmpty())
        return std::nullopt;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool parsed = false;
    const quint64 id = value.toULongLong(&parsed, 10);
    if (!parsed)
        return std::nullopt;
    return id;
}

bool DebugHTTPRequest::isJSON() const
{
    return headers.value(QStringLiteral("content-type"))
        .toLower()
        .startsWith(QStringLiteral("application/json"));
}

bool DebugHTTPRequest::wantsJSON() const
{
    return isJSON()
        || headers.value(QStringLiteral("accept"))
               .toLower()
               .contains(QStringLiteral("application/json"));
}
