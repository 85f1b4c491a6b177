#pragma once

#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class DiscussionServicing;
class DiscussionTranscriptCache;

// Fills the transcript cache ahead of time when the selected workspace changes: the selected
// room, the lobby, then the workspace's rooms, at most 4 scopes, skipping cached ones. One
// warm-up runs at a time; a new one cancels the last. Main thread; the composition root owns it.
class TranscriptWarmUp
{
public:
    static constexpr qsizetype maxScopes = 4;

    explicit TranscriptWarmUp(DiscussionTranscriptCache &cache)
        : m_cache(cache)
    { }
    ~TranscriptWarmUp();

    // `service` must outlive the warm-up's task.
    QCoro::Task<> warm(DiscussionServicing &service, QString workspaceId,
                       std::optional<QString> selectedRoomId, QStringList roomIds);

private:
    DiscussionTranscriptCache &m_cache;
    TallowinKit::CancellationToken m_running;
};
