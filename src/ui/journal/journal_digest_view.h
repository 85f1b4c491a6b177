#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "rooms/journal/journal_digest.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class APIClient;
class JournalPlainButton;
class JournalPreviewStore;
class ObjectNamingStore;
class QVBoxLayout;
class ShimmerClock;
class TWText;

// What the digest is built over: the program's client and stores, and where its actions go.
struct JournalDigestServices
{
    APIClient &api;
    JournalPreviewStore &previews;
    ObjectNamingStore &naming;
    ShimmerClock &shimmer;
    // An output's tile and a room's chip.
    Required<void(const QString &objectId)> onOpenObject;
    Required<void(const QString &roomId)> onOpenRoom;
};

// The lower half of the journal: the board of the first room that has one (all of them when
// unfolded), then the rooms day by day, each with its newest output, that output's preview
// tile, up to two more outputs and its full list on request. Five rooms show until more are
// asked for. Asks the naming store for the rooms' names, and redraws them as they arrive.
class JournalDigestView final : public QWidget
{
    Q_OBJECT
public:
    JournalDigestView(JournalDigestServices services, QString workspaceId, QTimeZone zone,
                      QWidget *parent = nullptr);

    // Rebuilds what changed; the unfolded rooms and the two "more" toggles stay as they were.
    void setDigest(const QList<JournalDigestRoom> &rooms,
                   const QHash<QString, JournalBoardSummary> &boards,
                   const QList<DiscussionAgent> &roster, const QDateTime &now);

    // The room's name as its chip shows it: the naming store's room title, else "Room";
    // "Unfiled" for the unfiled room.
    QString roomName(const QString &roomId) const;
    bool isExpanded(const QString &roomId) const { return m_expanded.contains(roomId); }

private:
    void rebuild();
    QWidget *makeBoardCard(const JournalDigestRoom &room, const JournalBoardSummary &board);
    QWidget *makeRoomCard(const JournalDigestRoom &room);
    QWidget *makeRoomChip(const QString &roomId, QWidget *parent);
    JournalPlainButton *makeToggle(const QString &title, bool unfolded, QWidget *parent);
    QString metaLine(const JournalDeliverable &item) const;
    void prefetchNames();
    void refreshNames();

    const JournalDigestServices m_services;
    const QString m_workspaceId;
    const QTimeZone m_zone;
    QList<JournalDigestRoom> m_rooms;
    QHash<QString, JournalBoardSummary> m_boards;
    QList<DiscussionAgent> m_roster;
    QDateTime m_now;
    QSet<QString> m_expanded;
    bool m_allBoards = false;
    bool m_allCards = false;
    QString m_prefetched;
    QVBoxLayout *m_stack;
    QWidget *m_content = nullptr;
    // The texts that show a room's name, to set again when names arrive.
    QList<std::pair<QString, TWText *>> m_nameTexts;
};
