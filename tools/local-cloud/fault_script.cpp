/*
 * Builds scripted faults and picks the one that answers a request. The static makers set the
 * fields their kind uses and leave the rest at their defaults; the chained modifiers then narrow
 * which requests match and how often, each returning the same object. FaultScript::take walks the
 * faults in the order they were added and spends the counters held in the list, so the order of
 * adding decides which of two overlapping faults wins.
 */
#include "fault_script.h"

#include <algorithm>

namespace LocalCloud {

Fault Fault::status(int status, QString code, QString message)
{
    Fault fault;
    fault.kind = Kind::ErrorStatus;
    fault.httpStatus = status;
    fault.code = std::move(code);
    fault.message = std::move(message);
    return fault;
}

Fault Fault::bareStatus(int status, QByteArray rawBody)
{
    Fault fault;
    fault.kind = Kind::BareStatus;
    fault.httpStatus = status;
    fault.rawBody = std::move(rawBody);
    return fault;
}

Fault Fault::emptySuccess(int status)
{
    Fault fault;
    fault.kind = Kind::EmptySuccess;
    fault.httpStatus = status;
    return fault;
}

Fault Fault::malformedEnvelope()
{
    Fault fault;
    fault.kind = Kind::MalformedEnvelope;
    fault.httpStatus = 200;
    return fault;
}

Fault Fault::delayed(std::chrono::milliseconds delay)
{
    Fault fault;
    fault.kind = Kind::Delay;
    fault.delay = delay;
    return fault;
}

Fault Fault::drop()
{
    Fault fault;
    fault.kind = Kind::Drop;
    return fault;
}

Fault Fault::redirect(QByteArray location)
{
    Fault fault;
    fault.kind = Kind::Redirect;
    fault.httpStatus = 302;
    fault.location = std::move(location);
    return fault;
}

Fault Fault::truncate()
{
    Fault fault;
    fault.kind = Kind::Truncate;
    return fault;
}

// The interval shares the delay field with Kind::Delay, so the kind decides whether it means one
// wait or a wait per byte.
Fault Fault::drip(std::chrono::milliseconds interval)
{
    Fault fault;
    fault.kind = Kind::Drip;
    fault.delay = interval;
    return fault;
}

Fault Fault::oversize(qint64 size)
{
    Fault fault;
    fault.kind = Kind::Oversize;
    fault.size = size;
    return fault;
}

Fault Fault::flood(int frames)
{
    Fault fault;
    fault.kind = Kind::Flood;
    // Here size counts frames, whereas for Oversize it counts bytes.
    fault.size = frames;
    return fault;
}

Fault Fault::held(std::shared_ptr<ReplyGate> gate)
{
    Fault fault;
    fault.kind = Kind::Hold;
    fault.gate = std::move(gate);
    return fault;
}

Fault &Fault::withQuery(QString key, QString value)
{
    queryItems.append({std::move(key), std::move(value)});
    return *this;
}

Fault &Fault::nth(int n)
{
    // nth(3) sets skip to 2, so two matching requests pass first; 1 or less skips none.
    skip = std::max(0, n - 1);
    return *this;
}

Fault &Fault::on(QByteArray onMethod, QString onPath, PathMatch match)
{
    method = std::move(onMethod);
    path = std::move(onPath);
    pathMatch = match;
    return *this;
}

Fault &Fault::times(int count)
{
    remaining = count;
    return *this;
}

std::optional<Fault> FaultScript::take(const HttpRequest &request)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &fault = m_faults[i];
        if (!fault.method.isEmpty() && fault.method != request.method)
            continue;
        if (!fault.path.isEmpty()
            && (fault.pathMatch == Fault::PathMatch::Prefix ? !request.path.startsWith(fault.path)
                                                            : fault.path != request.path))
            continue;
        // With no query items this is true. An item whose key the request lacks fails, even if the
        // wanted value is empty.
        const bool queryMatches = std::all_of(
            fault.queryItems.cbegin(), fault.queryItems.cend(),
            [&request](const auto &item) { return request.queryValue(item.first) == item.second; });
        if (!queryMatches)
            continue;
        // Only requests that passed every test above use up a skip. The search then goes on, so a
        // later fault can still take this same request.
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        // Copied before the removal, because fault refers into the list and removeAt would leave
        // it dangling. With times(2) the first take leaves remaining at 1 and the entry stays; the
        // second removes it.
        Fault taken = fault;
        if (--fault.remaining <= 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

} // namespace LocalCloud
