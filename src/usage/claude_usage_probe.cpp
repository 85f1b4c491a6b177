/*
 * Runs the Claude CLI's usage command, turns its text into plan windows and stores the same
 * windows for the online agents metered this way. probe() checks its guards, marks the run as
 * under way and awaits the capture, then parses the output and updates the registry. Parsing goes
 * line by line, with one helper each for the percentage, the label and the reset text. The
 * in-flight flag and the start time are set before the await, so a call arriving during a run
 * returns at once.
 */
#include "usage/claude_usage_probe.h"

#include "agents/adapters/coding_tools.h"
#include "usage/agent_usage_registry.h"
#include "usage/usage_logging.h"
#include "usage/usage_readings.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

QStringList nonEmptyLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}"
                                                          "\\x{2028}\\x{2029}]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// The digits right before the line's first "%", clamped to 0..100.
std::optional<qint64> percentOf(const QString &line)
{
    const qsizetype sign = line.indexOf(QLatin1Char('%'));
    if (sign < 0)
        return std::nullopt;
    // Walks back from the sign over the digits: "session: 42% used" yields 42, while "session: %"
    // yields an empty string and no reading.
    qsizetype start = sign;
    while (start > 0 && line.at(start - 1).isDigit())
        --start;
    const QString digits = line.mid(start, sign - start);
    // isDigit also accepts digits of other scripts, so a number containing one is rejected here as
    // a whole. A number too large for 64 bits leaves ok false and gives no reading either.
    bool ascii = !digits.isEmpty();
    for (const QChar c : digits)
        ascii = ascii && c.unicode() >= u'0' && c.unicode() <= u'9';
    bool ok = false;
    const qint64 value = ascii ? digits.toLongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return std::clamp<qint64>(value, 0, 100);
}

std::optional<QString> labelOf(const QString &line)
{
    // Session wording is tested first, so a line that also mentions a week is still labelled
    // "5-hour".
    const QString lower = line.toLower();
    if (lower.contains(QLatin1String("session")) || lower.contains(QLatin1String("5-hour"))
        || lower.contains(QLatin1String("5 hour")))
        return QStringLiteral("5-hour");
    if (!lower.contains(QLatin1String("week")))
        return std::nullopt;
    // A qualifier in parentheses names a separate window: "week (Model A)" becomes "Weekly (Model
    // A)". With "(all models)", empty parentheses or an unclosed one, the label is plain "Weekly".
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char(')'), open + 1);
    const QString inside = close < 0 ? QString() : line.mid(open + 1, close - open - 1).trimmed();
    if (inside.isEmpty() || inside.toLower().contains(QLatin1String("all models")))
        return QStringLiteral("Weekly");
    return QStringLiteral("Weekly (") + inside + QLatin1Char(')');
}

QString resetTextOf(const QString &line)
{
    // The word length, 7 or 6 with its trailing space, tells where the reset text begins. "Resets:
    // 9am" matches neither form, as a space must follow the word.
    qsizetype at = line.indexOf(QLatin1String("resets "), 0, Qt::CaseInsensitive);
    qsizetype word = 7;
    if (at < 0) {
        at = line.indexOf(QLatin1String("reset "), 0, Qt::CaseInsensitive);
        word = 6;
    }
    if (at < 0)
        return QStringLiteral("—");
    QString rest = line.mid(at + word);
    const auto trimmed = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char('.')
            || c == QLatin1Char(',');
    };
    while (!rest.isEmpty() && trimmed(rest.front()))
        rest.remove(0, 1);
    // Only the ends are trimmed: "resets 3:00pm." gives "3:00pm" with its inner colon kept.
    while (!rest.isEmpty() && trimmed(rest.back()))
        rest.chop(1);
    return rest.isEmpty() ? QStringLiteral("—") : rest;
}

} // namespace

ClaudeUsageProbe::ClaudeUsageProbe(Capture capture, OnlineAgents onlineAgents,
                                   TallowinKit::Milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_capture(std::move(capture))
    , m_onlineAgents(std::move(onlineAgents))
    , m_timeout(timeout)
{ }

QCoro::Task<> ClaudeUsageProbe::probe(QDateTime now, PlanLimitRegistry &registry)
{
    if (m_inFlight)
        co_return;
    if (m_lastProbedAt) {
        // A clock set back makes the interval negative: that counts as due, or the probe would
        // wait until the clock passed the old time again.
        const qint64 since = m_lastProbedAt->msecsTo(now);
        // A call 59,999 ms after the last start returns; one at 60,000 ms goes ahead.
        if (since >= 0 && since < std::chrono::milliseconds(floor).count())
            co_return;
    }
    QStringList agents;
    // An agent listed twice by the roster is kept once.
    for (const OnlineAgent &agent : m_onlineAgents()) {
        const CodingTool *tool = UsageReadings::meteredTool(agent.kind);
        if (tool && tool->usageReading == UsageReading::PlanProbe
            && !agents.contains(agent.agentId))
            agents.append(agent.agentId);
    }
    // Returns before the start time is recorded, so a call with no matching agent does not use up
    // the minute.
    if (agents.isEmpty())
        co_return;
    m_inFlight = true;
    // Records the start, not the success, so a failed run also holds back the next one for a
    // minute.
    m_lastProbedAt = now;
    // The probe and the registry may both be destroyed while the coroutine is suspended. After the
    // await no member may be touched until self is checked, and the registry is reached through
    // target, not the reference.
    QPointer<ClaudeUsageProbe> self = this;
    QPointer<PlanLimitRegistry> target = &registry;
    QCoro::Task<CLIInvoke::CaptureResult> run = m_capture(commandLine, m_timeout);
    const CLIInvoke::CaptureResult result = co_await std::move(run);
    if (!self)
        co_return;
    if (result.exitOK && result.output && target) {
        const QList<PlanWindow> windows = parse(*result.output);
        // Output with no recognisable window leaves the earlier windows in place rather than
        // replacing them with an empty list.
        if (!windows.isEmpty()) {
            QHash<QString, QList<PlanWindow>> byAgent;
            for (const QString &agent : std::as_const(agents))
                byAgent.insert(agent, windows);
            target->update(byAgent);
        }
    } else {
        qCInfo(lcUsage) << "[usage] the Claude usage query gave no reading";
    }
    // Cleared after success and failure alike, or no later probe could start. It comes before the
    // signal, so a slot already sees the run as finished.
    m_inFlight = false;
    if (!m_hasCompletedProbe) {
        m_hasCompletedProbe = true;
        Q_EMIT hasCompletedProbeChanged();
    }
}

QList<PlanWindow> ClaudeUsageProbe::parse(const QString &output)
{
    QList<PlanWindow> windows;
    QSet<QString> taken;
    for (const QString &line : nonEmptyLines(output)) {
        const std::optional<qint64> percent = percentOf(line);
        if (!percent)
            continue;
        const std::optional<QString> label = labelOf(line);
        if (!label || taken.contains(*label))
            continue;
        // Keyed by the full label, so "Weekly" and "Weekly (Model A)" are both kept, while a
        // second "Weekly" line is skipped.
        taken.insert(*label);
        windows.append(PlanWindow {*label, *percent, resetTextOf(line), std::nullopt});
    }
    return windows;
}
