/*
 * Decides how a message row behaves: where a clicked link goes, whether a bubble is drawn, which
 * marks and lines it shows and what a bug report about it carries. Those answers come from free
 * functions that work on their arguments and keep no state. The copy feedback is the stateful
 * part: a copy starts a coroutine that steps two flags down over time, and the next copy or
 * destruction cancels it.
 */
#include "message_row_model.h"

#include "discussion/object_links.h"
#include "tallowin_kit/clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

MessageLinkRoute routeMessageLink(const QUrl &url, bool canOpenObjects)
{
    // An object link that can't be opened here is not refused at once; it falls through and is
    // routed by its scheme.
    if (const auto id = DiscussionObjectLinks::objectID(url); id && canOpenObjects)
        return {MessageLinkRoute::Kind::OpenObject, *id};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tallowin"))
        return {MessageLinkRoute::Kind::ProgramLink, {}};
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        return {MessageLinkRoute::Kind::Browser, {}};
    // The default route is Refused, so an empty scheme or one not named above opens nothing.
    return {};
}

bool drawsAsBubble(const DiscussionMessage &message)
{
    return message.role != DiscussionRole::System && message.body.has_value();
}

bool isPageSend(const DiscussionMessage &message)
{
    return message.role == DiscussionRole::Human && message.pageSend.has_value();
}

bool showsLinkedLine(const DiscussionMessage &message, const std::optional<QString> &feedScopeId)
{
    const std::optional<QString> &subject = message.subjectObjectId;
    if (!subject)
        return false;
    if (subject->startsWith(QLatin1String("disc_")) || subject->startsWith(QLatin1String("dm_")))
        return false;
    // With no feed scope the two sides differ, so the line shows for a subject that passed the
    // checks above.
    return subject != feedScopeId;
}

std::optional<DeliveryMark> deliveryMark(std::optional<MessageDeliveryRegistry::Receipt> receipt)
{
    if (!receipt)
        return std::nullopt;
    if (*receipt == MessageDeliveryRegistry::Receipt::Received)
        return DeliveryMark {QStringLiteral("checkmark.circle.fill"),
                             QStringLiteral("Delivered to the agent"), true};
    return DeliveryMark {QStringLiteral("checkmark.circle"), QStringLiteral("Queued for the agent"),
                         false};
}

BugReportSubject messageReportSubject(const DiscussionMessage &message)
{
    BugReportSubject subject;
    subject.kind = BugReportSubject::Kind::Message;
    subject.id = message.id;
    subject.agentId = message.agentID;
    switch (message.role) {
    case DiscussionRole::Human:
        subject.voice = BugReportSubject::Voice::Human;
        break;
    case DiscussionRole::Agent:
        subject.voice = BugReportSubject::Voice::Agent;
        break;
    case DiscussionRole::System:
        subject.voice = BugReportSubject::Voice::System;
        break;
    }
    const QString source
        = message.body && !message.body->isEmpty() ? *message.body : message.typeLabel;
    subject.excerpt = BugReportSubject::makeExcerpt(source);
    subject.text = BugReportSubject::makeText(source);
    return subject;
}

CopyFeedback::CopyFeedback(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

CopyFeedback::~CopyFeedback()
{
    if (m_task)
        m_task->cancel();
}

void CopyFeedback::set(bool didCopy, bool copyFlash)
{
    // A second copy while both flags are still set emits no signal, though its timing does start
    // over.
    if (m_didCopy == didCopy && m_copyFlash == copyFlash)
        return;
    m_didCopy = didCopy;
    m_copyFlash = copyFlash;
    Q_EMIT changed();
}

void CopyFeedback::copy(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    set(true, true);
    if (m_task)
        m_task->cancel();
    // Each run gets its own token, so cancelling the older run can't stop the new one, and the
    // older one can't clear flags the new copy has set.
    auto task = TallowinKit::Cancellation::create();
    m_task = task;
    // The values are passed as parameters because those live in the coroutine frame; captures
    // would be gone with the temporary lambda after the first suspension. The sleeper is held by
    // reference and must outlive the wait.
    [](QPointer<CopyFeedback> self, TallowinKit::Sleeper &sleeper,
       TallowinKit::CancellationToken task) -> QCoro::Task<> {
        co_await sleeper.sleep(TallowinKit::Milliseconds(flashHoldMs), task);
        if (!self || task->isCancelled())
            co_return;
        self->set(true, false);
        co_await sleeper.sleep(TallowinKit::Milliseconds(copiedMs), task);
        if (!self || task->isCancelled())
            co_return;
        self->set(false, false);
    }(this, m_sleeper, task);
}
