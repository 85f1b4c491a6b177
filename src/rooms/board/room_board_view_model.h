#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/board/room_board_entrance.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/board/room_board_rules.h"
#include "rooms/ports/room_board_owner.h"
#include "rooms/ports/room_rules_binding.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

class BugReportRecording;
class InterruptedWork;

// The state and decisions of a room's board, without a window: its inputs from the room, the
// search and paging of its lanes, arrivals and their glow, the move gate (the lane table, the
// room's stop rules, then who takes a card moved into In Progress), the assign sheet, the delete
// request, the refusal shown for 8 s, adding a card, hover, and what each card row shows. The
// board acts only through its owner (`RoomBoardOwner`). Timers run on the injected sleeper. Main
// thread.
class RoomBoardViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 6;
    static constexpr TallowinKit::Milliseconds refusalDuration {8000};
    static constexpr TallowinKit::Milliseconds arrivalDuration {900};

    // What the board shows when a move, an add or a delete is refused; every refusal has a new id.
    struct Refusal
    {
        QString id;
        QString title;
        QString words;
        // The raw help surface of the panel's link ("board.illegalMove"), none without one.
        std::optional<QString> help;

        bool operator==(const Refusal &) const = default;
    };

    struct Collaborators
    {
        CardDispatchRegistry &dispatches;
        const InterruptedWork &interrupted;
        BugReportRecording &claims;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
    };

    // One lane's cards as shown: the page's cards, the page index as stored and the page count.
    struct LanePage
    {
        QList<RoomBoardTask> cards;
        int page = 0;
        int pageCount = 1;
    };

    // One tile of the assign sheet.
    struct AssigneeTile
    {
        DiscussionAgent agent;
        bool coordinator = false;
        bool online = false;
        QString roleLine; // "coordinator", the first role, the tool's name or "agent"
        QString runningLine; // "1 running", "<n> running", "free" or "offline"
        QString help; // "Assign to <name>" or "<name> is offline — assigning wakes them"
        QString accessibleLabel; // name, role line and running line

        bool operator==(const AssigneeTile &) const = default;
    };

    // What a card row shows, worked out afresh at every draw.
    struct CardFacts
    {
        std::optional<CardDispatchRegistry::Dispatched> dispatch;
        std::optional<QString> workingAgentID;
        std::optional<DiscussionAgent> agent; // the working agent in the roster
        bool selected = false;
        bool justCompleted = false;
        bool glowing = false;
        bool inProgressLane = false;
        bool handed = false; // assigned or sent, not yet claimed
        std::optional<QString> pickupName; // the coordinator picking someone
        std::optional<QString> soleAgentID; // its agent works only this In Progress card
        std::optional<QString> notPickedUp; // "Sent to <name> — not picked up", ...
        std::optional<QString> blockerReason; // on one line
        std::optional<QString> blockedSince; // "Blocked 5 minutes ago"
        QString accessibleLabel;
    };

    // The card's context menu: the lanes "Move to" offers, the source link, and whether defects
    // and deletion are offered.
    struct CardMenu
    {
        QList<std::pair<QString, QString>> moveTo; // (lane key, title); empty: no submenu
        std::optional<QUrl> sourceLink;
        bool fileDefect = false;
        bool deleteTask = false;
    };

    RoomBoardViewModel(Collaborators collaborators, QObject *parent = nullptr);
    ~RoomBoardViewModel() override;

    // Inputs from the room.
    // Who acts on the board's requests; the board offers only what it does.
    void setOwner(RoomBoardOwner &owner);
    RoomBoardOwner &owner() const { return *m_owner; }
    void setColumns(const QList<RoomBoardColumn> &columns);
    const QList<RoomBoardColumn> &columns() const { return m_columns; }
    void setLoading(bool loading);
    bool loading() const { return m_loading; }
    void setBoardID(const std::optional<QString> &boardID);
    void setRoster(const QList<DiscussionAgent> &roster);
    const QList<DiscussionAgent> &roster() const { return m_roster; }
    void setCast(const QList<DiscussionAgent> &cast);
    const QList<DiscussionAgent> &cast() const { return m_cast; }
    void setCoordinatorID(const std::optional<QString> &coordinatorID);
    void setJustCompletedIDs(const QSet<QString> &ids);
    void setSelectedTaskID(const std::optional<QString> &id);
    void setRules(const std::optional<RoomRulesBinding> &rules);
    const RoomRulesBinding *rulesBinding() const { return m_rules ? &*m_rules : nullptr; }
    // The board search, owned by the room's toolbar; a change sends every lane to its first page.
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }
    void setReduceMotion(bool reduce);
    bool reduceMotion() const { return m_reduceMotion; }

    // The lanes after the search.
    QList<RoomBoardColumn> filteredColumns() const;
    // "Tasks the team creates for this room appear here by state." for a board without cards,
    // "No cards match “<search>”." when the search leaves none, else none.
    std::optional<QString> emptyText() const;
    LanePage lanePage(const RoomBoardColumn &column) const;
    void showNewerPage(const QString &lane, int page);
    void showOlderPage(const QString &lane, int page, int pageCount);
    // The lane's rule summary while the board has rules (a scope with none counts nothing).
    std::optional<RoomBoardRules::LaneRuleStatus> laneStatus(const QString &lane) const;

    // Arrivals: the cards glowing and the lanes bumped for 0.9 s after cards arrived, and the
    // cards that arrived at the last change (for the rows' entrance).
    const QSet<QString> &glowingCards() const { return m_glowing; }
    const QSet<QString> &bumpedLanes() const { return m_bumped; }
    const QSet<QString> &lastArrivals() const { return m_lastArrivals; }
    const std::optional<RoomBoardEntrance::Seen> &seenCards() const { return m_seen; }

    // The move gate: true when the move was handed on or the assign sheet opened.
    bool attemptMove(const QString &taskID, const QString &from, const QString &to);
    // The lanes of the board a card of the lane may be moved to, in column order.
    QList<std::pair<QString, QString>> moveTargets(const QString &from) const;
    // A drag of the card starts: its payload.
    QString dragPayload(const RoomBoardTask &card, const QString &lane);
    void setDropTargeted(bool targeted, const QString &lane);
    bool isDropTarget(const QString &lane) const;
    const std::optional<RoomBoardDragRef> &dragging() const { return m_dragging; }
    const std::optional<QString> &hoveredColumn() const { return m_hoveredColumn; }

    // Deleting asks the stop rules, then waits for the confirmation.
    void requestDelete(const RoomBoardTask &card);
    const std::optional<RoomBoardTask> &pendingDelete() const { return m_pendingDelete; }
    // The confirmation's answer (the card it asked about, even when it has already closed).
    // Taken by value: the card asked about may be the pending one, which the answer clears.
    void confirmDelete(RoomBoardTask card);
    void dismissDelete();
    static QString deleteTitle(const RoomBoardTask &card);
    static const QString deleteBody;

    // The assign sheet.
    const std::optional<RoomBoardDragRef> &pendingAssign() const { return m_pendingAssign; }
    // The waiting card's title when it is still on the board.
    std::optional<QString> pendingAssignTitle() const;
    QList<AssigneeTile> assigneeTiles() const;
    void chooseAssignee(const QString &agentID);
    void cancelAssign();

    const std::optional<Refusal> &refusal() const { return m_refusal; }

    // Adding a card.
    bool composing() const { return m_composing; }
    const QString &newTitle() const { return m_newTitle; }
    const std::optional<QString> &addRefusal() const { return m_addRefusal; }
    void startComposing();
    void setNewTitle(const QString &title);
    void submitNewCard();
    void cancelNewCard();

    // Hover and the lane rules popover.
    void setCardHovered(bool hovered, const QString &cardID);
    const std::optional<QString> &hoveredTaskID() const { return m_hoveredTaskID; }
    void setLaneHeaderHovered(bool hovered, const QString &lane);
    const std::optional<QString> &hoveredLaneHeader() const { return m_hoveredLaneHeader; }
    enum class RulesTab { Rules, Activity };
    void openLaneRules(RulesTab tab, const QString &lane);
    void closeLaneRules();
    const std::optional<QString> &rulesLane() const { return m_rulesLane; }
    RulesTab rulesTab() const { return m_rulesTab; }

    // Card rows.
    CardFacts cardFacts(const RoomBoardTask &card, const QString &lane, const QDateTime &now) const;
    CardMenu cardMenu(const RoomBoardTask &card, const QString &lane) const;
    void selectCard(const RoomBoardTask &card);
    // The id when exactly one In Progress card is worked by that agent, else none.
    std::optional<QString> soleWorkingAgentID(const std::optional<QString> &agentID) const;
    // The entries of the current placements missing from the earlier ones or in another lane.
    static QHash<QString, QString> changedEntries(const QHash<QString, QString> &current,
                                                  const QHash<QString, QString> &since);

Q_SIGNALS:
    // The lanes, their cards or what the rows show changed.
    void boardChanged();
    void arrivalsChanged();
    void refusalChanged();
    void pendingAssignChanged();
    void pendingDeleteChanged();
    void composingChanged();
    void dragChanged();
    void hoverChanged();
    void laneHeaderChanged();

private:
    std::optional<QString> workingAgentID(const RoomBoardTask &card) const;
    std::optional<DiscussionAgent> resolved(const std::optional<QString> &agentID) const;
    std::optional<RoomBoardRules::Stop> stopRule(const RoomBoardRules::BeforeChange &change) const;
    void recordClaim(const QString &from, const QString &to, const QString &reason,
                     const QString &cardID);
    void showRefusal(const QString &title, const QString &words, std::optional<QString> help);
    QHash<QString, QString> placements() const;
    void noteArrivals();
    void setPendingAssign(std::optional<RoomBoardDragRef> pending);
    void endDrag();
    QCoro::Task<> dismissRefusalLater(QString id, TallowinKit::CancellationToken token);
    QCoro::Task<> clearArrivalsLater(TallowinKit::CancellationToken token);

    Collaborators m_c;
    RoomBoardOwner *m_owner = &RoomBoardOwner::none();
    QList<RoomBoardColumn> m_columns;
    bool m_loading = false;
    std::optional<QString> m_boardID;
    QList<DiscussionAgent> m_roster;
    QList<DiscussionAgent> m_cast;
    std::optional<QString> m_coordinatorID;
    QSet<QString> m_justCompleted;
    std::optional<QString> m_selectedTaskID;
    std::optional<RoomRulesBinding> m_rules;
    QString m_search;
    bool m_reduceMotion = false;

    std::optional<RoomBoardTask> m_pendingDelete;
    std::optional<QString> m_hoveredTaskID;
    std::optional<RoomBoardDragRef> m_dragging;
    std::optional<QString> m_hoveredColumn;
    std::optional<RoomBoardDragRef> m_pendingAssign;
    bool m_composing = false;
    QString m_newTitle;
    QHash<QString, int> m_pageByColumn;
    QStringList m_placementKeys;
    std::optional<RoomBoardEntrance::Seen> m_seen;
    QSet<QString> m_glowing;
    QSet<QString> m_bumped;
    QSet<QString> m_lastArrivals;
    TallowinKit::CancellationToken m_arrivalClear;
    std::optional<QString> m_addRefusal;
    std::optional<Refusal> m_refusal;
    TallowinKit::CancellationToken m_refusalDismissal;
    std::optional<QString> m_hoveredLaneHeader;
    std::optional<QString> m_rulesLane;
    RulesTab m_rulesTab = RulesTab::Rules;
};
