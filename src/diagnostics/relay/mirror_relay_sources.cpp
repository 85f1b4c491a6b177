/*
 * Answers the relay's requests from the debug mirror and turns the open room's history into
 * frames. Snapshot, events and injector are passed straight through, while `historyFrames` fetches
 * the room, exports its history, hands the take to a worker for encoding and saving, and frames
 * the bytes. Each way it can fail ends in failure frames carrying the request's `cid`.
 */
#include "mirror_relay_sources.h"

#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/relay/debug_relay_requests.h"
#include "diagnostics/relay/debug_take_store.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The take's file bytes and the name it was saved under.
struct EncodedTake
{
    QByteArray payload;
    QString name;
};

// Runs on a worker, so it works only on what it is given and touches no member. An empty payload
// means the encoding failed: nothing is saved, and the caller answers with a failure.
EncodedTake encodeAndSave(const DebugTake &take, const QString &folder)
{
    EncodedTake encoded;
    encoded.payload = take.encode();
    if (encoded.payload.isEmpty())
        return encoded;
    const DebugTakeStore::SaveResult saved = DebugTakeStore::save(take, folder);
    if (const auto *done = std::get_if<DebugTakeStore::Saved>(&saved)) {
        encoded.name = done->name;
    } else {
        // The answer still goes out, under the name the file would have had.
        const QString room = take.room.name.value_or(QStringLiteral("room"));
        // Built by the same rule as a saved name, "-history" included: a room called "Build Room!"
        // still gives a name starting "take-build-room-history-".
        encoded.name = DebugTakeStore::fileName(room, take.exportedAt, true);
    }
    return encoded;
}

} // namespace

MirrorRelaySources::MirrorRelaySources(Around around)
    : m_around(std::move(around))
{ }

QJsonValue MirrorRelaySources::snapshot()
{
    return m_around.mirror.stateDocument();
}

QList<DebugEvent> MirrorRelaySources::events(quint64 since)
{
    return m_around.mirror.replayEvents(since);
}

DebugInjector *MirrorRelaySources::injector()
{
    return m_around.mirror.injector();
}

QCoro::Task<QStringList> MirrorRelaySources::historyFrames(std::optional<QString> cid)
{
    using namespace DebugRelayRequests;
    // Copied out: the relay may be gone by the time the export returns.
    const DebugTakeHistory::Sources history = m_around.history;
    // The folder callback may be unset; the program's own takes folder is used then.
    const QString folder
        = m_around.takesFolder ? m_around.takesFolder() : DebugTakeStore::takesFolder();
    DebugCurrentRoom room;
    if (DebugInjector *injector = m_around.mirror.injector())
        room = co_await injector->currentRoom();
    const QDateTime exportedAt = m_around.clock.now();
    const DebugTakeHistory::Outcome outcome
        = co_await DebugTakeHistory::exportHistory(history, room, exportedAt);
    if (const auto *failure = std::get_if<DebugTakeHistory::Failure>(&outcome))
        co_return failureFrames(cid, DebugTakeHistory::failureText(*failure));
    const auto *result = std::get_if<DebugTakeHistory::Result>(&outcome);
    // Neither a failure nor a result: answered with the general history text.
    if (!result)
        co_return failureFrames(cid, historyFailedText);

    const DebugTake take = result->take;
    const bool capped = result->capped;
    // The lambda captures copies, so the worker shares nothing with this coroutine while it is
    // suspended.
    QFuture<EncodedTake> work
        = QtConcurrent::run([take, folder] { return encodeAndSave(take, folder); });
    const EncodedTake encoded = co_await work;
    if (encoded.payload.isEmpty())
        co_return failureFrames(cid, historyFailedText);
    co_return frames(cid, encoded.payload,
                     {.cid = cid,
                      .what = QStringLiteral("history"),
                      .name = encoded.name,
                      .capped = capped,
                      .events = qint64(take.events.size())});
}
