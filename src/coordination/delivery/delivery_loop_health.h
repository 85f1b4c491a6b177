#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <optional>

// When the delivery poll loop last began and ended a pass, and how many passes its watchdog
// abandoned; one record per process, owned by the composition root and read from any thread.
class DeliveryLoopHealth final
{
public:
    struct Status
    {
        std::optional<QDateTime> tickStartedAt;
        std::optional<QDateTime> tickFinishedAt; // also set when the watchdog abandoned the pass
        qint64 abandonedTicks = 0;

        bool operator==(const Status &) const = default;
        // Absent times leave their key out; "abandonedTicks" is always written.
        QJsonObject toJson() const;
        // "abandonedTicks" is required, the times optional (ISO 8601 text).
        static std::optional<Status> fromJson(const QJsonObject &object);
    };

    enum class Verdict { Idle, Running, Hung, Stalled, Healthy };

    Status current() const;
    void noteTickStarted(const QDateTime &at);
    void noteTickFinished(const QDateTime &at);
    void noteTickAbandoned();

    // Idle before any pass; a pass in flight is hung past 60 s, else running; otherwise the loop
    // is stalled when no pass began within 90 s, else healthy.
    static Verdict verdict(const Status &status, const QDateTime &now);
    static QString verdictName(Verdict verdict);
    static std::optional<Verdict> verdictFromName(const QString &name);

private:
    mutable QMutex m_lock;
    Status m_status;
};
