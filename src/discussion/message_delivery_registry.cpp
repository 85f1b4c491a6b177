/*
 * Keeps two in-memory maps, the furthest receipt per message and the first landing time per
 * message and agent, and passes progress on to the reply arcs. Receipts change only through
 * mark(): markReceived() stamps the clock's time and goes through markLanded(), which calls mark()
 * first. Waiting, stopped and failed turns leave both maps alone and go straight to the reply
 * arcs, the latter two also raising a signal.
 */
#include "message_delivery_registry.h"

#include "reply_arc_registry.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

namespace {

QString landingKey(const QString &messageId, const QString &agentId)
{
    // The separator keeps pairs apart that would otherwise join to the same text, such as "a" with
    // "bc" and "ab" with "c". Agent ids that canonicalise alike share one landing.
    return messageId + QChar(0x0001) + canonicalAgentID(agentId);
}

} // namespace

MessageDeliveryRegistry::MessageDeliveryRegistry(ReplyArcRegistry &replyArcs,
                                                 const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_replyArcs(replyArcs)
    , m_clock(clock)
{ }

void MessageDeliveryRegistry::mark(const QString &messageId, Receipt receipt)
{
    const auto known = m_receipts.constFind(messageId);
    // Receipt values rise with progress, so a late Sent (1) after Received (2) returns here, with
    // no signal and no promotion.
    if (known != m_receipts.cend() && *known >= receipt)
        return;
    m_receipts.insert(messageId, receipt);
    // Checked after the insert, so the entry that passes the limit is cleared with the rest.
    if (m_receipts.size() > maximumEntries)
        m_receipts.clear();
    Q_EMIT changed();
    m_replyArcs.promote(messageId,
                        receipt == Receipt::Sent ? ReplyArcStage::delivering()
                                                 : ReplyArcStage::delivered());
}

std::optional<MessageDeliveryRegistry::Receipt>
MessageDeliveryRegistry::receipt(const QString &messageId) const
{
    const auto known = m_receipts.constFind(messageId);
    if (known == m_receipts.cend())
        return std::nullopt;
    return *known;
}

void MessageDeliveryRegistry::markLanded(const QString &messageId, const QString &agentId,
                                         const QDateTime &at)
{
    mark(messageId, Receipt::Received);
    // The receipt above counts even without an agent; only the landing time needs one for its key.
    if (agentId.isEmpty())
        return;
    const QString key = landingKey(messageId, agentId);
    if (!m_landings.contains(key))
        m_landings.insert(key, at);
    if (m_landings.size() > maximumEntries)
        m_landings.clear();
}

std::optional<QDateTime> MessageDeliveryRegistry::landing(const QString &messageId,
                                                          const QString &agentId) const
{
    const auto known = m_landings.constFind(landingKey(messageId, agentId));
    if (known == m_landings.cend())
        return std::nullopt;
    return *known;
}

void MessageDeliveryRegistry::markReceived(const QString &id, const QString &agentId)
{
    markLanded(id, agentId, m_clock.now());
}

void MessageDeliveryRegistry::markWaitingForTurn(const QString &id, const QString &agentId)
{
    m_replyArcs.promote(id, ReplyArcStage::waitingForTurn(canonicalAgentID(agentId)));
}

void MessageDeliveryRegistry::markStopped(const QString &id, const QString &agentId, bool reached)
{
    m_replyArcs.markStopped(id, agentId, reached);
    Q_EMIT stopped(id, agentId, reached);
}

void MessageDeliveryRegistry::markTurnFailed(const QString &id, const QString &agentId,
                                             const QString &error)
{
    m_replyArcs.markTurnFailed(id, agentId, error);
    Q_EMIT turnFailed(id, agentId);
}
