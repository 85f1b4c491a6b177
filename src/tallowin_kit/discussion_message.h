#pragma once

#include "artifact_ref.h"
#include "coordinator_note.h"
#include "duration.h"
#include "wire_records.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

namespace TallowinKit {

enum class DiscussionRole { Human, Agent, System };

QString rawValue(DiscussionRole role);
std::optional<DiscussionRole> discussionRoleFromRawValue(const QString &raw);

struct AgentPresence
{
    bool isOnline = false;
    std::optional<QDateTime> lastSeenAt;

    friend bool operator==(const AgentPresence &, const AgentPresence &) = default;
};

// Who sent an event, under which name and role, what its text is, which object it points at.
namespace DiscussionAttribution {

inline const QString consultReplyType = QStringLiteral("consult.reply");
inline const QString coordinatorNoteType = QStringLiteral("coordinator.note");

// Roster agents by the canonical key of their agent_id, the preferred row per key.
struct AgentIndex
{
    QHash<QString, AgentDTO> byKey;

    explicit AgentIndex(const QList<AgentDTO> &agents = {});
    const AgentDTO *agent(const QString &key) const;
    bool isEmpty() const { return byKey.isEmpty(); }
};

struct Sender
{
    QString displayName;
    DiscussionRole role;
    bool isKnownSender;

    friend bool operator==(const Sender &, const Sender &) = default;
};

QString canonicalKey(const QString &key);
std::optional<QString> senderFromType(const CoordinationEvent &event);
QString senderKey(const CoordinationEvent &event);
bool isMessageType(const QString &type);
bool isManualHumanMessage(const QString &type, const QString &source);
QString displayName(const QString &key);
QString typeLabel(const QString &type);
std::optional<QString> bodyText(const CoordinationEvent &event);
bool needsPlaceholder(const CoordinationEvent &event, DiscussionRole role);
// The role is asked for only when the answer depends on it.
bool needsPlaceholder(const CoordinationEvent &event, const std::function<DiscussionRole()> &role);
std::optional<QString> body(const CoordinationEvent &event, DiscussionRole role);
std::pair<std::optional<QString>, std::optional<QString>>
linkedObject(const CoordinationEvent &event);
// Whether the newcomer should replace the holder for the same agent.
bool isPreferred(const AgentDTO &newcomer, const AgentDTO &holder);
std::optional<AgentDTO> bestAgent(const QList<AgentDTO> &agents,
                                  const std::function<bool(const AgentDTO &)> &accept);
Sender resolveSender(const CoordinationEvent &event, const AgentIndex &index,
                     const std::optional<QString> &currentUserID,
                     const QHash<QString, QString> &knownNames);
bool hasUnknownSender(const CoordinationEvent &event, const AgentIndex &index,
                      const std::optional<QString> &currentUserID,
                      const QHash<QString, QString> &knownNames);

} // namespace DiscussionAttribution

// One event as one row of a discussion.
struct DiscussionMessage
{
    QString id;
    qint64 seq = 0;
    QString displayName;
    DiscussionRole role = DiscussionRole::System;
    std::optional<QString> body;
    QString typeLabel;
    std::optional<QDateTime> createdAt;
    std::optional<QString> subjectObjectId;
    std::optional<QString> linkedObjectTitle;
    std::optional<AgentPresence> senderPresence;
    std::optional<QString> senderColorHex;
    QStringList mentions;
    QList<ArtifactRef> attachments;
    std::optional<QString> parentEventId;
    qint64 replyCount = 0;
    std::optional<QString> agentID;
    bool isOwn = false;
    CoordinatorNote::Card noteCard = CoordinatorNote::Card::Plain;

    // `now` dates a coordinator note whose created_at does not parse.
    DiscussionMessage(const CoordinationEvent &event,
                      const DiscussionAttribution::AgentIndex &index,
                      const std::optional<QString> &currentUserID,
                      const QHash<QString, QString> &knownNames,
                      const QDateTime &now = QDateTime::currentDateTimeUtc());
    DiscussionMessage(const CoordinationEvent &event, const QList<AgentDTO> &agents,
                      const std::optional<QString> &currentUserID,
                      const QHash<QString, QString> &knownNames,
                      const QDateTime &now = QDateTime::currentDateTimeUtc());

    friend bool operator==(const DiscussionMessage &, const DiscussionMessage &) = default;
};

namespace DiscussionGrouping {
inline constexpr Milliseconds window = std::chrono::seconds(300);
// Whether `next` continues the sender group of `previous`.
bool shouldGroup(const std::optional<DiscussionMessage> &previous, const DiscussionMessage &next);
} // namespace DiscussionGrouping

} // namespace TallowinKit
