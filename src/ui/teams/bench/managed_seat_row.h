#pragma once

#include "discussion/discussion_agent.h"

#include <QWidget>

class AgentAvatar;
class QPushButton;
class TWText;

// The workspace's managed coordinator on a team's bench, with "Make lead". Built once;
// `setSeat` follows roster refreshes.
class ManagedSeatRow final : public QWidget
{
    Q_OBJECT
public:
    ManagedSeatRow(const QString &teamId, const DiscussionAgent &seat, QWidget *parent = nullptr);

    void setSeat(const DiscussionAgent &seat);
    QPushButton *makeLeadButton() const { return m_makeLead; }

Q_SIGNALS:
    void makeLeadRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    AgentAvatar *m_avatar;
    TWText *m_name;
    QPushButton *m_makeLead;
};
