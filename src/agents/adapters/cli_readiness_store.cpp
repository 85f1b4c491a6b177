/*
 * Keeps the last known readiness, version and model list of each agent CLI, and signals when one
 * of them changes. A full refresh asks for presence, then the sign-in state of the tools found,
 * publishes readiness, and leaves versions and then model lists to a second stage that it does not
 * wait for. Each stage has an in-flight flag and a list of waiting frames, so overlapping calls
 * share one run. The store may be destroyed during any wait, so its coroutines check a QPointer
 * before touching members again.
 */
#include "agents/adapters/cli_readiness_store.h"

#include <QPointer>

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>

using CLIAuthProbe::AuthState;

// A tool with no sign-in to check counts as Ready; a state that was not obtained counts as
// UnknownAuth, not as signed out.
CLIReadiness readinessFor(std::optional<AuthState> state)
{
    if (!state)
        return CLIReadiness::UnknownAuth;
    switch (*state) {
    case AuthState::NotApplicable:
    case AuthState::SignedIn:
        return CLIReadiness::Ready;
    case AuthState::SignedOut:
        return CLIReadiness::SignedOut;
    case AuthState::Unknown:
        return CLIReadiness::UnknownAuth;
    case AuthState::CannotRun:
        return CLIReadiness::CannotRun;
    }
    return CLIReadiness::UnknownAuth;
}

namespace {

// Missing unless the executable was found, else what its sign-in state says.
CLIReadiness readinessOf(const QString &kind, const QSet<QString> &present,
                         const QHash<QString, AuthState> &signIn)
{
    if (!present.contains(kind))
        return CLIReadiness::Missing;
    const auto it = signIn.constFind(kind);
    return readinessFor(it == signIn.constEnd() ? std::nullopt : std::optional<AuthState>(*it));
}

} // namespace

QCoro::Task<QSet<QString>> LoginShellCLIProbes::presence(TallowinKit::Milliseconds timeout)
{
    // Read before the wait: the probes may be gone by the time the shells answer.
    const QSet<QString> files = m_toolFiles();
    QSet<QString> present = co_await probePresence(m_invoke, timeout);
    // Either source is enough: a tool known from the files stays present even when its shell
    // lookup times out.
    present.unite(files);
    co_return present;
}

QCoro::Task<QHash<QString, AuthState>>
LoginShellCLIProbes::signIn(QSet<QString> kinds, TallowinKit::Milliseconds timeout)
{
    return CLIAuthProbe::probeAll(m_invoke, std::move(kinds), timeout);
}

QCoro::Task<std::optional<QString>> LoginShellCLIProbes::version(QString kind)
{
    return m_invoke.toolVersion(std::move(kind));
}

QCoro::Task<std::optional<QStringList>> LoginShellCLIProbes::models(QString kind,
                                                                    std::optional<QStringList> args)
{
    return m_invoke.modelList(std::move(kind), std::move(args));
}

// The frames waiting for a probe another call started.
struct CLIProbeWaiters
{
    std::vector<std::coroutine_handle<>> handles;

    void resumeAll()
    {
        // The list is emptied before anything resumes, so a frame that starts waiting again
        // meanwhile lands in the new list and neither disturbs this loop nor is woken by it.
        for (const std::coroutine_handle<> handle : std::exchange(handles, {}))
            handle.resume();
    }
};

namespace {

// `co_await ProbeJoin {waiters}`, from a local: GCC 12 may copy an awaiter.
struct ProbeJoin
{
    std::shared_ptr<CLIProbeWaiters> waiters;
    bool await_ready() const { return false; }
    // Suspends unconditionally, so callers must first see the in-flight flag set; with no run
    // under way, nothing would wake them until the store's end.
    void await_suspend(std::coroutine_handle<> handle) const { waiters->handles.push_back(handle); }
    void await_resume() const { }
};

} // namespace

CLIReadinessStore::CLIReadinessStore(CLIReadinessProbes &probes, const CLICatalogSource &catalog,
                                     const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_probes(probes)
    , m_catalog(catalog)
    , m_clock(clock)
    , m_refreshWaiters(std::make_shared<CLIProbeWaiters>())
    , m_versionWaiters(std::make_shared<CLIProbeWaiters>())
{ }

CLIReadinessStore::~CLIReadinessStore()
{
    // Joined calls would otherwise stay suspended for good. Once resumed they return without
    // reading the store. The call that runs the probe is not in these lists; it stops at its own
    // QPointer check.
    m_refreshWaiters->resumeAll();
    m_versionWaiters->resumeAll();
}

QCoro::Task<> CLIReadinessStore::refresh()
{
    QPointer<CLIReadinessStore> self = this;
    if (m_refreshInFlight) {
        const ProbeJoin join {m_refreshWaiters};
        co_await join;
        co_return;
    }
    m_refreshInFlight = true;
    co_await refreshBody();
    if (!self)
        co_return;
    // Cleared before the signal, so a slot that calls refresh() starts a new run instead of
    // joining the finished one.
    m_refreshInFlight = false;
    Q_EMIT refreshFinished();
    // Kept in a local: a resumed caller may release the store.
    const std::shared_ptr<CLIProbeWaiters> joined = m_refreshWaiters;
    joined->resumeAll();
}

QCoro::Task<> CLIReadinessStore::refreshBody()
{
    QPointer<CLIReadinessStore> self = this;
    setProbing(true);
    const QSet<QString> present = co_await m_probes.presence(presenceTimeout);
    if (!self)
        co_return;
    QHash<QString, AuthState> signIn;
    // With no tool found there is nobody to ask, and the empty map is harmless: readinessOf gives
    // Missing before it looks at sign-in states.
    if (!present.isEmpty())
        signIn = co_await m_probes.signIn(present, signInTimeout);
    if (!self)
        co_return;

    // Rebuilt from the whole executable table, so tools that were not found get an entry too, and
    // one uninstalled since the last run turns Missing.
    CLIReadinessMap readiness;
    for (const QString &kind : cliExecutableNames().keys())
        readiness.insert(kind, readinessOf(kind, present, signIn));
    if (readiness != m_readiness) {
        m_readiness = readiness;
        Q_EMIT readinessChanged();
    }
    markProbed();
    // Must follow the update of m_readiness, from which it picks its kinds. If a version run is
    // already under way, this call merely joins it.
    refreshVersions(); // not awaited: readiness is out before the slower version probes
    setProbing(false);
}

QCoro::Task<> CLIReadinessStore::refreshVersions()
{
    QPointer<CLIReadinessStore> self = this;
    if (m_versionsInFlight) {
        const ProbeJoin join {m_versionWaiters};
        co_await join;
        co_return;
    }
    QStringList kinds;
    for (auto it = m_readiness.cbegin(); it != m_readiness.cend(); ++it) {
        // Signed-out tools and those that cannot run are asked as well; only Missing ones are
        // skipped.
        if (it.value() != CLIReadiness::Missing)
            kinds.append(it.key());
    }
    m_versionsInFlight = true;
    co_await probeVersionsAndModels(kinds);
    if (!self)
        co_return;
    m_versionsInFlight = false;
    Q_EMIT versionsFinished();
    // Kept in a local: a resumed caller may release the store.
    const std::shared_ptr<CLIProbeWaiters> joined = m_versionWaiters;
    joined->resumeAll();
}

QCoro::Task<> CLIReadinessStore::probeVersionsAndModels(QStringList kinds)
{
    QPointer<CLIReadinessStore> self = this;
    // The starters capture the probes rather than the store, so they do not depend on `this`.
    CLIReadinessProbes &probes = m_probes;
    const std::function<QCoro::Task<std::optional<QString>>(QString)> askVersion
        = [&probes](QString kind) { return probes.version(std::move(kind)); };
    const QHash<QString, std::optional<QString>> foundVersions
        = co_await collectAll<std::optional<QString>>(kinds, askVersion);
    if (!self)
        co_return;
    // A tool that did not answer keeps the version it had.
    CLIVersionMap versions = m_versions;
    // The copy is taken after the wait, so a version that reprobe() stored meanwhile survives
    // unless this run has an answer for the same kind.
    for (auto it = foundVersions.cbegin(); it != foundVersions.cend(); ++it) {
        if (it.value())
            versions.insert(it.key(), *it.value());
    }
    setVersions(versions);

    // This local lives in the coroutine's frame, which keeps the reference captured by askModels
    // valid across the wait.
    const QHash<QString, CLICatalogKind> catalog = m_catalog.kinds();
    QStringList listed;
    for (const QString &kind : std::as_const(kinds)) {
        const auto entry = catalog.constFind(kind);
        if (entry != catalog.constEnd() && entry->launch && entry->launch->modelListArgs)
            listed.append(kind);
    }
    const std::function<QCoro::Task<std::optional<QStringList>>(QString)> askModels
        = [&probes, &catalog](QString kind) {
              // The unchecked dereferences hold because `listed` contains only kinds whose entry,
              // launch and arguments were tested above. The arguments are copied out before the
              // kind is moved away.
              const auto args = catalog.constFind(kind)->launch->modelListArgs;
              return probes.models(std::move(kind), args);
          };
    const QHash<QString, std::optional<QStringList>> foundModels
        = co_await collectAll<std::optional<QStringList>>(listed, askModels);
    if (!self)
        co_return;
    // Merged like the versions: a tool that gave no list keeps its earlier one.
    CLIModelMap models = m_models;
    for (auto it = foundModels.cbegin(); it != foundModels.cend(); ++it) {
        if (it.value())
            models.insert(it.key(), *it.value());
    }
    if (models != m_models) {
        m_models = models;
        Q_EMIT modelsChanged();
    }
}

// Checks one tool again without the in-flight flags, so it neither joins a full refresh nor holds
// one up. Model lists are left alone.
QCoro::Task<> CLIReadinessStore::reprobe(QString kind)
{
    QPointer<CLIReadinessStore> self = this;
    const QSet<QString> present = co_await m_probes.presence(presenceTimeout);
    if (!self)
        co_return;
    const bool found = present.contains(kind);
    // Asked whether or not the tool was found (a full refresh asks only found tools).
    const QSet<QString> asked {kind};
    const QHash<QString, AuthState> signIn = co_await m_probes.signIn(asked, signInTimeout);
    if (!self)
        co_return;
    const CLIReadiness readiness = readinessOf(kind, present, signIn);
    // The contains() test matters for a first result: value() gives a default readiness for an
    // absent kind, which could equal the new one and hide the change.
    if (!m_readiness.contains(kind) || m_readiness.value(kind) != readiness) {
        m_readiness.insert(kind, readiness);
        Q_EMIT readinessChanged();
    }
    // Restarts the interval of refreshIfStale() too, although only one tool was checked.
    markProbed();

    std::optional<QString> version;
    if (found) {
        version = co_await m_probes.version(kind);
        if (!self)
            co_return;
    }
    CLIVersionMap versions = m_versions;
    // Stricter than the full refresh: a tool that is gone or gives no version loses the one
    // stored.
    if (version)
        versions.insert(kind, *version);
    else
        versions.remove(kind);
    setVersions(versions);
}

QCoro::Task<> CLIReadinessStore::refreshIfStale()
{
    // Before the first probe there is no time to compare, so a refresh always follows. The
    // interval runs from the moment readiness was published, not from the end of the version
    // probes.
    if (m_lastProbeAt && m_clock.monotonicNow() - *m_lastProbeAt < activationMinInterval)
        co_return;
    co_await refresh();
}

void CLIReadinessStore::setProbing(bool probing)
{
    if (m_probing == probing)
        return;
    m_probing = probing;
    Q_EMIT probingChanged();
}

void CLIReadinessStore::markProbed()
{
    // The time is renewed on each call, while hasProbedChanged goes out once in the store's life.
    m_lastProbeAt = m_clock.monotonicNow();
    if (m_hasProbed)
        return;
    m_hasProbed = true;
    Q_EMIT hasProbedChanged();
}

void CLIReadinessStore::setVersions(CLIVersionMap versions)
{
    if (versions == m_versions)
        return;
    // Stored before the signal, so slots read the new map.
    m_versions = std::move(versions);
    Q_EMIT versionsChanged();
}
