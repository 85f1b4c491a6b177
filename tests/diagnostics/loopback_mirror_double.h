/*
 * Plays the mirror's side for the server: attachment() and providers() build bundles of callbacks
 * that give canned answers and write the calls they track into one shared record. The callbacks
 * copy the canned values when a bundle is built, so a test sets those fields first and reads
 * `calls` afterwards. None of the coroutines awaits anything, so each finishes within its call.
 */
#pragma once

#include "diagnostics/debug_mirror/debug_server_providers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace LoopbackTesting {

// The debug mirror as the loopback server sees it: providers that answer at once with fixed
// records and remember what they were asked, and viewer counts as reported. Main thread.
struct MirrorDouble
{
    struct Calls
    {
        QList<DebugLogQuery> logQueries;
        QList<DebugInjectRequest> injects;
        // An empty entry means that the provider was called without a discussion.
        QList<std::optional<QString>> expertDiscussions;
        // Method and id of each room or team call. Both kinds share the list, and neither the body
        // nor which kind it was is kept.
        QList<QPair<QString, std::optional<QString>>> crud;
        QList<QByteArray> selectRoomBodies;
        QList<QPair<int, int>> viewerCounts;
        int all = 0;
        int viewers = 0;
    };
    // Shared with the callbacks that record, so the record lives on if one of them outlives this
    // struct, and copies of the struct write to the same record.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    QList<DebugEvent> log;
    bool injectOK = true;
    DebugCrudResult crudResult {200, R"({"ok":true})"};
    std::optional<QString> selectRoomError;

    DebugMirrorAttachment attachment() const
    {
        DebugMirrorAttachment attachment;
        auto recorded = calls;
        attachment.onViewersChanged = [recorded](int all) { recorded->all = all; };
        // A report through onViewersChanged alone adds no pair. After all = 3 and then viewers = 1
        // the list gains {3, 1}; in the other order 1 would be paired with the previous total.
        attachment.onShowViewersChanged = [recorded](int viewers) {
            recorded->viewers = viewers;
            recorded->viewerCounts.append({recorded->all, viewers});
        };
        attachment.snapshotProvider = []() -> QCoro::Task<QJsonValue> {
            co_return QJsonObject {{"mirror", "state"}};
        };
        // Returns the whole log whatever the query asks for, so limits and filters show only in
        // logQueries.
        attachment.logProvider
            = [recorded, events = log](DebugLogQuery query) -> QCoro::Task<QList<DebugEvent>> {
            recorded->logQueries.append(query);
            co_return events;
        };
        return attachment;
    }

    DebugMirrorProviders providers() const
    {
        DebugMirrorProviders providers;
        auto recorded = calls;
        providers.agentsProvider = []() -> QCoro::Task<QJsonValue> {
            co_return QJsonArray {QJsonObject {{"id", "agent-1"}}};
        };
        providers.discussionsProvider
            = []() -> QCoro::Task<QJsonValue> { co_return QJsonArray {}; };
        // `ok` is injectOK as it was when providers() ran; changing the field later has no effect
        // on a bundle already handed out.
        providers.injectProvider
            = [recorded,
               ok = injectOK](DebugInjectRequest request) -> QCoro::Task<DebugInjectResult> {
            recorded->injects.append(request);
            DebugInjectResult result;
            result.ok = ok;
            if (ok)
                result.eventId = QStringLiteral("evt_1");
            else
                result.error = QStringLiteral("no such agent");
            co_return result;
        };
        providers.expertsProvider
            = [recorded](std::optional<QString> discussion) -> QCoro::Task<QJsonValue> {
            recorded->expertDiscussions.append(discussion);
            co_return QJsonArray {};
        };
        providers.consultProvider = [](DebugConsultRequest) -> QCoro::Task<DebugConsultResult> {
            DebugConsultResult result;
            result.ok = true;
            co_return result;
        };
        // One callable serves rooms and teams alike, with the same answer for every method and id.
        auto crud = [recorded, result = crudResult](QString method, std::optional<QString> id,
                                                    QByteArray) -> QCoro::Task<DebugCrudResult> {
            recorded->crud.append({method, id});
            co_return result;
        };
        providers.roomsProvider = crud;
        providers.teamsProvider = crud;
        providers.currentRoomProvider = []() -> QCoro::Task<QJsonValue> {
            co_return QJsonObject {{"kind", "lobby"}};
        };
        providers.selectRoomProvider = [recorded, error = selectRoomError](
                                           QByteArray body) -> QCoro::Task<DebugSelectRoomResult> {
            recorded->selectRoomBodies.append(body);
            // A set error gives a result without a room. Otherwise the same room comes back,
            // whatever the body names.
            if (error)
                co_return DebugSelectRoomResult {std::nullopt, *error};
            co_return DebugSelectRoomResult {QJsonObject {{"kind", "room"}, {"roomId", "obj_r"}},
                                             {}};
        };
        // Just one id is known, so a test can get both a hit and a miss.
        providers.objectNameProvider = [](QString id) -> QCoro::Task<std::optional<QJsonObject>> {
            if (id == QStringLiteral("obj_known"))
                co_return QJsonObject {{"kind", "task"}, {"title", "Ship it"}};
            co_return std::nullopt;
        };
        return providers;
    }
};

} // namespace LoopbackTesting
