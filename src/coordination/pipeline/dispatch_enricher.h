#pragma once

#include "api/artifact_ref.h"
#include "coordination/delivery/pending_delivery.h"
#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CoordinatorDirectory;
class SeatReading;
class RoomBoardIndex;
class RoomBriefSessions;
class TerminalRegistry;
class WorkflowSteps;

namespace TallowinKit {
class Clock;
}

// Which base text an agent gets: its pane runs Ollama, and the event addresses it.
struct DispatchTextKey
{
    bool ollama = false;
    bool handOff = false;
    bool operator==(const DispatchTextKey &) const = default;
};
inline size_t qHash(const DispatchTextKey &key, size_t seed = 0)
{
    return ::qHash((key.ollama ? 2 : 0) + (key.handOff ? 1 : 0), seed);
}
using DispatchTextMemo = QHash<DispatchTextKey, EnrichedDispatch>;

// Sorts by seq, keeping the order of events with equal seq.
void sortEventsBySeq(QList<TallowinKit::CoordinationEvent> &events);

// Turns one workspace event into the one-line text one agent receives: the thread so far, the
// message with its hints, the files an Ollama agent can read, the personal note and the role
// texts. Everything taken from the event reaches the pane with its control characters made
// spaces. Keeps the workspace's recent attachments and the discussion of each thread root.
// Main thread.
class DispatchEnricher final
{
public:
    using FetchThread = std::function<QCoro::Task<QList<TallowinKit::CoordinationEvent>>(
        QString workspaceId, QString rootId)>;
    using FetchArtifactText
        = std::function<QCoro::Task<std::optional<QString>>(QString workspaceId, QString objectId)>;

    struct Collaborators
    {
        CoordinatorDirectory &directory;
        TerminalRegistry &registry;
        const TallowinKit::Clock &clock;
        const SeatReading &recipes;
        const RoomBoardIndex &boardIndex;
        WorkflowSteps &steps;
        // A coordinator's room brief and context.
        RoomBriefSessions &briefs;
        // A thread's events (none by default) and an artifact's text (unreadable by default).
        Hook<QCoro::Task<QList<TallowinKit::CoordinationEvent>>(QString workspaceId,
                                                                QString rootId)>
            fetchThread {
                [](QString, QString) -> QCoro::Task<QList<TallowinKit::CoordinationEvent>> {
                    co_return QList<TallowinKit::CoordinationEvent>();
                }};
        Hook<QCoro::Task<std::optional<QString>>(QString workspaceId, QString objectId)>
            fetchArtifactText {[](QString, QString) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            }};
        // The broadcast show has viewers; none by default.
        Hook<bool()> liveAudience {[] { return false; }};
    };

    static constexpr int maxRecentAttachments = 12;
    static constexpr int maxListedRecentFiles = 8;
    static constexpr int maxThreadScopes = 200;
    static constexpr int threadLineLimit = 400;
    static constexpr int attachmentTextLimit = 5000;

    DispatchEnricher(QString workspaceId, Collaborators collaborators);

    const Collaborators &collaborators() const { return m_collaborators; }

    // The text for the agent; agents of one event with equal keys share one base through `memo`.
    QCoro::Task<EnrichedDispatch> enrich(TallowinKit::CoordinationEvent event, QString agentId,
                                         DispatchTextMemo &memo);
    QCoro::Task<EnrichedDispatch> baseDispatch(TallowinKit::CoordinationEvent event, bool ollama,
                                               bool handOff);
    QCoro::Task<QString> attachmentBlock(TallowinKit::CoordinationEvent event);
    QString speakerLabel(const TallowinKit::CoordinationEvent &event) const;
    // "speaker: text", the text on one line and cut at 400 characters; none for an event
    // without text. The event is screened first.
    std::optional<QString> threadLine(const TallowinKit::CoordinationEvent &event) const;

    void rememberAttachments(const TallowinKit::CoordinationEvent &event);
    void rememberThreadScope(const TallowinKit::CoordinationEvent &event);
    std::optional<ArtifactRef> recentAttachment(const QString &name) const;
    std::optional<QString> threadScope(const QString &root) const;
    const QList<ArtifactRef> &recentAttachments() const { return m_recentAttachments; }

    // A person typed it: type "human.*" or "message", source "manual".
    static bool isHumanTyped(const TallowinKit::CoordinationEvent &event);
    // Every string the event carries, its ids and payload included, with control characters
    // (line breaks and tabs of message texts aside, which the one-line form cuts) made spaces.
    static TallowinKit::CoordinationEvent screened(const TallowinKit::CoordinationEvent &event);

private:
    bool isOllamaPane(const QString &agentId) const;
    std::optional<QString> roomScope(const TallowinKit::CoordinationEvent &event) const;
    bool roomHasTeam(const std::optional<QString> &room) const;
    void armSlashCommand(const TallowinKit::CoordinationEvent &event);

    const QString m_workspaceId;
    Collaborators m_collaborators;
    QList<ArtifactRef> m_recentAttachments;
    QHash<QString, QString> m_threadScopeByRoot;
};
