#pragma once

#include "duration.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <optional>

namespace TallowinKit {

// How a write to the workspace that found no server is sent again. Every such write carries an
// "Idempotency-Key"; a resend names the same key, so a write the server took while its answer was
// lost (a stalled server, one killed before it answered) is answered what it did the first time
// and never done twice. The resends wait half a second, then twice as long each time up to 4 s,
// and stop once the window is spent: the waits and the attempts that ran to their time limit
// count, since an attempt that found no server ends at once. Then the write fails as its last
// attempt did. The program's REST client and the MCP runtime both send their writes by it.
class WriteRetry
{
public:
    static inline const QByteArray keyHeader = QByteArrayLiteral("Idempotency-Key");
    // An agent's tool call: under the minute the coding tools give one.
    static constexpr Milliseconds window {60'000};
    // A person's write: a server stalled for a minute still takes it (the attempt begun once the
    // first ran to its 30 s limit waits out the rest, and the next one follows it).
    static constexpr Milliseconds personsWindow {120'000};
    static constexpr Milliseconds firstWait {500};
    static constexpr Milliseconds longestWait {4'000};

    // A fresh key: a random UUID without braces.
    static QString newKey();
    // Whether an attempt that ended so found no server to answer it: the connection refused,
    // closed before a whole answer, no route or host, or no answer within its time limit. An
    // answer of any status, the caller's cancellation and a reply too large are no such ending.
    static bool foundNoServer(QNetworkReply::NetworkError ending, bool timedOut);

    WriteRetry() = default;
    explicit WriteRetry(Milliseconds window)
        : m_window(window)
    { }

    // After a failed attempt that took `spent` (its time limit when it ran out, else nothing):
    // the wait before the next one, none when the window leaves no room for it.
    std::optional<Milliseconds> waitAfterFailure(Milliseconds spent);

private:
    Milliseconds m_window = window;
    Milliseconds m_spent {0};
    Milliseconds m_nextWait = firstWait;
};

} // namespace TallowinKit
