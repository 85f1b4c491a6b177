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

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QuitConfirmationText quitConfirmationText(int workingCount)
{
    QuitConfirmationText text;
    text.message = workingCount == 1
        ? QStringLiteral("An agent is still working")
        : QStringLiteral("%1 agents are still working").arg(workingCount);
    // What the next start does: it asks before resuming, and types nothing until then.
    text.informativeText = QStringLiteral("Quitting ends their sessions. When Dizuri starts "
                                          "again, it asks whether to resume ")
        + (workingCount == 1 ? QStringLiteral("its work: nothing it was given")
                             : QStringLiteral("their work: nothing they were given"))
        + QStringLiteral(" is typed in again until you choose Resume.");
    return text;
}

QStringList workingAgentIds(const TerminalPaneRegistry &panes, const AgentWorkingState &working,
                            const QDateTime &now,
                            const std::function<bool(const QString &agentId)> &pausedAtRest)
{
    QStringList ids;
    for (const QString &agentId : panes.liveAgentIds()) {
        if (working.isWorking(agentId, now) && !pausedAtRest(agentId))
            ids.append(agentId);
    }
    return ids;
}

namespace {

// The quit's wait: settled once every entrant's work has ended, or once the limit and the grace
// after it have passed, whichever comes first.
class EndingGroup : public QObject
{
    Q_OBJECT
public:
    int working = 0;
    bool done = false;
    // Cancelled once every entrant has ended: the limit's sleeps end with it.
    TallowinKit::CancellationToken allEnded = TallowinKit::Cancellation::create();
    void entrantEnded()
    {
        if (--working == 0) {
            allEnded->cancel();
            settle();
        }
    }
    void settle()
    {
        if (!std::exchange(done, true))
            Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

QCoro::Task<> endingEntrant(QCoro::Task<> work, std::shared_ptr<EndingGroup> group)
{
    co_await std::move(work);
    group->entrantEnded();
}

// At the limit the work is told to end; what still waits then is left after the grace.
QCoro::Task<> endingLimit(TallowinKit::Sleeper &sleeper, std::shared_ptr<EndingGroup> group,
                          TallowinKit::CancellationToken limit)
{
    if (!co_await sleeper.sleep(QuitSequence::hookLimit, group->allEnded))
        co_return;
    limit->cancel();
    if (!co_await sleeper.sleep(QuitSequence::endGrace, group->allEnded))
        co_return;
    qCWarning(lcShell) << "[quit] work still in flight after the limit; quitting without it";
    group->settle();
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
    const auto limit = TallowinKit::Cancellation::create();
    QCoro::Task<> work = m_collaborators.endWorkInFlight(limit);
    if (!m_hooks.onTerminate && work.isReady())
        return Reply::TerminateNow;
    std::optional<QCoro::Task<>> hook;
    if (m_hooks.onTerminate)
        hook.emplace((*m_hooks.onTerminate)(limit));
    awaitEnding(std::move(work), std::move(hook), limit);
    return Reply::TerminateLater;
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

QCoro::Task<> QuitSequence::awaitEnding(QCoro::Task<> work, std::optional<QCoro::Task<>> hook,
                                        TallowinKit::CancellationToken limit)
{
    QPointer<QuitSequence> self = this;
    auto group = std::make_shared<EndingGroup>();
    group->working = hook ? 2 : 1;
    // The limit holds the sleeper, which goes with this sequence's owner.
    m_lifetime.token()->onCancel([group] { group->allEnded->cancel(); });
    endingEntrant(std::move(work), group);
    if (hook)
        endingEntrant(std::move(*hook), group);
    endingLimit(m_sleeper, group, limit);
    if (!group->done)
        co_await qCoro(group.get(), &EndingGroup::settled);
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
