#pragma once

#include "sidebar_model.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <functional>

class ArtifactMilestone;
class AttentionCueTarget;
class QLabel;
class QToolButton;
class PersonaReading;
class ReportBugMenu;
class ShimmerClock;

// The sidebar's rooms list entries as a list model (role data for tests and accessibility).
class RoomListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RoomIdRole,
        // The spoken label ("Loading rooms" for the placeholder).
        AccessibilityRole,
        WorkingRole,
        SkeletonRowsRole,
        // A room row's identifier, "nav.room." and the slug of its id; none for other entries.
        AccessibilityIdRole
    };

    explicit RoomListModel(QObject *parent = nullptr);
    // Resets the model only when the entries changed.
    void setItems(QList<SidebarListItem> items);
    const QList<SidebarListItem> &items() const { return m_items; }
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<SidebarListItem> m_items;
};

// Paints the rooms list's entries; the working dot pulses with `pulse`.
class RoomCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `schemeSource`: the widget whose colour scheme the rows follow.
    explicit RoomCardDelegate(QWidget *schemeSource, QObject *parent = nullptr);
    void setPulse(qreal pulse) { m_pulse = pulse; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QWidget *m_schemeSource;
    qreal m_pulse = 0;
};

// A plain row button drawn by a painter function (the Lobby and the destination rows).
class SidebarRowButton final : public QAbstractButton
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRectF &, bool hovered, QWidget *)>;
    SidebarRowButton(int height, Painter painter, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_height;
    Painter m_painter;
    bool m_hovered = false;
};

// The main window's left column: room focus pill, Lobby, the ROOMS header with its rollup and
// new-room button, the Recent section and the rooms list (with its "Scroll to more rooms" bar),
// and the other destinations. Room names, statuses and agent names are plain text.
class TWDizuriSidebar final : public QWidget
{
    Q_OBJECT
public:
    TWDizuriSidebar(SidebarModel &model, RoomsNav &roomsNav, const PersonaReading &recipes,
                    const ArtifactMilestone &artifactMilestone, ShimmerClock &shimmer,
                    QWidget *finishSetupRow, QWidget *parent = nullptr);

    SidebarModel &model() { return m_model; }
    QListView *roomsList() const { return m_list; }
    RoomListModel *roomsModel() const { return m_rooms; }
    QToolButton *moreBelowBar() const { return m_moreBelow; }
    // The Files row's pointer to the first artifact (none while the row is not listed).
    AttentionCueTarget *filesCue() const { return m_filesCue; }
    // The bug-report item the room rows' menus offer; none until the window gives one.
    void setReportBugMenu(ReportBugMenu &reports) { m_reports = &reports; }
    // The room row's context menu (built from the room's item list).
    QMenu *roomMenu(const WorkPackageSummaryDTO &room, QWidget *parent);
    // Clicks the list entry at `row`, as a person would.
    void activateRow(int row);
    // The rows a person picks a place by, top to bottom, shown now or not: the Lobby, the
    // rollup pill, the new-room button and each destination's row (a room is the rooms list's).
    QList<QAbstractButton *> picks() const;

Q_SIGNALS:
    // The rooms are listed on screen (or that there are none), once: the first paint of the list
    // after the workspace's rooms came.
    void roomsDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeMoreBelow();
    void updateMoreBelow();
    void pulseWorkingRows();
    // The placeholder rows over the list's skeleton entry, made again after each reset.
    void placeSkeleton();
    void updateFilesCue();

    SidebarModel &m_model;
    RoomsNav &m_roomsNav;
    const PersonaReading &m_recipes;
    const ArtifactMilestone &m_artifactMilestone;
    ShimmerClock &m_shimmer;
    ReportBugMenu *m_reports;
    QWidget *m_focusRow = nullptr;
    QWidget *m_lobbyGap = nullptr;
    SidebarRowButton *m_lobby = nullptr;
    QLabel *m_headerTitle = nullptr;
    QLabel *m_roomCount = nullptr;
    QAbstractButton *m_rollup = nullptr;
    QAbstractButton *m_newRoom = nullptr;
    QListView *m_list = nullptr;
    RoomListModel *m_rooms = nullptr;
    RoomCardDelegate *m_delegate = nullptr;
    QToolButton *m_moreBelow = nullptr;
    QWidget *m_destinations = nullptr;
    QList<SidebarRowButton *> m_destinationRows;
    // The destination each of those rows opens, in the same order.
    QList<AppDestination> m_shownDestinations;
    QPointer<AttentionCueTarget> m_filesCue;
    QWidget *m_finishSetup = nullptr;
    QWidget *m_finishSetupHolder = nullptr;
    QTimer m_pulse;
    qint64 m_pulseStep = 0;
    bool m_roomsListed = false;
};
