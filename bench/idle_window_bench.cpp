// A still window: the program over the stand-in (on a thread of its own) with 10 agents on the
// roster, its main window at the default size and the Lobby open with its composer, left alone
// once its start-up has settled and the caret has come to rest. It counts what the program does
// while nothing changes, over a quiet spell (10 s; TALLOWIN_IDLE_SECONDS for another): the widgets
// painted a second (target 0), the GUI thread's wakes a second (target at most 5) and every other
// thread's of the program, from the kernel's count of each thread's context switches (a thread that
// sleeps until something wakes it switches once a wake), and the GUI loop's passes besides. It
// prints the widgets that painted, the timers, queued calls and requests of the workspace that woke
// the GUI thread and the other threads that woke, most first; a case fails when the window
// painted, and its label says so when the GUI thread woke past its target. Needs a Secret Service,
// as the program keeps the workspace's key there: run it inside dbus-run-session after
// "gnome-keyring-daemon --unlock --components=secrets" (as scripts/test runs the suites).
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"

#include "loop_samples.h"
#include "started_program.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The program's own event loop for a while, as it runs with nobody at the screen: it sleeps
// until something wakes it.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr int agentCount = 10;
// Past the caret's rest, 10 s after the last key or click.
constexpr int settleMs = 12000;
constexpr double paintsTarget = 0;
constexpr double guiWakesTarget = 5;

// Each thread of this process by its id: its name and its context switches so far.
struct ThreadCount
{
    QString name;
    qint64 switches = 0;
};

std::map<QString, ThreadCount> threadCounts()
{
    std::map<QString, ThreadCount> counts;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCount count;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            count.name = QString::fromUtf8(comm.readAll()).trimmed();
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")
                || line.startsWith("nonvoluntary_ctxt_switches:"))
                count.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        counts.emplace(tid, count);
    }
    return counts;
}

// A widget by its class and name, and those of the nearest named widget around it.
QString nameOf(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        return name + QStringLiteral(" ") + object->objectName();
    for (const QObject *up = object->parent(); up; up = up->parent())
        if (!up->objectName().isEmpty())
            return name + QStringLiteral(" in ")
                + QString::fromLatin1(up->metaObject()->className()) + QStringLiteral(" ")
                + up->objectName();
    return name;
}

// Counts the paints of every widget, by what it is.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QApplication &app)
    {
        app.installEventFilter(this);
        clock.start();
    }
    // TALLOWIN_IDLE_TRACE=1 prints each timer and each window's paint as it comes.
    const bool trace = qEnvironmentVariableIntValue("TALLOWIN_IDLE_TRACE") == 1;
    QElapsedTimer clock;
    int total = 0;
    std::map<QString, int> byWidget;
    // What the GUI thread's timers woke it for, by the object they fired at.
    std::map<QString, int> timers;
    // The other events that wake a loop: queued calls, sockets, update requests.
    std::map<QString, int> others;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++total;
            ++byWidget[nameOf(watched)];
        } else if (event->type() == QEvent::MetaCall || event->type() == QEvent::SockAct
                   || event->type() == QEvent::UpdateRequest) {
            ++others[QString::number(int(event->type())) + QStringLiteral(" ") + nameOf(watched)];
        } else if (event->type() == QEvent::Timer) {
            QString name = nameOf(watched);
            if (const auto *timer = qobject_cast<const QTimer *>(watched))
                name += QStringLiteral(" every %1 ms").arg(timer->interval());
            ++timers[name];
            if (trace)
                std::fprintf(stderr, "%lld timer %s\n", qint64(clock.elapsed()), qPrintable(name));
        } else if (trace && event->type() == QEvent::Paint && watched->isWidgetType()
                   && (static_cast<QWidget *>(watched)->isWindow()
                       || watched->objectName() == QLatin1String("dashboardRoot"))) {
            std::fprintf(stderr, "%lld paint %s\n", qint64(clock.elapsed()),
                         qPrintable(nameOf(watched)));
        }
        return false;
    }
};

template<typename Counts> void printMost(const char *title, const Counts &counts, double seconds)
{
    std::vector<std::pair<QString, double>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto &a, const auto &b) { return a.second > b.second; });
    std::fprintf(stderr, "%s\n", title);
    for (std::size_t i = 0; i < sorted.size() && i < 40; ++i)
        if (sorted[i].second > 0)
            std::fprintf(stderr, "  %7.2f/s  %s\n", sorted[i].second / seconds,
                         qPrintable(sorted[i].first));
}

void BM_IdleWindow(benchmark::State &state)
{
    const double seconds = BenchLoop::countFromEnvironment("TALLOWIN_IDLE_SECONDS", 10);
    // The stand-in serves on a thread of its own: its work is not the program's.
    QThread cloudThread;
    cloudThread.setObjectName(QStringLiteral("bench.cloud"));
    QObject onCloud;
    cloudThread.start();
    onCloud.moveToThread(&cloudThread);
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QMetaObject::invokeMethod(
        &onCloud,
        [&] {
            cloud = LocalCloud::LocalCloudServer::start();
            if (!cloud)
                return;
            QList<QJsonObject> agents;
            for (int i = 1; i <= agentCount; ++i)
                agents << QJsonObject {{"id", QStringLiteral("agt_idle%1").arg(i)},
                                       {"agent_id", QStringLiteral("idle%1").arg(i)},
                                       {"display_name", QStringLiteral("Idle %1").arg(i)},
                                       {"kind", "claude"},
                                       {"created_at", "2026-03-01T12:00:00Z"}};
            TestSupport::seedSelectedWorkspace(*cloud, agents);
        },
        Qt::BlockingQueuedConnection);
    if (!cloud || !TestSupport::preparePastWelcome()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    std::unique_ptr<TallowinApp> app = TestSupport::startProgram(cloud->baseUrl());
    QWidget *dashboard = app ? app->dashboardIfOpen() : nullptr;
    CoordinationWindow *lobby = app ? app->openLobby() : nullptr;
    if (!dashboard || !lobby) {
        state.SkipWithError("the program opened no window");
        return;
    }
    dashboard->resize(DashboardWindow::defaultSize);
    // Start-up settles (its reads, the roster, the first paints) and nobody has touched a key
    // since: the caret is at rest.
    runFor(settleMs);

    for (auto _ : state) {
        PaintCounter paints(*qApp);
        int loopPasses = 0;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         &paints, [&loopPasses] { ++loopPasses; });
        qsizetype requestsBefore = 0;
        QMetaObject::invokeMethod(
            &onCloud, [&] { requestsBefore = cloud->received().size(); },
            Qt::BlockingQueuedConnection);
        const std::map<QString, ThreadCount> before = threadCounts();
        runFor(int(seconds * 1000));
        const std::map<QString, ThreadCount> after = threadCounts();
        // What the program asked of the stand-in meanwhile, by route.
        std::map<QString, double> asked;
        QMetaObject::invokeMethod(
            &onCloud,
            [&] {
                const QList<LocalCloud::HttpRequest> &received = cloud->received();
                for (qsizetype i = requestsBefore; i < received.size(); ++i)
                    asked[QString::fromLatin1(received.at(i).method) + QStringLiteral(" ")
                          + received.at(i).path.section(u'/', 0, 5)]
                        += 1;
            },
            Qt::BlockingQueuedConnection);
        std::map<QString, double> woke;
        const QString self = QString::number(QCoreApplication::applicationPid());
        double guiWakes = 0;
        for (const auto &[tid, count] : after) {
            const auto was = before.find(tid);
            const qint64 delta = count.switches - (was == before.end() ? 0 : was->second.switches);
            if (tid == self)
                guiWakes = double(delta);
            else if (count.name != QLatin1String("bench.cloud"))
                woke[count.name + QStringLiteral(" (") + tid + QStringLiteral(")")]
                    += double(delta);
        }
        state.counters["paints_per_s"] = paints.total / seconds;
        state.counters["gui_wakes_per_s"] = guiWakes / seconds;
        state.counters["gui_loop_passes_per_s"] = loopPasses / seconds;
        double others = 0;
        for (const auto &[name, count] : woke)
            others += count;
        state.counters["other_thread_wakes_per_s"] = others / seconds;
        std::map<QString, double> painted(paints.byWidget.begin(), paints.byWidget.end());
        std::fprintf(stderr,
                     "paints %.2f/s, GUI thread wakes %.2f/s (its loop's passes %.2f/s), the "
                     "other threads' wakes %.2f/s\n",
                     paints.total / seconds, guiWakes / seconds, loopPasses / seconds,
                     others / seconds);
        printMost("Painted:", painted, seconds);
        std::map<QString, double> fired(paints.timers.begin(), paints.timers.end());
        printMost("Timers fired:", fired, seconds);
        std::map<QString, double> queued(paints.others.begin(), paints.others.end());
        printMost("Queued calls, sockets and update requests:", queued, seconds);
        printMost("Other threads woke:", woke, seconds);
        printMost("Asked of the workspace:", asked, seconds);
        // A paint is a fault; the wakes come with the polls' replies, whose count moves a little
        // from run to run, and are told against their target.
        if (guiWakes / seconds > guiWakesTarget)
            state.SetLabel("GUI wakes past their target of 5 a second");
        if (paints.total / seconds > paintsTarget)
            state.SkipWithError("a still window painted");
    }
    lobby->close();
    app.reset();
    QMetaObject::invokeMethod(
        &onCloud, [&] { cloud.reset(); }, Qt::BlockingQueuedConnection);
    cloudThread.quit();
    cloudThread.wait();
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QApplication>(argc, argv);
}
