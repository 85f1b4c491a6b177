/*
 * Builds the widgets of a gallery: two message feeds, a toolbar with filters set, and a column of
 * day dividers. Constructing the gallery creates a workspace on the local cloud server and writes
 * a scripted conversation straight into its event log. The main feed then reads that conversation
 * back through the discussion service, while the second feed is made from messages put together by
 * hand. The main feed is handed out empty and filled by a coroutine once the attachments are
 * posted, and both feeds are resized by a timer. The event loop must therefore run before the
 * widgets are captured.
 */
#include "feed_scenes.h"

#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "coordination/supervision/consult_profile.h"
#include "discussion/composer/artifact_quote.h"
#include "discussion/discussion_service.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/ports/debug_cache_counters.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/timeline_snapshot.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "roster.h"
#include "teams/persona_reading.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/feed_toolbar.h"
#include "ui/discussion/typing_row.h"
#include "ui/hosting/hosted_cards.h"
#include "ui/kit/help_link.h"
#include "ui/kit/report_bug_menu.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Draws a small landscape in memory and returns it as PNG bytes, so the picture attachment needs
// no file on disk.
QByteArray samplePicture()
{
    // QImage leaves its pixels uninitialised; the gradient fill below covers the whole rectangle,
    // so no stray memory shows in the picture.
    QImage image(440, 260, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor("#3B82F6"));
    sky.setColorAt(1, QColor("#A78BFA"));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor("#F5B84B"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(330, 80), 40, 40);
    p.setBrush(QColor("#0E1A28"));
    p.drawPolygon(QPolygonF({QPointF(0, 260), QPointF(150, 120), QPointF(300, 260)}));
    // The painter stays in scope until the function returns, so it is ended by hand before the
    // image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Once laid out, the feed grows to show all of its content in one picture.
void fitToContent(DiscussionFeedView *feed)
{
    // The feed is the timer's context object, so the call is dropped if the feed is destroyed
    // within the 200 ms. The height is measured once, at the feed's current width: content 1500
    // pixels tall gives a feed of 1504. Content that grows later is not followed.
    QTimer::singleShot(200, feed, [feed] {
        feed->resize(feed->width(), feed->widget()->heightForWidth(feed->width()) + 4);
    });
}

} // namespace

// Returns a page without a parent, which the caller has to own. The width is fixed and the height
// is left to the layout. The layout is installed here, so callers can add their widgets through
// layout() straight away.
QWidget *galleryPage(const QString &name, int width)
{
    auto *window = new QWidget;
    window->setObjectName(name);
    window->setAutoFillBackground(true);
    window->setFixedWidth(width);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    return window;
}

// The state shared by the scenes: the seeded workspace, the registries the rows and the typing row
// draw on, and the ids of the posted events. The gallery owns one, and it must live as long as the
// coroutines it starts, since they work on its members.
struct FeedGallery::World
{
    // Members are initialised in the order they are declared below, not in the order of this list.
    // `rows`, `typing` and `roster` are built from other members, so they must stay declared after
    // them.
    World(LocalCloud::LocalCloudServer &cloud, APIClient &api, TallowinKit::SystemClock &clock,
          MarkdownContentCache &markdown)
        : cloud(cloud)
        , clock(clock)
        , service(api)
        , arcs(clock)
        , deliveries(arcs, clock)
        , namings(clock)
        , links(counters)
        , working(claims, clock)
        , wakes(clock)
        , busy(clock)
        , roster(clock, clock, {wakes, busy, overrides, coordinatorName})
        , rows {deliveries,
                namings,
                markdown,
                links,
                claims,
                clock,
                clock,
                ReportBugMenu::none(),
                hostedCards,
                roster,
                recipes,
                [](const QUrl &) {},
                [](const QUrl &) {},
                [](const QString &) {},
                [](const RecoveryAffordance &) -> QWidget * { return nullptr; }}
        , typing {working, activity, horizons, namings, clock, help, ReportBugMenu::none()}
    {
        const QString dev = LocalCloud::LocalCloudServer::developmentUser.id;
        ws = cloud.state().createWorkspace("Harbour", "harbour", dev).id;
        // The naming store is built before any workspace exists, so it gets the workspace id here,
        // once the server has made one.
        namings.configure(&api, ws);
        // Inside this constructor the name hides the member `roster`: this one is the server's own
        // record of the workspace, to which the agents and the host are added directly.
        auto &roster = cloud.state().area<LocalCloud::Roster>().workspaces[ws];
        for (const auto &[id, name, kind, color] :
             QList<std::tuple<QString, QString, QString, QString>> {
                 {"claude-code", "Ada", "claude", "#A78BFA"},
                 {"codex", "Codex", "codex", ""},
                 {"cursor", "Ivy", "cursor", "#2F9"}}) {
            // The row id and the agent id differ: codex is stored as "agt_codex" with the agent id
            // "codex". Posts, mentions and registry calls in this file use the agent id.
            QJsonObject row {
                {"id", "agt_" + id},
                {"agent_id", id},
                {"display_name", name},
                {"kind", kind},
                {"created_at", "2026-12-01T09:00:00Z"},
                {"last_seen_at",
                 QDateTime::currentDateTimeUtc().addSecs(-420).toString(Qt::ISODateWithMs)}};
            // Codex has no colour in the table, so its row goes without the key instead of
            // carrying an empty one.
            if (!color.isEmpty())
                row.insert("avatar_color", color);
            roster.agents << row;
        }
        LocalCloud::Roster::Host host;
        host.id = "host_1";
        host.sessionId = "session_1";
        host.name = "this computer";
        host.platform = "linux";
        host.app = "tallowin";
        host.agentIds = {"claude-code"};
        // Set an hour ahead, so an age worked out from it stays negative for the first hour of a
        // run and the host does not grow stale meanwhile.
        host.lastSeen = QDateTime::currentDateTimeUtc().addSecs(3600);
        roster.hosts << host;
        // The room has to exist before seed() runs, because one of the seeded messages names it as
        // its subject. rowsScene() links to it as well.
        room = cloud.state()
                   .area<LocalCloud::MemoryObjects>()
                   .create(cloud.state(), ws, "room", "Import pipeline", QJsonObject {})
                   .value("id")
                   .toString();
        seed();
    }

    // Appends one event directly to the server's log, without going through the service, and
    // remembers its id. The topic is the same for each event; `type` tells them apart.
    void post(const QString &source, const QString &type, const QJsonObject &payload,
              const std::optional<QString> &subject = std::nullopt)
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = type;
        event.payload = payload;
        event.subjectObjectId = subject;
        event.source = source;
        // "manual" stands for the person, so the actor becomes the development user's id. Any
        // other source, such as "codex" or "board", is its own actor id.
        event.actorId
            = source == "manual" ? LocalCloud::LocalCloudServer::developmentUser.id : source;
        const QJsonObject stored
            = cloud.state().area<LocalCloud::EventLog>().append(cloud.state(), ws, event);
        ids << stored.value("id").toString();
    }

    // Uploads two files through the service, then posts the message that carries them. It suspends
    // at the uploads, so seed() and the constructor can return before the message exists; `seeded`
    // tells fill() when it does.
    QCoro::Task<> seedAttachments()
    {
        const APIResult<ArtifactRef> picture = co_await service.uploadAttachment(
            ws, samplePicture(), "harbour-map.png", "image/png");
        const APIResult<ArtifactRef> notes = co_await service.uploadAttachment(
            ws, QByteArray("column,source\nid,crm\n"), "mapping.csv", "text/csv");
        QJsonArray attachments;
        for (const auto *ref : {&picture, &notes}) {
            // A failed upload is left out and does not stop the message, so `seeded` is still set
            // and fill() does not wait forever.
            if (*ref)
                attachments << (*ref)->payloadObject();
        }
        // This reference is made by hand and matches neither upload. The message thus has three
        // attachments when both uploads succeed and still has one when both fail.
        attachments << ArtifactRef {"obj_missing", "release-notes.md", "text/markdown", 18432,
                                    "other"}
                           .payloadObject();
        post("codex", "agent.message",
             {{"text", "The map and the column mapping are attached."},
              {"attachments", attachments}});
        seeded = true;
    }

    // Posts the conversation in reading order. The order matters beyond looks, because fill()
    // picks messages by their position in `ids`.
    void seed()
    {
        post("coordinator", "coordinator.note",
             {{"text", "Ada is waking up to pick up the import pipeline."}});
        post("board", "task.claimed", {{"card_id", "card_1"}});
        post("manual", "human.message",
             {{"text", "@claude-code can you check the import mapping before tonight?"},
              {"mentions", QJsonArray {"claude-code"}}});
        post("claude-code", "agent.message",
             {{"text",
               "## Mapping review\n\nThree things stand out:\n\n1. `customer_id` is "
               "read **twice**\n2. dates arrive as *local* time\n3. the `notes` column "
               "is dropped\n\nSee the [runbook](https://example.com/runbook)."}},
             room);
        post("claude-code", "agent.message", {{"text", "I'll open a card for each of them."}});
        post("codex", "agent.message",
             {{"text",
               ArtifactQuote::compose("mapping.csv", "obj_0123abcd-4567-89ab-cdef-0123456789ab",
                                      "customer_id,source\ncustomer_id,crm")
                   + "The duplicate comes from the second line."}});
        QJsonObject consult {{"text",
                              "Store every date as UTC and keep the source offset in "
                              "its own column."}};
        const auto profile = ConsultProfile::payload(
            {"rec_dba", "Mira", "Database expert", "#0EA5E9", 3, "Ada", "claude-sonnet", false},
            "How should dates be stored?");
        // The profile's members go flat into the same payload as the reply's text, not under a key
        // of their own. fill() recognises such a reply by reading the profile back from the
        // payload.
        for (auto it = profile.cbegin(); it != profile.cend(); ++it)
            consult.insert(it.key(), it.value());
        post("claude-code", "consult.reply", consult);
        post("manual", "human.message",
             {{"text", "Here is the import status page."},
              {"page_send",
               QJsonObject {{"filename", "status.html"},
                            {"page_title", "Import status"},
                            {"made_by", "Ada"}}}});
        post("manual", "human.message", {{"text", "Thanks, ship it once the tests pass."}});
        // Started last, so its message follows the nine posted above and takes position 9 in
        // `ids`. The task is not awaited, as a constructor cannot suspend.
        seedAttachments();
    }

    // Fills the main feed from what the server stored. The feed is held by a QPointer because it
    // may be destroyed while this coroutine is suspended.
    QCoro::Task<> fill(QPointer<DiscussionFeedView> feed)
    {
        // Fetching earlier would miss the message with the attachments, so the flag is polled
        // every 50 ms.
        while (!seeded)
            co_await clock.sleep(50ms);
        const auto page = co_await service.fetchEvents(ws, DiscussionMode::workspace(),
                                                       EventPagePosition::latest());
        const auto agents = co_await service.listAgents(ws);
        // One check is enough, since nothing below suspends this coroutine again. If either
        // request failed, the feed stays empty and keeps its initial size.
        if (!feed || !page || !agents)
            co_return;
        TimelineNeighbours neighbours;
        neighbours.readsAsConsultProfile = [](const QHash<QString, QString> &payload) {
            return ConsultProfile::fromPayload(payload).has_value();
        };
        const auto snapshot = DiscussionTimelineSnapshot::build(
            page->events, *agents, {}, {}, LocalCloud::LocalCloudServer::developmentUser.id, {}, {},
            clock.now(), neighbours);
        // Attachments may be loaded after this coroutine has ended. The loader therefore refers to
        // the World's service and holds its own copy of the workspace id, and uses no local of
        // this function.
        DiscussionServicing &through = service;
        const QString workspace = ws;
        const ArtifactLoad load = [&through, workspace](QString objectId) {
            return artifactBytes(through, workspace, std::move(objectId));
        };
        // The hooks that are given do nothing, and a permission decision answers with a default
        // result, so no hook set here changes the seeded workspace.
        feed->setItems(feedItems(
            snapshot, QString("claude-code"), load,
            FeedRowHooks {.onOpenObject = [](const QString &) {},
                          .onOpenThread = std::nullopt,
                          .onInspectScope = std::nullopt,
                          .onResend = std::nullopt,
                          .currentUserId = std::nullopt,
                          .onFold = [] {},
                          .onDecidePermission = [](QString, QString, std::optional<QString>)
                              -> QCoro::Task<PermissionDecisionResult> {
                              co_return PermissionDecisionResult {};
                          }}));
        // The person's first message reached Ada; the row under the pointer shows it.
        deliveries.mark(ids.at(3), MessageDeliveryRegistry::Receipt::Received);
        deliveries.mark(ids.at(5), MessageDeliveryRegistry::Receipt::Sent);
        for (const int hovered : {3, 5}) {
            if (DiscussionMessageRow *row = feed->row(ids.at(hovered)))
                row->setRowHovered(true);
        }
        // One reading of the clock serves the records below, so their distances are exact: the
        // quiet window starts 240 seconds before it, the stop falls 200 seconds before it, and the
        // progress is noted at that very moment.
        QDateTime now = clock.now();
        activity.record("codex", {"Fix the date columns", AgentActivitySource::BoardCard, now, {}},
                        now);
        activity.record("codex",
                        {"running the import tests", AgentActivitySource::ToolCall, now, {}}, now);
        // "room_feed" is a plain label, repeated in setTypingAgents() below; it is not the id kept
        // in `room`.
        working.stop("codex", "pane-1", true, now.addSecs(-200), WorkEndReason::ObservedIdle,
                     QString("room_feed"));
        working.noteProgress("codex", now);
        horizons.record("codex",
                        AgentQuietWindow::DeclaredHorizon {10, now.addSecs(-240), {}, {}, {}});
        // Hides the member `busy` in this scope. Of the three seeded agents, codex and cursor
        // remain. Activity, work and a quiet window are recorded for codex alone, so the typing
        // row gets one agent with these records and one without.
        QList<DiscussionAgent> busy;
        for (const DiscussionAgent &agent : *agents) {
            if (agent.agentId != "claude-code")
                busy << agent;
        }
        feed->setTypingAgents(busy, {"room_feed"});
        // Comes last so that the messages and the typing agents are already in the feed when its
        // height is measured.
        fitToContent(feed);
    }

    // Rows the lobby does not show on its own: a resolved line, a linked object, a resolved
    // answer, a follow-up, a person's message under the pointer with "Resend", a body too deep
    // for the Markdown view, and a three-digit sender colour.
    DiscussionFeedView *rowsScene()
    {
        auto *scene = new DiscussionFeedView(rows, typing, clock);
        scene->setObjectName("rows");
        scene->setAutoFillBackground(true);
        scene->resize(720, 900);
        // Fills in what the rows have in common. The body is optional, so a caller can ask for a
        // message without one, and agents alone get an agent id, taken from the name in lower
        // case: "Codex" becomes "codex".
        const auto message = [this](const QString &id, DiscussionRole role, const QString &name,
                                    std::optional<QString> body) {
            DiscussionMessage m;
            m.id = id;
            m.seq = ids.size() + 40;
            m.role = role;
            m.displayName = name;
            m.body = std::move(body);
            m.typeLabel = role == DiscussionRole::System ? "task claimed" : "agent message";
            m.createdAt = clock.now().addSecs(-3 * 3600);
            if (role == DiscussionRole::Agent)
                m.agentID = name.toLower();
            return m;
        };
        QList<MessageRowInput> inputs;
        MessageRowInput pill;
        pill.message = message("r1", DiscussionRole::System, "System",
                               QString("Codex asked to run the migration"));
        pill.resolution = "Approved";
        inputs << pill;
        MessageRowInput bodiless;
        bodiless.message = message("r2", DiscussionRole::System, "Board", std::nullopt);
        inputs << bodiless;
        MessageRowInput linked;
        linked.message = message("r3", DiscussionRole::Agent, "Ivy",
                                 QString("The **room** has its plan; cards follow."));
        // The short form doubles each digit, so "#2F9" means "#22FF99". It is the colour Ivy's
        // roster row has too.
        linked.message.senderColorHex = "#2F9";
        linked.message.subjectObjectId = room;
        linked.message.linkedObjectTitle = "Import pipeline";
        linked.message.senderPresence = AgentPresence {false, clock.now().addSecs(-600)};
        linked.onOpenObject = [](const QString &) {};
        inputs << linked;
        MessageRowInput followUp;
        followUp.message = message("r4", DiscussionRole::Agent, "Ivy",
                                   QString("Cards `IMP-1` to `IMP-3` are on the board."));
        followUp.message.senderColorHex = "#2F9";
        // The header is switched off by hand, as these rows skip the snapshot that fill() builds.
        // It suits this row because the one before it is also from Ivy.
        followUp.showsHeader = false;
        inputs << followUp;
        MessageRowInput resolved;
        resolved.message = message("r5", DiscussionRole::Agent, "Codex",
                                   QString("Should the import skip rows without an id?"));
        resolved.resolution = "Answered: skip them";
        inputs << resolved;
        MessageRowInput mine;
        mine.message
            = message("r6", DiscussionRole::Human, "You", QString("Please retry the sync."));
        mine.onResend = [] {};
        inputs << mine;
        QString deep;
        // Builds a nested list of nine items, each two spaces further in than the last: "level 0"
        // starts at the margin and "level 8" after 16 spaces.
        for (int level = 0; level < 9; ++level)
            deep += QString(level * 2, u' ') + "- level " + QString::number(level) + "\n";
        MessageRowInput tooDeep;
        tooDeep.message = message("r7", DiscussionRole::Agent, "Codex", deep);
        inputs << tooDeep;
        QList<FeedItem> items;
        for (const MessageRowInput &input : std::as_const(inputs))
            items.append({std::nullopt, input});
        // The label is set by hand on the first item and is not worked out from the messages'
        // times, which lie three hours back. The other items keep no label.
        items.first().dayLabel = "Yesterday";
        scene->setItems(items);
        // These ids must match messages built above, because the row is used here without the null
        // check that fill() makes.
        for (const QString &hovered : {QString("r3"), QString("r6")})
            scene->row(hovered)->setRowHovered(true);
        fitToContent(scene);
        return scene;
    }

    // The server and the clock are borrowed from the gallery's creator and must outlive this
    // object.
    LocalCloud::LocalCloudServer &cloud;
    TallowinKit::SystemClock &clock;
    DiscussionService service;
    DebugCacheCounters counters;
    ReplyArcRegistry arcs;
    MessageDeliveryRegistry deliveries;
    ObjectNamingStore namings;
    DiscussionObjectLinks::LinkCaches links;
    BugReportRecording claims;
    AgentWorkingRegistry working;
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    NoHelpLinks help;
    HostedCards hostedCards;
    // What the roster settles besides itself; the gallery reads none of it.
    AgentWakeRegistry wakes;
    AgentBusyRegistry busy;
    RoomCoordinatorOverrides overrides;
    ManagedCoordinatorName coordinatorName;
    WorkspaceRosterStore roster;
    PersonaReading recipes; // the gallery's senders wear no persona
    MessageRowServices rows;
    TypingRowServices typing;
    QString ws;
    QString room;
    // Ids of the posted events, in posting order. A message inserted early in seed() shifts the
    // later positions, and with them the rows that fill() marks and hovers.
    QStringList ids;
    // Set once, after the last message is posted; fill() waits for it.
    bool seeded = false;
};

// Creating the World already seeds the workspace, so the server must be ready to take events by
// now. The uploads may still be under way when the constructor returns.
FeedGallery::FeedGallery(LocalCloud::LocalCloudServer &cloud, APIClient &api,
                         TallowinKit::SystemClock &clock, MarkdownContentCache &markdown)
    : m_world(new World(cloud, api, clock, markdown))
{ }

FeedGallery::~FeedGallery()
{
    // The World is defined in this file, so it has to be deleted here, where its type is complete.
    delete m_world;
}

// Makes new widgets at each call and returns them without a parent, so the caller owns them. The
// object names set here and in the helpers tell the scenes apart.
QList<QWidget *> FeedGallery::scenes()
{
    QList<QWidget *> scenes;
    auto *feed = new DiscussionFeedView(m_world->rows, m_world->typing, m_world->clock);
    feed->setObjectName("feed");
    feed->setAutoFillBackground(true);
    feed->resize(720, 1600);
    // Runs until its first wait and then returns here; the rest happens from the event loop, after
    // the list has been handed out.
    m_world->fill(feed);
    scenes << feed;

    scenes << m_world->rowsScene();

    QWidget *toolbar = galleryPage("toolbar-filters", 640);
    auto *bar = new DiscussionToolbar;
    // The options come before the filters, and the two senders selected below are among them.
    bar->setSenderOptions({"Ada", "Codex", "Ivy", "You"});
    DiscussionFilterState filters;
    filters.kind = DiscussionFeedKind::Messages;
    filters.senders = {"Ada", "Codex"};
    filters.query = "mapping";
    bar->setFilters(filters);
    toolbar->layout()->addWidget(bar);
    scenes << toolbar;

    QWidget *days = galleryPage("day-dividers", 480);
    // The labels are fixed text, not derived from the clock, so this page does not change with the
    // day it is drawn.
    for (const char *label : {"Today", "Yesterday", "Mar 4", "Dec 31, 2025", ""})
        days->layout()->addWidget(new DiscussionDayDivider(QString::fromUtf8(label)));
    scenes << days;
    return scenes;
}
