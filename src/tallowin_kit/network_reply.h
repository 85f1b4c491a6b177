#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QPointer>

#include <chrono>
#include <memory>

// Owns a reply from QNetworkAccessManager; deleted later, as Qt asks for replies.
struct NetworkReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using OwnedNetworkReply = std::unique_ptr<QNetworkReply, NetworkReplyDeleter>;

// Aborts the reply and sets `timedOut` when `timeout` passes on the sleeper before `stop` is
// cancelled (the caller cancels it once the reply has finished).
QCoro::Task<> abortReplyAfter(TallowinKit::Sleeper &sleeper, std::chrono::milliseconds timeout,
                              TallowinKit::CancellationToken stop, QPointer<QNetworkReply> reply,
                              std::shared_ptr<bool> timedOut);
