#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "participant_work_line.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class AgentAvatar;
class AgentStatCard;
class APIClient;
class DefectCorpus;
class AttentionCueTarget;
class ParticipantsSidebarModel;
class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;
class ShimmerClock;
class ParticipantStatusDot;
class TWDialogCenter;
class TWLoader;
class TWText;
class WorkingAura;
struct ParticipantMenuItem;

// What the roster's views are given besides their model: the kit's shared pieces and the
// shared instances the agent card reads.
struct ParticipantsViewServices
{
    ShimmerClock &shimmer;
    TWDialogCenter &dialogs;
    HelpLinks &help;
    APIClient &api;
    DefectCorpus &defects;
};

// The row container of the roster and its skeleton: a leading view beside a column of lines,
// at least 34 high, content centred.
class ParticipantRowLayout final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumHeight = 34;
    ParticipantRowLayout(QWidget *leading, const QList<QWidget *> &content,
                         QWidget *parent = nullptr);
};

// Placeholder rows while the roster loads: one accessibility element with the label.
class ParticipantsSkeleton final : public QWidget
{
    Q_OBJECT
public:
    ParticipantsSkeleton(ShimmerClock &shimmer, int rows, const QString &label,
                         QWidget *parent = nullptr);
    static int rowCount(int rows) { return rows >= 2 ? rows : 1; }
    static qreal phase(int index, int count);
    static int nameWidth(int index);
    static int statusWidth(int index);
};

// A label that opens the agent's stat card beside it when clicked (it sets, not toggles). The
// card it opens follows the agent the button is given.
class AvatarCardButton final : public QAbstractButton
{
    Q_OBJECT
public:
    // Each action is called with the agent as the button has it then.
    struct Actions
    {
        Required<void(const DiscussionAgent &)> onViewTerminal;
        Required<void(const DiscussionAgent &)> onWake;
        Required<void(const DiscussionAgent &)> onShutdown;
    };

    AvatarCardButton(DiscussionAgent agent, Actions actions, const ParticipantsSidebarModel &model,
                     const ParticipantsViewServices &services, QWidget *label,
                     std::optional<QString> workspaceId, QWidget *parent = nullptr);
    ~AvatarCardButton() override;

    // The agent as the roster has it now; an open card shows it.
    void setAgent(const DiscussionAgent &agent);
    bool showsCard() const { return m_popup != nullptr; }
    QWidget *cardPopup() const { return m_popup; }
    void setShowCard(bool show);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiscussionAgent m_agent;
    Actions m_actions;
    const ParticipantsSidebarModel &m_model;
    const ParticipantsViewServices &m_services;
    std::optional<QString> m_workspaceId;
    QWidget *m_label;
    QPointer<QWidget> m_popup;
    QPointer<AgentStatCard> m_card;
};

// One agent in full: avatar with its mark and aura, name, state or work line, caption and
// conflict, the trailing spinner, attention button and controls menu, and the context menu.
// Built once per agent; `setAgent` sets every part from the agent and the model as they stand.
class ParticipantRow final : public QWidget
{
    Q_OBJECT
public:
    ParticipantRow(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                   const ParticipantsViewServices &services, QWidget *parent = nullptr);

    const DiscussionAgent &agent() const { return m_agent; }
    void setAgent(const DiscussionAgent &agent);
    AvatarCardButton *cardButton() const { return m_card; }
    // The context menu's items, as the row offers them.
    QMenu *buildContextMenu(QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *buildLeading();
    QList<QWidget *> buildLines();
    void buildTrailing(QHBoxLayout *layout);
    void refresh();
    void refreshLeading(const AgentRowState::Inputs &inputs);
    void refreshLines(const AgentRowState::Inputs &inputs, const QString &label);
    void refreshTrailing(const AgentRowState::Inputs &inputs);

    DiscussionAgent m_agent;
    ParticipantsSidebarModel &m_model;
    const ParticipantsViewServices &m_services;
    QWidget *m_leading = nullptr;
    AgentAvatar *m_avatar = nullptr;
    WorkingAura *m_aura = nullptr;
    QWidget *m_bubble = nullptr;
    ParticipantStatusDot *m_dot = nullptr;
    TWText *m_name = nullptr;
    QWidget *m_lines = nullptr;
    ParticipantWorkLine *m_workLine = nullptr;
    TWText *m_state = nullptr;
    TWText *m_workCaption = nullptr;
    QWidget *m_seatHint = nullptr;
    QWidget *m_checkIn = nullptr;
    TWText *m_checkInText = nullptr;
    TWText *m_host = nullptr;
    TWText *m_conflict = nullptr;
    TWText *m_ended = nullptr;
    AvatarCardButton *m_card = nullptr;
    TWLoader *m_spinner = nullptr;
    QToolButton *m_attend = nullptr;
    QToolButton *m_controls = nullptr;
    AttentionCueTarget *m_controlsCue = nullptr;
};

// A folded offline agent: a 22-point face opening the same card, with a short menu.
class ParticipantFace final : public QWidget
{
    Q_OBJECT
public:
    ParticipantFace(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                    const ParticipantsViewServices &services, QWidget *parent = nullptr);

    const DiscussionAgent &agent() const { return m_agent; }
    void setAgent(const DiscussionAgent &agent);
    QMenu *buildContextMenu(QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    DiscussionAgent m_agent;
    ParticipantsSidebarModel &m_model;
    const ParticipantsViewServices &m_services;
    AgentAvatar *m_avatar;
    AvatarCardButton *m_button;
};

// A menu of the roster's items; each chosen item goes back through the model.
void fillParticipantMenu(QMenu &menu, const QList<ParticipantMenuItem> &items,
                         const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                         const ParticipantsViewServices &services);
