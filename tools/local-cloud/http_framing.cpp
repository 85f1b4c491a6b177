#include "http_framing.h"

#include <QUrl>

#include <limits>

namespace LocalCloud::HttpFraming {

namespace {

// A token's characters (methods and header names).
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

// "METHOD target HTTP/1.1" (or 1.0) into the request; false when the line is none.
bool readRequestLine(QByteArrayView line, HttpRequest &request)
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
    if (!isToken(method) || !target.startsWith('/') || target.contains(' ')
        || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    request.method = method.toByteArray();
    request.target = target.toByteArray();
    return true;
}

Head malformed(QString problem)
{
    Head head;
    head.outcome = Head::Outcome::Malformed;
    head.problem = std::move(problem);
    return head;
}

} // namespace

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
        HttpRequest probe;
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
    HttpRequest &request = head.request;
    const QByteArrayView text = bytes.first(end);
    std::optional<qint64> length;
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
            return malformed(QStringLiteral("Only bodies with a Content-Length are taken."));
        if (name == "content-length") {
            const std::optional<qint64> given = lengthOf(value);
            if (!given || (length && *length != *given))
                return malformed(QStringLiteral("The Content-Length is not one number."));
            length = given;
        }
        // A repeated header keeps its last value (only the length must agree).
        request.headers.insert(name, value.toByteArray());
    }
    head.headLength = end + 4;
    head.bodyLength = length.value_or(0);

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(request.target.mid(question + 1)));
    request.path = QUrl::fromPercentEncoding(rawPath);
    for (const QByteArray &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    head.outcome = Head::Outcome::Complete;
    return head;
}

Request frameRequest(QByteArrayView bytes, const BodyLimit &limit)
{
    Head head = readHead(bytes);
    Request framed;
    framed.problem = head.problem;
    if (head.outcome == Head::Outcome::Malformed) {
        framed.outcome = Request::Outcome::Malformed;
        return framed;
    }
    if (head.outcome == Head::Outcome::Incomplete)
        return framed;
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

} // namespace LocalCloud::HttpFraming
