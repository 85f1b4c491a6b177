#include "network_reply_timeout.h"

QCoro::Task<> abortReplyAfter(TallowinKit::Sleeper &sleeper, std::chrono::milliseconds timeout,
                              TallowinKit::CancellationToken stop, QPointer<QNetworkReply> reply,
                              std::shared_ptr<bool> timedOut)
{
    const bool elapsed = co_await sleeper.sleep(timeout, stop);
    if (elapsed && reply && reply->isRunning()) {
        *timedOut = true;
        reply->abort();
    }
}
