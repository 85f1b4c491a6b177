#pragma once

#include "http_message.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>

namespace LocalCloud {

// A scripted misbehaviour for the next matching requests.
struct Fault
{
    enum class Kind {
        ErrorStatus, // the status with a well-formed error body
        BareStatus, // the status with `rawBody` (empty or unreadable) instead
        EmptySuccess, // a 2xx with no body
        MalformedEnvelope, // a 200 whose envelope lacks meta.request_id
        Delay, // the real reply, `delay` late
        Drop, // the connection is closed without a reply
        // The hostile server's faults:
        Redirect, // a 302 to `location`
        Truncate, // the real reply's head, then half its body, then the connection closes
        Drip, // the real reply's body one byte every `delay`, chunk by chunk
        Oversize, // a 200 whose chunked body of `size` bytes never holds a line break
        Hold, // the real reply, sent only once `gate` is open
        // On a wake socket or event stream, once it is open: `size` wake frames in one burst,
        // then the server ends it (a normal close, or the stream's end)
        Flood,
    };

    static Fault status(int status, QString code, QString message);
    static Fault bareStatus(int status, QByteArray rawBody = {});
    static Fault emptySuccess(int status = 204);
    // Exactly this status and body, whatever the route would have answered.
    static Fault reply(int status, QByteArray body) { return bareStatus(status, std::move(body)); }
    static Fault malformedEnvelope();
    static Fault delayed(std::chrono::milliseconds delay);
    static Fault drop();
    static Fault redirect(QByteArray location);
    static Fault truncate();
    static Fault drip(std::chrono::milliseconds interval);
    static Fault oversize(qint64 size);
    static Fault flood(int frames);
    // The real reply, held until the test opens the gate.
    static Fault held(std::shared_ptr<ReplyGate> gate);

    // How `on` compares its path with a request's.
    enum class PathMatch { Exact, Prefix };
    // Narrows the fault to one method and/or decoded path (no query); empty matches any. With
    // Prefix, every path that starts with it matches (all the uploads of one deployment).
    Fault &on(QByteArray method, QString path, PathMatch match = PathMatch::Exact);
    // Narrows it further to requests whose query holds this item (decoded value).
    Fault &withQuery(QString key, QString value);
    // Lets the first n - 1 matching requests pass: it applies from the n-th on.
    Fault &nth(int n);
    // How many matching requests it applies to.
    Fault &times(int count);

    Kind kind = Kind::ErrorStatus;
    int httpStatus = 500;
    QString code;
    QString message;
    QByteArray rawBody;
    std::chrono::milliseconds delay {0};
    QByteArray location;
    qint64 size = 0;
    QByteArray method;
    QString path;
    PathMatch pathMatch = PathMatch::Exact;
    QList<std::pair<QString, QString>> queryItems;
    std::shared_ptr<ReplyGate> gate;
    int skip = 0;
    int remaining = 1;
};

class FaultScript
{
public:
    void add(Fault fault) { m_faults.append(std::move(fault)); }
    void clear() { m_faults.clear(); }
    bool isEmpty() const { return m_faults.isEmpty(); }
    // The first fault matching the request, used up by one.
    std::optional<Fault> take(const HttpRequest &request);

private:
    QList<Fault> m_faults;
};

} // namespace LocalCloud
