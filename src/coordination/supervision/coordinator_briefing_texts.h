#pragma once

#include "coordination/delivery/coordinator_prompt_texts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderRegistry;
class SeatReading;
struct DiscussionAgent;

// The sentences that brief a coordinator on its team and its open asks. Pure: they read only
// their arguments, the personas the recipe store seats and the time passed in.
namespace CoordinatorBriefing {

// An agent's persona line: its trimmed name, the seated persona's role (else its own roles),
// strength and tagline, its runtime label and reasoning effort.
CastMember castMember(const DiscussionAgent &agent, const SeatReading &recipes,
                      const ProviderRegistry &providers);
// One bit per filled field: role 16, strength 8, tagline 4, model 2, effort 1.
int castRichness(const CastMember &member);
// The online teammates without the briefed agent, one per lowercased name (the richer entry,
// the earlier on a tie), sorted by lowercased name.
QList<CastMember> teamCast(const QList<DiscussionAgent> &roster, const QString &excludedAgentId,
                           const SeatReading &recipes, const ProviderRegistry &providers);
// "<name> — online, roles: a/b [model · effort]"; none for a blank name.
std::optional<QString> rosterLine(const DiscussionAgent &agent, const SeatReading &recipes,
                                  const ProviderRegistry &providers);
QStringList rosterLines(const QList<DiscussionAgent> &roster, const SeatReading &recipes,
                        const ProviderRegistry &providers);
// " Your team is \"<name>\"."; none for a blank name.
std::optional<QString> teamIntro(const std::optional<QString> &teamName);
QString teamSnapshot(const QStringList &lines, const std::optional<QDateTime> &readAt,
                     const QDateTime &now);
// "due now", "due in <n>m" or "overdue <n>m", minutes rounded half away from zero.
QString dueText(const QDateTime &estimate, const QDateTime &now);
// The one-line summary of a coordinator note's text (a JSON object's "note", a quoted string, or
// the text itself), at most 600 characters; none when empty.
std::optional<QString> noteSummary(const QString &text);

} // namespace CoordinatorBriefing
