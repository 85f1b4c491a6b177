/*
 * Moves one dispatch through its delivery phases and converts the resulting trace records to and
 * from one-line JSON. A lifecycle starts at Queued in open; apply then passes a reported phase to
 * advance, which alone decides whether the move counts, and stamps the times that depend on it.
 * record copies the current state into a trace record, so it has to be called after the move it
 * describes. The structs are plain values without locking; whoever stores them must keep access to
 * one thread at a time.
 */
#include "dispatch_lifecycle.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Milliseconds are dropped: 10:00:00.750 is written as 10:00:00Z, so a record read back can differ
// from the one written.
QString traceTime(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

bool isOpenPhase(DispatchPhase phase)
{
    return !isTerminalPhase(phase);
}

} // namespace

QByteArray DispatchLifecycleRecord::toJson() const
{
    QJsonObject object {{QStringLiteral("dispatchId"), dispatchId},
                        {QStringLiteral("phase"), dispatchPhaseName(phase)},
                        {QStringLiteral("transport"), dispatchTransportName(transport)},
                        {QStringLiteral("agentId"), agentId},
                        {QStringLiteral("at"), traceTime(at)},
                        {QStringLiteral("attempt"), attempt}};
    if (scope)
        object.insert(QStringLiteral("scope"), *scope);
    if (elapsedMsSinceQueued)
        object.insert(QStringLiteral("elapsedMsSinceQueued"), *elapsedMsSinceQueued);
    if (elapsedMsSinceArmed)
        object.insert(QStringLiteral("elapsedMsSinceArmed"), *elapsedMsSinceArmed);
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    // Qt's writer never escapes "/".
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DispatchLifecycleRecord> DispatchLifecycleRecord::fromJson(const QByteArray &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Gives none for a missing key as well as for a value of another type.
    const auto text = [&object](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    };
    const auto integer = [&object](const char *key) -> std::optional<qint64> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // JSON numbers arrive as doubles. 3 and 3.0 survive the round trip through qint64; 2.5
        // comes back as 2 and is refused.
        if (number != static_cast<double>(static_cast<qint64>(number)))
            return std::nullopt;
        return static_cast<qint64>(number);
    };
    const auto dispatchId = text("dispatchId");
    const auto phaseText = text("phase");
    const auto transportText = text("transport");
    const auto agentId = text("agentId");
    const auto atText = text("at");
    const auto attempt = integer("attempt");
    if (!dispatchId || !phaseText || !transportText || !agentId || !atText || !attempt)
        return std::nullopt;
    const auto phase = dispatchPhaseNamed(*phaseText);
    const auto transport = dispatchTransportNamed(*transportText);
    const QDateTime at = QDateTime::fromString(*atText, Qt::ISODate);
    // An unknown phase or transport name refuses the whole line, as an unreadable time does.
    if (!phase || !transport || !at.isValid())
        return std::nullopt;
    DispatchLifecycleRecord record;
    record.dispatchId = *dispatchId;
    record.phase = *phase;
    record.transport = *transport;
    record.agentId = *agentId;
    record.at = at.toUTC();
    record.attempt = static_cast<int>(*attempt);
    // The optional keys must have their type when present.
    if (object.contains(QLatin1String("scope")) && !(record.scope = text("scope")))
        return std::nullopt;
    // The assignment inside the test fills the field. A "detail" of null refuses the line, while a
    // line without the key leaves the field empty.
    if (object.contains(QLatin1String("detail")) && !(record.detail = text("detail")))
        return std::nullopt;
    if (object.contains(QLatin1String("elapsedMsSinceQueued"))
        && !(record.elapsedMsSinceQueued = integer("elapsedMsSinceQueued")))
        return std::nullopt;
    if (object.contains(QLatin1String("elapsedMsSinceArmed"))
        && !(record.elapsedMsSinceArmed = integer("elapsedMsSinceArmed")))
        return std::nullopt;
    return record;
}

// createdAt and armedAt start out equal, and attempt stays 0 until a transition brings a higher
// one.
DispatchLifecycle DispatchLifecycle::open(const QString &dispatchId, DispatchTransport transport,
                                          const QString &agentId,
                                          const std::optional<QString> &scope, const QDateTime &at)
{
    DispatchLifecycle lifecycle;
    lifecycle.dispatchId = dispatchId;
    lifecycle.transport = transport;
    lifecycle.agentId = agentId;
    lifecycle.scope = scope;
    lifecycle.createdAt = at;
    lifecycle.armedAt = at;
    return lifecycle;
}

DispatchLifecycle::Outcome DispatchLifecycle::advance(DispatchPhase to, int newAttempt)
{
    // The same phase with a newer attempt is no duplicate, yet it is rejected further down,
    // because no phase can be entered from itself.
    if (to == phase && attempt >= newAttempt)
        return Outcome::Duplicate;
    if (isTerminalPhase(phase)) {
        // From Failed at attempt 1, Queued with attempt 2 is applied, while Queued with attempt 1
        // is rejected as a stale report.
        const bool rearm = isFailurePhase(phase)
            && (to == DispatchPhase::Queued || to == DispatchPhase::DeliveredToTransport)
            && newAttempt > attempt;
        if (!rearm)
            return Outcome::Rejected;
        phase = to;
        attempt = newAttempt;
        // The new attempt is still unconfirmed; a kept stamp would stop apply from recording its
        // first confirmation.
        confirmedAt.reset();
        return Outcome::Applied;
    }
    bool allowed = false;
    switch (to) {
    case DispatchPhase::TimedOut:
    case DispatchPhase::Failed:
    case DispatchPhase::Coalesced:
    case DispatchPhase::Responded:
    case DispatchPhase::Suppressed:
        allowed = true;
        break;
    case DispatchPhase::DeliveredToTransport:
        allowed = phase == DispatchPhase::Queued;
        break;
    case DispatchPhase::InputVerified:
    case DispatchPhase::SubmittedUnverified:
        allowed = phase == DispatchPhase::Queued || phase == DispatchPhase::DeliveredToTransport;
        break;
    case DispatchPhase::Queued:
        allowed = false;
        break;
    }
    if (!allowed || !isOpenPhase(phase))
        return Outcome::Rejected;
    phase = to;
    // A late report of attempt 1 can still move the phase while attempt 2 is current, but it never
    // lowers the number.
    attempt = std::max(attempt, newAttempt);
    return Outcome::Applied;
}

DispatchLifecycle::Outcome DispatchLifecycle::apply(DispatchPhase to, const QDateTime &at,
                                                    int newAttempt)
{
    // Both flags must be read before advance, which overwrites phase.
    const bool wasFailure = isFailurePhase(phase);
    const bool wasQueued = phase == DispatchPhase::Queued;
    const Outcome outcome = advance(to, newAttempt);
    if (outcome != Outcome::Applied)
        return outcome;
    // Queued at 10:00:00 and handed over at 10:00:40 gives an armedAt of 10:00:40. A move from
    // Queued straight to a terminal phase leaves armedAt alone.
    if (wasFailure || (wasQueued && isOpenPhase(phase) && phase != DispatchPhase::Queued))
        armedAt = at;
    if (confirmsDelivery(phase) && !confirmedAt)
        confirmedAt = at;
    return outcome;
}

// With the other transports a queued dispatch does run against the timeout, counted from armedAt.
bool DispatchLifecycle::waitsInPaneQueue() const
{
    return phase == DispatchPhase::Queued
        && (transport == DispatchTransport::Terminal || transport == DispatchTransport::Ollama);
}

DispatchLifecycleRecord DispatchLifecycle::record(const QDateTime &at,
                                                  const std::optional<QString> &detail) const
{
    DispatchLifecycleRecord record;
    record.dispatchId = dispatchId;
    record.phase = phase;
    record.transport = transport;
    record.agentId = agentId;
    record.scope = scope;
    record.at = at;
    // Created 10:00:00, armed 10:00:40 and recorded 10:01:00 gives 60000 and 20000. A time before
    // a stamp, as after the clock was set back, gives 0.
    record.elapsedMsSinceQueued = std::max<qint64>(0, createdAt.msecsTo(at));
    record.elapsedMsSinceArmed = std::max<qint64>(0, armedAt.msecsTo(at));
    record.attempt = attempt;
    record.detail = detail;
    return record;
}
