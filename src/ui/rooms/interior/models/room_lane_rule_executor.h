#pragma once

#include "foundation/hook.h"
#include "rooms/ports/room_rules_binding.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class HostNotePublisher;
class OpenRoom;
class RoomRulesContextReader;
class RoomRulesRunner;

// What the open room lends its lane rules: posting a note in the room's chat, handing a card to
// an agent, asking an agent, adding a follow-up card and moving a card. Each answers none when
// it was done, else the reason it was not, which the runner shows as could-not-run. The two
// agent posts are the board's too. Every call reads the room as it is then. Main thread.
class RoomLaneRuleExecutor final : public QObject
{
    Q_OBJECT
public:
    using Answer = QCoro::Task<std::optional<QString>>;

    struct Services
    {
        const RoomRulesContextReader &context;
        // The selected workspace's note publisher while its delivery runs; none otherwise.
        Required<HostNotePublisher *()> notes;
    };

    static inline const QString nothingToSay = QStringLiteral("the rule has nothing to say");
    static inline const QString noTitle = QStringLiteral("the rule has no title for the card");
    static inline const QString moveRefused = QStringLiteral("the board refused the move");
    static inline const QString deliveryNotRunning
        = QStringLiteral("the note was not posted: delivery is not running");

    RoomLaneRuleExecutor(OpenRoom &room, Services services, QObject *parent = nullptr);

    // Points the runner's five operations at this room.
    void install(RoomRulesRunner &runner);

    Answer postInChat(QString text);
    Answer dispatch(QString agentID, QString cardID, QString cardTitle);
    Answer ask(QString agentID, QString question);
    Answer createFollowUp(QString title);
    Answer move(QString cardID, QString fromLane, QString toLane);

    // The card's hand-off to the agent and a question to the agent, posted in the room's chat;
    // none once posted, else the failure's text.
    Answer postDispatchNotice(QString agentID, QString cardID, QString cardTitle);
    Answer postAgentAsk(QString agentID, QString question);

    // What the board's rules menu and popover take.
    RoomRulesBinding rulesBinding() const;

    // The child board's title when one is shown, else the room's.
    QString discussionName() const;

    // The texts and bodies of the posts, as the server receives them.
    static QString dispatchNoticeText(const QString &agentID, const QString &cardID,
                                      const QString &cardTitle);
    static QString askText(const QString &agentID, const QString &question);
    struct AgentMessage
    {
        QString text;
        QString agentID;
        QString scope;
        QString discussionName;
        QString roomID; // the ask's
        QString taskID; // the dispatch notice's
    };
    static QJsonObject agentMessageBody(const AgentMessage &message);
    static QJsonObject chatNotePayload();

private:
    Answer postAgentMessage(AgentMessage message);

    OpenRoom &m_room;
    Services m_services;
};
