/*
 * Walks a plan's steps in a coroutine, calling one dependency hook per step and publishing the
 * step, the outcome and the warnings through change signals. A failed remote deletion ends the
 * run; failures of the disconnect or of the local file removal become warnings and the run goes
 * on. Without warnings the relaunch hook is called at the end, otherwise the run stops at
 * AwaitingRestart until restartAfterReview() calls it. State changes go through three setters that
 * signal only a real change.
 */
#include "factory_reset_runner.h"

#include "agents/terminal/dispatch_telemetry.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The reason lands between two sentences, so it has to be a whole sentence with its own full stop,
// as the text for a missing workspace is.
QString abortMessage(const QString &reason)
{
    return QStringLiteral("The workspace couldn't be deleted on the server, so nothing on this "
                          "computer was changed. ")
        + reason
        + QStringLiteral(" Fix that and run Reset again, or delete the workspace from the web app "
                         "first.");
}

} // namespace

FactoryResetRunner::FactoryResetRunner(FactoryResetDependencies deps, DispatchTelemetrySink &log,
                                       QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_log(log)
{ }

// The plan is taken by value because the coroutine goes on after its caller may have returned; a
// reference could dangle after the first suspension.
QCoro::Task<> FactoryResetRunner::run(FactoryResetPlan plan)
{
    // Only Running refuses a new run. One started from Aborted or AwaitingRestart goes ahead and
    // clears the old warnings.
    if (m_outcome == Outcome::Running)
        co_return;
    // Set before the first co_await, so a second call made while this one is suspended already
    // sees Running.
    setOutcome(Outcome::Running);
    setWarnings({});
    setCurrent(std::nullopt);

    const QList<FactoryResetStep> steps = plan.steps();
    QStringList names;
    for (FactoryResetStep step : steps)
        names.append(FactoryResetSteps::rawValue(step));
    log(QStringLiteral("[reset] START deleteRemote=") + flag(plan.deletesRemoteWorkspace)
        + QStringLiteral(" disconnect=") + flag(plan.disconnectsExternalClients)
        + QStringLiteral(" steps=") + names.join(QLatin1Char(',')));

    // The dependencies are copied so a run keeps its steps even if the runner goes away.
    const FactoryResetDependencies deps = m_deps;
    // Turns null when the runner is destroyed, which can happen during any co_await below. Each of
    // them is therefore followed by a check before a member is touched again.
    QPointer<FactoryResetRunner> self = this;
    // Makes the hold run once, before the first step that is not the remote deletion. A plan that
    // starts with the deletion runs deletion, hold, disconnect or stop; a plan without it holds
    // before its first step.
    bool held = false;
    for (FactoryResetStep step : steps) {
        // After the remote deletion, which can still abort with nothing here changed.
        if (!held && step != FactoryResetStep::DeleteRemoteWorkspace) {
            held = true;
            co_await deps.holdWorkspaceWork();
            if (!self)
                co_return;
        }
        setCurrent(step);
        log(QStringLiteral("[reset] step BEGIN ") + FactoryResetSteps::rawValue(step));
        // Leaves the loop, not just the step: whether to relaunch now depends on the warnings,
        // which are weighed below. The Relaunch case in the switch is there to keep the
        // enumeration covered.
        if (step == FactoryResetStep::Relaunch)
            break;
        switch (step) {
        case FactoryResetStep::DisconnectExternalClients: {
            const QStringList failures = co_await deps.disconnectExternalClients();
            if (!self)
                co_return;
            // Tools that could not be disconnected do not stop the run. Two failures give two
            // WARNING lines, then an OK line with failures=2.
            for (const QString &failure : failures)
                addWarning(failure);
            log(QStringLiteral("[reset] step OK disconnectExternalClients failures=")
                + QString::number(failures.size()));
            break;
        }
        case FactoryResetStep::DeleteRemoteWorkspace: {
            const std::optional<QString> failure = co_await deps.deleteRemoteWorkspace();
            if (!self)
                co_return;
            // The plan puts this step first, so at this point neither the hold nor a local step
            // has run.
            if (failure) {
                abort(abortMessage(*failure));
                co_return;
            }
            log(QStringLiteral("[reset] step OK deleteRemoteWorkspace"));
            break;
        }
        case FactoryResetStep::StopLiveServices:
            co_await deps.stopLiveServices();
            if (!self)
                co_return;
            log(QStringLiteral("[reset] step OK stopLiveServices"));
            break;
        case FactoryResetStep::SignOut:
            co_await deps.signOut();
            if (!self)
                co_return;
            log(QStringLiteral("[reset] step OK signOut"));
            break;
        case FactoryResetStep::PurgeKeychain:
            // The purge hooks return plain values, not tasks, so the coroutine is not suspended
            // and no check of `self` has to follow.
            deps.purgeKeychain();
            log(QStringLiteral("[reset] step OK purgeKeychain"));
            break;
        case FactoryResetStep::PurgeApplicationSupport:
            // By now the person is signed out and the keyring purged, so a failure can only be
            // reported, not undone. It replaces the OK line in the log.
            if (const std::optional<QString> failure = deps.purgeApplicationSupport())
                addWarning(QStringLiteral("Some local files couldn't be deleted (") + *failure
                           + QStringLiteral(")."));
            else
                log(QStringLiteral("[reset] step OK purgeApplicationSupport"));
            break;
        case FactoryResetStep::PurgeUserDefaults:
            deps.purgeUserDefaults();
            log(QStringLiteral("[reset] step OK purgeUserDefaults"));
            break;
        case FactoryResetStep::Relaunch:
            break;
        }
    }

    setCurrent(std::nullopt);
    if (!m_warnings.isEmpty()) {
        log(QStringLiteral("[reset] COMPLETE with ") + QString::number(m_warnings.size())
            + QStringLiteral(" warning(s) \u2014 holding for user restart"));
        setOutcome(Outcome::AwaitingRestart);
        co_return;
    }
    // The outcome stays Running on this path, so a further run() is refused while the relaunch is
    // on its way.
    log(QStringLiteral("[reset] COMPLETE clean \u2014 relaunching"));
    deps.relaunch();
}

// The message is stored before the outcome changes, so a listener to outcomeChanged already finds
// it in warnings().
void FactoryResetRunner::abort(const QString &message)
{
    setCurrent(std::nullopt);
    setWarnings({message});
    setOutcome(Outcome::Aborted);
    log(QStringLiteral("[reset] ABORTED before any destruction: ") + message);
}

// Works on a copy because setWarnings compares with the stored list: appending in place would make
// the two equal and no signal would be sent.
void FactoryResetRunner::addWarning(const QString &text)
{
    QStringList warnings = m_warnings;
    warnings.append(text);
    setWarnings(std::move(warnings));
    log(QStringLiteral("[reset] WARNING ") + text);
}

// Each call reaches the relaunch hook; the live hook lets only the first one through.
void FactoryResetRunner::restartAfterReview()
{
    log(QStringLiteral("[reset] user restart after reviewing ") + QString::number(m_warnings.size())
        + QStringLiteral(" warning(s)"));
    m_deps.relaunch();
}

// The guard keeps the warnings of a run that awaits its restart from being wiped before they are
// read.
void FactoryResetRunner::dismissAbort()
{
    if (m_outcome != Outcome::Aborted)
        return;
    setOutcome(Outcome::Idle);
    setWarnings({});
}

// The new value is stored before the signal, so a slot that reads outcome() gets the new one. The
// other two setters keep the same order.
void FactoryResetRunner::setOutcome(Outcome outcome)
{
    if (m_outcome == outcome)
        return;
    m_outcome = outcome;
    Q_EMIT outcomeChanged();
}

void FactoryResetRunner::setCurrent(std::optional<FactoryResetStep> step)
{
    if (m_current == step)
        return;
    m_current = step;
    Q_EMIT currentChanged();
}

void FactoryResetRunner::setWarnings(QStringList warnings)
{
    if (m_warnings == warnings)
        return;
    m_warnings = std::move(warnings);
    Q_EMIT warningsChanged();
}

void FactoryResetRunner::log(const QString &line) const
{
    m_log.diag(line);
}

// `make` is called only while nothing is cached, and its result is dereferenced, so it must not
// answer null. The box owns the runner, and the reference is valid as long as the box is.
FactoryResetRunner &
FactoryResetRunnerBox::runner(const std::function<std::unique_ptr<FactoryResetRunner>()> &make)
{
    if (!m_cached)
        m_cached = make();
    return *m_cached;
}
