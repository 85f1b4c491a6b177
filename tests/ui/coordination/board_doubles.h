/*
 * Answers the board's service calls from replies held in memory, so that a test decides what comes
 * back and when. Both listings used by the tests log their call, take a reply and sleep on the
 * manual clock if it has a delay. Task actions log a line and return the one shared action result.
 * QCoro tasks start running when called, so a call is in the log before its caller awaits it.
 */
#pragma once

#include "coordination/board/coordination_service.h"
#include "manual_clock.h"

#include <QStringList>

// A board whose replies a test scripts: each listing takes the next scripted reply (the last
// one repeats), after its delay on the manual clock. Every call is written to `log`.
class ScriptedBoard final : public CoordinationServicing
{
public:
    // The delay may be left out: a reply with none completes the listing within the call itself,
    // without suspending.
    template<typename T> struct Reply
    {
        T result;
        TallowinKit::Milliseconds delay {0};
    };

    explicit ScriptedBoard(TestSupport::ManualClock &clock)
        : m_clock(clock)
    { }

    // Must hold at least one reply whenever a listing runs, since the last one is read in place.
    // The default is a successful empty board.
    QList<Reply<TaskListResult>> taskReplies {{QList<CoordinationTask>()}};
    QList<Reply<APIResult<EventListResult>>> eventReplies {{EventListResult()}};
    // Starts as a failure, so an action succeeds only in a test that has set a result.
    TaskResult actionResult = APIError::server(QStringLiteral("x"), QStringLiteral("unset"));
    QStringList log;

    QCoro::Task<TaskListResult> listTasks(QString, int limit) override
    {
        log.append(QStringLiteral("tasks limit=%1").arg(limit));
        // The reply is taken before the sleep, so replies go out in the order of the calls, not of
        // their completion. With delays of 2s and 1s, the second call gets the second reply and
        // finishes first.
        const Reply<TaskListResult> reply = next(taskReplies);
        if (reply.delay.count() > 0)
            co_await m_clock.sleep(reply.delay);
        co_return reply.result;
    }
    // The filtered listing and the paged one answer with an error and write nothing to the log, so
    // they don't disturb the counts.
    QCoro::Task<TaskListResult> listTasks(QString, std::optional<TaskStatus>,
                                          std::optional<QString>, int) override
    {
        co_return APIError::server(QStringLiteral("x"), QStringLiteral("not scripted"));
    }
    QCoro::Task<APIResult<TaskPage>> listTaskPage(QString, std::optional<TaskStatus>,
                                                  std::optional<QString>, int) override
    {
        co_return APIError::server(QStringLiteral("x"), QStringLiteral("not scripted"));
    }
    QCoro::Task<APIResult<EventListResult>> listEvents(QString, std::optional<QString> topic,
                                                       std::optional<qint64> after,
                                                       int limit) override
    {
        // Absent values are written as a dash, so a first page without a topic reads "events
        // topic=- after=- limit=50". Tests compare the whole line, so its format is part of their
        // expectations.
        log.append(QStringLiteral("events topic=%1 after=%2 limit=%3")
                       .arg(topic.value_or(QStringLiteral("-")),
                            after ? QString::number(*after) : QStringLiteral("-"))
                       .arg(limit));
        const Reply<APIResult<EventListResult>> reply = next(eventReplies);
        if (reply.delay.count() > 0)
            co_await m_clock.sleep(reply.delay);
        co_return reply.result;
    }
    QCoro::Task<TaskResult> claimTask(QString, QString taskId, QString agentId,
                                      std::optional<qint64> lease) override
    {
        log.append(QStringLiteral("claim %1 %2 lease=%3")
                       .arg(taskId, agentId, lease ? QString::number(*lease) : "-"));
        const TaskResult reply = actionResult; // co_return moves from a non-const lvalue
        co_return reply;
    }
    // Forwards to the overload above and drops the flag, so either form leaves the same single log
    // line.
    QCoro::Task<TaskResult> claimTask(QString ws, QString taskId, QString agentId,
                                      std::optional<qint64> lease, bool) override
    {
        return claimTask(ws, taskId, agentId, lease);
    }
    // This and the actions below are plain functions, not coroutines: they format the line and
    // hand back the task that action started, as in "complete t1 console-native".
    QCoro::Task<TaskResult> completeTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("complete %1 %2").arg(taskId, agentId));
    }
    QCoro::Task<TaskResult> failTask(QString, QString taskId, QString agentId,
                                     QString error) override
    {
        return action(QStringLiteral("fail %1 %2 %3").arg(taskId, agentId, error));
    }
    QCoro::Task<TaskResult> heartbeatTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("heartbeat %1 %2").arg(taskId, agentId));
    }
    QCoro::Task<TaskResult> startTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("start %1 %2").arg(taskId, agentId));
    }
    QCoro::Task<TaskResult> blockTask(QString, QString taskId, QString agentId,
                                      QString reason) override
    {
        return action(QStringLiteral("block %1 %2 %3").arg(taskId, agentId, reason));
    }
    QCoro::Task<TaskResult> unblockTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("unblock %1 %2").arg(taskId, agentId));
    }
    QCoro::Task<TaskResult> releaseTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("release %1 %2").arg(taskId, agentId));
    }
    QCoro::Task<TaskResult> reopenTask(QString, QString taskId, QString agentId) override
    {
        return action(QStringLiteral("reopen %1 %2").arg(taskId, agentId));
    }

    // Counts the log lines that begin with the prefix: "tasks" finds each plain task listing
    // whatever its limit. The log keeps growing, so tests compare with an earlier count.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : log)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    // Removes replies from the front until one is left, then keeps returning a copy of that one.
    // With A and B scripted, the calls get A, B, B and so on.
    template<typename T> T next(QList<T> &replies)
    {
        return replies.size() > 1 ? replies.takeFirst() : replies.first();
    }
    // Takes the line by value so that the coroutine owns its text. Copying the result leaves it in
    // place for the next action.
    QCoro::Task<TaskResult> action(QString line)
    {
        log.append(line);
        const TaskResult reply = actionResult;
        co_return reply;
    }

    // Held by reference, so the clock must outlive the board and its sleeping listings.
    TestSupport::ManualClock &m_clock;
};
