// The road of one message on loopback in the running program: a person's post from the lobby's
// composer until the agent's reply is in the conversation on screen, with the fake CLI
// answering at once through the helper and the MCP runtime; and the post-to-keystroke hop alone
// (the wake socket brings the post to delivery, no poll waits), each post finding the CLI at its
// prompt. p50 and p95 over 100 messages, and of the first and the last ten posts; then the same
// in a conversation that holds 500 messages already, where a post must cost what it costs at the
// first message. Last, a conversation of 500 to 10,000 messages (BM_ConversationOf): opening it
// until its newest message is drawn, each page of older messages its top's "Load older messages"
// brings (as many pages at every size: a short conversation is opened again and walked up
// again), and a post at its end until the reply is on screen, each of which must cost what it
// costs at 500; their medians at each size and the growth per doubling are printed at the end.
// Needs a Secret Service, as the program keeps the agent's key there: run it inside
// dbus-run-session after "gnome-keyring-daemon --unlock --components=secrets" (as scripts/test
// runs the suite).
#include "agents/terminal_services.h"
#include "discussion/conversation_services.h"
#include "discussion/discussion_view_model.h"
#include "discussion/transcript_cache.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/feed_lead_rows.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/next_paint.h"

#include "loop_samples.h"
#include "message_road.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using BenchFigures::count;
using BenchLoop::spinUntil;
using SampleFigures::Sample;

// The conversation before the first post: `count` messages, the person's and the agent's
// answers in turn, none of them asking anything of the agent.
QList<LocalCloud::EventLog::NewEvent> conversationOf(int count, const QString &agentId)
{
    QList<LocalCloud::EventLog::NewEvent> said;
    for (int i = 1; i <= count; ++i) {
        LocalCloud::EventLog::NewEvent event;
        event.topic = QStringLiteral("agent.message");
        const bool person = i % 2 == 1;
        event.type = person ? QStringLiteral("human.message") : QStringLiteral("agent.message");
        event.payload = QJsonObject {
            {"text",
             person ? QStringLiteral("Earlier note %1: the importer reads the dates in "
                                     "UTC now, and the tests pass.")
                          .arg(i)
                    : QStringLiteral("Noted (%1). I will keep the **dates** as they are "
                                     "and look at the `parser` next.")
                          .arg(i)}};
        event.source = person ? QStringLiteral("manual") : agentId;
        event.actorId = person ? LocalCloud::LocalCloudServer::developmentUser.id : agentId;
        said.append(event);
    }
    return said;
}

// p50 and p95 of the first and the last ten of the samples, over runs of 20 or more.
void countEnds(benchmark::State &state, const char *name, const QList<double> &samples)
{
    if (samples.size() < 20)
        return;
    const std::string prefix(name);
    const Sample first(samples.first(10), prefix + ": none of the first ten");
    const Sample last(samples.last(10), prefix + ": none of the last ten");
    count(state, prefix + "_first10_p50_ms", first.percentile(0.50));
    count(state, prefix + "_first10_p95_ms", first.percentile(0.95));
    count(state, prefix + "_last10_p50_ms", last.percentile(0.50));
    count(state, prefix + "_last10_p95_ms", last.percentile(0.95));
}

void runRoad(benchmark::State &state, int history)
{
    // Each run has a home of its own: the program's copies of the helper and its defaults.
    TestSupport::endTestIsolation();
    TestSupport::beginTestIsolation();
    TestSupport::MessageRoadSetup road;
    road.history = conversationOf(history, road.agentId);
    // The stand-in serves on its own thread: the server's work is not the program's.
    if (!road.start(QStringLiteral(TALLOWIN_HELPER_PROGRAM),
                    QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM),
                    TestSupport::MessageRoadSetup::StandIn::OnItsOwnThread)) {
        state.SkipWithError("the stand-in or the helper's copies failed");
        return;
    }
    // The conversation so far holds the agent's answers too: its ready line is one said after.
    const qsizetype answered = road.events("agent.message", road.agentId).size();
    road.startAgent();
    // Online and answering before the first post: its ready line is published.
    if (!spinUntil(
            [&] {
                return road.connected()
                    && road.events("agent.message", road.agentId).size() > answered;
            },
            60000)) {
        state.SkipWithError(("the agent never came up: " + road.mcpTrouble()).constData());
        return;
    }
    DiscussionView *lobby = road.openLobby();
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    spinUntil([&] { return !conversation.agents().isEmpty(); });
    // The conversation so far is on screen before the first post.
    if (history > 0
        && !spinUntil([&] { return conversation.events().size() >= DiscussionViewModel::pageSize; },
                      60000)) {
        state.SkipWithError("the conversation so far never came in");
        return;
    }
    const QString log = qEnvironmentVariable("FAKE_CLI_HOME") + QStringLiteral("/claude.log");

    QList<double> road_ms;
    QList<double> keystroke_ms;
    QList<double> submitted_ms;
    QList<double> published_ms;
    int n = 0;
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime(road.agentId);
    for (auto _ : state) {
        // Each post finds the CLI at its prompt: the pane types into no turn still running.
        state.PauseTiming();
        spinUntil([&] {
            return !pane->dispatchInFlight() && !pane->isInjecting()
                && pane->dispatchQueue().isEmpty();
        });
        state.ResumeTiming();
        const QString text = QStringLiteral("@Critic message %1").arg(++n);
        const qint64 logged = QFileInfo(log).size();
        QElapsedTimer timer;
        lobby->composerModel().setText(text);
        const qint64 postedAt = QDateTime::currentMSecsSinceEpoch();
        // Beside the dispatch trace's lines (with QT_MESSAGE_PATTERN's time) this tells where
        // each part of the road waits.
        qInfo().noquote() << "[road] posted" << text;
        timer.start();
        QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
        // The fake CLI logs every byte it reads from its terminal.
        if (!spinUntil([&] { return QFileInfo(log).size() > logged; })) {
            state.SkipWithError(
                QStringLiteral("post %1 never reached the CLI").arg(n).toUtf8().constData());
            break;
        }
        keystroke_ms << timer.nsecsElapsed() / 1e6;
        const QString quoted = QStringLiteral("You asked: \u201C") + text;
        // The model keeps a window of the newest events, so the reply is looked for by its text,
        // among the events that arrived since the last look (reading every event's text at each
        // turn of the loop would load the thread whose latency is measured).
        QSet<QString> looked;
        for (const TallowinKit::CoordinationEvent &event : conversation.events())
            looked.insert(event.id);
        const auto replied = [&] {
            const QList<TallowinKit::CoordinationEvent> &events = conversation.events();
            for (auto event = events.crbegin(); event != events.crend(); ++event) {
                if (looked.contains(event->id))
                    continue;
                looked.insert(event->id);
                const QJsonValue said = event->payload
                    ? event->payload->toJson().toObject().value("text")
                    : QJsonValue();
                if (said.toString().contains(quoted))
                    return true;
            }
            return false;
        };
        if (!spinUntil(replied)) {
            state.SkipWithError(
                QStringLiteral("reply %1 never reached the screen").arg(n).toUtf8().constData());
            break;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        road_ms << ms;
        state.SetIterationTime(ms / 1000);
        // Where the time went: the CLI's Enter (the whole dispatch typed and echo-checked) and
        // the reply's arrival at the stand-in, from their own clocks.
        state.PauseTiming();
        const QList<TestSupport::FakeCliFolder::LogEntry> lines = road.cli.log("claude");
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->kind == QLatin1String("submit")) {
                submitted_ms << double(line->atMs - postedAt);
                break;
            }
        }
        const QList<QJsonObject> replies = road.events("agent.message", road.agentId);
        const QDateTime publishedAt = QDateTime::fromString(
            replies.last().value("created_at").toString(), Qt::ISODateWithMs);
        published_ms << double(publishedAt.toMSecsSinceEpoch() - postedAt);
        state.ResumeTiming();
    }
    const Sample replied(road_ms, "no reply reached the screen: the bench measured nothing");
    const Sample keystroke(keystroke_ms, "no post's first keystroke reached the CLI");
    count(state, "road_p50_ms", replied.percentile(0.50));
    count(state, "road_p95_ms", replied.percentile(0.95));
    count(state, "keystroke_p50_ms", keystroke.percentile(0.50));
    count(state, "keystroke_p95_ms", keystroke.percentile(0.95));
    count(state, "submitted_p50_ms",
          Sample(submitted_ms, "the CLI's log had no Enter of a post").percentile(0.50));
    count(state, "published_p50_ms",
          Sample(published_ms, "the stand-in had no reply of a post").percentile(0.50));
    countEnds(state, "keystroke", keystroke_ms);
}

int postsFromEnvironment(const char *name, int fallback)
{
    const int set = qEnvironmentVariableIntValue(name);
    return set > 0 ? set : fallback;
}

void BM_MessageRoad(benchmark::State &state)
{
    runRoad(state, 0);
}
// TALLOWIN_ROAD_MESSAGES sets how many (100 by default).
BENCHMARK(BM_MessageRoad)
    ->UseManualTime()
    ->Iterations(postsFromEnvironment("TALLOWIN_ROAD_MESSAGES", 100))
    ->Unit(benchmark::kMillisecond);

void BM_MessageRoadAfter500(benchmark::State &state)
{
    runRoad(state, 500);
}
// TALLOWIN_ROAD_LONG_MESSAGES sets how many posts follow the 500 (30 by default).
BENCHMARK(BM_MessageRoadAfter500)
    ->UseManualTime()
    ->Iterations(postsFromEnvironment("TALLOWIN_ROAD_LONG_MESSAGES", 30))
    ->Unit(benchmark::kMillisecond);

// The medians of each size's measures, for the growth printed at the end.
struct SizeFigures
{
    SampleFigures::Figure openMs;
    SampleFigures::Figure olderMs = SampleFigures::refusal("no older page at this size");
    SampleFigures::Figure roadMs;
};
std::map<int, SizeFigures> &figuresBySize()
{
    static std::map<int, SizeFigures> figures;
    return figures;
}

// Spins until `widget` is next painted (what was set on it is drawn); false on the bound.
bool drawn(QWidget *widget)
{
    bool painted = false;
    onNextPaint(widget, [&painted] { painted = true; });
    widget->update();
    return spinUntil([&] { return painted; });
}

// One post at the conversation's end until its reply is on screen, in ms; none when it failed.
std::optional<double> postUntilReplied(TestSupport::MessageRoadSetup &road, DiscussionView *lobby,
                                       int n)
{
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    TerminalRuntime *pane = road.app->context().terminals().registry.runtime(road.agentId);
    spinUntil([&] {
        return !pane->dispatchInFlight() && !pane->isInjecting() && pane->dispatchQueue().isEmpty();
    });
    const QString text = QStringLiteral("@Critic message %1").arg(n);
    const QString quoted = QStringLiteral("You asked: \u201C") + text;
    QSet<QString> looked;
    for (const TallowinKit::CoordinationEvent &event : conversation.events())
        looked.insert(event.id);
    lobby->composerModel().setText(text);
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    QString replyId;
    const bool replied = spinUntil([&] {
        const QList<TallowinKit::CoordinationEvent> &events = conversation.events();
        for (auto event = events.crbegin(); event != events.crend(); ++event) {
            if (looked.contains(event->id))
                continue;
            looked.insert(event->id);
            const QJsonValue said
                = event->payload ? event->payload->toJson().toObject().value("text") : QJsonValue();
            if (said.toString().contains(quoted)) {
                replyId = event->id;
                return true;
            }
        }
        return false;
    });
    if (!replied)
        return std::nullopt;
    DiscussionMessageRow *row = nullptr;
    if (!spinUntil([&] {
            row = lobby->feedPane()->feed()->row(replyId);
            return row && row->isVisible();
        }))
        return std::nullopt;
    return timer.nsecsElapsed() / 1e6;
}

void BM_ConversationOf(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int opens = BenchLoop::countFromEnvironment("TALLOWIN_CONVERSATION_OPENS", 5);
    const int olderPages = BenchLoop::countFromEnvironment("TALLOWIN_CONVERSATION_PAGES", 10);
    const int posts = BenchLoop::countFromEnvironment("TALLOWIN_CONVERSATION_POSTS", 10);
    TestSupport::endTestIsolation();
    TestSupport::beginTestIsolation();
    TestSupport::MessageRoadSetup road;
    road.history = conversationOf(size, road.agentId);
    if (!road.start(QStringLiteral(TALLOWIN_HELPER_PROGRAM),
                    QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM),
                    TestSupport::MessageRoadSetup::StandIn::OnItsOwnThread)) {
        state.SkipWithError("the stand-in or the helper's copies failed");
        return;
    }
    const qsizetype answered = road.events("agent.message", road.agentId).size();
    road.startAgent();
    if (!spinUntil(
            [&] {
                return road.connected()
                    && road.events("agent.message", road.agentId).size() > answered;
            },
            60000)) {
        state.SkipWithError(("the agent never came up: " + road.mcpTrouble()).constData());
        return;
    }
    const QString newest = road.events("agent.message", road.agentId).last().value("id").toString();
    DiscussionTranscriptCache &transcripts = road.app->context().conversations().transcripts;
    QList<double> open_ms;
    QList<double> older_ms;
    QList<double> road_ms;
    for (auto _ : state) {
        // Opened afresh each time: its window made, its first page read from the stand-in and
        // drawn, its newest message in sight.
        for (int i = 0; i < opens; ++i) {
            transcripts.removeAll();
            QElapsedTimer timer;
            timer.start();
            DiscussionView *lobby = road.openLobby();
            DiscussionMessageRow *row = nullptr;
            if (!lobby || !spinUntil([&] {
                    row = lobby->feedPane()->feed()->row(newest);
                    return row && row->isVisible();
                })
                || !drawn(row)) {
                state.SkipWithError("the conversation never opened on its newest message");
                return;
            }
            open_ms << timer.nsecsElapsed() / 1e6;
            QPointer<QWidget> window = road.app->openLobby();
            window->deleteLater();
            spinUntil([&] { return window.isNull(); });
        }
        // Its top: the reader scrolls up and asks for the page before it, until as many pages
        // are measured at every size. A short conversation runs out of pages first: it is
        // opened again on its newest message and walked up again.
        DiscussionView *lobby = road.openLobby();
        for (int walk = 0; older_ms.size() < olderPages && walk < olderPages; ++walk) {
            if (walk > 0) {
                QPointer<QWidget> window = road.app->openLobby();
                window->deleteLater();
                spinUntil([&] { return window.isNull(); });
                transcripts.removeAll();
                lobby = road.openLobby();
            }
            if (!lobby) {
                state.SkipWithError("the conversation never opened");
                return;
            }
            DiscussionViewModel &conversation = lobby->feedPane()->model();
            spinUntil([&] {
                return conversation.phase().kind == DiscussionViewModel::Phase::Kind::Ready;
            });
            while (older_ms.size() < olderPages && conversation.hasOlder()) {
                QScrollBar *bar = lobby->feedPane()->feed()->verticalScrollBar();
                bar->setValue(bar->minimum());
                QPushButton *older = lobby->loadOlderRow()->button();
                // At the top the feed reads the page before on its own: that may have been
                // the last.
                if (!spinUntil([&] {
                        return (older->isVisible() && older->isEnabled())
                            || (!conversation.hasOlder() && !conversation.loadingOlder());
                    })) {
                    state.SkipWithError("no older messages to load at the top");
                    return;
                }
                if (!conversation.hasOlder())
                    break;
                const qint64 oldest = conversation.events().first().seq;
                const QString anchor = conversation.events().first().id;
                QElapsedTimer timer;
                timer.start();
                QTest::mouseClick(older, Qt::LeftButton);
                // The older page is in, and the row that was at the top is drawn where it was.
                DiscussionMessageRow *row = nullptr;
                if (!spinUntil([&] {
                        if (conversation.loadingOlder()
                            || conversation.events().first().seq >= oldest)
                            return false;
                        row = lobby->feedPane()->feed()->row(anchor);
                        return row && row->isVisible()
                            && lobby->feedPane()->feed()->row(conversation.events().first().id);
                    })
                    || !drawn(row)) {
                    state.SkipWithError("an older page never came");
                    return;
                }
                older_ms << timer.nsecsElapsed() / 1e6;
            }
        }
        // Its end: a post, until the agent's reply is drawn.
        lobby->feedPane()->feed()->verticalScrollBar()->setValue(
            lobby->feedPane()->feed()->verticalScrollBar()->maximum());
        for (int i = 1; i <= posts; ++i) {
            const std::optional<double> ms = postUntilReplied(road, lobby, i);
            if (!ms) {
                state.SkipWithError(QStringLiteral("reply %1 never reached the screen")
                                        .arg(i)
                                        .toUtf8()
                                        .constData());
                return;
            }
            road_ms << *ms;
        }
        state.SetIterationTime(1);
    }
    SizeFigures figures;
    const Sample open(open_ms, "the conversation never opened: the bench measured nothing");
    const Sample replied(road_ms, "no reply reached the screen: the bench measured nothing");
    figures.openMs = open.percentile(0.50);
    figures.roadMs = replied.percentile(0.50);
    count(state, "open_p50_ms", figures.openMs);
    // A conversation that fits its first page has no older one.
    if (!older_ms.isEmpty()) {
        const Sample older(older_ms, "no older page came");
        figures.olderMs = older.percentile(0.50);
        count(state, "older_page_p50_ms", figures.olderMs);
        count(state, "older_page_p95_ms", older.percentile(0.95));
        state.counters["older_pages"] = double(older_ms.size());
    }
    count(state, "road_p50_ms", figures.roadMs);
    count(state, "road_p95_ms", replied.percentile(0.95));
    figuresBySize()[size] = figures;
}
BENCHMARK(BM_ConversationOf)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Each measure's median at each size, and its growth from the size before.
void printGrowth()
{
    const std::map<int, SizeFigures> &figures = figuresBySize();
    if (figures.size() < 2)
        return;
    const struct
    {
        const char *name;
        SampleFigures::Figure SizeFigures::*value;
    } measures[] {{"open", &SizeFigures::openMs},
                  {"older page", &SizeFigures::olderMs},
                  {"post to reply", &SizeFigures::roadMs}};
    std::printf("Growth with the conversation's size (medians, ms; x: over the size before; "
                "-: not measured):\n");
    for (const auto &measure : measures) {
        std::printf("  %-14s", measure.name);
        const SampleFigures::Figure *before = nullptr;
        for (const auto &[size, at] : figures) {
            const SampleFigures::Figure &now = at.*measure.value;
            if (!now.taken())
                std::printf("  %5d: %7s", size, "-");
            else
                std::printf("  %5d: %7.1f", size, now.value);
            const SampleFigures::Figure growth = before
                ? SampleFigures::ratio(now, *before, "nothing at the size before")
                : SampleFigures::refusal("the first size");
            if (growth.taken())
                std::printf(" (x%.2f)", growth.value);
            before = &now;
        }
        const SampleFigures::Figure whole
            = SampleFigures::ratio(figures.crbegin()->second.*measure.value,
                                   figures.cbegin()->second.*measure.value, "nothing at the first");
        if (whole.taken())
            std::printf("  | %d over %d: x%.2f", figures.crbegin()->first, figures.cbegin()->first,
                        whole.value);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int status = BenchLoop::runIsolated<QApplication>(argc, argv);
    printGrowth();
    return status;
}
