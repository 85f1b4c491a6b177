#pragma once

#include "coordination/room_open_questions.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct DiscussionAgent;

// One online teammate as a coordinator sees it; an empty text stands for a missing value.
struct CastMember
{
    QString name;
    QString role;
    QString strength;
    QString tagline;
    QString model;
    QString effort;

    bool operator==(const CastMember &) const = default;
};

// A teammate that is not online and may be woken: its agent id and its trimmed display name.
struct OfflineTeammate
{
    QString agentId;
    QString name;

    bool operator==(const OfflineTeammate &) const = default;
};

// The text cut at every line feed, carriage return and tab, the empty pieces dropped, joined
// with single spaces and trimmed of spaces and tabs.
QString oneLineForm(const QString &text);
// The one-line form, cut to `limit` user-perceived characters followed by "…" when longer.
QString clippedOneLine(const QString &text, qsizetype limit);
// How old a read is: "read just now", "read 42s ago", "read 7m ago", or "age unknown — not
// fetched this session" without a read time.
QString freshnessText(const std::optional<QDateTime> &readAt, const QDateTime &now);

// The roles every room's team should hold: planning, ux-design and user-advocate.
const QStringList &requiredTeamRoles();

// What a room coordinator is told with every dispatch: what it coordinates, how to plan onto
// the board, who is on the team and who may be woken, and what the person is waiting on. One
// parenthesised block starting with two blanks.
struct CoordinatorPreambleInput
{
    QString discussionName;
    std::optional<QString> goal;
    QList<OfflineTeammate> offlineTeammates;
    QStringList missingRoles;
    std::optional<QString> plannerName;
    std::optional<QString> boardId; // the room's work package; none for a discussion
    bool boardIsEmpty = false;
    QList<CastMember> cast;
    std::optional<QString> teamName;
    std::optional<QString> pendingQuestion;
    std::optional<RoomOpenQuestions::Answered> answeredQuestion;
};
QString coordinatorPreamble(const CoordinatorPreambleInput &input);

QString teamRosterText(const QList<CastMember> &cast, const std::optional<QString> &teamName);
// "Kit (Reviewer: catches regressions — calm and exact) [gpt-5 · high]".
QString castMemberLine(const CastMember &member);
// The roster's agents that are not online, one per display name (letter case ignored), left
// out when an online agent has the same name.
QList<OfflineTeammate> offlineTeammates(const QList<DiscussionAgent> &roster);
QString offlineTeamText(const QList<OfflineTeammate> &offline);
QString answeredQuestionText(const RoomOpenQuestions::Answered &answered);
// The roster agents whose canonical id is in `memberIds` (canonical ids), in roster order; the
// whole roster for an empty set.
QList<DiscussionAgent> rosterOfTeam(const QList<DiscussionAgent> &roster,
                                    const QSet<QString> &memberIds);
bool isTeamMember(const QString &agentId, const QSet<QString> &memberIds);
