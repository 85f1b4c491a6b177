#pragma once

#include "discussion/conversation_message.h"
#include "discussion/discussion_agent.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class AgentAvatar;
class PresenceDot;
class QPushButton;
class QStackedWidget;
class PersonaReading;
class TWText;

// Who a direct message is with: the counterpart's name as stored, else the roster's name for
// the scope's agent, else "Direct Message"; online only when the counterpart's status is exactly
// "online".
struct DirectMessageHeaderInfo
{
    std::optional<QString> agentId;
    QString name;
    std::optional<QString> colorHex;
    AgentPresence presence;

    bool operator==(const DirectMessageHeaderInfo &) const = default;

    static DirectMessageHeaderInfo of(const std::optional<DiscussionAgent> &counterpart,
                                      const std::optional<QString> &rosterName);
};

// The line a direct message's feed begins with: the agent's avatar with its presence dot, its
// name, and "· Online", "· Waking…", "· Active 5m ago" or "· Offline" (the screen reads the
// presence by the agent's one state).
class DirectMessageHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DirectMessageHeader(const PersonaReading *recipes, QWidget *parent = nullptr);

    void setInfo(const DirectMessageHeaderInfo &info, const QDateTime &now);
    const DirectMessageHeaderInfo &info() const { return m_info; }
    TWText *nameText() const { return m_name; }
    TWText *presenceText() const { return m_presence; }
    AgentAvatar *avatar() const { return m_avatar; }
    PresenceDot *presenceDot() const { return m_dot; }

private:
    const PersonaReading *m_recipes;
    DirectMessageHeaderInfo m_info;
    QWidget *m_avatarBox;
    AgentAvatar *m_avatar = nullptr;
    PresenceDot *m_dot = nullptr;
    TWText *m_name;
    TWText *m_presence;
    std::optional<QString> m_drawnKey;
};

// "Load older messages" at the top of a feed while older messages exist (its title the
// screen's, "Search older messages" while a filter narrows the feed), a loader while they come.
class LoadOlderRow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Load older messages");

    explicit LoadOlderRow(std::function<void()> onLoad, QWidget *parent = nullptr);

    void setLoading(bool loading);
    void setTitle(const QString &text);
    bool loading() const;
    QPushButton *button() const { return m_button; }

private:
    QStackedWidget *m_stack;
    QPushButton *m_button;
};
