#pragma once

#include "foundation/hook.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A room's detail as the hand-off reads it: its name, objective and linked cards.
struct HandoffRoomDetail
{
    struct Task
    {
        QString status;
        std::optional<QString> agentID;
        bool operator==(const Task &) const = default;
    };
    struct Link
    {
        QString title;
        std::optional<Task> task;
        bool operator==(const Link &) const = default;
    };
    std::optional<QString> name;
    QString objective;
    QList<Link> links;
    bool operator==(const HandoffRoomDetail &) const = default;
};

// A scope's dispatch-state fact as the hand-off reads it: the open asks already rendered as
// briefing lines, and the workflow steps.
struct HandoffDispatchState
{
    struct Steps
    {
        QString name; // already on one line
        int run = 0;
        int step = 0;
        int count = 0;
        bool operator==(const Steps &) const = default;
    };
    QStringList outstandingLines;
    std::optional<Steps> steps;
    bool operator==(const HandoffDispatchState &) const = default;
};

// What a fresh CLI session is told of the work its agent was doing.
struct ContextHandoffInputs
{
    std::optional<QString> objective;
    QStringList recentMessages;
    QStringList openCards;
    std::optional<QString> coordinatorScopeName;
    std::optional<QString> trackRecordLine;
    QStringList priorCommitments;
    std::optional<QString> priorSteps;
    std::optional<QString> priorHandoffNote;

    bool operator==(const ContextHandoffInputs &) const = default;

    static const QString recycleLead;
    static const QString resumeLead;
    static QString coordinatorLine(const QString &scope);

    // The recap: the lead and the sections that have content, at most `budget` characters
    // (or the lead's own length when longer).
    QString prompt(const QString &lead, qsizetype budget) const;
};

namespace ContextHandoff {

// The hand-off prompt's budget, in characters.
inline constexpr qsizetype budget = 1800;
// The fact scope of the workspace (no room).
inline const QString generalScope = QStringLiteral("__general__");

// The text on one line (pieces joined by single spaces), cut to `limit` characters with "…".
QString clipLine(const QString &text, qsizetype limit);
// "Steps \"<name>\": run <run>, step <min(step, count)> of <count>."
QString stepsLine(const HandoffDispatchState::Steps &steps);
// The agent's open cards of the room: "<title> — <status>", or the title alone.
QStringList openCards(const HandoffRoomDetail &detail, const QString &agentId);

} // namespace ContextHandoff

// Where the hand-off reads what lives above the terminal host. The composition root fills it;
// a read it leaves out finds nothing, but the track record has no default: it must be given.
struct ContextHandoffSources
{
    // The seat map's entries in its own order: key (recipe id, U+001F, room id) -> agent id.
    Hook<QList<QPair<QString, QString>>()> seats {[] { return QList<QPair<QString, QString>>(); }};
    // The agent that coordinates the room instead of the default.
    Hook<std::optional<QString>(const QString &roomId)> roomCoordinator {
        [](const QString &) { return std::optional<QString>(); }};
    // The workspace's coordinator.
    Hook<std::optional<QString>()> workspaceCoordinator {[] { return std::optional<QString>(); }};
    Hook<QCoro::Task<std::optional<HandoffRoomDetail>>(QString workspaceId, QString roomId)>
        roomDetail {[](QString, QString) -> QCoro::Task<std::optional<HandoffRoomDetail>> {
            co_return std::nullopt;
        }};
    // One workspace fact's value as text; none when it is missing or the read failed.
    Hook<QCoro::Task<std::optional<QString>>(QString workspaceId, QString key)> fact {
        [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    // The dispatch-state fact's value decoded; none when it does not decode.
    Hook<std::optional<HandoffDispatchState>(const QString &value, const QDateTime &now)>
        dispatchState {[](const QString &, const QDateTime &) {
            return std::optional<HandoffDispatchState>();
        }};
    // The coordinator's own hand-off note of a fact value (one line, at most 600 characters).
    Hook<std::optional<QString>(const QString &value)> handoffNote {
        [](const QString &) { return std::optional<QString>(); }};
    // The person declined to resume interrupted work at this launch, or the scope's board is
    // held: the commitments are left out.
    Hook<bool(const std::optional<QString> &scope)> commitmentsWithheld {
        [](const std::optional<QString> &) { return false; }};
    // The workspace's track-record line (coordinators only).
    Required<QCoro::Task<std::optional<QString>>(QString workspaceId)> trackRecordLine;
};
