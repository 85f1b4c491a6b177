/*
 * Turns agent state into the texts, menu items and choices of a participant row, without keeping
 * state between calls. Kinds are normalised by trimmedLowerKind before they are compared, and
 * agent ids by canonicalAgentID. The menu builders return plain item lists in display order;
 * offersStart decides for both the row menu and the folded face whether a start entry is possible.
 * Times are passed in as now, so the same inputs give texts for the same moment.
 */
#include "participant_row_rules.h"

#include "agents/adapters/coding_tools.h"
#include "agents/admin/role_labels.h"
#include "coordination/board/coordination_records.h"
#include "discussion/feed_labels.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"
#include "usage/token_counts.h"

namespace {

const QString participantDot = QStringLiteral(" \u00B7 ");

// Keeps "no kind" distinct from an empty kind; callers such as isServerHostedOrRemote give an
// answer of their own when it is missing.
std::optional<QString> trimmedLowerKind(const DiscussionAgent &agent)
{
    if (!agent.kind)
        return std::nullopt;
    return agent.kind->trimmed().toLower();
}

} // namespace

namespace ParticipantWorkReadout {

Readout make(const AgentActivityLine::Line &line, const QString &stateWord)
{
    // An unobserved agent shows the bare state word and its task. Elapsed time, step, warning and
    // horizon are dropped even if the line carries them.
    if (line.isUnobserved)
        return {stateWord, Tint::LostSight, line.task, std::nullopt, std::nullopt};
    Readout readout;
    readout.title = line.elapsed ? stateWord + participantDot + *line.elapsed : stateWord;
    readout.tint = line.isStale ? Tint::Stalled : Tint::Active;
    // One warning is shown at most, in the order background task, stale, overrun. The tint follows
    // isStale alone, so a stale line waiting on a background task is tinted Stalled but reads
    // "waiting on a background task".
    std::optional<QString> warning;
    if (line.isAwaitingBackgroundTask)
        warning = QStringLiteral("waiting on a background task");
    else if (line.isStale)
        warning = QStringLiteral("no update yet");
    else
        warning = line.horizonOverrun;
    // A step "Running tests" on a stale line gives "Running tests · no update yet"; without a step
    // the warning stands alone, and with neither the status stays empty.
    if (line.step)
        readout.status = warning ? *line.step + participantDot + *warning : *line.step;
    else
        readout.status = warning;
    readout.task = line.task;
    readout.horizonFill = line.horizonFill;
    return readout;
}

bool overrun(const AgentActivityLine::Line &line)
{
    return line.horizonOverrun && !line.isStale;
}

// An unobserved line has detail even when the readout has no task, status or horizon.
bool hasDetail(const Readout &readout, const AgentActivityLine::Line &line)
{
    return readout.horizonFill || readout.task || readout.status || line.isUnobserved;
}

} // namespace ParticipantWorkReadout

namespace ParticipantRowText {

std::optional<QString> rolesLine(const std::optional<QStringList> &roles)
{
    QStringList labels;
    for (const QString &role : roles.value_or(QStringList())) {
        // The comparison ignores case but does not trim, so "Coordinator" is left out while a
        // padded " coordinator " is not.
        if (role.toLower() == QLatin1String("coordinator"))
            continue;
        labels.append(roleLabel(role));
    }
    if (labels.isEmpty())
        return std::nullopt;
    return QStringLiteral("Roles: ") + labels.join(QStringLiteral(", "));
}

ContextFigures contextFigures(const std::optional<AgentUsageReading> &reading)
{
    ContextFigures figures;
    if (!reading)
        return figures;
    const TokenUsage &lifetime = reading->lifetime;
    // Input 1000, output 500 and cacheCreate 200 make a total of 1700. The total serves as caption
    // only when there is no context reading, but it is added to the tooltip whenever it is above
    // zero.
    const qint64 total = lifetime.input + lifetime.output + lifetime.cacheCreate;
    QStringList help;
    // A context reading takes the caption even if tokens were counted: with 62% left the caption
    // is "62%" and the suffix ", 62% context available".
    if (reading->context) {
        const QString left = QString::number(contextPercentLeft(*reading->context));
        figures.caption = left + QLatin1Char('%');
        help.append(QStringLiteral("Context ") + formatTokenCount(reading->context->used)
                    + QStringLiteral(" / ") + formatTokenCount(reading->context->window)
                    + participantDot + left + QStringLiteral("% available"));
        figures.accessibilitySuffix
            = QStringLiteral(", ") + left + QStringLiteral("% context available");
    } else if (total > 0) {
        figures.caption = formatTokenCount(total);
        figures.accessibilitySuffix
            = QStringLiteral(", ") + *figures.caption + QStringLiteral(" tokens");
    }
    if (total > 0)
        help.append(formatTokenCount(total) + QStringLiteral(" tokens used"));
    figures.help = help.join(QStringLiteral("  \u00B7  "));
    return figures;
}

QString presenceLabel(const DiscussionAgent &agent, const QDateTime &now)
{
    // A remote record decides the label by itself; online state and last-seen time are not
    // consulted.
    if (agent.remote) {
        return agent.remote->state == QLatin1String("revoked")
            ? QStringLiteral("Disconnected")
            : QStringLiteral("Checks in on its own");
    }
    AgentPresence presence;
    presence.isOnline = agent.isOnline();
    if (agent.lastSeenAt)
        presence.lastSeenAt = parseTimestamp(*agent.lastSeenAt);
    return presenceLine(presence, now).text;
}

std::optional<QString> remoteCheckInText(const DiscussionAgent &agent, const QDateTime &now)
{
    if (!agent.remote || agent.remote->state == QLatin1String("revoked"))
        return std::nullopt;
    if (!agent.remote->lastCheckedInAt)
        return QStringLiteral("Hasn't checked in yet");
    // An unparseable time and an empty age text both end as the dash, so the caption is not cut
    // off after "in".
    const std::optional<QDateTime> at = parseTimestamp(*agent.remote->lastCheckedInAt);
    const QString age = at ? relativeAgeText(at, now) : QString();
    return QStringLiteral("Last checked in ") + (age.isEmpty() ? QStringLiteral("\u2014") : age);
}

bool isServerHostedSeat(const DiscussionAgent &agent)
{
    return TallowinKit::CoordinationContract::isServerHostedKind(trimmedLowerKind(agent));
}

bool isServerHostedOrRemote(const DiscussionAgent &agent)
{
    const std::optional<QString> kind = trimmedLowerKind(agent);
    return kind
        && (TallowinKit::CoordinationContract::isServerHostedKind(kind)
            || TallowinKit::CoordinationContract::isRemoteKind(kind));
}

} // namespace ParticipantRowText

namespace ParticipantMenus {

namespace {

// A default-constructed item is a divider, because Does::Divider is the default of does; changing
// that default would break the separators.
ParticipantMenuItem divider()
{
    return {};
}

ParticipantMenuItem actionItem(const QString &title, ParticipantMenuAction action,
                               const QString &symbol = {}, bool destructive = false)
{
    return {ParticipantMenuItem::Does::Action, title, symbol, destructive, action};
}

// The Start item of an offline agent this computer can launch, not waking and not busy; one the
// person paused (before a quit) offers Resume instead, which starts it: nothing else does.
bool offersStart(const RowMenuInputs &inputs)
{
    const AgentRowState::Inputs &row = inputs.row;
    return inputs.hasWake && !row.isOnline && row.canLaunch && !row.isWaking && !row.busyLabel;
}

void appendStart(QList<ParticipantMenuItem> &items, const RowMenuInputs &inputs)
{
    if (!offersStart(inputs))
        return;
    // A paused agent gets Resume or, when hasAction is false, no item at all; it does not fall
    // back to Start.
    if (inputs.row.isPaused) {
        if (inputs.hasAction)
            items.append({ParticipantMenuItem::Does::Action, QStringLiteral("Resume"),
                          QStringLiteral("play"), false, ParticipantMenuAction::TogglePause});
        return;
    }
    items.append(
        {ParticipantMenuItem::Does::Wake, QStringLiteral("Start"), QStringLiteral("power")});
}

void appendCoordinator(QList<ParticipantMenuItem> &items, const RowMenuInputs &inputs)
{
    if (inputs.coordinatorTitle)
        items.append({ParticipantMenuItem::Does::Coordinator, *inputs.coordinatorTitle,
                      QStringLiteral("megaphone")});
}

} // namespace

std::optional<QString> refreshContextTitle(const std::optional<QString> &cliKind,
                                           const std::optional<ContextFill> &context)
{
    // The title needs a CLI kind whose context is measured as well as a reading. It shows the
    // percentage used, whereas contextFigures shows the percentage left.
    if (!cliKind || !CodingTools::measuresContext(*cliKind) || !context)
        return std::nullopt;
    return QStringLiteral("Refresh Context (") + QString::number(contextPercentUsed(*context))
        + QStringLiteral("% used)");
}

QList<ParticipantMenuItem> controlsItems(bool hasConsoleWindow, bool consoleVisible, bool paused,
                                         const std::optional<QString> &refreshTitle)
{
    QList<ParticipantMenuItem> items;
    if (hasConsoleWindow)
        items.append(actionItem(consoleVisible ? QStringLiteral("Hide Console")
                                               : QStringLiteral("Show Console"),
                                ParticipantMenuAction::ToggleTerminal));
    // Both titles send the same TogglePause action, so paused must match the agent's real state or
    // the label will promise the opposite.
    items.append(actionItem(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
                            ParticipantMenuAction::TogglePause));
    items.append(divider());
    if (refreshTitle)
        items.append(actionItem(*refreshTitle, ParticipantMenuAction::RefreshContext));
    items.append(actionItem(QStringLiteral("Restart"), ParticipantMenuAction::Restart));
    // Shutdown is the one item here marked destructive.
    items.append(actionItem(QStringLiteral("Shutdown"), ParticipantMenuAction::Shutdown, {}, true));
    return items;
}

QList<ParticipantMenuItem> rowContextItems(const RowMenuInputs &inputs)
{
    const AgentRowState::Inputs &row = inputs.row;
    QList<ParticipantMenuItem> items;
    // Start needs an offline agent and Restart an online one, so at most one of them appears. A
    // busy or server-hosted agent that is online gets neither.
    if (offersStart(inputs))
        appendStart(items, inputs);
    else if (inputs.hasAction && row.isOnline && !row.busyLabel && !row.isServerHosted)
        items.append(actionItem(QStringLiteral("Restart"), ParticipantMenuAction::Restart,
                                QStringLiteral("arrow.clockwise")));
    // Dividers are added even if the group beside them is empty, so the list can begin with one or
    // hold several in a row.
    items.append(divider());
    appendCoordinator(items, inputs);
    items.append(divider());
    if (inputs.copiesLog)
        items.append({ParticipantMenuItem::Does::CopyLog, QStringLiteral("Copy Log"),
                      QStringLiteral("doc.on.doc")});
    items.append(divider());
    items.append({ParticipantMenuItem::Does::ReportBug, QStringLiteral("Report this as a bug"),
                  QStringLiteral("ladybug")});
    return items;
}

QList<ParticipantMenuItem> faceItems(const RowMenuInputs &inputs)
{
    QList<ParticipantMenuItem> items;
    appendStart(items, inputs);
    items.append(divider());
    appendCoordinator(items, inputs);
    return items;
}

} // namespace ParticipantMenus

namespace CoordinatorAssignment {

bool isEligible(const DiscussionAgent &agent, bool isEmbedded)
{
    const std::optional<QString> kind = trimmedLowerKind(agent);
    // This test comes first and overrides the rest: a kind that fails it is refused even when
    // isEmbedded is true.
    if (!TallowinKit::CoordinationContract::isLocalKind(kind))
        return false;
    const std::optional<QString> cli = agent.cliKind();
    // A CLI that runs local models is not refused here; it falls through and can still qualify as
    // embedded.
    if (cli && !CodingTools::runsLocalModels(*cli))
        return true;
    if (isEmbedded)
        return true;
    return kind && TallowinKit::CoordinationContract::isServerHostedKind(kind);
}

QString itemTitle(const std::optional<QString> &current, const QString &agentId)
{
    // Without a current coordinator the title is "Set as Coordinator" whatever the agent.
    if (current && canonicalAgentID(*current) == canonicalAgentID(agentId))
        return QStringLiteral("Remove as Coordinator");
    return QStringLiteral("Set as Coordinator");
}

} // namespace CoordinatorAssignment

QString seatedAgentID(const QString &agentId, const QString &roomId,
                      const QList<QPair<QString, QString>> &seats)
{
    if (roomId.isEmpty())
        return agentId;
    // Canonical forms, so an alias ("claude-code") finds the seat of its agent ("claude").
    const QString canonical = canonicalAgentID(agentId);
    // The first entry seating this agent fixes the persona, and later entries for the same agent
    // are not tried. With seats (p1, roomA) held by "claude" and (p1, roomB) held by "codex",
    // clicking "claude" in roomB returns "codex".
    for (const auto &[key, seated] : seats) {
        if (canonicalAgentID(seated) != canonical)
            continue;
        // Keys join the persona and the room with U+001F. The first non-empty part is taken as the
        // persona and rebuilt with roomId into the key to look for, which must match exactly.
        const QStringList parts = key.split(QChar(0x1F), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return agentId;
        const QString roomKey = parts.first() + QChar(0x1F) + roomId;
        for (const auto &[otherKey, holder] : seats) {
            // A blank holder counts as no seat, so the search goes on and may end with the clicked
            // id.
            if (otherKey == roomKey && !holder.trimmed().isEmpty())
                return holder.trimmed();
        }
        return agentId;
    }
    return agentId;
}
