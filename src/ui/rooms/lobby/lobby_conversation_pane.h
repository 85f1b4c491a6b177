#pragma once

#include <QWidget>

class DashboardRouter;
class QHBoxLayout;

// The lobby: "Lobby" and "Messages with no room" over the workspace's conversation, which
// narrows to 760 px, centred, while the room focus is on.
class LobbyConversationPane final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int focusedWidth = 760;

    // Takes the conversation screen of the workspace scope.
    LobbyConversationPane(DashboardRouter &router, QWidget *conversation,
                          QWidget *parent = nullptr);

    QWidget *conversation() const { return m_conversation; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followFocus();

    DashboardRouter &m_router;
    QWidget *m_conversation;
    QHBoxLayout *m_centre;
};
