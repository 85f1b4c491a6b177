#pragma once

#include "foundation/hook.h"
#include "rooms/ports/room_board_owner.h"
#include "ui/rooms/board/room_board_services.h"
#include "ui/rooms/board/room_board_toolbar.h"
#include "ui/teams/room_steps_strips.h"

#include <QString>
#include <QWidget>

#include <optional>

class BoardHoldRegistry;
class QAbstractButton;
class RoomBoardResuming;
class RoomBoardView;
class OpenRoom;
class RoomRecentFilesFooters;
class RoomResumeRegistry;
class TWText;

// The board column of an open room, top to bottom: the board toolbar, the banner of a board on
// hold with its "Resume", the line counting cards blocked on an answer, the hint of an empty
// board, the lane board and the room's recent-files footer. It keeps no state of its own: it
// reads the room and hands the board's requests to the room's card actions.
class RoomBoardPane final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString holdText = QStringLiteral(
        "This board is on hold. New work is not picked up here \u2014 including after agents "
        "restart \u2014 until you resume it.");

    struct Services
    {
        RoomBoardServices board;
        RoomBoardToolbar::Services toolbar;
        BoardHoldRegistry &holds;
        const RoomResumeRegistry &resumes;
        RoomBoardResuming &resuming;
        RoomRecentFilesFooters &footers;
        // Who the lane board's requests go to: the room's card actions.
        RoomBoardOwner &cards;
        // The room's steps strip for the board's width; none without an armed Steps list.
        Required<std::optional<RoomBoardSteps>(std::optional<int> width)> steps;
    };

    RoomBoardPane(OpenRoom &room, Services services, QWidget *parent = nullptr);

    // The width the room's layout leaves the board beside the conversation; none when the board
    // fills the room alone.
    void setBoardWidth(std::optional<int> width);

    // Lifts the hold of the shown board and asks whether interrupted work should continue.
    void resumeBoard();

    RoomBoardToolbar *toolbar() const { return m_toolbar; }
    QWidget *holdBanner() const { return m_hold; }
    QAbstractButton *resumeButton() const { return m_resume; }
    QWidget *blockedRow() const { return m_blocked; }
    TWText *blockedText() const { return m_blockedText; }
    QWidget *emptyHint() const { return m_empty; }
    RoomBoardView *board() const { return m_board; }
    QWidget *footer() const { return m_footer; }

private:
    QWidget *buildHoldBanner();
    QWidget *buildBlockedRow();
    QWidget *buildEmptyHint(HelpLinks &help);
    void refresh();
    void refreshSteps();
    void showAllFiles();

    // The steps strip as last handed to the board: a new one only when what it shows changed.
    struct StepsShown
    {
        WorkflowRecipe recipe;
        WorkflowStepProgress progress;
        bool compact = false;
        WorkflowStepCards::Ledger cards;
        bool operator==(const StepsShown &) const = default;
    };

    OpenRoom &m_room;
    Services m_s;
    std::optional<int> m_width;
    // None before the first strip was handed over.
    std::optional<std::optional<StepsShown>> m_stepsShown;
    RoomBoardToolbar *m_toolbar = nullptr;
    QWidget *m_hold = nullptr;
    QAbstractButton *m_resume = nullptr;
    QWidget *m_blocked = nullptr;
    TWText *m_blockedText = nullptr;
    QWidget *m_empty = nullptr;
    RoomBoardView *m_board = nullptr;
    QWidget *m_footer = nullptr;
};
