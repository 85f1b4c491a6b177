// The transcript gallery: question cards, the answer receipt, folded bodies, the Markdown
// themes, the dock line, the orchestration sheets and the conversation feed (both over the local
// stand-in), each in the states worth looking at.
// --screenshot DIR writes light and dark PNGs and quits.
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/orchestration_service.h"
#include "discussion/ports/debug_cache_counters.h"
#include "feed_scenes.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "orchestration_records.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "ui/chrome/window_kit.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/dock_status_line.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <list>

using namespace std::chrono_literals;

namespace {

// Member order is part of the contract: the settings path needs settingsDir, and ui is built from
// defaults and clock, so those come first and are destroyed after ui.
struct Kit
{
    // One clock fills both clock parameters of WindowKit; elsewhere the same object is also bound
    // to a Sleeper reference.
    explicit Kit(QApplication &app)
        : ui(app, defaults, clock, clock)
    { }

    TallowinKit::SystemClock clock;
    QTemporaryDir settingsDir;
    // The file lives in a temporary directory that QTemporaryDir removes along with Kit, so
    // settings do not carry over between runs.
    UserDefaults defaults {settingsDir.filePath("gallery.conf")};
    WindowKit ui;
};

// Builds one question with two options, one with a description and one without. The scenes depend
// on the contents: "hovered" names the id "pg", "submitting" takes options[0] and "failed" takes
// options[1]. The recommended value is the id of the second option.
ParsedDecisionRequest sampleAsk(const QString &id)
{
    ParsedDecisionRequest ask;
    ask.requestId = id;
    ask.question = "Which database should the import job write to first?";
    ask.options = {{"pg", "Postgres", QStringLiteral("The production store; slower to roll back")},
                   {"sqlite", "SQLite scratch file", std::nullopt}};
    ask.agentId = "codex";
    ask.to = "human";
    ask.needs = "decision";
    ask.recommended = QStringLiteral("sqlite");
    return ask;
}

const QString sampleMarkdown = QStringLiteral(
    "## Import plan\n\nThe job reads **three** sources and writes *one* table. See "
    "`import.py` and [the notes](https://example.com).\n\n"
    "> Keep the scratch file until review.\n\n"
    "- [x] parse the CSV\n- [ ] map the columns\n\n"
    "```\nimport --dry-run --to scratch.db\n```\n\n"
    "| source | rows |\n|---|---|\n| crm | 1200 |\n| billing | 310 |\n\n"
    "Raw HTML stays text: <b>x</b><img src=\"y.png\">");

// Yields 26 lines: a heading, a blank line and 24 numbered steps. The first arg() replaces both %1
// markers and the second fills %2, so step 1 reports 507 rows and step 24 reports 668.
QString longBody()
{
    QStringList lines {QStringLiteral("Here is the full migration log, step by step:"), {}};
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("%1. Copied batch %1 of 24 (%2 rows) and verified the checksum.")
                     .arg(i)
                     .arg(500 + i * 7);
    return lines.join(u'\n');
}

// The orchestration service at the stand-in, with a call that can be caught in flight: a held
// list or apply waits for a day before it goes out.
class HeldOrchestration final : public OrchestrationServicing
{
public:
    // Keeps references to both the wrapped service and the sleeper, so they must outlive this
    // object. The two flags are independent: one covers both list calls, the other covers applying
    // a template.
    HeldOrchestration(OrchestrationServicing &inner, TallowinKit::Sleeper &sleeper, bool holdLists,
                      bool holdApply)
        : m_inner(inner)
        , m_sleeper(sleeper)
        , m_holdLists(holdLists)
        , m_holdApply(holdApply)
    { }

    // The arguments are taken by value so that the coroutine frame owns them; a held call still
    // has valid strings when it resumes and forwards them.
    QCoro::Task<APIResult<QList<DecisionRecord>>>
    decisions(QString workspaceId, std::optional<QString> discussionId) override
    {
        co_await hold(m_holdLists);
        co_return co_await m_inner.decisions(workspaceId, discussionId);
    }
    QCoro::Task<APIResult<QList<DispatchTemplate>>> dispatchTemplates(QString workspaceId) override
    {
        co_await hold(m_holdLists);
        co_return co_await m_inner.dispatchTemplates(workspaceId);
    }
    QCoro::Task<APIResult<void>> applyDispatchTemplate(QString workspaceId, QString templateId,
                                                       QString discussionId) override
    {
        // The wait comes before forwarding, so while it lasts the wrapped service has not been
        // asked to apply anything.
        co_await hold(m_holdApply);
        co_return co_await m_inner.applyDispatchTemplate(workspaceId, templateId, discussionId);
    }

private:
    // With held false this finishes without touching the sleeper, and the caller goes straight on
    // to the wrapped service.
    QCoro::Task<> hold(bool held)
    {
        if (held)
            co_await m_sleeper.sleep(24h);
    }

    OrchestrationServicing &m_inner;
    TallowinKit::Sleeper &m_sleeper;
    bool m_holdLists;
    bool m_holdApply;
};

// The stand-in on 127.0.0.1 with one workspace's decisions and templates, and the application's
// orchestration service signed in to it.
struct StandIn
{
    // Starts the server, fills its state directly, then builds the client and the service on top.
    // The clock is passed by address and by reference, so it must outlive this object.
    explicit StandIn(TallowinKit::SystemClock &clock)
        : cloud(LocalCloud::LocalCloudServer::start(&clock))
    {
        // On a failed start, ws stays empty and client and service stay null. Callers must test
        // cloud before they dereference either pointer, as main does.
        if (!cloud)
            return;
        ws = cloud->state()
                 .createWorkspace("Import", "import",
                                  LocalCloud::LocalCloudServer::developmentUser.id)
                 .id;
        // All records made here belong to "disc_1", which is why the "empty" scene can ask for
        // another discussion in the same workspace and find none of them.
        const auto decision = [](const QString &id, const QString &title, const QString &status,
                                 const QString &rationale, const QString &supersedes) {
            QJsonObject record {{"id", id},
                                {"title", title},
                                {"status", status},
                                {"discussion_id", "disc_1"},
                                {"created_at", "2026-12-01T10:00:00.000Z"},
                                {"updated_at", "2026-12-01T10:00:00.000Z"}};
            // An empty argument leaves the key out of the record instead of storing an empty
            // string; "dec_3" therefore has neither a rationale nor a supersedes key.
            if (!rationale.isEmpty())
                record.insert("rationale", rationale);
            if (!supersedes.isEmpty())
                record.insert("supersedes", supersedes);
            return record;
        };
        // This must stay a reference: the assignments below write into the server's own state,
        // without going through a request.
        auto &records = cloud->state().area<LocalCloud::OrchestrationRecords>();
        // The first two records form a pair: "dec_2" names "dec_1" as the one it supersedes, and
        // "dec_1" carries the matching status. The third has an empty status, and the second has a
        // rationale of four lines.
        records.decisions[ws] = {
            decision("dec_1", "Write imports to a SQLite scratch file first", "superseded",
                     "Fast to throw away while the mapping settles.", {}),
            decision("dec_2", "Write imports straight to Postgres", "active",
                     "The mapping is reviewed; one store keeps the audit trail whole.\nRoll back "
                     "through the nightly snapshot.\nThe scratch file goes.\nReviewed by two "
                     "agents.",
                     "dec_1"),
            decision("dec_3", "Tables use the source system as prefix", "", {}, {})};
        const auto roles = [](const QString &agent, const QString &role) {
            return QJsonObject {{"agent_id", agent}, {"roles", QJsonArray {role}}};
        };
        // The three templates cover different gaps: the first has a coordinator and a purpose, the
        // second lacks both keys, and the third has an empty purpose and no roles.
        records.templates[ws] = {
            QJsonObject {{"id", "tpl_review"},
                         {"name", "Review pair"},
                         {"coordinator_agent_id", "claude-code-7"},
                         {"purpose",
                          "Two reviewers read every change before it lands, one of "
                          "them leads."},
                         {"role_assignments",
                          QJsonArray {roles("codex", "reviewer"), roles("claude-code-7", "lead")}},
                         {"default_mentions", QJsonArray {}}},
            QJsonObject {{"id", "tpl_solo"},
                         {"name", "Solo fix"},
                         {"role_assignments", QJsonArray {roles("codex", "builder")}},
                         {"default_mentions", QJsonArray {}}},
            QJsonObject {{"id", "tpl_bare"},
                         {"name", "Open floor"},
                         {"purpose", ""},
                         {"role_assignments", QJsonArray {}},
                         {"default_mentions", QJsonArray {}}}};
        // The base URL comes from the running server, so this has to follow the start check; the
        // service is then built on the finished client.
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        service = std::make_unique<OrchestrationService>(*client);
    }

    // Members are destroyed from the bottom up: service, client, tokens, network and finally
    // cloud. Keep this order, since the service is built on the client and the client uses the
    // network manager.
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString ws;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloud::LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> client;
    std::unique_ptr<OrchestrationService> service;
};

// The scenes of one appearance: each a top-level widget named after its file.
QList<QWidget *> buildScenes(Kit &kit, WorkspaceRosterStore &roster, MarkdownContentCache &markdown,
                             StandIn &standIn, std::list<HeldOrchestration> &held,
                             FeedGallery &feed)
{
    // In screenshot mode this function runs once per colour scheme and main deletes the returned
    // widgets after the shots, so every scene has to be newly made on each call.
    QList<QWidget *> scenes = feed.scenes();
    // Requires a StandIn that started; otherwise service is null here.
    OrchestrationServicing &service = *standIn.service;
    // The service is a parameter so that one scene can go through a held wrapper while the others
    // use the plain service.
    const auto decisions = [&](const QString &name, OrchestrationServicing &through,
                               const QString &workspaceId, const QString &discussionId) {
        auto *sheet = new DecisionsView(
            through, workspaceId, discussionId, "Import pipeline", [] {}, kit.ui.shimmer());
        sheet->setObjectName("decisions-" + name);
        scenes << sheet;
    };
    // The view is handed a reference to the new list element. A std::list keeps its elements in
    // place as it grows, which a vector would not; main owns the list, so the wrappers also
    // outlast this call.
    decisions("loading", held.emplace_back(service, kit.clock, true, false), standIn.ws, "disc_1");
    // This id is not the one createWorkspace returned, whereas the next scene uses the real
    // workspace with a discussion that has no records.
    decisions("failed", service, "ws_gone", "disc_1");
    decisions("empty", service, standIn.ws, "disc_quiet");
    decisions("list", service, standIn.ws, "disc_1");
    // The flags are the reverse of the "loading" scene: the list arrives normally and the apply
    // call waits.
    auto *applying = new DispatchTemplatesView(
        held.emplace_back(service, kit.clock, false, true), standIn.ws, "disc_1", "Import pipeline",
        [] {}, [] {}, kit.ui.shimmer());
    applying->setObjectName("templates-applying");
    // Once the list is in, one apply goes out and stays in flight.
    QObject::connect(&applying->model(), &DispatchTemplatesSheetModel::changed, applying,
                     [applying] {
                         // The model can signal several times. Before the list arrives there are
                         // no buttons to click, and once an apply is in flight applyingId() is
                         // set, so later signals do not click again.
                         if (!applying->applyButtons().isEmpty() && !applying->model().applyingId())
                             applying->applyButtons().first()->click();
                     });
    scenes << applying;
    // Makes one popover with a current question and two waiting ones, then lets the state callback
    // drive its card. The recorded flag matters once an option is chosen: true leaves the choice
    // pending for a day, false answers it at once.
    const auto popover = [&](const QString &name,
                             const std::function<void(DecisionQuestionCard &)> &state,
                             bool recorded) {
        DiscussionDecisions::DecisionQueue queue;
        queue.current = sampleAsk("ask-" + name);
        queue.waiting = {sampleAsk("ask-2"), sampleAsk("ask-3")};
        // The callback outlives this lambda. Capturing the reference is still valid because it
        // refers to kit.clock, not to a local object.
        TallowinKit::Sleeper &sleeper = kit.clock;
        DecisionQuestionsPopover::Callbacks callbacks {
            .onChoose
            = [recorded, &sleeper](ParsedDecisionRequest, DecisionOption) -> QCoro::Task<bool> {
                // Both captures are read before the first suspension, so nothing in the closure is
                // needed when the coroutine resumes.
                if (recorded)
                    co_await sleeper.sleep(24h);
                // False tells the card that the choice did not go through, which gives the
                // "failed" scene its state.
                co_return false;
            },
            .onWriteInstead = [](ParsedDecisionRequest) {},
            .onSkip = [](ParsedDecisionRequest) {},
            .onClose = [] {},
            .permissionFor = [](const ParsedDecisionRequest &) -> std::optional<PermissionRequest> {
                return std::nullopt;
            }};
        auto *view = new DecisionQuestionsPopover(queue, callbacks, roster);
        view->setObjectName("popover-" + name);
        state(*view->card());
        scenes << view;
    };
    popover(
        "hovered", [](DecisionQuestionCard &card) { card.model().hoverEnter("pg"); }, true);
    popover(
        "submitting",
        [](DecisionQuestionCard &card) { card.model().choose(card.model().request().options[0]); },
        true);
    popover(
        "failed",
        [](DecisionQuestionCard &card) { card.model().choose(card.model().request().options[1]); },
        false);

    QWidget *receipt = galleryPage("answer-receipt", 420);
    receipt->layout()->addWidget(new DecisionAnswerReceipt(
        {"ask-1", "sqlite", "SQLite scratch file", QStringLiteral("u1")}, QStringLiteral("u1")));
    scenes << receipt;

    for (const bool unfolded : {false, true}) {
        QWidget *fold = galleryPage(unfolded ? "message-unfolded" : "message-folded", 460);
        auto *body
            = new MessageBodyView(markdown.rendering(longBody()), MarkdownTheme::Kind::Standard);
        auto *view = new MessageFoldView("evt_1", false, false, body, [] {
            // A picture: no row keeps the fold to remember.
        });
        fold->layout()->addWidget(view);
        // The view is the timer's context, so the click is dropped if the view is deleted first.
        // The 300 ms must stay well below the 1500 ms main waits before grabbing, or the picture
        // would show the fold closed.
        if (unfolded)
            QTimer::singleShot(300, view,
                               [view] { view->findChild<QAbstractButton *>()->click(); });
        scenes << fold;
    }

    for (const auto &[name, theme] : QList<std::pair<QString, MarkdownTheme::Kind>> {
             {"standard", MarkdownTheme::Kind::Standard},
             {"struck", MarkdownTheme::Kind::Struck},
             {"on-accent", MarkdownTheme::Kind::OnAccent}}) {
        QWidget *scene = galleryPage("markdown-" + name, 460);
        if (theme == MarkdownTheme::Kind::OnAccent) {
            // The palette is changed on a copy and set back. The accent is resolved to a fixed
            // colour here, so the scheme must already be in force when the scenes are built.
            QPalette accent = scene->palette();
            accent.setColor(QPalette::Window, Tokens::accent.resolve(scene));
            scene->setPalette(accent);
        }
        scene->layout()->addWidget(new MessageBodyView(markdown.rendering(sampleMarkdown), theme));
        scenes << scene;
    }

    QWidget *dock = galleryPage("dock-line", 200);
    auto *help = new TWSymbolView("questionmark.circle", 12);
    // The three lines differ in what is present: both texts, the second alone, or neither. Their
    // colours are resolved once, for the scheme current at this point.
    dock->layout()->addWidget(
        new DockStatusLine(DockInlineLine::runs("Working", QStringLiteral("Import the CRM export"),
                                                QStringLiteral("Map columns")),
                           Tokens::accent.resolve(dock), false, help));
    dock->layout()->addWidget(
        new DockStatusLine(DockInlineLine::runs("Stalled", std::nullopt, QStringLiteral("Tests")),
                           Tokens::warning.resolve(dock), true));
    dock->layout()->addWidget(
        new DockStatusLine(DockInlineLine::runs("Idle", std::nullopt, std::nullopt),
                           DynamicColor {"#6F7D8F", "#8E8E93"}.resolve(dock), false));
    scenes << dock;
    return scenes;
}

} // namespace

// Without --screenshot, the scenes are built once and shown until the application quits. With it,
// timers take the schemes in turn, and the exit code is 1 if a picture could not be saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write light and dark PNGs into <dir> and quit."),
                                  QStringLiteral("dir"));
    parser.addOption(screenshot);
    // For --help or an unknown option this call ends the process, so nothing below it runs.
    parser.process(app);

    Kit kit(app);
    Theme &theme = kit.ui.theme();
    // What the roster settles besides itself; the gallery reads none of it.
    AgentWakeRegistry wakes(kit.clock);
    // These registries are declared before the roster so that they still exist while it is
    // destroyed.
    AgentBusyRegistry busy(kit.clock);
    RoomCoordinatorOverrides overrides;
    ManagedCoordinatorName coordinatorName;
    WorkspaceRosterStore roster(kit.clock, kit.clock, {wakes, busy, overrides, coordinatorName});
    // The agentId matches the one in sampleAsk, so the roster handed to the popovers has an entry
    // for the agent that asks.
    DiscussionAgent codex;
    codex.id = "row-codex";
    codex.agentId = "codex";
    codex.displayName = "Codex";
    roster.setAgents({codex});
    DebugCacheCounters counters;
    MarkdownContentCache markdown(counters);
    StandIn standIn(kit.clock);
    // qFatal ends the program, so the dereferences of cloud, client and service further down are
    // reached after a successful start.
    if (!standIn.cloud)
        qFatal("The stand-in did not start.");
    // Declared after standIn, so the wrappers are destroyed before the service they refer to.
    std::list<HeldOrchestration> held;
    FeedGallery feed(*standIn.cloud, *standIn.client, kit.clock, markdown);

    if (!parser.isSet(screenshot)) {
        theme.watchDesktop();
        for (QWidget *scene : buildScenes(kit, roster, markdown, standIn, held, feed))
            scene->show();
        return app.exec();
    }

    const QDir dir(parser.value(screenshot));
    // Creates missing parent directories too. If that fails, the saves fail as well and show up in
    // the exit code.
    QDir().mkpath(dir.path());
    // Set before any scene is built, so that the grabs are less likely to catch an animation
    // halfway.
    theme.setReduceMotionOverride(true);
    const QList<std::pair<ColorScheme, QString>> schemes {{ColorScheme::Light, "light"},
                                                          {ColorScheme::Dark, "dark"}};
    int failures = 0;
    // Declared ahead of shoot, which captures it by reference; it is filled in below, before the
    // first timer can fire.
    QWidget *host = nullptr;
    // Takes one scheme per call and schedules the next from its own timer: index 0 is light, 1 is
    // dark, and 2 equals the list size and ends the event loop. It is a std::function so that the
    // lambda can call itself by name.
    std::function<void(qsizetype)> shoot = [&](qsizetype index) {
        if (index == schemes.size()) {
            QCoreApplication::exit(failures == 0 ? 0 : 1);
            return;
        }
        const auto &[scheme, schemeName] = schemes.at(index);
        const QString name = schemeName;
        // Must precede buildScenes, because some scenes resolve their colours while being built.
        theme.setSchemeOverride(scheme);
        QList<QWidget *> scenes = buildScenes(kit, roster, markdown, standIn, held, feed);
        for (QWidget *scene : scenes) {
            // Keeps the scenes from taking activation away from the host window, which the
            // popovers measure themselves against.
            scene->setAttribute(Qt::WA_ShowWithoutActivating);
            scene->show();
        }
        QApplication::setActiveWindow(host);
        QTimer::singleShot(1500, &app, [&, scenes, host, index, name] {
            for (QWidget *scene : scenes) {
                if (scene->objectName().startsWith("popover-")) {
                    // The order matters: with the host active, the scroll area announces its new
                    // size hint, the first event pass delivers that, adjustSize() applies it to
                    // the popover, and the second pass settles the layout before the grab.
                    if (auto *fitted = scene->findChild<TWFittedScroll *>())
                        fitted->updateGeometry();
                    QApplication::setActiveWindow(host);
                    QCoreApplication::processEvents();
                    scene->adjustSize();
                    QCoreApplication::processEvents();
                }
                // A scene without a name is skipped and not counted as a failure. Names must be
                // unique within a scheme, or a later picture overwrites an earlier one;
                // "popover-hovered" in the light pass becomes popover-hovered-light.png.
                if (!scene->objectName().isEmpty()
                    && !scene->grab().save(dir.filePath(scene->objectName() + "-" + name + ".png")))
                    ++failures;
                // Deletion waits until control returns to the event loop, so the next scheme's
                // scenes are built while these still exist.
                scene->deleteLater();
            }
            shoot(index + 1);
        });
    };
    // The window the popovers open over: their scroll caps follow its height.
    host = new QWidget;
    host->resize(1000, 900);
    host->show();
    QApplication::setActiveWindow(host);
    QTimer::singleShot(300, &app, [&] { shoot(0); });
    const int code = app.exec();
    // The host has no parent, so it is deleted by hand, and this must happen before the
    // QApplication goes out of scope.
    delete host;
    return code;
}
