/*
 * Answers one hook run through a single callback. start replies at once to whatever needs no
 * decision and otherwise posts a permission request; poll and pollAfter then alternate until the
 * request is decided, a call fails or the time is up. Permission answers go through finish, where
 * m_answered makes sure only the first one is given.
 */
#include "hook_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

using HookAnswers::Verdict;

HookRun::HookRun(CloudCalls &cloud, TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                 Options options, Answer answer, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_options(std::move(options))
    , m_answer(std::move(answer))
{ }

QCoro::Task<> HookRun::pollAfter(std::chrono::milliseconds delay)
{
    QPointer<HookRun> self(this);
    co_await m_sleeper.sleep(delay);
    // The run may have been destroyed or answered during the sleep; either way the polling ends
    // here.
    if (self && !self->m_answered)
        self->poll();
}

void HookRun::start(const QByteArray &input)
{
    // Input that is not a JSON object reads as an empty one. A permission hook then still asks,
    // under the event PreToolUse and with the action "Allow a tool".
    const QJsonObject tool = QJsonDocument::fromJson(input).object();
    m_event = HookAnswers::eventOf(tool, m_options.hookWord);
    if (m_options.hookWord != QLatin1String("permission-hook")) {
        // Set by hand because this answer has no verdict and so does not pass through finish.
        m_answered = true;
        m_answer(HookAnswers::nothingToAdd());
        return;
    }
    // Comes before the approval mode and the settings, so the probe gets its answer even when
    // either would hand the question back.
    if (m_options.gateProbe) {
        finish(Verdict::Allow);
        return;
    }
    if (m_options.approvalMode == QLatin1String("off")
        || !m_cloud.settings().missingVariable().isEmpty()) {
        finish(Verdict::Ask);
        return;
    }
    const HookAnswers::Ask ask = HookAnswers::permissionAsk(tool);
    QJsonObject body {{QStringLiteral("action"), ask.action},
                      {QStringLiteral("detail"), ask.detail}};
    if (!m_cloud.settings().agentId.isEmpty())
        body.insert(QStringLiteral("agent_id"), m_cloud.settings().agentId);
    if (const QString room = m_cloud.settings().room(); !room.isEmpty())
        body.insert(QStringLiteral("subject_object_id"), room);
    // Taken before the post, so the time the post itself takes counts against waitLimit.
    m_askedAt = m_clock.monotonicNow();
    m_cloud.send("POST", QStringLiteral("/permission-requests"), {}, body,
                 [this](const CloudCalls::Reply &reply) {
                     m_requestId = reply.data.toObject().value(QLatin1String("id")).toString();
                     // Without an id the request could never be found among the polled rows, so a
                     // success lacking one is treated like a failure.
                     if (!reply.error.isEmpty() || m_requestId.isEmpty()) {
                         finish(Verdict::Ask);
                         return;
                     }
                     pollAfter(m_options.pollEvery);
                 });
}

void HookRun::poll()
{
    m_cloud.send("GET", QStringLiteral("/permission-requests"), {}, std::nullopt,
                 [this](const CloudCalls::Reply &reply) {
                     if (!reply.error.isEmpty()) {
                         finish(Verdict::Ask);
                         return;
                     }
                     // The reply lists requests, and ours is picked out by id. A row that is still
                     // pending, or no matching row at all, falls through to the time check.
                     for (const QJsonValue &row : reply.data.toArray()) {
                         const QJsonObject request = row.toObject();
                         if (request.value(QLatin1String("id")).toString() != m_requestId)
                             continue;
                         if (const auto verdict = HookAnswers::verdictOf(request)) {
                             const QString reason
                                 = request.value(QLatin1String("reason")).toString();
                             finish(*verdict,
                                    *verdict == Verdict::Deny && reason.isEmpty()
                                        ? QStringLiteral("Denied in Tallowin.")
                                        : reason);
                             return;
                         }
                     }
                     // Tested after the rows, so a decision seen in the last poll still counts.
                     // With the defaults, a poll still pending at 589.9 s sleeps another 0.5 s,
                     // and the one after it ends the wait just past 590 s.
                     if (m_clock.monotonicNow() - m_askedAt >= m_options.waitLimit) {
                         finish(Verdict::Ask);
                         return;
                     }
                     pollAfter(m_options.pollEvery);
                 });
}

void HookRun::finish(Verdict verdict, const QString &reason)
{
    // The exchange tests and sets the flag in one step, before the callback runs, so a second
    // verdict is dropped even if it comes from within that callback.
    if (std::exchange(m_answered, true))
        return;
    m_answer(HookAnswers::permission(m_event, verdict, reason));
}
