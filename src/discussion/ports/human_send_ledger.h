#pragma once

#include <QDateTime>
#include <QStringList>

#include <optional>

// The person's recent sends, which the publishing engine matches agents' publish requests
// against. The publishing engine implements it; the default remembers nothing.
class HumanSendLedger
{
public:
    virtual ~HumanSendLedger() = default;
    // One accepted send: its event, scope and mentions (kept lower-cased).
    virtual void record(const QString &eventId, const std::optional<QString> &scopeId,
                        const QStringList &mentions, const QDateTime &at)
    {
        Q_UNUSED(eventId)
        Q_UNUSED(scopeId)
        Q_UNUSED(mentions)
        Q_UNUSED(at)
    }
};
