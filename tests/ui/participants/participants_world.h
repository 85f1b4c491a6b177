#pragma once

#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "recipe_folder.h"
#include "roster.h"
#include "screen_world.h"
#include "task_runner.h"
#include "teams/lead_model_caution.h"
#include "ui/participants/models/participants_sidebar_model.h"

#include <QJsonArray>

// A workspace of agents on the stand-in, read by the program's roster store, over the shared
// screen world's live-state registries, with doubles of the team library, room overrides and
// lead caution.
namespace participants_world {

// Personas, teams and seats as the test sets them, in a recipes folder of their own; `write()`
// puts them in the store. `personas` binds agents to personas through a seat of each agent's own.
struct Recipes final : TestSupport::RecipeFolder
{
    QHash<QString, QString> personas; // agent id -> persona id

    void write()
    {
        RecipeRecords records = *this;
        for (auto it = personas.cbegin(); it != personas.cend(); ++it)
            records.seats.insert(seatKey(it.value(), it.key()), it.key());
        records.writeTo(folder());
        store.reload();
    }
};

struct Overrides final : RoomCoordinatorOverrideRegistry
{
    QHash<QString, QString> byRoom;
    bool resolved = true;
    QStringList calls;

    QHash<QString, QString> overrides() const override { return byRoom; }
    bool isResolved() const override { return resolved; }
    void setCoordinator(const QString &roomId, const QString &agentId,
                        RoomCoordinatorChangeReason reason) override
    {
        calls << roomCoordinatorReasonWord(reason) + ":" + roomId + ":" + agentId;
        byRoom.insert(roomId, agentId);
    }
    void clearCoordinator(const QString &roomId, RoomCoordinatorChangeReason reason) override
    {
        calls << roomCoordinatorReasonWord(reason) + ":" + roomId;
        byRoom.remove(roomId);
    }
};

// Models named "old-model" are a step behind.
struct Caution final : LeadModelCaution
{
    int grade(const std::optional<QString> &cliKind, const std::optional<QString> &model,
              bool isEmbedded) const override
    {
        if (model == QStringLiteral("old-model"))
            return 1;
        return LeadModelCaution::grade(cliKind, model, isEmbedded);
    }
};

struct AgentSpec
{
    QString id;
    QString name;
    QString kind = QStringLiteral("claude");
    bool online = false;
    QStringList roles = {};
    std::optional<QString> model = std::nullopt;
};

struct World : TestSupport::ScreenWorld
{
    FakeProviderRegistry providers;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterCollaborators()};
    Recipes recipes;
    Overrides overrides;
    Caution caution;
    QStringList transcriptReads;
    QSet<QString> consoles;

    RosterCollaborators rosterCollaborators()
    {
        RosterCollaborators collaborators = rosterParts.collaborators();
        // A synced host elsewhere runs the online agents.
        collaborators.localPresence = [] { return LocalHostPresence {{}, "this-host", true}; };
        collaborators.isProviderKind
            = [this](const QString &kind) { return providers.find(kind).has_value(); };
        return collaborators;
    }

    World()
    {
        providers.rows = {{"mlx", "On-device", ProviderKind::Embedded},
                          {"openai", "OpenAI", ProviderKind::Cloud}};
    }

    void add(const AgentSpec &spec)
    {
        auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[ws];
        QJsonObject row {{"id", cloud->state().newId("agt_")},
                         {"agent_id", spec.id},
                         {"display_name", spec.name},
                         {"kind", spec.kind},
                         {"created_at", cloud->state().timestamp()}};
        if (!spec.roles.isEmpty())
            row.insert("roles", QJsonArray::fromStringList(spec.roles));
        if (spec.model)
            row.insert("model", *spec.model);
        roster.agents.append(row);
        if (spec.online) {
            if (roster.hosts.isEmpty())
                roster.hosts.append({"host-1", "s1", "Studio", "linux", "tallowin", {}, {}, {}});
            roster.hosts.first().agentIds.append(spec.id);
            roster.hosts.first().lastSeen = clock.now();
        }
    }

    // Nine agents: one needing the person, one working, two online (one of them in-app, on an
    // older model), two of one persona offline, two more offline and one running elsewhere.
    void seedTeam()
    {
        add({"ada", "Ada", "claude", true, {"qa", "coordinator"}});
        add({"bo", "Bo", "codex", true});
        add({"cy", "Cy", "cursor", true});
        add({"lin", "Local Lin", "mlx", true, {}, "old-model"});
        add({"dee-a", "Dee A", "claude"});
        add({"dee-b", "Dee B", "codex"});
        add({"ed", "Ed", "antigravity"});
        add({"fa", "Fa", "codex"});
        add({"gus", "Gus", "cursor"});
        recipes.personas = {{"dee-a", "persona-dee"}, {"dee-b", "persona-dee"}};
        recipes.write();
        load();
        attention.setNeedsAttention("ada", "pane-1", true);
        working.stop("bo", "pane-2", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
        PresenceConflict conflict;
        conflict.agentId = "gus";
        conflict.heldBySessionId = "other";
        roster.setPresenceConflicts({conflict});
        usage.update({{"cy", {{120000, 8000, 0, 0}, ContextFill {76000, 200000}}}}, clock.now());
    }

    // The roster store reads the stand-in once.
    void load()
    {
        roster.start(ws, *client);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return roster.hasLoaded(); }));
    }

    ParticipantsSidebarShared shared()
    {
        ParticipantsSidebarShared result
            = participantsShared(roster, recipes.store, overrides, providers, caution);
        result.hasConsoleWindow = [this](const QString &id) { return consoles.contains(id); };
        result.consoleVisible = [](const QString &) { return false; };
        result.interactionTranscript = [this](const QString &id) {
            transcriptReads << id;
            return "Transcript of " + id;
        };
        return result;
    }
};

// The agent of that id among the list.
inline DiscussionAgent agentNamed(const QList<DiscussionAgent> &agents, const QString &id)
{
    for (const DiscussionAgent &agent : agents) {
        if (agent.agentId == id)
            return agent;
    }
    ADD_FAILURE() << "no agent " << id.toStdString();
    return {};
}

// Actions that do nothing, for a test to replace the ones it watches.
inline ParticipantsSidebarActions quietActions()
{
    const auto agent = [](const DiscussionAgent &) {};
    return {.onWake = agent,
            .onReveal = agent,
            .onAction = [](const DiscussionAgent &, ParticipantMenuAction) {},
            .onAttend = agent,
            .onBulk = [](const QList<DiscussionAgent> &, ParticipantBulkKind) {},
            .manageTeams = [](const std::optional<QString> &) {},
            .copyText = [](const QString &) {}};
}

inline QStringList idsOf(const QList<DiscussionAgent> &agents)
{
    QStringList ids;
    for (const DiscussionAgent &agent : agents)
        ids << agent.agentId;
    return ids;
}

} // namespace participants_world
