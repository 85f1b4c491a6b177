/*
 * Decides whether a failed write may be sent again and how long to wait first. One object carries
 * the time used and the next wait of one write, so a second write needs its own.
 */
#include "write_retry.h"

#include "network_reply.h"

#include <QUuid>

#include <algorithm>

namespace TallowinKit {

QString WriteRetry::newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool WriteRetry::foundNoServer(QNetworkReply::NetworkError ending, bool timedOut)
{
    if (timedOut)
        return true;
    // A cancellation is the caller's own (or the time limit's, told by `timedOut`).
    return ending != QNetworkReply::OperationCanceledError && endedInTransportFailure(ending);
}

std::optional<Milliseconds> WriteRetry::waitAfterFailure(Milliseconds spent)
{
    // A negative time counts as nothing, so the total only grows and a refusal stays a refusal.
    // With attempts that fail at once, the 60 s window allows 17 waits (0.5, 1 and 2 s, then
    // fourteen of 4 s) adding up to 59.5 s; an eighteenth would pass it.
    m_spent += std::max(spent, Milliseconds {0});
    const Milliseconds wait = m_nextWait;
    if (m_spent + wait > m_window)
        return std::nullopt;
    m_spent += wait;
    m_nextWait = std::min(m_nextWait * 2, longestWait);
    return wait;
}

} // namespace TallowinKit
