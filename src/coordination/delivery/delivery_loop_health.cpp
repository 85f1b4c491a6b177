/*
 * Keeps the times of a polling loop's last pass under one mutex and turns a snapshot of them into
 * a verdict. The note methods write the shared status; a reader takes a copy with current() and
 * hands it to the static verdict(), which needs no lock. Reading a status back from JSON is
 * strict, so one malformed member rejects the whole of it.
 */
#include "delivery_loop_health.h"

#include "tallowin_kit/json_reading.h"

#include <QJsonValue>
#include <QMutexLocker>

namespace {

// Indexed by the numeric value of Verdict, so the order must stay that of the enum;
// verdictFromName casts the index back.
constexpr const char *verdictNames[] = {"idle", "running", "hung", "stalled", "healthy"};

QString isoText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

QJsonObject DeliveryLoopHealth::Status::toJson() const
{
    QJsonObject object {{QStringLiteral("abandonedTicks"), double(abandonedTicks)}};
    if (tickStartedAt)
        object.insert(QStringLiteral("tickStartedAt"), isoText(*tickStartedAt));
    if (tickFinishedAt)
        object.insert(QStringLiteral("tickFinishedAt"), isoText(*tickFinishedAt));
    return object;
}

std::optional<DeliveryLoopHealth::Status>
DeliveryLoopHealth::Status::fromJson(const QJsonObject &object)
{
    // A whole number a 64-bit integer holds; 1e300 or 2^63 is no count.
    const std::optional<qint64> abandoned
        = TallowinKit::StrictObject::integerOf(object.value(QStringLiteral("abandonedTicks")));
    if (!abandoned)
        return std::nullopt;
    Status status;
    status.abandonedTicks = *abandoned;
    for (auto [key, field] : {std::pair {"tickStartedAt", &status.tickStartedAt},
                              std::pair {"tickFinishedAt", &status.tickFinishedAt}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only an absent key leaves the time unset. A JSON null is not undefined, so it fails the
        // string test below and rejects the status.
        if (value.isUndefined())
            continue;
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!value.isString() || !time.isValid())
            return std::nullopt;
        *field = time;
    }
    return status;
}

DeliveryLoopHealth::Status DeliveryLoopHealth::current() const
{
    QMutexLocker locker(&m_lock);
    return m_status;
}

void DeliveryLoopHealth::noteTickStarted(const QDateTime &at)
{
    QMutexLocker locker(&m_lock);
    m_status.tickStartedAt = at;
}

void DeliveryLoopHealth::noteTickFinished(const QDateTime &at)
{
    QMutexLocker locker(&m_lock);
    m_status.tickFinishedAt = at;
}

void DeliveryLoopHealth::noteTickAbandoned()
{
    QMutexLocker locker(&m_lock);
    ++m_status.abandonedTicks;
}

DeliveryLoopHealth::Verdict DeliveryLoopHealth::verdict(const Status &status, const QDateTime &now)
{
    if (!status.tickStartedAt)
        return Verdict::Idle;
    // Start 12:00:10 with finish 12:00:05 means a newer pass is in flight; equal times count as
    // finished.
    const bool inFlight = !status.tickFinishedAt || *status.tickStartedAt > *status.tickFinishedAt;
    const double age = double(status.tickStartedAt->msecsTo(now)) / 1000.0;
    if (inFlight)
        return age > 60 ? Verdict::Hung : Verdict::Running;
    // The age runs from the start of the last pass, not its end: one begun 95 s ago is stalled
    // even if it finished 5 s ago.
    return age > 90 ? Verdict::Stalled : Verdict::Healthy;
}

QString DeliveryLoopHealth::verdictName(Verdict verdict)
{
    return QString::fromLatin1(verdictNames[int(verdict)]);
}

std::optional<DeliveryLoopHealth::Verdict> DeliveryLoopHealth::verdictFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(verdictNames)); ++i) {
        if (name == QLatin1String(verdictNames[i]))
            return Verdict(i);
    }
    return std::nullopt;
}
