#include "quit_sequence.h"

#include "agents/agent_working_state.h"
#include "agents/terminal/terminal_pane_registry.h"
#include "coordination/interrupted_work_store.h"
#include "coordination/live_agent_ledger.h"
#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "reset/relaunch.h"
#include "shell_logging.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <optional>

QuitConfirmationText quitConfirmationText(int workingCount)
{
    QuitConfirmationText text;
    text.message = workingCount == 1
        ? QStringLiteral("An agent is still working")
        : QStringLiteral("%1 agents are still working").arg(workingCount);
    text.informativeText = QStringLiteral("Quitting ends their sessions. ")
        + (workingCount == 1 ? QStringLiteral("It won't resume")
                             : QStringLiteral("They won't resume"))
        + QStringLiteral(" where they left off, so anything in progress is lost.");
    return text;
}

QStringList workingAgentIds(const TerminalPaneRegistry &panes, const AgentWorkingState &working,
                            const QDateTime &now)
{
    QStringList ids;
    for (const QString &agentId : panes.liveAgentIds()) {
        if (working.isWorking(agentId, now))
            ids.append(agentId);
    }
    return ids;
}

namespace {

// Lets the race wait until both of its entrants have ended.
class RaceGroup : public QObject
{
    Q_OBJECT
public:
    int running = 2;
    void entrantEnded()
    {
        if (--running == 0)
            Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

QCoro::Task<> raceEntrant(QCoro::Task<> work, std::shared_ptr<RaceGroup> group,
                          TallowinKit::CancellationToken cancellation)
{
    co_await std::move(work);
    cancellation->cancel();
    group->entrantEnded();
}

QCoro::Task<> sleepFor(TallowinKit::Sleeper &sleeper, TallowinKit::Milliseconds duration,
                       TallowinKit::CancellationToken cancellation)
{
    co_await sleeper.sleep(duration, std::move(cancellation));
}

} // namespace

QuitSequence::QuitSequence(QuitCollaborators collaborators, const AppShellHooks &hooks,
                           TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                           QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_hooks(hooks)
    , m_clock(clock)
    , m_sleeper(sleeper)
{ }

void QuitSequence::requestQuit()
{
    quit(true);
}

void QuitSequence::requestUnattendedQuit()
{
    quit(false);
}

void QuitSequence::quit(bool mayAsk)
{
    // The sequence ran and the process is still here: whatever held it, it ends now.
    if (m_quitting) {
        finish();
        return;
    }
    if (m_confirming && mayAsk)
        return;
    if (applicationShouldTerminate(mayAsk) == Reply::TerminateNow)
        finish();
}

QuitSequence::Reply QuitSequence::applicationShouldTerminate(bool mayAsk)
{
    if (mayAsk && !confirmQuitWithLiveAgents()) {
        qCInfo(lcShell) << "[quit] cancelled";
        return Reply::Cancel;
    }
    // An unattended request that came while the alert was up has quit already.
    if (m_quitting)
        return Reply::TerminateLater;
    // A relaunch after a factory reset leaves nothing behind in the purged data folder: the new
    // instance starts from a fresh install, so no interrupted-work snapshot is written and the
    // ledgers' folder is not made again.
    if (!relaunchInProgress()) {
        snapshotInterruptedWork(m_clock.now());
        LiveAgentLedger::clearAll();
    }
    // Only removes the crash sentinel's files and stops its writes.
    m_collaborators.markCleanExit();
    m_quitting = true;
    Q_EMIT isQuittingChanged();
    m_collaborators.terminateAllPanes(sweepReason);
    m_collaborators.stopLocalServers();
    if (m_hooks.onTerminate) {
        runTerminationHook(*m_hooks.onTerminate);
        return Reply::TerminateLater;
    }
    return Reply::TerminateNow;
}

bool QuitSequence::confirmQuitWithLiveAgents()
{
    if (m_skipConfirmation || relaunchInProgress())
        return true;
    const QStringList working = m_collaborators.workingAgentIds();
    if (working.isEmpty())
        return true;
    m_confirming = true;
    const bool quitAnyway = m_collaborators.confirm(quitConfirmationText(int(working.size())));
    m_confirming = false;
    return quitAnyway;
}

void QuitSequence::snapshotInterruptedWork(const QDateTime &now)
{
    const QString dir = LiveAgentLedger::directory();
    if (dir.isEmpty())
        return;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1String("json"))
            continue;
        const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(entry.filePath());
        if (!bytes)
            continue;
        const auto agentIds = LiveAgentLedger::agentIds(*bytes);
        if (!agentIds)
            continue;
        if (const auto workspaceId = AppPaths::idFromFileStem(entry.completeBaseName()))
            InterruptedWorkStore::save(*workspaceId, *agentIds, now);
    }
}

QCoro::Task<>
QuitSequence::runTerminationHook(std::function<QCoro::Task<>(TallowinKit::CancellationToken)> hook)
{
    QPointer<QuitSequence> self = this;
    auto cancellation = TallowinKit::Cancellation::create();
    auto group = std::make_shared<RaceGroup>();
    raceEntrant(hook(cancellation), group, cancellation);
    raceEntrant(sleepFor(m_sleeper, hookLimit, cancellation), group, cancellation);
    if (group->running > 0)
        co_await qCoro(group.get(), &RaceGroup::settled);
    if (self)
        self->finish();
}

void QuitSequence::finish()
{
    qCInfo(lcShell) << "[quit] terminating";
    m_collaborators.terminate();
    if (!std::exchange(m_terminated, true))
        Q_EMIT terminated();
}

#include "quit_sequence.moc"
