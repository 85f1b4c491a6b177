#pragma once

#include "agents/ports/delivery_receipts.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>

class ReplyArcRegistry;

namespace TallowinKit {
class Clock;
}

// How far each sent message got on its way to the agents: queued for them (sent) or landed at
// one (received), and when it first landed at each agent. Receipts move forward only; each map
// is emptied whole past 5000 entries. Memory only, main thread; the composition root owns the
// one instance, which every terminal runtime reports to.
class MessageDeliveryRegistry final
    : public QObject
    , public DeliveryReceipts
{
    Q_OBJECT

public:
    enum class Receipt { Sent = 1, Received = 2 };
    static constexpr qsizetype maximumEntries = 5000;

    MessageDeliveryRegistry(ReplyArcRegistry &replyArcs, const TallowinKit::Clock &clock,
                            QObject *parent = nullptr);

    // Records a forward step; a step already reached changes and announces nothing.
    void mark(const QString &messageId, Receipt receipt);
    std::optional<Receipt> receipt(const QString &messageId) const;
    // Marks the message received and keeps the first time it landed at the agent.
    void markLanded(const QString &messageId, const QString &agentId, const QDateTime &at);
    std::optional<QDateTime> landing(const QString &messageId, const QString &agentId) const;

    // A terminal runtime handed the message to its agent: landed now.
    void markReceived(const QString &id, const QString &agentId) override;
    // The message's reply arc waits with it for the agent's turn to end.
    void markWaitingForTurn(const QString &id, const QString &agentId) override;
    // Settles the message's reply arc: the stop caught it.
    void markStopped(const QString &id, const QString &agentId, bool reached) override;
    // Settles the message's reply arc: its turn failed.
    void markTurnFailed(const QString &id, const QString &agentId, const QString &error) override;

Q_SIGNALS:
    // A receipt moved (landing times alone are not announced).
    void changed();
    // The person's stop caught the message at the agent (in its turn when `reached`).
    void stopped(const QString &messageId, const QString &agentId, bool reached);
    // The agent's turn for the message ended in its coding tool's error.
    void turnFailed(const QString &messageId, const QString &agentId);

private:
    ReplyArcRegistry &m_replyArcs;
    const TallowinKit::Clock &m_clock;
    QHash<QString, Receipt> m_receipts;
    QHash<QString, QDateTime> m_landings;
};
