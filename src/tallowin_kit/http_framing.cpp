#include "tallowin_kit/http_framing.h"

#include <QUrl>

#include <limits>

namespace TallowinKit {

namespace {

// A token's characters (methods, header names, connection options).
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr QByteArrayView marks("!#$%&'*+-.^_`|~");
    return marks.contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Whether a head line holds a byte that some reader takes for the end of a line or of a field,
// or drops: a carriage return not followed by a line feed, NUL and the other controls. A tab
// only where white space may stand (`tabs`: a header's value).
bool holdsControl(QByteArrayView line, bool tabs)
{
    for (const char c : line) {
        const auto byte = uchar(c);
        if ((byte < 0x20 && !(tabs && c == '\t')) || byte == 0x7f)
            return true;
    }
    return false;
}

QByteArrayView trimmedSpace(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// Whether a comma-separated header value names `option` (case aside), as Connection does.
bool namesOption(QByteArrayView value, QByteArrayView option)
{
    qsizetype at = 0;
    while (at <= value.size()) {
        qsizetype comma = value.indexOf(',', at);
        if (comma < 0)
            comma = value.size();
        if (trimmedSpace(value.sliced(at, comma - at)).compare(option, Qt::CaseInsensitive) == 0)
            return true;
        at = comma + 1;
    }
    return false;
}

// A Content-Length value: digits only; one too large for a qint64 is its largest value.
std::optional<qint64> lengthOf(QByteArrayView value)
{
    if (value.isEmpty())
        return std::nullopt;
    qint64 length = 0;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        length = length > (largest - digit) / 10 ? largest : length * 10 + digit;
    }
    return length;
}

// A Host value or an absolute target's authority: a name, an address or a bracketed IPv6
// address, with an optional port; nothing that ends an authority or holds white space.
bool isAuthority(QByteArrayView text)
{
    for (const char c : text) {
        if (c == '/' || c == '?' || c == '#' || c == '@' || c == ' ' || c == '\t' || c == '\\'
            || c == '"' || c == '<' || c == '>' || c == '{' || c == '}' || c == '|' || c == '^'
            || c == '`')
            return false;
    }
    return true;
}

// The target's path and query, with the absolute form's authority put aside; false when the
// target is neither form.
bool readTarget(QByteArrayView target, FramedRequest &request)
{
    QByteArrayView rest = target;
    if (!target.startsWith('/')) {
        qsizetype scheme = 0;
        if (target.first(std::min<qsizetype>(7, target.size()))
                .compare("http://", Qt::CaseInsensitive)
            == 0)
            scheme = 7;
        else if (target.first(std::min<qsizetype>(8, target.size()))
                     .compare("https://", Qt::CaseInsensitive)
                 == 0)
            scheme = 8;
        if (scheme == 0)
            return false;
        rest = target.sliced(scheme);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '/' && rest[end] != '?')
            ++end;
        const QByteArrayView authority = rest.first(end);
        if (authority.isEmpty() || !isAuthority(authority))
            return false;
        request.authority = authority.toByteArray();
        rest = rest.sliced(end);
    }
    if (rest.contains('#'))
        return false;
    const qsizetype question = rest.indexOf('?');
    QByteArray rawPath = (question < 0 ? rest : rest.first(question)).toByteArray();
    if (rawPath.isEmpty())
        rawPath = "/";
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(rest.sliced(question + 1)));
    request.path = QUrl::fromPercentEncoding(rawPath);
    for (const QByteArray &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    request.rawPath = std::move(rawPath);
    return true;
}

// "METHOD target HTTP/1.1" (or 1.0) into the request; false when the line is none.
bool readRequestLine(QByteArrayView line, FramedRequest &request)
{
    if (holdsControl(line, false))
        return false;
    const qsizetype space = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    if (space <= 0 || last == space)
        return false;
    const QByteArrayView method = line.first(space);
    const QByteArrayView target = line.sliced(space + 1, last - space - 1);
    const QByteArrayView version = line.sliced(last + 1);
    if (!isToken(method) || target.isEmpty() || target.contains(' ')
        || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    if (!readTarget(target, request))
        return false;
    request.method = method.toByteArray();
    request.target = target.toByteArray();
    request.minorVersion = version.back() - '0';
    return true;
}

HttpFraming::Head refused(HttpFraming::Head::Outcome outcome, QString problem)
{
    HttpFraming::Head head;
    head.outcome = outcome;
    head.problem = std::move(problem);
    return head;
}

HttpFraming::Head malformed(QString problem)
{
    return refused(HttpFraming::Head::Outcome::Malformed, std::move(problem));
}

} // namespace

bool FramedRequest::closesAfter() const
{
    const QByteArray connection = header("connection");
    if (namesOption(connection, "close"))
        return true;
    return minorVersion == 0 && !namesOption(connection, "keep-alive");
}

bool FramedRequest::expectsContinue() const
{
    return header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

namespace HttpFraming {

Head readHead(QByteArrayView bytes)
{
    static const QString notARequestLine
        = QStringLiteral("The request line is not \"METHOD target HTTP/1.1\".");
    // A first line that is no request line is refused as soon as it ends, not waited on as a head.
    const QByteArrayView opening = bytes.first(std::min(bytes.size(), maxHeadBytes + 4));
    if (const qsizetype firstEnd = opening.indexOf('\n'); firstEnd >= 0) {
        QByteArrayView line = opening.first(firstEnd);
        if (line.endsWith('\r'))
            line.chop(1);
        FramedRequest probe;
        if (!readRequestLine(line, probe))
            return malformed(notARequestLine);
    }
    const qsizetype end = opening.indexOf("\r\n\r\n");
    if (end < 0) {
        if (bytes.size() > maxHeadBytes)
            return malformed(
                QStringLiteral("The request head is longer than %1 KiB.").arg(maxHeadBytes / 1024));
        return {};
    }
    Head head;
    FramedRequest &request = head.request;
    const QByteArrayView text = bytes.first(end);
    std::optional<qint64> length;
    int hosts = 0;
    bool coded = false;
    qsizetype at = 0;
    bool first = true;
    while (at <= text.size()) {
        qsizetype lineEnd = text.indexOf('\n', at);
        if (lineEnd < 0)
            lineEnd = text.size();
        QByteArrayView line = text.sliced(at, lineEnd - at);
        // The last line's own end is the head's; a carriage return left at its end is one alone.
        if (lineEnd < text.size() && line.endsWith('\r'))
            line.chop(1);
        at = lineEnd + 1;
        if (first) {
            first = false;
            if (!readRequestLine(line, request))
                return malformed(notARequestLine);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // No space before the colon, and no line folded onto the one before.
        if (colon <= 0 || !isToken(line.first(colon)))
            return malformed(QStringLiteral("A header line is not \"Name: value\"."));
        const QByteArray name = line.first(colon).toByteArray().toLower();
        if (holdsControl(line.sliced(colon + 1), true))
            return malformed(QStringLiteral("A header holds a control character."));
        const QByteArrayView value = trimmedSpace(line.sliced(colon + 1));
        if (name == "transfer-encoding")
            coded = true;
        if (name == "content-length") {
            const std::optional<qint64> given = lengthOf(value);
            if (!given || (length && *length != *given))
                return malformed(QStringLiteral("The Content-Length is not one number."));
            length = given;
        }
        if (name == "host") {
            if (++hosts > 1)
                return malformed(QStringLiteral("The request names its Host more than once."));
            if (!isAuthority(value))
                return malformed(QStringLiteral("The Host is not a host name and port."));
        }
        // A repeated header keeps its last value (only the length must agree).
        request.headers.insert(name, value.toByteArray());
    }
    if (request.minorVersion == 1 && hosts == 0)
        return malformed(QStringLiteral("An HTTP/1.1 request names its Host."));
    // Either framing alone is clear; both at once is how one request is smuggled in another.
    if (coded && length)
        return malformed(
            QStringLiteral("The request gives both a Content-Length and a Transfer-Encoding."));
    if (coded)
        return refused(Head::Outcome::LengthRequired,
                       QStringLiteral("Only bodies with a Content-Length are taken."));
    head.headLength = end + 4;
    head.bodyLength = length.value_or(0);
    head.outcome = Head::Outcome::Complete;
    return head;
}

Request frameRequest(QByteArrayView bytes, const BodyLimit &limit)
{
    Head head = readHead(bytes);
    Request framed;
    framed.problem = head.problem;
    switch (head.outcome) {
    case Head::Outcome::Incomplete:
        return framed;
    case Head::Outcome::Malformed:
        framed.outcome = Request::Outcome::Malformed;
        return framed;
    case Head::Outcome::LengthRequired:
        framed.outcome = Request::Outcome::LengthRequired;
        return framed;
    case Head::Outcome::Complete:
        break;
    }
    framed.request = std::move(head.request);
    if (head.bodyLength > limit(framed.request)) {
        framed.outcome = Request::Outcome::TooLarge;
        return framed;
    }
    // Within the limit, and so within a qsizetype.
    const qsizetype body = qsizetype(head.bodyLength);
    if (bytes.size() - head.headLength < body)
        return framed;
    framed.request.body = bytes.sliced(head.headLength, body).toByteArray();
    framed.length = head.headLength + body;
    framed.outcome = Request::Outcome::Complete;
    return framed;
}

} // namespace HttpFraming

} // namespace TallowinKit
