#pragma once

#include "participant_row.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class FlowLayout;
class ParticipantsSidebarModel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class AttentionCueTarget;
class TWDialogRequester;

// The participants roster beside a conversation: loading skeleton, or the room team's note, the
// header (team switcher, power control or LIVE badge, online tally; sort, LIVE, bulk menu) and
// the agents in their groups. Built once in parts; whenever its model says the stores changed,
// `refresh` sets each part and keeps every agent's row (made only for an agent newly listed),
// so focus, the scroll position and an open agent card stay. It polls the board while shown,
// and asks the shut-down and weak-lead questions through the kit's dialogs.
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
    // Sets every part from the model now (the model's changes arrive coalesced).
    void refresh();
    bool headerHovered() const { return m_headerHovered; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One group of the list: its heading with the offline toggle, its rows, its faces. The rows
    // are the list's own children, so one moving to another group keeps its focus and card.
    struct Section
    {
        QVBoxLayout *column = nullptr;
        QWidget *heading = nullptr;
        TWText *title = nullptr;
        QPushButton *toggle = nullptr;
        QVBoxLayout *rows = nullptr;
        QWidget *faces = nullptr;
        FlowLayout *flow = nullptr;
    };

    void scheduleRefresh();
    void syncDialogs();
    QWidget *buildAdoptionNote();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildTeamRow(QWidget *parent);
    void placeTeamRow();
    QWidget *buildToolsRow(QWidget *parent);
    QWidget *buildList(QWidget *parent);
    Section buildSection();
    void refreshSkeleton();
    void refreshAdoption();
    void refreshTeamRow();
    void refreshPower();
    void refreshTally();
    void refreshToolsRow();
    void refreshList();
    void refreshGroups(const QList<DiscussionAgent> &agents);
    void fillSwitcherMenu();
    void fillPowerMenu();
    void fillBulkMenu();

    std::unique_ptr<ParticipantsSidebarModel> m_model;
    ParticipantsViewServices m_services;
    bool m_showsChrome;
    bool m_refreshPending = false;
    bool m_headerHovered = false;
    QVBoxLayout *m_layout;
    TWDialogRequester *m_coordinatorDialog;
    TWDialogRequester *m_shutdownDialog;
    // The skeleton, made again only when its row count changes.
    QPointer<ParticipantsSkeleton> m_skeleton;
    int m_skeletonRows = 0;
    QWidget *m_adoption = nullptr;
    TWText *m_adoptionText = nullptr;
    QPushButton *m_adoptionUndo = nullptr;
    std::optional<QString> m_adoptionPrevious;
    QWidget *m_roster = nullptr;
    QWidget *m_teamRow = nullptr;
    QHBoxLayout *m_teamLine = nullptr;
    QHBoxLayout *m_tallyLine = nullptr;
    QToolButton *m_switcher = nullptr;
    QString m_switcherName;
    QToolButton *m_power = nullptr;
    AttentionCueTarget *m_powerCue = nullptr;
    QWidget *m_tally = nullptr;
    QWidget *m_tallyDots = nullptr;
    TWText *m_tallyText = nullptr;
    int m_tallyTotal = -1;
    QWidget *m_teamLive = nullptr;
    QToolButton *m_sortButton = nullptr;
    QWidget *m_toolsLive = nullptr;
    QToolButton *m_bulk = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listBody = nullptr;
    TWText *m_listNote = nullptr;
    TWText *m_inRoom = nullptr;
    // By group, in the order the groups are listed.
    std::array<Section, 4> m_sections;
    QHash<QString, ParticipantRow *> m_rows;
    QHash<QString, ParticipantFace *> m_faces;
};

// A LIVE badge: the online dot and "LIVE" in the online green.
QWidget *participantsLiveBadge(QWidget *parent);
