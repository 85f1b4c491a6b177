/*
 * Reads permission requests and decisions out of coordination events and groups neighbouring
 * requests for display. Requests and decisions are parsed separately and meet through the request
 * id: byRequestID builds the lookup, and a decision found there is what isExpired takes. The
 * helpers at the top set one rule for both: a blank text counts as missing.
 */
#include "permission_asks.h"

#include "foundation/text_trimming.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/iso8601_date_parser.h"

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Present: a text that is not empty once spaces and tabs are trimmed (line breaks count).
std::optional<QString> presentString(const std::optional<JSONValue> &value)
{
    const std::optional<QString> text = value ? value->stringValue() : std::nullopt;
    // Trimming serves the test only; the text is returned with its spaces, so " yes " stays " yes
    // ".
    if (!text || trimSpacesAndTabs(*text).isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> presentMember(const std::optional<JSONValue> &payload, const QString &key)
{
    return payload ? presentString((*payload)[key]) : std::nullopt;
}

} // namespace

QStringList ParsedPermissionRequest::optionsOf(const CoordinationEvent &event)
{
    QStringList options;
    if (event.type == Contract::permissionRequestedEvent && event.payload) {
        const std::optional<JSONValue> list = (*event.payload)[QStringLiteral("options")];
        for (const JSONValue &element :
             list ? list->arrayValue().value_or(JSONValue::Array()) : JSONValue::Array()) {
            // Elements that are blank or not text are skipped and duplicates stay, so ["allow",
            // "", 3, "allow"] gives "allow" twice.
            if (const std::optional<QString> option = presentString(element))
                options.append(*option);
        }
    }
    // Also reached for an event of another type or without a payload, so the result is never
    // empty.
    if (options.isEmpty())
        options = {QStringLiteral("approve"), QStringLiteral("deny")};
    return options;
}

std::optional<ParsedPermissionRequest>
ParsedPermissionRequest::fromEvent(const CoordinationEvent &event)
{
    if (event.type != Contract::permissionRequestedEvent || !event.payload)
        return std::nullopt;
    const std::optional<QString> id
        = presentMember(event.payload, QStringLiteral("permission_request_id"));
    const std::optional<QString> action = presentMember(event.payload, QStringLiteral("action"));
    const std::optional<QString> detail = presentMember(event.payload, QStringLiteral("detail"));
    // These three have no fallback, unlike the risk, the agent and the options below.
    if (!id || !action || !detail)
        return std::nullopt;
    ParsedPermissionRequest request;
    request.permId = *id;
    request.action = *action;
    request.detail = *detail;
    request.risk
        = presentMember(event.payload, QStringLiteral("risk")).value_or(QStringLiteral("medium"));
    // The match is exact, so "High" or "critical" also becomes "medium".
    if (request.risk != QLatin1String("low") && request.risk != QLatin1String("medium")
        && request.risk != QLatin1String("high"))
        request.risk = QStringLiteral("medium");
    request.agentId = presentMember(event.payload, QStringLiteral("agent_id"))
                          .value_or(QStringLiteral("agent"));
    request.options = optionsOf(event);
    if (const auto expiry = presentMember(event.payload, QStringLiteral("expires_at")))
        request.expiresAt = TallowinKit::ISO8601DateParser::parse(QStringView(*expiry));
    return request;
}

bool ParsedPermissionRequest::isExpired(const std::optional<PermissionDecision> &decision,
                                        const QDateTime &now) const
{
    // A decision of any kind ends expiry, and a request without an expiry time never expires. The
    // bound is inclusive: at exactly expiresAt it has expired.
    return !decision && expiresAt && *expiresAt <= now;
}

QHash<QString, PermissionDecision>
PermissionDecision::byRequestID(const QList<CoordinationEvent> &events)
{
    QHash<QString, PermissionDecision> decisions;
    for (const CoordinationEvent &event : events) {
        if (event.type != Contract::permissionDecidedEvent || !event.payload
            || !event.payload->isObject())
            continue;
        const std::optional<QString> key
            = presentMember(event.payload, QStringLiteral("permission_request_id"));
        // Without a request id the decision could not be matched to a request, so the event is
        // skipped.
        if (!key)
            continue;
        PermissionDecision decision;
        decision.decision = presentMember(event.payload, QStringLiteral("decision"))
                                .value_or(QStringLiteral("decided"));
        decision.status = presentMember(event.payload, QStringLiteral("status"))
                              .value_or(QStringLiteral("decided"));
        decision.reason = presentMember(event.payload, QStringLiteral("reason"));
        if (event.actor_id && !event.actor_id->isEmpty())
            decision.decidedBy = event.actor_id;
        // Insert overwrites, so the last event in list order wins; the events must come oldest
        // first for that to be the latest decision.
        decisions.insert(*key, decision);
    }
    return decisions;
}

QList<QList<qsizetype>> permissionRequestRuns(const QStringList &types, qsizetype minimum)
{
    // A single request is never a run, even when `minimum` is 0 or negative.
    const qsizetype effective = std::max<qsizetype>(2, minimum);
    QList<QList<qsizetype>> runs;
    QList<qsizetype> current;
    const auto close = [&] {
        if (current.size() >= effective)
            runs.append(current);
        current.clear();
    };
    // With R a request, D a decision and X any other type, R D R X R and minimum 2 give one run,
    // [0, 2]: D is passed over, X closes the run, and the last R is too short alone.
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (types.at(i) == Contract::permissionDecidedEvent)
            continue;
        if (types.at(i) == Contract::permissionRequestedEvent)
            current.append(i);
        else
            close();
    }
    // A run that reaches the end of the list has no later type to close it.
    close();
    return runs;
}
