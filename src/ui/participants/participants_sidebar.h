#pragma once

#include "participant_row.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ParticipantsSidebarModel;
class QScrollArea;
class QVBoxLayout;
class TWDialogRequester;

// The participants roster beside a conversation: loading skeleton, or the room team's note, the
// header (team switcher, power control or LIVE badge, online tally; sort, LIVE, bulk menu) and
// the agents in their groups. It redraws whenever its model says the stores changed, polls the
// board while shown, and asks the shut-down and weak-lead questions through the kit's dialogs.
class ParticipantsSidebar final : public QWidget
{
    Q_OBJECT
public:
    ParticipantsSidebar(std::unique_ptr<ParticipantsSidebarModel> model,
                        ParticipantsViewServices services, bool showsChrome = true,
                        QWidget *parent = nullptr);
    ~ParticipantsSidebar() override;

    ParticipantsSidebarModel &model() { return *m_model; }
    const ParticipantsViewServices &services() const { return m_services; }
    // Rebuilds now (the model's changes arrive coalesced).
    void rebuild();
    bool headerHovered() const { return m_headerHovered; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void syncDialogs();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildTeamRow(QWidget *parent);
    QWidget *buildToolsRow(QWidget *parent);
    QWidget *buildAdoptionNote(QWidget *parent);
    QWidget *buildList(QWidget *parent);
    QWidget *buildPowerControl(QWidget *parent);
    QWidget *buildBulkMenu(QWidget *parent);
    QWidget *buildTally(QWidget *parent);
    QWidget *buildSwitcher(QWidget *parent);
    void addGroups(QVBoxLayout *layout, const QList<DiscussionAgent> &agents, QWidget *parent);

    std::unique_ptr<ParticipantsSidebarModel> m_model;
    ParticipantsViewServices m_services;
    bool m_showsChrome;
    bool m_rebuildPending = false;
    bool m_headerHovered = false;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_sortButton;
    QPointer<QScrollArea> m_scroll;
    TWDialogRequester *m_coordinatorDialog;
    TWDialogRequester *m_shutdownDialog;
};

// A LIVE badge: the online dot and "LIVE" in the online green.
QWidget *participantsLiveBadge(QWidget *parent);
