#include "hook_run.h"

#include <QJsonArray>
#include <QJsonDocument>

using HookAnswers::Verdict;

HookRun::HookRun(CloudCalls &cloud, Options options, Answer answer, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud)
    , m_options(std::move(options))
    , m_answer(std::move(answer))
{
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &HookRun::poll);
}

void HookRun::start(const QByteArray &input)
{
    const QJsonObject tool = QJsonDocument::fromJson(input).object();
    m_event = HookAnswers::eventOf(tool, m_options.hookWord);
    if (m_options.hookWord != QLatin1String("permission-hook")) {
        m_answered = true;
        m_answer(HookAnswers::nothingToAdd());
        return;
    }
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
    m_waited.start();
    m_cloud.send("POST", QStringLiteral("/permission-requests"), {}, body,
                 [this](const CloudCalls::Reply &reply) {
                     m_requestId = reply.data.toObject().value(QLatin1String("id")).toString();
                     if (!reply.error.isEmpty() || m_requestId.isEmpty()) {
                         finish(Verdict::Ask);
                         return;
                     }
                     m_pollTimer.start(m_options.pollEvery);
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
                     if (m_waited.elapsed() >= m_options.waitLimit.count()) {
                         finish(Verdict::Ask);
                         return;
                     }
                     m_pollTimer.start(m_options.pollEvery);
                 });
}

void HookRun::finish(Verdict verdict, const QString &reason)
{
    if (std::exchange(m_answered, true))
        return;
    m_pollTimer.stop();
    m_answer(HookAnswers::permission(m_event, verdict, reason));
}
