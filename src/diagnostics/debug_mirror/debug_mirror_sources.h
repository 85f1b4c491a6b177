#pragma once

#include "coordination/delivery/dispatch_lifecycle.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "discussion/discussion_object_links.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class APIClient;

// What the mirror's routes read beyond its own rings, from areas built after it; the composition
// root installs each. Until then: no lifecycle records, no turns, no namings, no API client.
// Main thread.
struct DebugMirrorSources
{
    // The newest `limit` dispatch lifecycle records, oldest first.
    Hook<QCoro::Task<QList<DispatchLifecycleRecord>>(int limit)> lifecycleRecords {
        [](int) -> QCoro::Task<QList<DispatchLifecycleRecord>> { co_return {}; }};
    // The newest `limit` in-process model turns, oldest first; of one agent (canonical ids
    // compared) or of all.
    Hook<QList<CoordinatorInteractionLog::Entry>(std::optional<QString> agent, int limit)>
        interactions;
    // The object's title and kind word; none when it has no naming.
    Hook<QCoro::Task<std::optional<DiscussionObjectLinks::Naming>>(QString objectId)> objectNaming {
        [](QString) -> QCoro::Task<std::optional<DiscussionObjectLinks::Naming>> {
            co_return std::nullopt;
        }};
    // The program's API client, for the take history's export.
    Hook<APIClient *()> api;
};
