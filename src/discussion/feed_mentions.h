#pragma once

#include "discussion_agent.h"
#include "sender_attribution.h"

#include "tallowin_kit/json_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The mention rules the conversation feed shares with the discussion list and thread panels.

// The text elements of the payload's "mentions" array, in order; empty for anything else.
QStringList mentionIDs(const std::optional<TallowinKit::JSONValue> &payload);

// The body with "@<id>" of each mention replaced by "@<name>" (the roster agent's display name
// by client id, else the name from `names`), outside backtick code spans and only where neither
// side touches a name character; longer ids first.
QString mentionDisplayText(const QString &body, const QStringList &mentions,
                           const AgentsByClientID &agentsByClientID,
                           const QHash<QString, QString> &names);
// One piece outside code: "@" + id (any letter case, not inside a word) becomes "@" + name.
QString replacingMentionIDs(const QString &piece,
                            const QList<std::pair<QString, QString>> &replacements);

// The trimmed candidate when it may be mentioned as the conversation's coordinator: with no
// agents at all; else when an agent has that agent_id, is not remote, and is online or of an
// agent CLI or server-hosted kind.
std::optional<QString> coordinatorMention(const std::optional<QString> &candidate,
                                          const QList<DiscussionAgent> &agents);

// The agents a conversation can mention: the roster plus agent senders of the events that the
// roster lacks ("inferred_" + key), one per display name, in display-name order.
QList<DiscussionAgent> buildMentionableAgents(const QList<DiscussionAgent> &agents,
                                              const QList<TallowinKit::CoordinationEvent> &events,
                                              const std::optional<QString> &currentUserId);
// Of two agents with one display name, whether `newcomer` is kept over `kept`: online, then an
// agent CLI kind, then a roster row, then a valid avatar colour.
bool mentionablePreference(const DiscussionAgent &newcomer, const DiscussionAgent &kept);
// By display name in the user's locale, letter case ignored; equal names keep their order.
void sortAgentsByDisplayName(QList<DiscussionAgent> &agents);
