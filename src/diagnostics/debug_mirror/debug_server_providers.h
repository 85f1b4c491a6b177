#pragma once

#include "diagnostics/debug_mirror/debug_event.h"
#include "diagnostics/debug_mirror/debug_injector_records.h"
#include "diagnostics/loopback/debug_crud_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <functional>
#include <optional>

// What the debug mirror hands the loopback server when it attaches. The server only encodes the
// mirror's read records, so the read providers give them in their JSON form. Every provider is
// called on the main thread; a provider left empty makes its route answer 503.

// The arguments of the log provider; the server never asks for fewer than 1 or more than 2000.
struct DebugLogQuery
{
    QString source = QStringLiteral("mirror");
    std::optional<QString> kind;
    std::optional<QString> agent;
    int limit = 200;
};

// The select-room provider's answer: the room now shown, or why not.
struct DebugSelectRoomResult
{
    std::optional<QJsonObject> room;
    QString error;
};

struct DebugMirrorAttachment
{
    // The number of open event streams, and of those opened as viewers; on the main thread,
    // after every change and with 0 when the mirror detaches.
    std::function<void(int)> onViewersChanged;
    std::function<void(int)> onShowViewersChanged;
    std::function<QCoro::Task<QJsonValue>()> snapshotProvider;
    std::function<QCoro::Task<QList<DebugEvent>>(DebugLogQuery)> logProvider;
};

struct DebugMirrorProviders
{
    std::function<QCoro::Task<QJsonValue>()> agentsProvider;
    std::function<QCoro::Task<QJsonValue>()> discussionsProvider;
    std::function<QCoro::Task<DebugInjectResult>(DebugInjectRequest)> injectProvider;
    std::function<QCoro::Task<QJsonValue>(std::optional<QString>)> expertsProvider;
    std::function<QCoro::Task<DebugConsultResult>(DebugConsultRequest)> consultProvider;
    using Crud
        = std::function<QCoro::Task<DebugCrudResult>(QString, std::optional<QString>, QByteArray)>;
    // Method, id (none for the collection), raw body.
    Crud roomsProvider;
    Crud teamsProvider;
    std::function<QCoro::Task<QJsonValue>()> currentRoomProvider;
    // The raw body; the provider decodes it.
    std::function<QCoro::Task<DebugSelectRoomResult>(QByteArray)> selectRoomProvider;
    // None when no object of that id is known.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QString)> objectNameProvider;
};
