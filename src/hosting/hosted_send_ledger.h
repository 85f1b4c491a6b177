#pragma once

#include "discussion/ports/human_send_ledger.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

// One message the person sent from this application: when, in which scope, mentioning whom
// (lower-cased).
struct HumanSend
{
    QDateTime at;
    std::optional<QString> scopeId;
    QSet<QString> mentions;
    bool operator==(const HumanSend &) const = default;
};

// The person's recent sends, which an agent's publish request must answer to be published
// without asking. At most 500 are kept (the earliest goes first). Every operation holds the one
// lock for its whole run, so a `take` that finds an entry is the only one that finds it. Any
// thread.
class HostedSendLedger final : public HumanSendLedger
{
public:
    static constexpr int capacity = 500;

    void record(const QString &eventId, const std::optional<QString> &scopeId,
                const QStringList &mentions, const QDateTime &at) override;
    std::optional<HumanSend> lookup(const QString &eventId) const;
    // Removes the entry and gives it back; none when there was none.
    std::optional<HumanSend> take(const QString &eventId);
    void clear();

private:
    mutable QMutex m_lock;
    QHash<QString, HumanSend> m_sent;
};
