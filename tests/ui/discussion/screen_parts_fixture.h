#pragma once

#include "discussion_doubles.h"
#include "event_log.h"
#include "screen_world.h"
#include "task_runner.h"

#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "tallowin_kit/network_reply.h"
#include "ui/discussion/models/decisions_and_staffing_queue.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/discussion/models/draft_sender.h"
#include "ui/discussion/models/scope_draft_cache.h"
#include "ui/discussion/models/scope_wake_notes.h"
#include "ui/discussion/models/screen_timeline.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What the objects of a conversation screen are tested over: the shared screen world (the
// stand-in's workspace with the application's client signed in to it, the drafts and prefills
// and the program's registries), the real discussion service, a roster of Alpha and Beta, and
// open conversations of scopes the way the screen makes them.
namespace screen_parts {

// The objects the composer's side of a screen needs, over one scope and the world's drafts,
// prefills and registries (the queue's answers acting through the services given), the draft of
// the scope shown.
struct ComposerSide
{
    ComposerSide(const DiscussionScreenScope &scope, TestSupport::ScreenWorld &world)
        : ComposerSide(scope, world, world.decisionServices())
    { }
    ComposerSide(const DiscussionScreenScope &scope, TestSupport::ScreenWorld &world,
                 DecisionsAndStaffingQueue::Services decisionServices)
        : notes(scope)
        , timeline(scope.model(), notes, world.clock)
        , drafts(world.drafts, world.prefill, scope)
        , decisions(std::move(decisionServices), scope, timeline, drafts)
        , sender(world.senderServices(), scope, drafts, decisions)
    {
        drafts.beginScope();
    }

    ScopeWakeNotes notes;
    ScreenTimeline timeline;
    ScopeDraftCache drafts;
    DecisionsAndStaffingQueue decisions;
    DraftSender sender;
};

class ScreenParts
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    // Requests still waiting end while the conversations that sent them stand.
    ~ScreenParts() override { TallowinKit::endWaitingReplies(network); }

    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        service = std::make_unique<DiscussionService>(*client);
        roster.roster = {rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta")};
    }

    // A scope of the workspace over its own new conversation (over the stand-in unless another
    // service is given); the fixture keeps both.
    DiscussionScreenScope &scope(DiscussionScreenInputs inputs = {},
                                 DiscussionServicing *over = nullptr)
    {
        models.push_back(std::make_unique<DiscussionViewModel>(
            over ? *over : *service, conversationContext(clock, clock, roster, wake), ws,
            SendScope {}, QStringLiteral("dev-user")));
        scopes.push_back(
            std::make_unique<DiscussionScreenScope>(*models.back(), std::move(inputs)));
        return *scopes.back();
    }

    // Loads the scope's conversation to its first page, as the screen does, and stops its
    // polling.
    static void load(const DiscussionScreenScope &scope)
    {
        DiscussionViewModel &model = scope.model();
        scope.handOver(false);
        model.load();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return model.phase().kind == DiscussionViewModel::Phase::Kind::Ready; }));
        model.stopPolling();
    }

    // Brings what the stand-in gained since into the scope's conversation.
    static bool pollNewer(const DiscussionScreenScope &scope)
    {
        DiscussionViewModel &model = scope.model();
        return TestSupport::runTask(model.pollNewer(model.generation()));
    }

    void injectAsAgent(const QString &agent, const QJsonObject &payload)
    {
        cloud->state().area<LocalCloud::EventLog>().injectAsAgent(
            cloud->state(), ws, agent, "agent.message", "agent.message", payload);
    }

    QList<QJsonObject> storedHumanMessages()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            if (event.value("type").toString() == "human.message")
                found.append(event);
        }
        return found;
    }

    static QStringList mentionsOf(const QJsonObject &event)
    {
        QStringList ids;
        for (const QJsonValue &id : event.value("payload").toObject().value("mentions").toArray())
            ids.append(id.toString());
        return ids;
    }

    static QJsonObject decisionAnswerOf(const QJsonObject &event)
    {
        return event.value("payload").toObject().value("decision_answer").toObject();
    }

    // A coordinator's note that it is waiting on agents.
    QString wakeNote(const QString &kind, const QString &targets, const QString &detail = {})
    {
        LocalCloud::EventLog::NewEvent note;
        note.topic = QStringLiteral("agent.message");
        note.type = QStringLiteral("coordinator.note");
        note.payload = QJsonObject {
            {"text", "Waiting"}, {"kind", kind}, {"target_agent_id", targets}, {"detail", detail}};
        note.source = QStringLiteral("coordinator");
        note.actorId = QStringLiteral("coordinator");
        return cloud->state()
            .area<LocalCloud::EventLog>()
            .append(cloud->state(), ws, note)
            .value("id")
            .toString();
    }

    // An agent's question to the person with the options Allow and Deny.
    static QJsonObject question(const QString &id, const QString &text)
    {
        return {{"text", text},
                {"decision_request",
                 QJsonObject {{"id", id},
                              {"question", text},
                              {"to", "human"},
                              {"options",
                               QJsonArray {QJsonObject {{"id", "approve"}, {"label", "Allow"}},
                                           QJsonObject {{"id", "deny"}, {"label", "Deny"}}}}}}};
    }

    // Alpha's plan for who owns the API and the screens of a board.
    static QJsonObject staffingPlan(const QString &id, const QString &board)
    {
        const QJsonArray rows {
            QJsonObject {{"key", "api"}, {"work_type", "API"}, {"recipe_id", "backend-dev"}},
            QJsonObject {{"key", "ui"}, {"work_type", "Screens"}, {"recipe_id", "frontend-dev"}}};
        return {{"text", "Who should own the work?"},
                {"staffing_plan",
                 QJsonObject {
                     {"id", id}, {"board_scope", board}, {"agent_id", "alpha"}, {"rows", rows}}}};
    }

    // The payloads' values under the key, oldest first.
    QList<QJsonObject> storedPayloadValues(const QString &key)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            const QJsonObject payload = event.value("payload").toObject();
            if (payload.contains(key))
                found.append(payload.value(key).toObject());
        }
        return found;
    }

    std::unique_ptr<DiscussionService> service;
    RosterListDouble roster;
    WakeDouble wake;
    std::vector<std::unique_ptr<DiscussionViewModel>> models;
    std::vector<std::unique_ptr<DiscussionScreenScope>> scopes;
};

} // namespace screen_parts
