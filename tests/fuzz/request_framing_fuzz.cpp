// The request framing both servers on 127.0.0.1 read through (the kit's `HttpFraming`: the
// stand-in's and the loopback server's), over a real connection: the input's bytes written to
// the stand-in's HTTP server in the pieces the input cuts, then the client's end closed. The oracle
// is Node's HTTP parser (http-parser) over the same bytes: every request the server hands on is the
// request the parser frames at that place (method, target and body; pipelined ones one after the
// other), a request the parser has whole is answered or refused with a clear status, never waited
// on, each answer is a well-formed HTTP response in the order of the requests, and the server lets
// the connection go once the client has.
#include "http_server.h"

#include "fuzz_support.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <http_parser.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using LocalCloud::HttpRequest;
using LocalCloud::HttpResponse;

struct Handed
{
    QByteArray method;
    QByteArray target;
    QByteArray body;
};

struct Server
{
    QList<Handed> handed;
    LocalCloud::HttpServer http {[this](HttpRequest &request) {
                                     handed.append({request.method, request.target, request.body});
                                     HttpResponse answer;
                                     answer.body = request.method + ' ' + request.target + ' '
                                         + QByteArray::number(request.body.size());
                                     answer.contentType = "text/plain";
                                     return answer;
                                 },
                                 {}};
};

Server &server()
{
    static Server *made = [] {
        auto *s = new Server;
        if (!s->http.listen())
            Fuzz::fail("the server does not listen");
        return s;
    }();
    return *made;
}

// --- The reference: http-parser over the whole stream ---

struct Framed
{
    QByteArray method;
    QByteArray url;
    QByteArray body;
    QByteArray head; // the request line and headers, as sent
    bool chunked = false;
    bool expectsContinue = false;
    // A line of the head ends in a line feed or a carriage return alone.
    bool bareLineEnd = false;
    // The client ends the connection with it ("Connection: close", or HTTP/1.0 without
    // "keep-alive"): what follows is not read.
    bool closes = false;
};

struct Framing
{
    QList<Framed> requests;
    // At an error or an upgrade, past which nothing is compared.
    bool stopped = false;
    http_errno error = HPE_OK;
    // The bytes from where the message the parser stopped in began.
    QByteArray stoppedIn;
};

struct RequestParse
{
    Framing framing;
    Framed current;
    QByteArray field;
    bool inValue = false;
    // Where the message being read began, and whether its head has ended.
    qsizetype begin = 0;
    bool began = false;
    bool headEnded = false;
};

RequestParse &parsing(http_parser *parser)
{
    return *static_cast<RequestParse *>(parser->data);
}

void endHeader(RequestParse &p, const QByteArray &value)
{
    const QByteArray name = p.field.toLower();
    if (name == "transfer-encoding")
        p.current.chunked = true;
    if (name == "expect")
        p.current.expectsContinue = true;
    Q_UNUSED(value)
}

Framing frameRequests(const QByteArray &stream)
{
    RequestParse state;
    QByteArray value;
    http_parser_settings settings {};
    settings.on_message_begin = [](http_parser *parser) {
        RequestParse &p = parsing(parser);
        p.current = {};
        p.field.clear();
        p.began = true;
        p.headEnded = false;
        return 0;
    };
    settings.on_url = [](http_parser *parser, const char *at, size_t length) {
        parsing(parser).current.url.append(at, qsizetype(length));
        return 0;
    };
    static QByteArray *values = nullptr;
    values = &value;
    settings.on_header_field = [](http_parser *parser, const char *at, size_t length) {
        RequestParse &p = parsing(parser);
        if (p.inValue) {
            endHeader(p, *values);
            p.field.clear();
            values->clear();
            p.inValue = false;
        }
        p.field.append(at, qsizetype(length));
        return 0;
    };
    settings.on_header_value = [](http_parser *parser, const char *at, size_t length) {
        parsing(parser).inValue = true;
        values->append(at, qsizetype(length));
        return 0;
    };
    settings.on_headers_complete = [](http_parser *parser) {
        RequestParse &p = parsing(parser);
        if (p.inValue) {
            endHeader(p, *values);
            values->clear();
            p.inValue = false;
        }
        p.current.method = http_method_str(http_method(parser->method));
        p.headEnded = true;
        return 0;
    };
    settings.on_body = [](http_parser *parser, const char *at, size_t length) {
        parsing(parser).current.body.append(at, qsizetype(length));
        return 0;
    };
    settings.on_message_complete = [](http_parser *parser) {
        RequestParse &p = parsing(parser);
        p.current.closes = !http_should_keep_alive(parser);
        p.framing.requests.append(p.current);
        return 0;
    };
    http_parser parser;
    http_parser_init(&parser, HTTP_REQUEST);
    parser.data = &state;
    // A byte at a time, so each message's head is known by where it began and ended.
    qsizetype lastEnd = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const bool headOpen = !state.headEnded;
        const qsizetype framed = state.framing.requests.size();
        const size_t parsed = http_parser_execute(&parser, &settings, stream.constData() + i, 1);
        const bool stops = parsed != 1 || parser.http_errno != HPE_OK || parser.upgrade;
        if (state.began) {
            state.begin = i;
            state.began = false;
        }
        if (headOpen && state.headEnded) {
            const QByteArray head = stream.mid(state.begin, i + 1 - state.begin);
            for (qsizetype k = 0; k < head.size(); ++k) {
                if ((head[k] == '\n' && (k == 0 || head[k - 1] != '\r'))
                    || (head[k] == '\r' && (k + 1 == head.size() || head[k + 1] != '\n')))
                    state.current.bareLineEnd = true;
            }
        }
        if (state.framing.requests.size() > framed) {
            state.framing.requests.last().bareLineEnd = state.current.bareLineEnd;
            lastEnd = i + 1;
        }
        if (stops) {
            state.framing.stopped = true;
            state.framing.error = http_errno(parser.http_errno);
            state.framing.stoppedIn = stream.mid(lastEnd);
            break;
        }
    }
    // The server answers a request that ends the connection, and reads nothing after it.
    QList<Framed> &requests = state.framing.requests;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].closes) {
            requests.resize(i + 1);
            state.framing.stopped = false;
            break;
        }
    }
    return state.framing;
}

// Whether every Content-Length of a head is the same run of digits once the spaces and tabs
// around it are taken off.
bool lengthsAreOneClearNumber(const QByteArray &head)
{
    QList<qint64> lengths;
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).toLower() != "content-length")
            continue;
        QByteArray value = line.mid(colon + 1);
        while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
            value.chop(1);
        if (value.isEmpty() || value.size() > 18
            || !std::all_of(value.begin(), value.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        lengths.append(value.toLongLong());
    }
    return !lengths.isEmpty() && lengths.count(lengths.first()) == lengths.size();
}

// Whether the parser refused the request for what says how long it is: two lengths, a length
// that is not digits, or a length or coding header whose name is set off by white space (a
// folded line, or a space before its colon), which another reader takes for no header at all.
// (The same number given twice, written alike or not, is one length, as a reader may take it.)
// The parser also refuses a tab after a length's digits, where HTTP allows white space (spaces
// and tabs) around any field's value: such a length is still one clear number.
bool lengthIsAmbiguous(const Framing &framing)
{
    const qsizetype end = framing.stoppedIn.indexOf("\r\n\r\n");
    const QList<QByteArray> lines
        = (end < 0 ? framing.stoppedIn : framing.stoppedIn.left(end)).split('\n');
    QList<QByteArray> lengths;
    bool coded = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray lower = name.trimmed().toLower();
        if ((lower == "content-length" || lower == "transfer-encoding") && name != name.trimmed())
            return true;
        if (lower == "content-length")
            lengths.append(line.mid(colon + 1).trimmed());
        coded = coded || lower == "transfer-encoding";
    }
    if (framing.error == HPE_INVALID_CONTENT_LENGTH)
        return coded || !lengthsAreOneClearNumber(framing.stoppedIn.left(end < 0 ? -1 : end));
    if (framing.error == HPE_UNEXPECTED_CONTENT_LENGTH)
        return coded || lengths.size() < 2
            || !lengthsAreOneClearNumber(framing.stoppedIn.left(end < 0 ? -1 : end));
    return false;
}

// --- The answers, as a client reads them ---

struct Answer
{
    int status = 0;
    QByteArray body;
};

struct Answers
{
    QList<Answer> answers;
    bool broken = false;
    std::string why;
};

struct ResponseParse
{
    Answers *out;
    Answer current;
    // Which requests were HEAD, in order: their answers carry no body.
    QList<bool> heads;
};

Answers readAnswers(const QByteArray &bytes, const QList<bool> &heads)
{
    Answers out;
    ResponseParse state {&out, {}, heads};
    http_parser_settings settings {};
    settings.on_headers_complete = [](http_parser *parser) {
        auto &p = *static_cast<ResponseParse *>(parser->data);
        p.current = {int(parser->status_code), {}};
        const qsizetype index = p.out->answers.size();
        return index < p.heads.size() && p.heads.at(index) ? 1 : 0;
    };
    settings.on_body = [](http_parser *parser, const char *at, size_t length) {
        static_cast<ResponseParse *>(parser->data)->current.body.append(at, qsizetype(length));
        return 0;
    };
    settings.on_message_complete = [](http_parser *parser) {
        auto &p = *static_cast<ResponseParse *>(parser->data);
        p.out->answers.append(p.current);
        return 0;
    };
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = &state;
    const size_t parsed
        = http_parser_execute(&parser, &settings, bytes.constData(), size_t(bytes.size()));
    if (parser.http_errno != HPE_OK || parsed != size_t(bytes.size())) {
        out.broken = true;
        out.why = http_errno_name(http_errno(parser.http_errno));
    }
    return out;
}

// --- The connection ---

void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Reads what has come; false once the server has closed its end.
bool readSome(int socket, QByteArray &into)
{
    char buffer[65536];
    while (true) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            into.append(buffer, qsizetype(got));
            continue;
        }
        if (got == 0)
            return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

bool isRefusal(int status)
{
    return status == 400 || status == 411 || status == 413 || status == 414 || status == 431
        || status == 501 || status == 505;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Core);
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<size_t> cuts;
    for (int i = input.ConsumeIntegralInRange(0, 12); i > 0; --i)
        cuts.push_back(input.ConsumeIntegralInRange<size_t>(1, 512));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray stream(rest.data(), qsizetype(rest.size()));

    Server &shared = server();
    shared.handed.clear();
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(shared.http.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without blocking: the fuzzer's timer signal would cut a blocking connect short. Each piece
    // leaves at once, not held back for the server's acknowledgement of the one before.
    ::fcntl(socket, F_SETFL, O_NONBLOCK);
    const int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            Fuzz::fail(std::string("no connection to the server: ") + std::strerror(errno));
        pollfd writable {socket, POLLOUT, 0};
        while (::poll(&writable, 1, 1000) < 0 && errno == EINTR) { }
        int failure = 0;
        socklen_t length = sizeof failure;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length);
        if (failure != 0)
            Fuzz::fail(std::string("no connection to the server: ") + std::strerror(failure));
    }
    settle(2);

    // The bytes in their pieces, the server reading between two.
    QByteArray received;
    bool open = true;
    qsizetype at = 0;
    for (size_t piece = 0; at < stream.size(); ++piece) {
        const qsizetype length = piece < cuts.size() ? qsizetype(cuts[piece]) : stream.size() - at;
        const QByteArray bytes = stream.mid(at, length);
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t wrote = ::send(socket, bytes.constData() + sent,
                                         size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote > 0) {
                sent += wrote;
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // The server closed the connection: what follows is not read.
                at = stream.size();
                break;
            }
            settle(1);
            open = open && readSome(socket, received);
        }
        at += bytes.size();
        settle(2);
        open = open && readSome(socket, received);
    }

    const Framing reference = frameRequests(stream);
    // The requests the server has whole are answered before the client's end closes (a socket
    // of Qt's takes the end of what it reads for the end of the connection, and drops the
    // answers it still had to write).
    // Waited for until every request the server took is answered, or nothing has moved for a
    // few rounds of the event loop (the server waits for more).
    int still = 0;
    qsizetype lastHanded = -1;
    qsizetype lastReceived = -1;
    for (int round = 0; open && round < 400; ++round) {
        settle(1);
        open = readSome(socket, received);
        QList<bool> heads;
        for (const Handed &h : shared.handed)
            heads.append(h.method == "HEAD");
        const bool answered = readAnswers(received, heads).answers.size()
            >= std::max(reference.requests.size(), shared.handed.size());
        const bool moved = shared.handed.size() != lastHanded || received.size() != lastReceived;
        still = moved ? 0 : still + 1;
        lastHanded = shared.handed.size();
        lastReceived = received.size();
        if (still >= (answered ? 3 : 10))
            break;
        if (!answered)
            ::poll(nullptr, 0, 1);
    }
    const qsizetype answeredBeforeClose = shared.handed.size();
    ::shutdown(socket, SHUT_WR);
    for (int round = 0; open && round < 400; ++round) {
        settle(1);
        open = readSome(socket, received);
        if (open)
            ::poll(nullptr, 0, round < 20 ? 0 : 2);
    }
    ::close(socket);
    settle(2);
    Fuzz::ensure(!open,
                 "the server keeps a connection its client closed: " + Fuzz::printable(stream));

    // What the server handed on is what the reference frames, in order.
    const QList<Handed> &handed = shared.handed;
    for (qsizetype i = 0; i < handed.size(); ++i) {
        if (i >= reference.requests.size()) {
            // Where the parser stopped: the stand-in may be more lenient, but not about a
            // request's length.
            Fuzz::ensure(reference.stopped,
                         "the server hands on a request not yet whole: " + Fuzz::printable(stream));
            Fuzz::ensure(i > reference.requests.size() || !lengthIsAmbiguous(reference),
                         "a request of no clear length is handed on ("
                             + std::string(http_errno_name(reference.error))
                             + "): " + Fuzz::printable(stream));
            break;
        }
        const Framed &framed = reference.requests.at(i);
        Fuzz::ensure(
            handed[i].method == framed.method && handed[i].target == framed.url
                && handed[i].body == framed.body,
            "request " + std::to_string(i) + " is framed otherwise: "
                + Fuzz::printable(handed[i].method + ' ' + handed[i].target + ' ' + handed[i].body)
                + " where the parser has "
                + Fuzz::printable(framed.method + ' ' + framed.url + ' ' + framed.body) + " in "
                + Fuzz::printable(stream));
        Fuzz::ensure(!framed.chunked, "a chunked request is handed on: " + Fuzz::printable(stream));
    }
    // (What the parser does not frame may be read after the wait for its answers.)
    Fuzz::ensure(answeredBeforeClose >= std::min(handed.size(), reference.requests.size()),
                 "a request is answered only once its client closed: " + Fuzz::printable(stream));

    QList<bool> heads;
    for (const Handed &h : handed)
        heads.append(h.method == "HEAD");
    const Answers answers = readAnswers(received, heads);
    Fuzz::ensure(!answers.broken,
                 "the server's answers are not HTTP (" + answers.why
                     + "): " + Fuzz::printable(received));
    Fuzz::ensure(answers.answers.size() >= handed.size()
                     && answers.answers.size() <= handed.size() + 1,
                 std::to_string(answers.answers.size()) + " answers for "
                     + std::to_string(handed.size()) + " requests: " + Fuzz::printable(received));
    for (qsizetype i = 0; i < handed.size(); ++i) {
        const QByteArray echo = handed[i].method + ' ' + handed[i].target + ' '
            + QByteArray::number(handed[i].body.size());
        Fuzz::ensure(answers.answers[i].status == 200
                         && (heads[i] || answers.answers[i].body == echo),
                     "answer " + std::to_string(i) + " is not that of request " + std::to_string(i)
                         + ": " + Fuzz::printable(received));
    }
    const bool refused = answers.answers.size() > handed.size();
    if (refused)
        Fuzz::ensure(isRefusal(answers.answers.last().status),
                     "a request is refused with " + std::to_string(answers.answers.last().status));
    // A request the parser has whole is answered or refused, unless the stand-in already
    // refused one before it, or its head ends a line in a line feed or a carriage return alone
    // (which the stand-in need not take for a line's end).
    if (!refused && handed.size() < reference.requests.size()) {
        const Framed &waiting = reference.requests.at(handed.size());
        Fuzz::ensure(waiting.chunked || waiting.bareLineEnd,
                     "a whole request gets no answer: " + Fuzz::printable(stream) + " answers "
                         + Fuzz::printable(received));
    }
    return 0;
}
