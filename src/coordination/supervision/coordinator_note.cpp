/*
 * Turns supervision's notes and actions into their outward forms: raw kind names, event payloads
 * and one-line descriptions. One table serves the kind lookups in both directions.
 * CoordinatorNote::payload() gives the base members, which gatedPayload() turns into JSON and
 * extends with the gate question's own object, while CoordinatorAction::description() dispatches
 * on the case the action holds.
 */
#include "coordination/supervision/coordinator_note.h"

#include <QJsonArray>

namespace Supervision {

namespace {

struct KindName
{
    CoordinatorNoteKind kind;
    const char *raw;
};

// Both lookups and allCoordinatorNoteKinds() read this table, so a new kind needs a row here.
// Without one rawValue() returns an empty string, the payload's "kind" is empty and the kind
// cannot be parsed back. The rows follow the enum's order, which the list of kinds exposes.
constexpr KindName noteKindNames[] = {
    {CoordinatorNoteKind::OfflineHold, "offline_hold"},
    {CoordinatorNoteKind::ReplyTimeout, "reply_timeout"},
    {CoordinatorNoteKind::PermissionPending, "permission_pending"},
    {CoordinatorNoteKind::Waking, "waking"},
    {CoordinatorNoteKind::TaskEscalation, "task_escalation"},
    {CoordinatorNoteKind::SessionRestore, "session_restore"},
    {CoordinatorNoteKind::WorkStopped, "work_stopped"},
    {CoordinatorNoteKind::RelayPaused, "relay_paused"},
    {CoordinatorNoteKind::ContextRecycle, "context_recycle"},
    {CoordinatorNoteKind::RepeatLoop, "repeat_loop"},
    {CoordinatorNoteKind::StillWorking, "still_working"},
    {CoordinatorNoteKind::BoardIdle, "board_idle"},
    {CoordinatorNoteKind::BoardRule, "board_rule"},
    {CoordinatorNoteKind::CoordinatorHandover, "coordinator_handover"},
    {CoordinatorNoteKind::SuccessionAsk, "succession_ask"},
    {CoordinatorNoteKind::ScopeMismatch, "scope_mismatch"},
    {CoordinatorNoteKind::Checkin, "checkin"},
    {CoordinatorNoteKind::ResumeAsk, "resume_ask"},
    {CoordinatorNoteKind::KickoffAsk, "kickoff_ask"},
    {CoordinatorNoteKind::Diagnostic, "diagnostic"},
    {CoordinatorNoteKind::BudgetExhausted, "budget_exhausted"},
};

void addUnlessEmpty(QList<std::pair<QString, QString>> &payload, const char *key,
                    const std::optional<QString> &value)
{
    // An empty text is treated like an absent one, so no member with an empty value is added from
    // here.
    if (value && !value->isEmpty())
        payload.append({QString::fromLatin1(key), *value});
}

QString optionalText(const std::optional<QString> &value)
{
    // The quotes tell a value apart from its absence: the text none prints as "none" in quotes, a
    // missing value as the bare word.
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("none");
}

} // namespace

const QList<CoordinatorNoteKind> &allCoordinatorNoteKinds()
{
    // Built on first use and kept for the life of the process, so the returned reference stays
    // valid.
    static const QList<CoordinatorNoteKind> kinds = [] {
        QList<CoordinatorNoteKind> list;
        for (const KindName &entry : noteKindNames)
            list << entry.kind;
        return list;
    }();
    return kinds;
}

QString rawValue(CoordinatorNoteKind kind)
{
    for (const KindName &entry : noteKindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

std::optional<CoordinatorNoteKind> coordinatorNoteKind(const QString &raw)
{
    for (const KindName &entry : noteKindNames) {
        // An exact comparison: "Waking", or "waking" with a space after it, gives no kind.
        if (raw == QLatin1String(entry.raw))
            return entry.kind;
    }
    return std::nullopt;
}

QJsonObject GateQuestion::decisionRequestPayload() const
{
    QJsonArray optionObjects;
    for (const DecisionOption &option : options) {
        QJsonObject object {{QStringLiteral("id"), option.id},
                            {QStringLiteral("label"), option.label}};
        // Tests presence only, so an empty detail is still sent, unlike in the note's payload.
        if (option.detail)
            object.insert(QStringLiteral("detail"), *option.detail);
        optionObjects.append(object);
    }
    return {{QStringLiteral("id"), QStringLiteral("perm:") + permId.trimmed()},
            {QStringLiteral("agent_id"), askerId},
            {QStringLiteral("to"), QStringLiteral("human")},
            {QStringLiteral("needs"), QStringLiteral("permission")},
            {QStringLiteral("question"), question},
            {QStringLiteral("options"), optionObjects}};
}

QList<std::pair<QString, QString>> CoordinatorNote::payload() const
{
    QList<std::pair<QString, QString>> members {
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("target_agent_id"), targetAgentId},
        {QStringLiteral("coordinator_agent_id"), coordinatorAgentId},
    };
    addUnlessEmpty(members, "detail", detail);
    addUnlessEmpty(members, "source_event_id", sourceEventId);
    // The optional is tested, not the number, so an attempt of 0 is sent as "0".
    if (attempt)
        members.append({QStringLiteral("attempt"), QString::number(*attempt)});
    if (ladderCap)
        members.append({QStringLiteral("ladder_cap"), QString::number(*ladderCap)});
    addUnlessEmpty(members, "recovery", recovery);
    return members;
}

QJsonObject CoordinatorNote::gatedPayload() const
{
    QJsonObject object;
    // QJsonObject keeps its members sorted by key, so the order of payload() is lost here. None of
    // those keys is "decision_request", so the insert below replaces nothing.
    for (const auto &[key, value] : payload())
        object.insert(key, value);
    if (gateQuestion)
        object.insert(QStringLiteral("decision_request"), gateQuestion->decisionRequestPayload());
    return object;
}

QString CoordinatorAction::description() const
{
    // std::visit needs an overload for each case, so a case added to the variant does not compile
    // until it is described here.
    struct Describe
    {
        QString operator()(const Note &c) const
        {
            const CoordinatorNote &n = c.note;
            // Passing all the values to one arg() call fills the places in a single pass, so a
            // "%1" inside the note's text is not replaced. Mentions, attempt, ladder cap, recovery
            // and gate question are not shown, so different notes can print alike.
            return QStringLiteral("note(%1, onBehalfOf \"%2\", scope \"%3\", target \"%4\", "
                                  "coordinator \"%5\", detail %6, source %7: \"%8\")")
                .arg(rawValue(n.kind), n.onBehalfOf, n.scope, n.targetAgentId, n.coordinatorAgentId,
                     optionalText(n.detail), optionalText(n.sourceEventId), n.text);
        }
        QString operator()(const ArcNeedsYou &c) const
        {
            return QStringLiteral("arcNeedsYou(%1)").arg(c.sourceEventId);
        }
        QString operator()(const Nudge &c) const
        {
            // `about` is not printed, so two nudges that compare unequal can have the same
            // description.
            return QStringLiteral("nudge(%1, scope \"%2\": \"%3\")")
                .arg(c.coordinator, c.scope, c.text);
        }
        QString operator()(const Wake &c) const
        {
            return QStringLiteral("wake(%1, scope %2)").arg(c.agentId, optionalText(c.scope));
        }
        QString operator()(const PublishNudge &c) const
        {
            return QStringLiteral("publishNudge(%1, scope \"%2\": \"%3\")")
                .arg(c.agent, c.scope, c.text);
        }
        QString operator()(const ReestimateNudge &c) const
        {
            return QStringLiteral("reestimateNudge(%1, scope \"%2\": \"%3\")")
                .arg(c.agent, c.scope, c.text);
        }
        QString operator()(const ClaimNudge &c) const
        {
            return QStringLiteral("claimNudge(%1, scope \"%2\": \"%3\")")
                .arg(c.agent, c.scope, c.text);
        }
        QString operator()(const HandToCoordinator &c) const
        {
            return QStringLiteral("handToCoordinator(%1, scope \"%2\", source %3: \"%4\")")
                .arg(c.coordinator, c.scope, c.sourceEventId, c.text);
        }
    };
    return std::visit(Describe {}, m_case);
}

} // namespace Supervision
