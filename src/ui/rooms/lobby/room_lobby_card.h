#pragma once

#include "coordination/board/work_package_summary.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QList>

#include <functional>

class AgentAvatarStack;
class PersonaReading;
class TWProgressBar;

// What one card of the room grid shows.
struct RoomCardValue
{
    WorkPackageSummaryDTO room;
    WPTaskRollup rollup;
    // The coordinator first, then the team; at most five are drawn.
    QList<DiscussionAgent> cast;
    bool operator==(const RoomCardValue &) const = default;
};

// The dot and bar colour of a room's status.
const DynamicColor &roomStatusColor(WPStatus status);
// "3/8" of a roll-up, "—" without tasks; and the fraction done (0 without tasks).
QString roomCardCountText(const WPTaskRollup &rollup);
double roomCardFraction(const WPTaskRollup &rollup);

// One room of the grid: its status dot, title and objective, the cast's avatars and the task
// footer, painted on a rounded card. A click opens the room; the context menu is the room's own,
// given by the grid.
class RoomLobbyCard final : public QAbstractButton
{
    Q_OBJECT
public:
    RoomLobbyCard(RoomCardValue value, const PersonaReading *recipes, QWidget *parent = nullptr);

    const RoomCardValue &value() const { return m_value; }
    void setValue(RoomCardValue value);
    // Called with the global position of a context-menu request.
    void setContextMenuHandler(std::function<void(const QPoint &)> handler);

    AgentAvatarStack *avatars() const { return m_avatars; }
    TWProgressBar *progress() const { return m_progress; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void placeChildren();
    int headerHeight() const;

    RoomCardValue m_value;
    AgentAvatarStack *m_avatars;
    TWProgressBar *m_progress;
    // Optional: without one the card opens no menu (its right click is not taken).
    std::function<void(const QPoint &)> m_contextMenu;
};

// The dashed tile after the last card that starts a new room.
class NewRoomTile final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NewRoomTile(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {260, 152}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
