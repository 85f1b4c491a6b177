/*
 * Works out from a room's events how long each agent said it would be busy, and turns that into a
 * progress figure and a label. horizons() replays the events in seq order into a map, using
 * requestedMinutes() to validate the number and onBehalf() to decide whether a coordinator's
 * number may stand for another agent. An entry of that map then feeds percentElapsed() and
 * estimateLabel(), and decide() takes the resulting fill to show or hide the bar. The current time
 * is always passed in, so equal input gives equal output.
 */
#include "work_horizon.h"

#include "agent_routing.h"
#include "coordination_contract.h"
#include "iso8601_date_parser.h"
#include "text_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace TallowinKit {

namespace WorkHorizon {

namespace {

// Accepts a JSON number or a text that is wholly a number: " 15 " gives 15, "15m" gives nullopt.
std::optional<double> numberOf(const JSONValue &value)
{
    if (value.kind() == JSONValue::Kind::Number)
        return value.doubleValue();
    if (value.kind() != JSONValue::Kind::String)
        return std::nullopt;
    const QString text = TextRules::trimmedBlanks(value.stringValue().value_or(QString()));
    // The whole text must be the number; Qt would also skip line breaks around it.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return TextRules::trimmed(text.value_or(QString()));
}

} // namespace

std::optional<qint64> requestedMinutes(const std::optional<JSONValue> &value)
{
    if (!value)
        return std::nullopt;
    const auto number = numberOf(*value);
    if (!number || !std::isfinite(*number) || *number <= 0 || *number >= 100000)
        return std::nullopt;
    return qint64(std::round(*number));
}

// Twenty minutes declared five minutes ago is 300 of 1200 seconds, hence 25. Once the end is
// reached the answer is nullopt, not 100, so a bar disappears instead of standing full.
std::optional<int> percentElapsed(const std::optional<DeclaredHorizon> &horizon,
                                  const QDateTime &now)
{
    if (!horizon || horizon->seconds() <= std::chrono::seconds(0))
        return std::nullopt;
    if (now >= horizon->until())
        return std::nullopt;
    const std::chrono::duration<double> elapsed
        = std::chrono::milliseconds(horizon->declaredAt.msecsTo(now));
    // A declaration stamped later than now, as differing clocks can produce, reads as just
    // started.
    if (elapsed <= elapsed.zero())
        return 0;
    const double percent = std::floor(elapsed / horizon->seconds() * 100.0);
    return int(std::clamp(percent, 0.0, double(percentCeiling)));
}

std::optional<QString> estimateLabel(const std::optional<DeclaredHorizon> &horizon)
{
    if (!horizon)
        return std::nullopt;
    return QStringLiteral("estimated ~") + QString::number(horizon->minutes)
        + (horizon->isProvisional() ? QStringLiteral("m by the coordinator") : QStringLiteral("m"));
}

// nullopt means "leave the map as it is", not "clear the entry". An earlier estimate or a lapsed
// horizon of the agent's own is replaced.
std::optional<DeclaredHorizon> onBehalf(const std::optional<DeclaredHorizon> &existing,
                                        const std::optional<qint64> &minutes,
                                        const std::optional<QString> &scope,
                                        const QString &coordinator, const QDateTime &now)
{
    if (!minutes || *minutes < 1 || coordinator.isEmpty())
        return std::nullopt;
    // The agent's own horizon wins while it runs.
    if (existing && !existing->isProvisional() && existing->until() > now)
        return std::nullopt;
    return DeclaredHorizon {*minutes, now, scope, coordinator};
}

HorizonMap horizons(const QList<CoordinationEvent> &events, const std::optional<QString> &scope,
                    const std::optional<QString> &coordinator, const QDateTime &now)
{
    const std::optional<QString> coordinatorKey
        = coordinator ? std::optional(AgentRouting::canonicalKind(*coordinator)) : std::nullopt;
    // Sorted on a copy because later events override earlier ones. The stable sort keeps events of
    // equal seq in the order given.
    QList<CoordinationEvent> ordered = events;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    // Absent and blank scopes both become empty text, so a call without a scope selects just the
    // events without a subject.
    const QString wantedScope = trimmedOrEmpty(scope);
    HorizonMap map;
    for (const CoordinationEvent &event : std::as_const(ordered)) {
        if (trimmedOrEmpty(event.subject_object_id) != wantedScope)
            continue;
        // The events skipped here and below leave any earlier horizon of that source standing,
        // unlike an event without minutes.
        const QString key = AgentRouting::canonicalKind(event.source);
        if (key.isEmpty() || key == QLatin1String("manual"))
            continue;
        if (event.type.toLower().startsWith(QLatin1String("human.")))
            continue;
        // An unreadable timestamp falls back to now, so that horizon counts as just declared.
        const QDateTime at = ISO8601DateParser::parse(QStringView(event.created_at)).value_or(now);
        const bool isObject = event.payload && event.payload->isObject();
        const auto minutes
            = isObject ? requestedMinutes((*event.payload)[payloadKey]) : std::nullopt;
        // Any other event from the agent ends its horizon, including one estimated for it: 30
        // minutes at seq 1 and a plain message at seq 2 leave no entry.
        if (!minutes) {
            map.remove(key);
            continue;
        }
        map.insert(key, DeclaredHorizon {*minutes, at, event.subject_object_id, std::nullopt});
        if (!coordinatorKey || key != *coordinatorKey)
            continue;
        // The payload can be dereferenced because minutes exist only when it is an object.
        const auto mentionsValue = (*event.payload)[QStringLiteral("mentions")];
        QSet<QString> mentioned;
        for (const QString &mention : mentionsValue ? mentionsValue->stringArray() : QStringList())
            mentioned.insert(AgentRouting::canonicalKind(mention));
        mentioned.remove(key);
        mentioned.remove(CoordinationContract::allAddressee);
        mentioned.remove(CoordinationContract::humanRole);
        mentioned.remove(QString());
        // The number is assigned only if it can belong to one agent. Mentions of a, a and "human"
        // leave a alone; mentions of a and b give no estimate.
        if (mentioned.size() != 1)
            continue;
        const QString agent = *mentioned.constBegin();
        const auto existing = map.contains(agent) ? std::optional(map.value(agent)) : std::nullopt;
        // Uses the event's time, not now, so whether the agent's own horizon was still running is
        // judged as of that event.
        if (const auto estimate = onBehalf(existing, minutes, event.subject_object_id, key, at))
            map.insert(agent, *estimate);
    }
    // Lapsed horizons stay in the map; percentElapsed() is what filters them by time.
    return map;
}

} // namespace WorkHorizon

namespace WorkBarPresentation {

// A fill of 0 is still a value, so the bar shows from the very start.
Decision decide(const std::optional<int> &fill, bool holdsCard, bool isOnline)
{
    const bool on = fill.has_value() && holdsCard && isOnline;
    return {on, on};
}

} // namespace WorkBarPresentation

} // namespace TallowinKit
