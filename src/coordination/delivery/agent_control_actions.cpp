/*
 * Turns an agents text into roster targets and acts on them according to whether each one is live
 * in a terminal pane. Ids are compared in canonical form, so a pane and a roster row meet even
 * when they spell the id differently. Each action resolves the text itself against the last roster
 * and reads liveness from the pane registry at that moment. A restart goes through the ordinary
 * stop, polls until the agents have left the registry, and ends in the same launch step as a wake.
 */
#include "agent_control_actions.h"

#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_pane_registry.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Lower-cased runs of Unicode letters and digits: "Alice-2 (QA)" gives "alice", "2" and "qa". A
// text of punctuation alone gives an empty list.
QStringList nameWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

bool containsRun(const QStringList &words, const QStringList &run)
{
    // An empty run would match at the first position, so a name without letters or digits would
    // name everybody; it matches nothing instead.
    if (run.isEmpty() || run.size() > words.size())
        return false;
    // The last start still leaves room for the whole run: three words and a run of two are
    // compared at 0 and 1.
    for (qsizetype start = 0; start + run.size() <= words.size(); ++start) {
        if (std::equal(run.cbegin(), run.cend(), words.cbegin() + start))
            return true;
    }
    return false;
}

} // namespace

bool isControllableKind(const std::optional<QString> &kind, const ProviderRegistry &providers)
{
    if (!kind)
        return false;
    // Kinds are compared trimmed and in lower case, and the provider registry is asked only when
    // the contract's own kinds do not match.
    const QString lowered = kind->trimmed().toLower();
    if (Contract::cliAgentKinds().contains(lowered) || Contract::isServerHostedKind(lowered))
        return true;
    const std::optional<ProviderDescriptor> provider = providers.find(lowered);
    return provider
        && (provider->kind == ProviderKind::Cloud || provider->kind == ProviderKind::Embedded);
}

bool namesAgent(const QString &piece, const QString &displayName)
{
    const QStringList pieceWords = nameWords(piece);
    const QStringList names = nameWords(displayName);
    // The run is looked for both ways, since either side may be the longer one. Order counts:
    // "reviewer-code" does not name "Code Reviewer".
    return containsRun(names, pieceWords) || containsRun(pieceWords, names);
}

// Only the row's id is made canonical here, so the caller must pass an id that already is; a raw
// spelling could miss its row.
std::optional<DiscussionAgent> rosterAgent(const QString &agentId,
                                           const QList<DiscussionAgent> &roster)
{
    std::optional<DiscussionAgent> fallback;
    for (const DiscussionAgent &agent : roster) {
        if (canonicalAgentID(agent.agentId) != agentId)
            continue;
        if (agent.kind && Contract::cliAgentKinds().contains(agent.kind->trimmed().toLower()))
            return agent;
        // Keeps the first row of another kind and goes on looking, because a CLI row further down
        // still wins.
        if (!fallback)
            fallback = agent;
    }
    return fallback;
}

// Every callback is a real function that does nothing, so a stop can call all three without
// testing them.
AgentControlActions::Collaborators AgentControlActions::Collaborators::none()
{
    return {.syncPresence = [] {},
            .markIntentionalOffline = [](const QString &) {},
            .recordTerminal = [](const QString &, const QString &, const QString &) {}};
}

AgentControlActions::AgentControlActions(
    CoordinatorDirectory &directory, const TerminalPaneRegistry &panes,
    CoordinatorDispatchMonitor &monitor, const ProviderRegistry &providers,
    DispatchTelemetrySink &telemetry, const TallowinKit::Clock &clock,
    TallowinKit::Sleeper &sleeper, LocalAgentCommands &commands, Collaborators collaborators,
    QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_panes(panes)
    , m_monitor(monitor)
    , m_providers(providers)
    , m_telemetry(telemetry)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_commands(commands)
    , m_collaborators(std::move(collaborators))
{ }

// Works in three steps: the team that limits the choice, the roster rows that pass the filters,
// then the names in the text. Targets come out in roster order, not in the order the text names
// them.
QList<AgentControlActions::Target>
AgentControlActions::resolveTargets(const QString &spec, const std::optional<QString> &excluded,
                                    const std::optional<QString> &scope) const
{
    const SeatReading &recipes = m_directory.collaborators().recipes;
    QSet<QString> seated = recipes.roomTeamAgentIds(scope);
    const QString trimmed = scope ? scope->trimmed() : QString();
    if (!trimmed.isEmpty()) {
        // A child board takes its parent's team; a scope without a parent board is looked up as
        // the room itself.
        const std::optional<QString> room
            = m_directory.collaborators().boardIndex.parentBoard(trimmed);
        // A current team that is present but empty also replaces the earlier set, and an empty set
        // means no team filter below.
        if (const std::optional<QSet<QString>> current
            = recipes.currentTeamAgentIds(room.value_or(trimmed)))
            seated = *current;
    }
    QList<DiscussionAgent> candidates;
    for (const DiscussionAgent &agent : m_directory.lastRoster()) {
        const QString id = agent.agentId.trimmed().toLower();
        if (id == u"all" || id == u"human")
            continue;
        if (!isControllableKind(agent.kind, m_providers))
            continue;
        const QString canonical = canonicalAgentID(agent.agentId);
        // The excluded id is compared as given, so it must already be canonical to have an effect.
        if (excluded && canonical == *excluded)
            continue;
        if (!seated.isEmpty() && !seated.contains(canonical))
            continue;
        candidates << agent;
    }
    // An empty text and "all" in any letter case leave the pieces empty, which selects every
    // candidate further down.
    const QString everyone = trimSpacesAndTabs(spec).toLower();
    QStringList pieces;
    if (!everyone.isEmpty() && everyone != u"all") {
        // A space cuts as well, so "@Code Reviewer, Kit" becomes "code", "reviewer" and "kit", and
        // an agent that any one of them names is chosen.
        static const QRegularExpression cuts(QStringLiteral("[, @]"));
        for (const QString &piece : spec.split(cuts, Qt::SkipEmptyParts)) {
            if (const QString word = trimSpacesAndTabs(piece).toLower(); !word.isEmpty())
                pieces << word;
        }
        // A text such as "@," holds separators but no name. It has to return here, because empty
        // pieces would otherwise select everyone.
        if (pieces.isEmpty())
            return {};
    }
    QList<Target> targets;
    for (const DiscussionAgent &agent : std::as_const(candidates)) {
        const bool named = pieces.isEmpty()
            || std::any_of(pieces.cbegin(), pieces.cend(), [&](const QString &piece) {
                               return namesAgent(piece, agent.displayName);
                           });
        if (named)
            targets << Target {canonicalAgentID(agent.agentId), agent.displayName};
    }
    return targets;
}

// The pane ids are made canonical for the comparison, the argument is not; pass a target's id,
// which resolving has already made canonical.
bool AgentControlActions::isLive(const QString &agentId) const
{
    const QStringList live = m_panes.liveAgentIds();
    return std::any_of(live.cbegin(), live.cend(),
                       [&](const QString &id) { return canonicalAgentID(id) == agentId; });
}

QStringList AgentControlActions::launch(const QList<Target> &targets,
                                        const std::optional<QString> &scope)
{
    QStringList started;
    for (const Target &target : targets) {
        // Liveness is read again because time may have passed since the caller sorted its targets:
        // during a restart one agent can come back while another is still being waited for.
        if (isLive(target.agentId) || !m_directory.isLaunchable(target.agentId))
            continue;
        const std::optional<DiscussionAgent> row
            = rosterAgent(target.agentId, m_directory.lastRoster());
        // The name counts only when the launch command accepts the row, so a refused launch is
        // left out of the result.
        if (row && m_commands.launch(*row, scope))
            started << target.name;
    }
    return started;
}

QStringList AgentControlActions::wake(const QString &spec, const std::optional<QString> &excluded,
                                      const std::optional<QString> &scope)
{
    const QList<Target> targets = resolveTargets(spec, excluded, scope);
    const QString trimmed = scope ? scope->trimmed() : QString();
    // Settling needs a scope text, so a missing or blank scope gets this fixed key. The launch
    // below still receives the scope as the caller gave it.
    const QString settleScope = trimmed.isEmpty() ? QStringLiteral("__general__") : trimmed;
    QList<Target> asleep;
    for (const Target &target : targets) {
        if (isLive(target.agentId))
            m_monitor.settleAgent(target.agentId, settleScope, m_clock.now());
        else
            asleep << target;
    }
    // Agents that were already live are settled but not named in the result, so an empty list can
    // also mean that everyone was up.
    return launch(asleep, scope);
}

QStringList AgentControlActions::stop(const QString &spec, const std::optional<QString> &excluded,
                                      const std::optional<QString> &scope)
{
    QStringList stopped;
    for (const Target &target : resolveTargets(spec, excluded, scope)) {
        if (!isLive(target.agentId))
            continue;
        // The shutdown takes a whole roster row, and an id can have several; this picks the CLI
        // row when there is one.
        const std::optional<DiscussionAgent> row
            = rosterAgent(target.agentId, m_directory.lastRoster());
        if (!row)
            continue;
        m_collaborators.recordTerminal(target.agentId, QStringLiteral("stop"),
                                       QStringLiteral("coordinator stop_agents / SHUTDOWN "
                                                      "directive"));
        m_commands.shutdown(*row);
        m_collaborators.markIntentionalOffline(target.agentId);
        stopped << row->displayName;
    }
    // One sync covers the whole batch, after every stopped agent has been marked offline; a stop
    // that reached nobody asks for none.
    if (!stopped.isEmpty())
        m_collaborators.syncPresence();
    return stopped;
}

// The parameters are taken by value because the coroutine suspends, and references to a caller's
// texts could dangle by the time it resumes.
QCoro::Task<QStringList> AgentControlActions::restart(QString spec, std::optional<QString> excluded,
                                                      std::optional<QString> scope)
{
    // Noted before the stop, since afterwards nothing tells which agents were running. Agents
    // asleep at this point are not started by a restart.
    QList<Target> live;
    for (const Target &target : resolveTargets(spec, excluded, scope)) {
        if (isLive(target.agentId))
            live << target;
    }
    if (live.isEmpty())
        co_return QStringList();
    // The actions can be destroyed during a wait, so this is checked after each one, before the
    // telemetry or the launch touches a member.
    QPointer<AgentControlActions> self(this);
    stop(spec, excluded, scope);
    QList<Target> gone;
    // The waits run one after another, each with its own window: three agents that never go take
    // about 15 seconds, while one that went during an earlier wait is passed at once.
    for (const Target &target : std::as_const(live)) {
        const bool went = co_await waitUntilGone(target.agentId, stopWindow);
        if (!self)
            co_return QStringList();
        if (went)
            gone << target;
        else
            m_telemetry.diag(QStringLiteral("[tool] restart ") + target.agentId
                             + QStringLiteral(" — still live after the stop window; left stopped"));
    }
    co_return launch(gone, scope);
}

// True once no pane holds the agent, false at the deadline or when the actions are gone.
QCoro::Task<bool> AgentControlActions::waitUntilGone(QString agentId,
                                                     std::chrono::milliseconds timeout)
{
    QPointer<AgentControlActions> self(this);
    // Held in the coroutine's own frame, so that the loop does not reach them through the object
    // after a suspension.
    const TallowinKit::Clock &clock = m_clock;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    const QDateTime deadline = clock.now().addMSecs(timeout.count());
    while (true) {
        // The deadline is tested before liveness, so a timeout of zero gives false even for an
        // agent that is not live.
        if (!self || clock.now() >= deadline)
            co_return false;
        if (!self->isLive(agentId))
            co_return true;
        // The token belongs to the actions' lifetime, so destroying them cuts this sleep short. At
        // 100 ms a poll, the 5 second window allows about 50 looks.
        co_await sleeper.sleep(gonePoll, going);
    }
}
