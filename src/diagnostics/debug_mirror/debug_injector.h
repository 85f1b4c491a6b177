#pragma once

#include "diagnostics/debug_mirror/debug_injector_records.h"
#include "diagnostics/debug_mirror/debug_server_providers.h"
#include "diagnostics/loopback/intake_request.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// What publishing one intake produced: the uploaded artifact, the message that carries it and
// the room ("the room" when it has no name).
struct IntakePublishOutcome
{
    QString objectId;
    QString eventId;
    QString roomId;
    QString roomName;

    bool operator==(const IntakePublishOutcome &) const = default;
};

using IntakePublishing = std::variant<IntakePublishOutcome, IntakeError>;

// Acts in the workspace for local tools and the debugger: posts as the person, a coordinator
// or an agent, starts consults, reads and changes the Rooms selection and publishes intake
// pages. No operation throws; failures come back inside the answers. This default reaches no
// workspace: every write is refused as not signed in. Main thread.
class DebugInjector
{
public:
    static inline const QString noWorkspaceText
        = QStringLiteral("No active workspace — sign in and select a workspace in the app first.");

    virtual ~DebugInjector() = default;

    // The selected workspace's id; none signed out.
    virtual std::optional<QString> activeWorkspaceId() const { return std::nullopt; }

    // "Lobby" first, then the workspace's discussions.
    virtual QCoro::Task<QList<DebugDiscussionInfo>> discussions()
    {
        co_return QList<DebugDiscussionInfo> {{std::nullopt, QStringLiteral("Lobby"), {}}};
    }

    virtual QCoro::Task<DebugInjectResult> inject(DebugInjectRequest request)
    {
        Q_UNUSED(request)
        co_return DebugInjectResult {.ok = false, .error = noWorkspaceText};
    }

    // The personas a consult may name in the discussion or room.
    virtual QCoro::Task<QList<DebugExpertInfo>> experts(std::optional<QString> discussion)
    {
        Q_UNUSED(discussion)
        co_return {};
    }

    virtual QCoro::Task<DebugConsultResult> consult(DebugConsultRequest request)
    {
        Q_UNUSED(request)
        co_return DebugConsultResult {.ok = false, .error = noWorkspaceText};
    }

    // The roster as the debugger sees it.
    virtual QList<DebugAgentInfo> agentList() const { return {}; }

    virtual QCoro::Task<DebugCurrentRoom> currentRoom() { co_return DebugCurrentRoom {}; }

    // Applies the team, then the room; the room now shown (its JSON form) or why not.
    virtual QCoro::Task<DebugSelectRoomResult> selectRoom(std::optional<QString> room,
                                                          std::optional<QString> team)
    {
        Q_UNUSED(room)
        Q_UNUSED(team)
        co_return DebugSelectRoomResult {std::nullopt, noWorkspaceText};
    }

    // Uploads the content as an artifact and posts it into the room with the note.
    virtual QCoro::Task<IntakePublishing> publishIntake(IntakeRequest request)
    {
        Q_UNUSED(request)
        co_return IntakeError {QStringLiteral("503 Service Unavailable"),
                               QStringLiteral("Dizuri is not signed in to a workspace yet.")};
    }
};
