#pragma once

#include "foundation/hook.h"
#include "rooms/room_layout_state.h"
#include "ui/rooms/interior/models/open_room.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DefectFilingSheets;
class QDialog;
class QMenu;
class QPushButton;
class RoomErrorBanner;
class RoomPaneToggles;
class RoomSetupSheets;
class RoomSplitHandle;
class TWPageHero;
class TWProgressBar;
class TWStatusPill;
class TWText;

// The open room: a header (hero, task progress, pane buttons), a hairline, the rooms model's
// error banner, and the conversation and the board side by side with the split handle between
// them, laid out at every resize from the room's layout fitted to its width. The room's one sheet
// at a time is a window-modal dialog: the team picker (`RoomSetupSheets::teamPicker`), the defect
// filing sheet (`DefectFilingSheets`), or the clear-board and team change sheets its services
// make. It is built for one room and gone with it; the decisions are its open room's.
// `makeRoomsShell` composes it with the room's panes and caption.
class RoomInteriorView final : public QWidget
{
    Q_OBJECT
public:
    using PaneFactory = Required<QWidget *(OpenRoom &room, QWidget *parent)>;
    using SheetFactory = Required<QDialog *(OpenRoom &room, QWidget *window)>;

    struct Services
    {
        RoomSetupSheets &setup; // the room team picker
        DefectFilingSheets &defects; // the defect filing sheet
        // The panes and the header's token caption, each made once for the room.
        PaneFactory conversation;
        PaneFactory board;
        PaneFactory tokensCaption;
        // The clear-board confirmation and the team change card, each in a dialog.
        SheetFactory clearBoard;
        Required<QDialog *(OpenRoom &room, const TeamChangeRequest &request, QWidget *window)>
            changeTeam;
        // The team picker's pick: the room's team changes to it.
        Required<void(OpenRoom &room, const QString &teamId)> pickTeam;
        // The team picker's recruit: the Team destination opens, to deploy a team into the room.
        Required<void()> recruit;
    };

    static constexpr int focusedChatWidth = 760;
    static constexpr int progressBarWidth = 64;

    RoomInteriorView(Services services, std::unique_ptr<OpenRoom> opened,
                     QWidget *parent = nullptr);
    ~RoomInteriorView() override;

    OpenRoom &room() const { return *m_room; }
    TWPageHero *hero() const { return m_hero; }
    QWidget *progressGroup() const { return m_progress; }
    TWProgressBar *progressBar() const { return m_bar; }
    TWText *progressText() const { return m_counts; }
    // Who takes the room's messages; says it again when the rooms' coordinators change.
    TWText *coordinatorText() const { return m_coordinator; }
    void refreshCoordinator();
    TWStatusPill *completePill() const { return m_complete; }
    QWidget *tokensCaption() const { return m_tokens; }
    RoomPaneToggles *paneToggles() const { return m_toggles; }
    QWidget *errorBanner() const;
    TWText *errorText() const;
    QPushButton *dismissButton() const;
    QWidget *panes() const { return m_panes; }
    QWidget *conversationColumn() const { return m_conversation; }
    QWidget *boardPane() const { return m_board; }
    RoomSplitHandle *splitHandle() const { return m_handle; }
    const RoomLayoutState::Fit &fit() const { return m_fit; }
    QDialog *sheet() const { return m_sheet; }
    QString sheetId() const { return m_sheetId; }
    // The hero's context menu as it stands now (the caller owns it).
    QMenu *makeHeaderMenu(QWidget *parent);

    // Places the panes for the width of the room's panes area.
    void layoutPanes();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBanner();
    void refreshHeader();
    void showProgress(const WPTaskRollup &progress);
    void refreshBanner();
    void refreshLayout();
    void refreshSheet();
    void closeSheet();
    QDialog *makeSheet(const BoardSheet &sheet);

    Services m_services;
    std::unique_ptr<OpenRoom> m_room;
    TWPageHero *m_hero = nullptr;
    QWidget *m_progress = nullptr;
    TWProgressBar *m_bar = nullptr;
    TWText *m_counts = nullptr;
    TWText *m_coordinator = nullptr;
    QWidget *m_tokens = nullptr;
    TWStatusPill *m_complete = nullptr;
    RoomPaneToggles *m_toggles = nullptr;
    RoomErrorBanner *m_banner = nullptr;
    QWidget *m_panes = nullptr;
    QWidget *m_conversation = nullptr;
    QWidget *m_board = nullptr;
    RoomSplitHandle *m_handle = nullptr;
    RoomLayoutState::Fit m_fit;
    std::optional<qint64> m_shownDone;
    // What the bar and count show while they ease towards the board's counts.
    qint64 m_shownCount = 0;
    qint64 m_shownTotal = 0;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
};
