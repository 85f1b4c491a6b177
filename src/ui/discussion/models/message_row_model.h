#pragma once

#include "discussion/conversation_message.h"
#include "discussion/message_delivery_registry.h"
#include "tallowin_kit/cancellation.h"
#include "ui/kit/report_bug_menu.h"

#include <QObject>
#include <QUrl>

#include <optional>

namespace TallowinKit {
class Sleeper;
}

// Where a link clicked in a message body goes. Bodies are agent-written: only object links,
// the program's own "tallowin:" links (its link entry checks them) and web or mail links are
// followed; any other scheme (files, launchers, custom handlers) is not opened.
struct MessageLinkRoute
{
    enum class Kind { OpenObject, ProgramLink, Browser, Refused };
    Kind kind = Kind::Refused;
    QString objectId; // OpenObject

    bool operator==(const MessageLinkRoute &) const = default;
};
MessageLinkRoute routeMessageLink(const QUrl &url, bool canOpenObjects);

// A row draws a chat bubble for a person or an agent with a body (even an empty one), a
// centred pill otherwise.
bool drawsAsBubble(const DiscussionMessage &message);
// A person's message sent from a hosted page.
bool isPageSend(const DiscussionMessage &message);
// Whether the "Linked" line shows: a subject that is not a discussion, a direct message or the
// feed's own scope.
bool showsLinkedLine(const DiscussionMessage &message, const std::optional<QString> &feedScopeId);

// The delivery mark of a message: its symbol and its tooltip (never shown as text).
struct DeliveryMark
{
    QString symbol;
    QString tooltip;
    bool received = false;
    bool operator==(const DeliveryMark &) const = default;
};
std::optional<DeliveryMark> deliveryMark(std::optional<MessageDeliveryRegistry::Receipt> receipt);

// What "Report this as a bug" files about a message: the body (else the type line) as excerpt
// and as text (trimmed, at most 2048 characters and "…[truncated]").
BugReportSubject messageReportSubject(const DiscussionMessage &message);

// The copy feedback of a row: "Copied" and the flash at once, the flash fading from 0.16 s
// (gone at 0.71 s), "Copied" until 1.40 s; a new copy restarts it. Waits on the injected
// sleeper. Main thread.
class CopyFeedback : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool didCopy READ didCopy NOTIFY changed)
    Q_PROPERTY(bool copyFlash READ copyFlash NOTIFY changed)

public:
    static constexpr int flashInMs = 120;
    static constexpr int flashHoldMs = 160;
    static constexpr int flashOutMs = 550;
    static constexpr int copiedMs = 1240; // after the flash starts to fade

    explicit CopyFeedback(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~CopyFeedback() override;

    // Puts the text on the clipboard and starts the feedback.
    void copy(const QString &text);
    bool didCopy() const { return m_didCopy; }
    bool copyFlash() const { return m_copyFlash; }

Q_SIGNALS:
    void changed();

private:
    void set(bool didCopy, bool copyFlash);

    TallowinKit::Sleeper &m_sleeper;
    TallowinKit::CancellationToken m_task;
    bool m_didCopy = false;
    bool m_copyFlash = false;
};
