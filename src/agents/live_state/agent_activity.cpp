/*
 * Turns sightings of what agents do into short texts for their rows. The registry keeps a task and
 * a paced step per agent; record stores them, and the note readers hand them out while fresh.
 * AgentActivityLine::working gathers those notes with the working and horizon registries'
 * readings, and make reduces them to what a row shows. The functions at the end derive phrases
 * from permission requests and touch no registry.
 */
#include "agent_activity.h"

#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/compact_duration.h"
#include "agents/terminal/screen_parsers.h"
#include "foundation/agent_id.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Negative when `to` is earlier, so a note dated after `now` counts as fresh.
double activitySecondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// Time and help are left out: two sightings of one activity differ in time, and full equality
// would treat each as a new note.
bool sameNote(const std::optional<AgentActivityNote> &held, const AgentActivityNote &note)
{
    return held && held->text == note.text && held->source == note.source;
}

} // namespace

double AgentActivityNote::freshnessLimit(AgentActivitySource source)
{
    switch (source) {
    case AgentActivitySource::CliTitle:
    case AgentActivitySource::BoardCard:
        return 900;
    case AgentActivitySource::ToolCall:
        return 45;
    case AgentActivitySource::StatusLine:
        return 12;
    case AgentActivitySource::DispatchPhase:
        break;
    }
    // DispatchPhase takes this limit by leaving the switch.
    return 20;
}

bool AgentActivityNote::isFresh(const QDateTime &now) const
{
    // The limit itself is already too old: a tool call is fresh at 44.9 s and stale at 45 s.
    return activitySecondsBetween(at, now) < freshnessLimit(source);
}

bool AgentActivityNote::isTask() const
{
    return source == AgentActivitySource::CliTitle || source == AgentActivitySource::BoardCard;
}

AgentActivityRegistry::AgentActivityRegistry(QObject *parent)
    : QObject(parent)
{ }

// Puts the waiting step on screen if the shown one has had its time, and returns whether it did.
// The caller decides about notifying: record does, stepNote does not.
bool AgentActivityRegistry::Entry::promotePendingStep(const QDateTime &now)
{
    if (!pendingStep)
        return false;
    if (stepShownAt && activitySecondsBetween(*stepShownAt, now) < stepPacing)
        return false;
    const AgentActivityNote taken = *pendingStep;
    // The waiting step is used up even when it turns out stale, so it is not tried again; the step
    // shown before then stays in place.
    pendingStep.reset();
    if (!taken.isFresh(now))
        return false;
    step = taken;
    // Pacing counts from this moment, freshness from the note's own `at`. A status line seen at 1
    // s and shown at 1.5 s still goes stale at 13 s.
    stepShownAt = now;
    return true;
}

void AgentActivityRegistry::record(const QString &agentId, const AgentActivityNote &note,
                                   const QDateTime &now)
{
    if (agentId.isEmpty() || note.text.isEmpty())
        return;
    const QString id = canonicalAgentID(agentId);
    Entry entry = m_entries.value(id);
    // The waiting step goes first, so a newcomer is compared with what is on screen now. With A
    // shown at 0 s and B waiting since 1 s, a C at 2 s brings B on screen and itself waits until
    // 3.5 s.
    const bool promoted = entry.promotePendingStep(now);
    bool visible = promoted;
    if (note.isTask()) {
        if (!sameNote(entry.task, note)) {
            entry.task = note;
            visible = true;
        }
    } else if (!sameNote(entry.step, note)) {
        // A stale step does not hold the screen, even within its 1.5 s, so a newcomer replaces it
        // at once.
        const bool holdsScreen = entry.step && entry.stepShownAt && entry.step->isFresh(now)
            && activitySecondsBetween(*entry.stepShownAt, now) < stepPacing;
        if (holdsScreen) {
            entry.pendingStep = note;
        } else {
            entry.step = note;
            entry.stepShownAt = now;
            // A step still waiting here is older than the one just shown and would otherwise
            // replace it later.
            entry.pendingStep.reset();
            visible = true;
        }
    }
    // The entry was changed as a copy, so it is stored even when nothing visible changed;
    // otherwise a step just set waiting would be lost.
    m_entries.insert(id, entry);
    if (visible)
        Q_EMIT changed();
}

void AgentActivityRegistry::clearStep(const QString &agentId)
{
    const auto found = m_entries.find(canonicalAgentID(agentId));
    if (found == m_entries.end() || (!found->step && !found->pendingStep))
        return;
    // The task stays. Dropping the shown time with the step lets the next one appear without
    // waiting.
    found->step.reset();
    found->stepShownAt.reset();
    found->pendingStep.reset();
    Q_EMIT changed();
}

void AgentActivityRegistry::removeEntry(const QString &agentId)
{
    if (m_entries.remove(canonicalAgentID(agentId)))
        Q_EMIT changed();
}

std::optional<AgentActivityNote>
AgentActivityRegistry::taskNote(const std::optional<QString> &agentId, const QDateTime &now) const
{
    if (!agentId || agentId->isEmpty())
        return std::nullopt;
    const auto found = m_entries.constFind(canonicalAgentID(*agentId));
    // A stale task is hidden, not removed; a later record with another text or source replaces it.
    if (found == m_entries.cend() || !found->task || !found->task->isFresh(now))
        return std::nullopt;
    return found->task;
}

std::optional<AgentActivityNote>
AgentActivityRegistry::stepNote(const std::optional<QString> &agentId, const QDateTime &now)
{
    if (!agentId || agentId->isEmpty())
        return std::nullopt;
    const auto found = m_entries.find(canonicalAgentID(*agentId));
    if (found == m_entries.end())
        return std::nullopt;
    // A read never notifies, even when it brings a waiting step on screen.
    found->promotePendingStep(now);
    if (!found->step || !found->step->isFresh(now))
        return std::nullopt;
    return found->step;
}

namespace AgentActivityLine {

Line make(const Inputs &inputs)
{
    Line line;
    line.headline = inputs.baseLabel;
    using Emphasis = AgentRowState::Emphasis;
    // For the other emphases the row carries its label alone, and notes, times and horizon are
    // ignored.
    if (inputs.emphasis != Emphasis::NeedsYou && inputs.emphasis != Emphasis::Working
        && inputs.emphasis != Emphasis::Thinking)
        return line;
    // Freshness is checked again against inputs.now, because inputs can be filled without going
    // through the registry's readers.
    const std::optional<AgentActivityNote> task
        = inputs.task && inputs.task->isFresh(inputs.now) ? inputs.task : std::nullopt;
    const std::optional<AgentActivityNote> step
        = inputs.step && inputs.step->isFresh(inputs.now) ? inputs.step : std::nullopt;
    if (task)
        line.task = task->text;
    if (step)
        line.step = step->text;
    if (inputs.startedAt)
        line.elapsed = compactDuration(activitySecondsBetween(*inputs.startedAt, inputs.now));
    line.isUnobserved = inputs.isUnobserved;
    // Unobserved outranks the other states: a turn that cannot be seen is shown neither as stale
    // nor as awaiting a background task.
    line.isStale = !inputs.isUnobserved && inputs.isStale;
    line.isAwaitingBackgroundTask = !inputs.isUnobserved && inputs.isAwaitingBackgroundTask;
    // A shown step decides the help text even when it has none; the task's help is used only
    // without a step.
    if (step)
        line.help = step->help;
    else if (task)
        line.help = task->help;
    // Dropping the horizon once here keeps all four horizon fields in agreement for an unobserved
    // turn.
    const std::optional<AgentQuietWindow::DeclaredHorizon> horizon
        = inputs.isUnobserved ? std::nullopt : inputs.horizon;
    line.horizonFill = AgentQuietWindow::fillPercent(horizon, inputs.now);
    line.horizonOverrun = AgentQuietWindow::pastText(horizon, inputs.now);
    line.horizonHelp = AgentQuietWindow::estimateText(horizon);
    line.horizonProvisional = horizon && horizon->estimatedBy;
    return line;
}

// Absent parts leave no separator behind: "Working", none and "reading a.txt" give "Working ·
// reading a.txt". A present but empty text still gets one.
QString joined(const QString &first, const std::optional<QString> &second,
               const std::optional<QString> &third)
{
    QStringList parts {first};
    if (second)
        parts.append(*second);
    if (third)
        parts.append(*third);
    return parts.join(QStringLiteral(" \u00b7 "));
}

Inputs working(const AgentWorkingRegistry &working, AgentActivityRegistry &activity,
               const AgentHorizonRegistry &horizons, const QString &agentId, const QDateTime &start,
               const QDateTime &now)
{
    Inputs inputs;
    inputs.emphasis = AgentRowState::Emphasis::Working;
    inputs.baseLabel = QStringLiteral("Working");
    inputs.task = activity.taskNote(agentId, now);
    // This read can bring a waiting step on screen, which is why the activity registry is not
    // const here.
    inputs.step = activity.stepNote(agentId, now);
    inputs.startedAt = start;
    inputs.isStale = working.isStale(agentId, now, 90);
    inputs.isUnobserved = working.isUnobserved(std::optional<QString>(agentId), now);
    inputs.isAwaitingBackgroundTask = working.isAwaitingBackgroundTask(agentId, now);
    inputs.horizon = horizons.horizon(agentId);
    inputs.now = now;
    return inputs;
}

} // namespace AgentActivityLine

std::optional<QString> activityToolName(const QString &action)
{
    const QString trimmed = action.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The last pair is taken, so earlier parentheses in the wording do not matter: "Use (beta)
    // tool (Read)" gives "Read".
    const qsizetype open = trimmed.lastIndexOf(u'(');
    const qsizetype close = trimmed.lastIndexOf(u')');
    if (open >= 0 && close >= 0 && open < close) {
        const QString inside = trimmed.mid(open + 1, close - open - 1).trimmed();
        if (!inside.isEmpty())
            return inside;
    }
    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    // Without a name in parentheses the last word serves, as in "Run Bash"; a single character is
    // too little to count as a name.
    if (!words.isEmpty() && words.last().size() >= 2)
        return words.last();
    return std::nullopt;
}

std::optional<QString> activityFileLabel(const QString &detail)
{
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The first key in this order with a non-empty string wins; values of another type are passed
    // over.
    for (const char *key : {"file_path", "path", "notebook_path", "filePath"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty())
            continue;
        // Only the last path component is shown, so "/work/src/main.cpp" becomes "main.cpp". Line
        // breaks in a name become spaces to keep the label on one line.
        const QString component
            = QFileInfo(value.toString()).fileName().replace(u'\n', u' ').trimmed();
        // A path ending in a slash, such as "src/", has no file name.
        if (component.isEmpty())
            return QStringLiteral("a file");
        return ScreenParsers::truncateMiddle(component, 32);
    }
    return std::nullopt;
}

// None only when the action yields no tool name. "Allow (Read)" with
// {"file_path":"docs/README.md"} gives "reading README.md"; with a detail that is not a JSON
// object it gives "reading a file".
std::optional<QString> activityPhrase(const QString &action, const QString &detail)
{
    const std::optional<QString> tool = activityToolName(action);
    if (!tool)
        return std::nullopt;
    const QString file = activityFileLabel(detail).value_or(QStringLiteral("a file"));
    const QString name = tool->toLower();
    // Matches whole lower-case names, so the words listed below must be lower case and "Reader"
    // does not count as "read".
    const auto among = [&name](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            if (name == QLatin1String(word))
                return true;
        }
        return false;
    };
    if (among({"read", "notebookread"}))
        return QStringLiteral("reading ") + file;
    if (among({"edit", "write", "notebookedit", "multiedit"}))
        return QStringLiteral("editing ") + file;
    if (among({"bash", "shell", "run", "runcommand", "terminal"}))
        return QStringLiteral("running a command");
    if (among({"grep", "glob", "search", "ls"}))
        return QStringLiteral("searching the codebase");
    if (among({"webfetch", "fetch"}))
        return QStringLiteral("fetching a page");
    if (among({"websearch"}))
        return QStringLiteral("searching the web");
    if (among({"task", "agent"}))
        return QStringLiteral("delegating a subtask");
    // An unlisted tool keeps its own capitals, since the lower-case copy is for matching: "MyTool"
    // gives "using MyTool".
    return QStringLiteral("using ") + *tool;
}

QString activityHelpText(const QString &action, const QString &detail)
{
    const QString trimmed = detail.trimmed();
    // A blank detail returns the action alone, without a trailing dash.
    return trimmed.isEmpty() ? action : action + QStringLiteral(" \u2014 ") + trimmed;
}
