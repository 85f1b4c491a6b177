#pragma once

#include "coordination/board/work_package_records.h"
#include "memory/json_value.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/journal/journal_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>
#include <utility>

// The digest of the journal: outputs grouped into rooms and the rooms into days, each room's
// board in brief, and the rules that travel with an output wherever it shows (its preview kind,
// its thumbnail's key, its excerpt, the count phrases). Lengths count user-perceived
// characters. Pure; any thread.

// Which outputs the digest shows.
enum class JournalDigestFilter { All, Artifacts, Notes };
inline constexpr std::array<JournalDigestFilter, 3> allJournalDigestFilters {
    JournalDigestFilter::All, JournalDigestFilter::Artifacts, JournalDigestFilter::Notes};
QString journalDigestFilterRawValue(JournalDigestFilter filter);
std::optional<JournalDigestFilter> journalDigestFilterFromRawValue(const QString &raw);

// The room of the outputs that belong to no room; no real room takes this id.
inline const QString unfiledRoomID = QStringLiteral("__unfiled");

// One room of the digest: its outputs, newest first, and the code changes linked to it.
struct JournalDigestRoom
{
    QString id;
    QList<JournalDeliverable> items;
    int codeLinked = 0;
    bool operator==(const JournalDigestRoom &) const = default;
};

// One day of the digest; no day only for the trailing group of rooms with code changes alone.
struct JournalDayGroup
{
    std::optional<QDate> day;
    QList<JournalDigestRoom> rooms;
    bool operator==(const JournalDayGroup &) const = default;
};

// A room's board in brief: its lanes in board order with their first three cards.
struct JournalBoardSummary
{
    struct Lane
    {
        QString key;
        QString title;
        int count = 0;
        QList<RoomBoardTask> cards;
        bool operator==(const Lane &) const = default;
    };
    QList<Lane> lanes;

    int total() const;
    bool operator==(const JournalBoardSummary &) const = default;
};

// How an output is previewed: a thumbnail of its file (HTML, image, SVG, PDF), its excerpt, or
// nothing.
struct JournalPreviewKind
{
    enum class Case { Html, Image, Svg, Pdf, Text, None };
    Case kind = Case::None;
    QString text; // the excerpt, for Text

    // Whether a thumbnail is made for it (HTML, image, SVG, PDF).
    bool renderable() const;
    // The most bytes of the file a thumbnail is made of; none for text and none.
    std::optional<qint64> byteLimit() const;
    bool operator==(const JournalPreviewKind &) const = default;
};

namespace JournalDigest {

QList<JournalDeliverable> digestItems(const QList<JournalDeliverable> &outputs,
                                      JournalDigestFilter filter);
// The outputs by room (unfiled under unfiledRoomID) with the positive code-change counts set,
// each room's items newest first (ties keep their order), the rooms in digest order.
QList<JournalDigestRoom> digestRooms(const QList<JournalDeliverable> &items,
                                     const QHash<QString, int> &codeLinkedByRoom);
// The unfiled room last; else the newer newest output first; else the smaller id.
bool digestRoomOrder(const JournalDigestRoom &a, const JournalDigestRoom &b);
// The date of the first item; none (the distant past, before every real date) without items.
std::optional<QDateTime> newestDate(const QList<JournalDeliverable> &items);
// Rooms in digest order filed under the day (in `zone`) of their newest output; consecutive
// rooms of one day share a group; rooms without outputs in a trailing group without a day.
QList<JournalDayGroup> digestDays(const QList<JournalDigestRoom> &rooms, const QTimeZone &zone);
// The second and third items.
QList<JournalDeliverable> otherItems(const QList<JournalDeliverable> &items);
// "3 outputs · 1 code change".
QString roomCountLine(const QList<JournalDeliverable> &items, int codeLinked);
// "4 outputs", "1 issue caught", "2 cards completed", each only when its count is at least 1.
QStringList headlinePhrases(const JournalSummary &summary);
JournalPreviewKind previewKind(const JournalDeliverable &item);
// "ws|obj|version|size|light|560x350": a new version, size or appearance gets a new thumbnail.
QString previewKey(const QString &workspaceId, const JournalDeliverable &item, bool dark);
// The excerpt of an object's content: its "body" text, else its "extracted_text", as a plain
// line; none when neither gives one.
std::optional<QString> excerpt(const std::optional<JSONValue> &content);
// Markdown as one plain line of at most 220 characters and an ellipsis.
std::optional<QString> plainExcerpt(const QString &markdown);
// Links reduced to their labels, up to the first bracket that opens no link.
QString stripMarkdownLinks(const QString &text);
// A board's columns as the digest shows them: the lanes the lane table lists when empty (ready,
// progress and done) always, the others (blocked, failed) only with cards.
QList<JournalBoardSummary::Lane> boardSummaryLanes(const QList<RoomBoardColumn> &columns);
// Linked object id -> the first room (in the given order) that links it; links to cards and
// rooms left out, rooms with an empty id skipped.
QHash<QString, QString>
linkedRoomIndex(const QList<std::pair<QString, QList<WorkPackageLinkDTO>>> &rooms);

// Who made an output, in its line, where the person did: what they attached is "from you", as
// its page and the object lists say it.
inline const QString fromThePersonText = QStringLiteral("from you");
// Where an output that is no file lives, in its line: "lives in the chat" or "lives in Memory",
// by the one rule its page reads (`ObjectArtifact::livesInAChat`); none for a file.
std::optional<QString> livesInPhrase(const JournalDeliverable &item);

} // namespace JournalDigest
