#pragma once

#include "discussion/discussion_agent.h"
#include "participant_work_line.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class APIClient;
class DefectCorpus;
class ParticipantsSidebarModel;
class QFrame;
class QMenu;
class ShimmerClock;
class TWDialogCenter;
struct ParticipantMenuItem;

// What the roster's views are given besides their model: the kit's shared pieces and the
// shared instances the agent card reads.
struct ParticipantsViewServices
{
    ShimmerClock &shimmer;
    TWDialogCenter &dialogs;
    HelpLinks *help = nullptr;
    APIClient *api = nullptr;
    DefectCorpus *defects = nullptr;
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

// A label that opens the agent's stat card beside it when clicked (it sets, not toggles).
class AvatarCardButton final : public QAbstractButton
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> onViewTerminal;
        std::function<void()> onWake;
        std::function<void()> onShutdown;
    };

    AvatarCardButton(DiscussionAgent agent, Actions actions, const ParticipantsSidebarModel &model,
                     const ParticipantsViewServices &services, QWidget *label,
                     std::optional<QString> workspaceId, QWidget *parent = nullptr);
    ~AvatarCardButton() override;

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
};

// One agent in full: avatar with its mark and aura, name, state or work line, caption and
// conflict, the trailing spinner, attention button and controls menu, and the context menu.
class ParticipantRow final : public QWidget
{
    Q_OBJECT
public:
    ParticipantRow(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                   const ParticipantsViewServices &services, QWidget *parent = nullptr);

    const DiscussionAgent &agent() const { return m_agent; }
    // The context menu's items, as the row offers them.
    QMenu *buildContextMenu(QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    DiscussionAgent m_agent;
    ParticipantsSidebarModel &m_model;
    const ParticipantsViewServices &m_services;
};

// A folded offline agent: a 22-point face opening the same card, with a short menu.
class ParticipantFace final : public QWidget
{
    Q_OBJECT
public:
    ParticipantFace(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                    const ParticipantsViewServices &services, QWidget *parent = nullptr);

    QMenu *buildContextMenu(QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    DiscussionAgent m_agent;
    ParticipantsSidebarModel &m_model;
    const ParticipantsViewServices &m_services;
};

// A menu of the roster's items; each chosen item goes back through the model.
void fillParticipantMenu(QMenu &menu, const QList<ParticipantMenuItem> &items,
                         const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                         const ParticipantsViewServices &services);
