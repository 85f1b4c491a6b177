#pragma once

#include "api/artifact_ref.h"
#include "foundation/memory_kind.h"
#include "rooms/journal/journal_needs_you.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>

struct DiscussionAgent;

// The values that carry the journal's picture between its parts: the window it covers, the
// outputs, the defects' quality, the cards and what waits on the person. Plain values, equal
// member by member; days are calendar dates in the zone the caller passes. Pure; any thread.

// The stretch the journal sums up: a rolling week or month before now, or all time.
enum class JournalWindow { Week, Month, All };
inline constexpr std::array<JournalWindow, 3> allJournalWindows {
    JournalWindow::Week, JournalWindow::Month, JournalWindow::All};
// "week", "month", "all".
QString journalWindowRawValue(JournalWindow window);
// The window in a sentence ("this week", "this month", "this stretch"): "week", "month",
// "stretch".
QString journalPeriodWord(JournalWindow window);
// Exact and case-sensitive; none for any other text.
std::optional<JournalWindow> journalWindowFromRawValue(const QString &raw);
// `now` moved back 7 (week) or 30 (month) calendar days in `zone`, its wall-clock time kept;
// none for all time, and when the date cannot be moved (the window then reads as all time).
std::optional<QDateTime> journalWindowStart(JournalWindow window, const QDateTime &now,
                                            const QTimeZone &zone);

// The memory kinds that count as produced outputs: artifacts, plans, research notes and notes.
bool isDeliverableKind(MemoryKind kind);

// One output an agent produced: a memory object with its room and the agents credited.
struct JournalDeliverable
{
    QString id;
    QString title; // trimmed, never empty
    MemoryKind kind = MemoryKind::Note;
    QDateTime date; // created
    std::optional<QString> roomID; // none: unfiled
    QStringList cast; // canonical agent ids in order of credit, no repeats
    // The person attached it to a message first: it is theirs, and credits no agent.
    bool byThePerson = false;
    QString type; // the object's type
    std::optional<QString> source; // its metadata's "source": what wrote it
    std::optional<QString> excerpt;
    std::optional<ArtifactRef> artifact;
    QString contentVersion; // the object's updated_at text; thumbnails are keyed by it

    bool isArtifact() const { return kind == MemoryKind::Artifact; }
    bool operator==(const JournalDeliverable &) const = default;
};

// The cards completed in the window and the title of the newest of them that has one.
struct JournalCardsDone
{
    int count = 0;
    std::optional<QString> newestTitle;
    bool operator==(const JournalCardsDone &) const = default;
};

// How the window's defects were found: before they reached the person (some before merge), or
// after completion or downstream.
struct JournalQuality
{
    int caught = 0;
    int escaped = 0;
    int preMerge = 0; // of caught

    // "Nothing slipped through to you." when something was caught and nothing escaped; empty
    // when nothing escaped; else "<n> issue(s) reached you.".
    QString reachedYouText() const;
    bool operator==(const JournalQuality &) const = default;
};

// The produced-per-day chart: one bar per day (or per bucket of days for all time).
struct JournalShape
{
    struct Day
    {
        QDate date; // the day, or the first day of a bucket
        int produced = 0;
        bool isToday = false;
        bool operator==(const Day &) const = default;
    };
    QList<Day> days;
    int total = 0; // outputs in the shown days
    int previousTotal = 0; // outputs in the period before (all time: the total)

    // Week: the 7 days ending today; month: 30; all: 30 buckets of equal whole days ending
    // today. Dates after today count nowhere in a week or month and in the last bucket of all.
    static JournalShape build(const QList<QDateTime> &dates, JournalWindow window,
                              const QDateTime &now, const QTimeZone &zone);
    bool operator==(const JournalShape &) const = default;
};

// One agent at work now, as the side column lists it.
struct JournalRightNowEntry
{
    QString agentID; // the working registry's key
    QString name;
    std::optional<QString> task;
    std::optional<QString> roomName;
    bool elsewhere = false; // works away from a titled room
    std::optional<double> elapsed; // seconds in the current turn

    // "in <room>" or "elsewhere", then the compact elapsed time, joined by " · "; may be empty.
    QString detailLine() const;
    bool operator==(const JournalRightNowEntry &) const = default;
};

class JSONValue;
struct MemoryObjectDTO;
struct CoordinationTask;

// Everything the journal shows for one window.
struct JournalSummary
{
    JournalWindow window = JournalWindow::Month;
    QList<JournalDeliverable> deliverables; // newest first, at most the builder's limit
    int codeLinked = 0;
    JournalQuality quality;
    JournalCardsDone cardsDone;
    JournalNeedsYou needsYou; // now, whatever the window
    // Of every loaded output, code link and finished card, unsorted: what the day strip counts.
    QList<QDateTime> producedDates;
    QHash<QString, int> codeLinkedByRoom;
    int cardsMoved = 0;
    std::optional<QString> questionRoom;

    // The summary of the loaded lists for the window (the builder's rules in
    // journal_summary.cpp). `rosterAgentIDs`: canonical ids of the roster's agents, none before
    // it loaded; `linkedRooms`: linked object id -> room id.
    static JournalSummary build(JournalWindow window, const QList<MemoryObjectDTO> &objects,
                                const QList<MemoryObjectDTO> &defects,
                                const QList<TallowinKit::CoordinationEvent> &events,
                                const QList<CoordinationTask> &tasks,
                                const std::optional<QSet<QString>> &rosterAgentIDs,
                                const QHash<QString, QString> &linkedRooms, const QDateTime &now,
                                const QTimeZone &zone, int limit);
    bool operator==(const JournalSummary &) const = default;
};

// The ids of `ids` (unchanged) whose canonical form is that of a roster agent whose
// effective status is exactly "online".
QSet<QString> onlineAgentIDs(const QSet<QString> &ids, const QList<DiscussionAgent> &roster);
