// Fills the stand-in's list that a reader's first request asks for, one record at a time: good,
// unreadable (nested deeper than Qt's reader takes, or badly typed), or large.
#pragma once

#include "board_objects.h"
#include "collections.h"
#include "community_personas.h"
#include "discussions.h"
#include "event_log.h"
#include "facts.h"
#include "orchestration_records.h"
#include "permission_requests.h"
#include "relationships.h"
#include "roster.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "teams/personas/recipe_json.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace ListSeeder {

using LocalCloud::CloudState;

// What one record of a list is made of.
enum class Record { Good, Unreadable, Large };

// About 3 MiB: a dozen of them make a page larger than the program reads.
inline QString largeText()
{
    return QString(3 * 1024 * 1024, u'x');
}

// A value nested deeper than Qt's reader takes.
inline QJsonValue tooDeep()
{
    QJsonValue deep = QJsonArray {};
    for (int level = 0; level < 1100; ++level)
        deep = QJsonArray {deep};
    return deep;
}

// Puts one record in the stand-in's list the pager's first request asks for (its route and its
// query), and returns the id (a fact's key) the pager shows it by.
class Seeder
{
public:
    Seeder(TestSupport::StandInClient &standIn, const APIRequest &first)
        : m_standIn(standIn)
    {
        const QUrl url(first.path);
        // The collections are asked relative to the client's base path.
        m_route = url.path();
        for (const QString &base : {"/api/workspaces/" + standIn.ws, "workspaces/" + standIn.ws}) {
            if (m_route.startsWith(base))
                m_route = m_route.mid(base.size());
        }
        m_query = QUrlQuery(url);
    }

    bool knowsRoute() const
    {
        static const QStringList routes {"/objects",         "/events",
                                         "/tasks",           "/facts",
                                         "/agents",          "/hosts",
                                         "/decisions",       "/dispatch-templates",
                                         "/relationships",   "/permission-requests",
                                         "/discussions",     "/direct-messages",
                                         "/source-activity", "/collections",
                                         "/work-packages"};
        return routes.contains(m_route) || !commandsHost().isEmpty()
            || !collectionList().first.isEmpty() || personsOwn();
    }

    QString put(int index, Record record)
    {
        CloudState &state = m_standIn.cloud->state();
        const QString &ws = m_standIn.ws;
        const QString name = QStringLiteral("r%1").arg(index, 4, 10, QChar('0'));
        const QJsonValue body = record == Record::Large             ? QJsonValue(largeText())
            : record == Record::Unreadable && m_route != "/objects" ? tooDeep()
                                                                    : QJsonValue(name);
        if (m_route == workspacesRoute) {
            const QString &person = LocalCloud::LocalCloudServer::developmentUser.id;
            // The stand-in's own workspace is the person's no more: the list holds what is put.
            if (LocalCloud::Workspace *own = state.workspace(ws); own && own->roles.remove(person))
                own->updatedAt = state.timestamp();
            LocalCloud::Workspace &made
                = state.createWorkspace(record == Record::Large ? largeText() : name, name, person);
            // Badly typed: a slug the program reads as text is a number.
            if (record == Record::Unreadable)
                made.writtenOver = {{"slug", 7}};
            return made.id;
        }
        if (m_route == ownPersonasRoute || m_route == ownPersonasRoute.mid(1)) {
            AgentRecipe persona;
            persona.id = name;
            persona.name = name;
            persona.origin = AgentRecipe::Origin::User;
            if (record == Record::Large)
                persona.persona = largeText();
            QJsonObject recipe = encodeAgentRecipe(persona);
            // Badly typed: a persona's name the program reads as text is a number.
            if (record == Record::Unreadable)
                recipe.insert("name", 7);
            return state.area<LocalCloud::CommunityPersonas>()
                .add(state, LocalCloud::LocalCloudServer::developmentUser.id, recipe)
                .id;
        }
        if (m_route == "/objects") {
            const QString id = m_standIn.seedObject(m_query.queryItemValue("type").isEmpty()
                                                        ? QStringLiteral("note")
                                                        : m_query.queryItemValue("type"),
                                                    name, QJsonObject {{"text", body}});
            QJsonObject *object = state.area<LocalCloud::MemoryObjects>().find(ws, id);
            if (m_query.queryItemValue("archived") == "true")
                object->insert("archived_at", "2026-12-01T00:00:00Z");
            // Badly typed (the title the program reads as text is a number) and nested too deep,
            // so that a reader of plain records drops it too.
            if (record == Record::Unreadable) {
                object->insert("title", 7);
                object->insert("content", QJsonObject {{"text", tooDeep()}});
            }
            return id;
        }
        if (m_route == "/work-packages") {
            // Badly typed: a name the program reads as text is a number.
            const QString id = state.area<LocalCloud::BoardObjects>()
                                   .addWorkPackage(state, ws, name)
                                   .value("id")
                                   .toString();
            QJsonObject *room = state.area<LocalCloud::BoardObjects>().mutableObject(ws, id);
            QJsonObject content = room->value("content").toObject();
            if (record == Record::Large)
                content.insert("objective", largeText());
            if (record == Record::Unreadable)
                content.insert("name", 7);
            room->insert("content", content);
            return id;
        }
        if (m_route == "/agents") {
            // Badly typed: a display name the program reads as text is a number.
            const QJsonValue shown = record == Record::Large ? QJsonValue(largeText())
                : record == Record::Unreadable               ? QJsonValue(7)
                                                             : QJsonValue(name);
            const QString id = "agent_" + name;
            state.area<LocalCloud::Roster>().workspaces[ws].agents.append(
                {{"id", id}, {"agent_id", name}, {"display_name", shown}, {"kind", "codex"}});
            state.area<LocalCloud::Roster>().agentAdded(ws);
            return id;
        }
        if (m_route == "/decisions" || m_route == "/dispatch-templates") {
            // Badly typed: a title or name the program reads as text is a number.
            const QJsonValue title = record == Record::Large ? QJsonValue(largeText())
                : record == Record::Unreadable               ? QJsonValue(7)
                                                             : QJsonValue(name);
            LocalCloud::OrchestrationRecords &records
                = state.area<LocalCloud::OrchestrationRecords>();
            if (m_route == "/dispatch-templates") {
                const QString id = "tmpl_" + name;
                records.templates.append(ws,
                                         {{"id", id},
                                          {"name", title},
                                          {"role_assignments", QJsonArray {}},
                                          {"default_mentions", QJsonArray {}}});
                return id;
            }
            const QString id = "dec_" + name;
            QJsonObject decision {{"id", id},
                                  {"title", title},
                                  {"status", "accepted"},
                                  {"created_at", "2026-12-01T00:00:00.000Z"},
                                  {"updated_at", "2026-12-01T00:00:00.000Z"}};
            for (const QString &key : {QStringLiteral("room"), QStringLiteral("discussion_id")}) {
                if (m_query.hasQueryItem(key))
                    decision.insert(key, m_query.queryItemValue(key));
            }
            records.decisions.append(ws, decision);
            return id;
        }
        if (m_route == "/discussions" || m_route == "/direct-messages") {
            // Badly typed: a name the program reads as text is a number.
            const QJsonValue shown = record == Record::Large ? QJsonValue(largeText())
                : record == Record::Unreadable               ? QJsonValue(7)
                                                             : QJsonValue(name);
            const bool channel = m_route == "/direct-messages";
            const QString id = (channel ? "dm_" : "disc_") + name;
            QJsonObject row {{"id", id},
                             {"workspace_id", ws},
                             {"name", shown},
                             {"created_at", "2026-12-01T00:00:00.000Z"},
                             {"updated_at", "2026-12-01T00:00:00.000Z"}};
            LocalCloud::Discussions &discussions = state.area<LocalCloud::Discussions>();
            if (!channel) {
                discussions.add(ws, row);
                return id;
            }
            row.insert("participant_ids", QJsonArray {"user:u", "agent:codex_" + name});
            discussions.addChannel(ws, {row, "codex_" + name, 0});
            return id;
        }
        if (m_route == "/source-activity") {
            // Badly typed: a status the program reads as text is a number.
            const QJsonValue status = record == Record::Large ? QJsonValue(largeText())
                : record == Record::Unreadable                ? QJsonValue(7)
                                                              : QJsonValue("active");
            LocalCloud::SourceActivity &activity = state.area<LocalCloud::SourceActivity>();
            QJsonArray rows = activity.rows(state, ws);
            rows.append(QJsonObject {{"provider", name},
                                     {"status", status},
                                     {"last_write_at", "2026-12-01T00:00:00.000Z"},
                                     {"items_count_24h", 1},
                                     {"items_count_total", 1},
                                     {"updated_at", "2026-12-01T00:00:00.000Z"}});
            activity.replaceRows(ws, rows);
            return name;
        }
        if (m_route == "/collections") {
            // Badly typed: a name the program reads as text is a number, which no route stores.
            LocalCloud::Collections &collections = state.area<LocalCloud::Collections>();
            const std::optional<QString> description
                = record == Record::Large ? std::optional<QString>(largeText()) : std::nullopt;
            const QString id = collections.create(state, ws, name, description).id;
            if (record == Record::Unreadable)
                collections.find(ws, id)->writtenOver = {{"name", 7}};
            return id;
        }
        if (const auto [collectionId, list] = collectionList(); !collectionId.isEmpty())
            return putInCollection(collectionId, list, name, record);
        if (const QString hostId = commandsHost(); !hostId.isEmpty()) {
            LocalCloud::Roster::Workspace &roster = state.area<LocalCloud::Roster>().workspaces[ws];
            if (std::none_of(roster.hosts.cbegin(), roster.hosts.cend(),
                             [&hostId](const auto &host) { return host.id == hostId; }))
                roster.hosts.append({.id = hostId,
                                     .sessionId = "session_" + hostId,
                                     .name = hostId,
                                     .lastSeen = state.now()});
            LocalCloud::Roster::Command command {.id = "cmd_" + name,
                                                 .hostId = hostId,
                                                 .agentId = name,
                                                 .action = "start",
                                                 .status = "requested",
                                                 .createdAt = state.now()};
            if (record == Record::Large)
                command.agentId = largeText();
            // Badly typed: an action the program reads as text is a number.
            if (record == Record::Unreadable)
                command.writtenOver = {{"action", 7}};
            roster.commands.append(command);
            return command.id;
        }
        if (m_route == "/hosts") {
            LocalCloud::Roster::Host host {.id = "host_" + name,
                                           .sessionId = "session_" + name,
                                           .name = name,
                                           .lastSeen = state.now()};
            if (record == Record::Large)
                host.name = largeText();
            if (record == Record::Unreadable)
                host.launchable = QJsonArray {tooDeep()};
            state.area<LocalCloud::Roster>().workspaces[ws].hosts.append(host);
            return host.id;
        }
        if (m_route == "/permission-requests") {
            // Badly typed: the options the program reads as a list of texts are a number.
            const QString id = "perm_" + name;
            state.area<LocalCloud::PermissionRequests>().requests.append(
                ws,
                {{"id", id},
                 {"workspace_id", ws},
                 {"agent_id", "codex"},
                 {"action", "run"},
                 {"detail", record == Record::Large ? largeText() : name},
                 {"options",
                  record == Record::Unreadable ? QJsonValue(7) : QJsonValue(QJsonArray {"allow"})},
                 {"risk", "low"},
                 {"status", "pending"},
                 {"expires_at", "2099-01-01T00:00:00.000Z"},
                 {"created_at", "2026-12-01T00:00:00.000Z"}});
            return id;
        }
        if (m_route == "/relationships") {
            // Unreadable: an edge of a work package without the time it was made, which the
            // server lists among the relationships.
            if (record == Record::Unreadable) {
                const QString id = "edge_" + name;
                state.area<LocalCloud::BoardObjects>().edges.append(
                    ws, {{"id", id}, {"source", "obj_a"}, {"target", "obj_b"}, {"type", "blocks"}});
                return id;
            }
            const std::optional<QString> metadata
                = record == Record::Large ? std::optional<QString>(largeText()) : std::nullopt;
            return state.area<LocalCloud::Relationships>()
                .add(state, ws, "obj_" + name, "obj_b", "relates_to", metadata)
                .value("id")
                .toString();
        }
        if (m_route == "/events") {
            return state.area<LocalCloud::EventLog>()
                .append(state, ws,
                        {m_query.hasQueryItem("topic") ? m_query.queryItemValue("topic")
                                                       : QStringLiteral("agent.message"),
                         "message", QJsonObject {{"text", body}}, std::nullopt, std::nullopt,
                         std::nullopt, "codex", "codex", std::nullopt})
                .value("id")
                .toString();
        }
        if (m_route == "/tasks") {
            LocalCloud::TaskBoard &board = state.area<LocalCloud::TaskBoard>();
            LocalCloud::TaskBoard::NewCard card {
                .title = name, .source = "codex", .actorId = "codex"};
            if (record == Record::Large)
                card.summary = largeText();
            if (record == Record::Unreadable)
                card.metadata = QJsonObject {{"plan", tooDeep()}};
            const QString id = board.create(state, ws, card).value("id").toString();
            // Held as the pager's status asks.
            const QString status = m_query.queryItemValue("status");
            if (status == "claimed" || status == "running" || status == "blocked")
                board.act(state, ws, id, "claim", "codex", {});
            if (status == "running")
                board.act(state, ws, id, "start", "codex", {});
            if (status == "blocked")
                board.act(state, ws, id, "block", "codex", {{"reason", "waits"}});
            return id;
        }
        // As the stand-in keeps a fact: with the memory object that holds it.
        state.area<LocalCloud::Facts>().put(ws, name,
                                            {{"key", name},
                                             {"value", body},
                                             {"object_id", "obj_" + name},
                                             {"updated_at", "2026-12-01T00:00:00Z"}});
        return name;
    }

private:
    // The person's own lists, outside any workspace (the community's paths have no leading
    // slash).
    static inline const QString workspacesRoute = QStringLiteral("/api/workspaces");
    static inline const QString ownPersonasRoute = QStringLiteral("/api/community/personas/mine");
    bool personsOwn() const
    {
        return m_route == workspacesRoute || m_route == ownPersonasRoute
            || m_route == ownPersonasRoute.mid(1);
    }

    // The collection and which of its lists ("activity", "objects", "related") the route names;
    // empty for any other route.
    std::pair<QString, QString> collectionList() const
    {
        static const QRegularExpression lists(
            QStringLiteral("^/collections/([^/]+)/(activity|objects|related)$"));
        const QRegularExpressionMatch match = lists.match(m_route);
        return match.hasMatch() ? std::pair(match.captured(1), match.captured(2))
                                : std::pair(QString(), QString());
    }

    // One record in the collection's list, the collection made (empty) on the first.
    QString putInCollection(const QString &collectionId, const QString &list, const QString &name,
                            Record record)
    {
        CloudState &state = m_standIn.cloud->state();
        const QString &ws = m_standIn.ws;
        LocalCloud::Collections &collections = state.area<LocalCloud::Collections>();
        if (!collections.get(ws, collectionId)) {
            const QString made = collections.create(state, ws, collectionId, std::nullopt).id;
            LocalCloud::Collections::Collection *collection = collections.find(ws, made);
            collection->id = collectionId;
            collection->activity.clear();
            // What every related collection shares with it.
            collections.addMember(state, ws, collectionId, "obj_shared");
        }
        if (list == "activity") {
            // Badly typed: a kind the program reads as text is a number.
            collections.find(ws, collectionId)
                ->activity.append(
                    {{"id", "act_" + name},
                     {"kind", record == Record::Unreadable ? QJsonValue(7) : QJsonValue("added")},
                     {"object_title", record == Record::Large ? largeText() : name},
                     {"at", "2026-12-01T00:00:00.000Z"}});
            return "act_" + name;
        }
        if (list == "objects") {
            // Badly typed: a title the program reads as text is a number.
            const QString id = m_standIn.seedObject(QStringLiteral("note"), name);
            QJsonObject *object = state.area<LocalCloud::MemoryObjects>().find(ws, id);
            if (record == Record::Large)
                object->insert("title", largeText());
            if (record == Record::Unreadable)
                object->insert("title", 7);
            collections.addMember(state, ws, collectionId, id);
            return id;
        }
        // Related by the member they share; badly typed: a name the program reads as text is a
        // number, which no route stores.
        const QString id
            = collections
                  .create(state, ws, record == Record::Large ? largeText() + name : name,
                          std::nullopt)
                  .id;
        collections.addMember(state, ws, id, "obj_shared");
        if (record == Record::Unreadable)
            collections.find(ws, id)->writtenOver = {{"name", 7}};
        return id;
    }

    // The host whose commands the route lists; empty for any other route.
    QString commandsHost() const
    {
        static const QRegularExpression commands(QStringLiteral("^/hosts/([^/]+)/commands$"));
        const QRegularExpressionMatch match = commands.match(m_route);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    TestSupport::StandInClient &m_standIn;
    QString m_route;
    QUrlQuery m_query;
};

} // namespace ListSeeder
