#pragma once

#include "api/api_result.h"
#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

class APIClient;
class ExpertConsultService;
struct AgentRecipe;
class RecipeStore;
class RoomsNav;
class SubscriptionServicing;

// The injector over the selected workspace: the debugger's posts (as the person, a coordinator
// or an agent), consults, the Rooms selection and the intake's page publish. It keeps nothing
// between calls; every call reads the workspace, the roster, the selection and the teams anew.
// Main thread.
class WorkspaceDebugInjector final
    : public DebugInjector
    , public DebugCurrentRoomReading
{
public:
    static inline const QString consultNote = QStringLiteral(
        "consult started — the answer publishes into the feed as a consult.reply event when the "
        "expert's model returns (watch GET /events, or the room's chat)");
    // A consult refused for want of the delivery service.
    static inline const QString deliveryOffRefusal
        = QStringLiteral("app-managed delivery is off — enable it in Settings → Runtime, or the "
                         "host has no delivery service");

    // Where a post, consult or publish goes; no id: the workspace-wide channel.
    struct DiscussionScope
    {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> coordinatorAgentId;
        bool isRoom = false;
        bool operator==(const DiscussionScope &) const = default;
    };
    // The scope, or the sentence that says why the reference matched nothing.
    using DiscussionResolution = std::variant<DiscussionScope, QString>;

    // What the injector reads of the program at each call.
    struct Reads
    {
        // The selected workspace's id; none signed out.
        Required<std::optional<QString>()> selectedWorkspaceID;
        // The workspace roster, in its order, and whether it has loaded.
        Required<QList<DiscussionAgent>()> roster;
        Required<bool()> rosterLoaded;
        // This computer's stable device id.
        Required<QString()> deviceID;
        // The selected workspace's consult service; none while app-managed delivery is off.
        Required<ExpertConsultService *()> consultService;
        // The parent room of a child board; none for a room.
        Required<std::optional<QString>(QString)> parentRoom;
        // The room an agent's session was launched for, and whether it follows a live scope
        // file.
        Required<std::optional<QString>(QString)> launchRoom;
        Required<bool(QString)> hasScopeFile;
        // Whether the persona's coding tool runs on this computer: the experts offered are
        // those, so the page's first choice is one that can answer.
        Required<bool(const AgentRecipe &persona)> runsHere;
    };

    WorkspaceDebugInjector(APIClient &api, SubscriptionServicing &events, RoomsNav &rooms,
                           RecipeStore &recipes, Reads reads);

    // The experts a consult in a room of `seated` personas offers: the consultable personas
    // (`ConsultProfile::consultable`) that run here, in the library's order.
    static QList<DebugExpertInfo>
    offeredExperts(const QList<AgentRecipe> &personas, const QSet<QString> &seated,
                   const std::function<bool(const AgentRecipe &)> &runsHere);

    Reads reads;
    // Raises and activates the program's main window (installed with the windows).
    Hook<void()> bringToFront {[] {}};

    std::optional<QString> activeWorkspaceId() const override;
    // The selected room's id; none for the lobby and all rooms.
    std::optional<QString> currentRoomId() const override;
    QCoro::Task<QList<DebugDiscussionInfo>> discussions() override;
    QCoro::Task<DebugInjectResult> inject(DebugInjectRequest request) override;
    QCoro::Task<QList<DebugExpertInfo>> experts(std::optional<QString> discussion) override;
    QCoro::Task<DebugConsultResult> consult(DebugConsultRequest request) override;
    QList<DebugAgentInfo> agentList() const override;
    QCoro::Task<DebugCurrentRoom> currentRoom() override;
    QCoro::Task<DebugSelectRoomResult> selectRoom(std::optional<QString> room,
                                                  std::optional<QString> team) override;
    QCoro::Task<IntakePublishing> publishIntake(IntakeRequest request) override;

    // Resolvers.
    QCoro::Task<DiscussionResolution> resolveDiscussion(std::optional<QString> reference,
                                                        QString workspaceId);
    QCoro::Task<std::optional<QString>> roomTitle(QString roomId, QString workspaceId);
    QCoro::Task<std::optional<std::pair<QString, QString>>> findRoom(QString name,
                                                                     QString workspaceId);
    // Exact id, then exact display name, then the first containing either; canonical id.
    static std::optional<QString> resolveAgentID(const QString &reference,
                                                 const QList<DiscussionAgent> &roster);
    // Absent on success, else the message; "all", "none" and blank clear the current team.
    std::optional<QString> selectTeam(const std::optional<QString> &reference);
    // Board column -> cards, counting only "ready", "progress", "blocked" and "done".
    static QHash<QString, int> taskCountsByColumn(const QHash<QString, qint64> &byStatus);
    // Absent when the selection was set, else the message.
    QCoro::Task<std::optional<QString>> applyRoomChoice(std::optional<QString> reference);

private:
    QCoro::Task<std::optional<QString>> chooseCoordinator(DiscussionScope scope,
                                                          QString workspaceId);
    // The created event's id; posted as the person.
    QCoro::Task<APIResult<QString>> postAsHuman(QString workspaceId, QJsonObject body);
    // Names the agent that made an uploaded page as the file's source, its other metadata
    // kept, so search and memory say who sent it; a failure leaves the file uncredited.
    QCoro::Task<> creditMaker(QString workspaceId, QString objectId, QString maker);

    APIClient &m_api;
    SubscriptionServicing &m_events;
    RoomsNav &m_rooms;
    RecipeStore &m_recipes;
};
