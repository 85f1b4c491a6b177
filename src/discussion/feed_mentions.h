#pragma once

#include "discussion_agent.h"
#include "sender_attribution.h"

#include "tallowin_kit/json_value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The mention rules the conversation feed shares with the delivery service, the composer, the
// discussion list and the thread panels. Lengths count user-perceived characters; names compare
// case-folded. A mention may start at an "@" inside a word and a name may run on into more
// letters: "@Bobcat" names Bob when nobody is called Bobcat.

// The agent_ids the text mentions, in first-mention order, once each: at every "@" the longest
// display name or agent_id that follows wins; names of equal length go by `mentionTieOrder`
// with `preferred` (canonical ids, may be empty).
QStringList resolveMentions(const QString &text, const QList<DiscussionAgent> &agents,
                            const QSet<QString> &preferred = {});
// The same, with "all" at the end when the text holds "@all" as a whole mention and no entry
// is "all" already.
QStringList resolveMentionsWithAll(const QString &text, const QList<DiscussionAgent> &agents,
                                   const QSet<QString> &preferred = {});
// Whether "@" + name occurs followed by the end or by a character that is no name character.
bool containsMention(const QString &name, const QString &text);
// The partial name typed after the text's last "@" (which starts the text or follows white
// space), when only name characters follow it; may be empty.
std::optional<QString> activeMentionQuery(const QString &text);
// The text with the partial mention completed to "@" + display name + " ", or that appended.
QString completingMention(const QString &text, const DiscussionAgent &agent);
// The agents a picker offers for a partial name: one per mention key, then one per display
// name, online first, then by display name.
QList<DiscussionAgent> mentionPickerAgents(const QString &query,
                                           const QList<DiscussionAgent> &agents);
// The text without the mentions of `removed`, other agents' mentions spelt as the roster spells
// them, a blank pair left behind made one, and the ends trimmed of spaces and tabs.
QString removingMentions(const DiscussionAgent &removed, const QString &text,
                         const QList<DiscussionAgent> &agents);
// Trimmed, lower-cased, "-agent", "-mcp", "-code" or "-cli" dropped, then canonical; "all" and
// "human" as they are.
QString mentionKey(const QString &nameOrId);
// Of two agents a name could mean: one with a kind, then a preferred one, then an online one,
// then the later last_seen_at (as text), then the smaller agent_id.
bool mentionTieOrder(const DiscussionAgent &a, const DiscussionAgent &b,
                     const QSet<QString> &preferred);
// Online first, then by display name in the person's locale, letter case ignored.
bool mentionPickerOrder(const DiscussionAgent &a, const DiscussionAgent &b);
// The trimmed name when the first agent displayed under it is local and online, of an agent
// CLI kind or hosted by the workspace.
std::optional<QString> reachableAgentName(const std::optional<QString> &name,
                                          const QList<DiscussionAgent> &agents);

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
