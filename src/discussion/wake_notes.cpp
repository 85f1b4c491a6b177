/*
 * Decides from a list of events which wake notes are settled, and builds the timeline rows. The
 * rule table gives each note kind its proof and its ending; resolve() gathers the notes, then the
 * newest board note of each scope and the newest utterance of each agent, and only then judges
 * each note against them. Agent ids are canonicalised on both sides, so a target and a speaker
 * under different aliases still match. Nothing is kept between calls, so an outcome follows from
 * the arguments alone.
 */
#include "wake_notes.h"

#include "agents/live_state/compact_duration.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

bool isNonEmptyObject(const std::optional<JSONValue> &payload)
{
    const auto object = payload ? payload->objectDictionary() : std::nullopt;
    return object && !object->isEmpty();
}

struct WakeNote
{
    QString id;
    qint64 seq = 0;
    QString createdAt;
    QString scope;
    DiscussionWakeNotes::Transient rule;
    QStringList targets;
    QStringList cardIDs;
};

// Unknown kinds and empty payloads give no rule, and resolve() then passes over the event as a
// wake note.
std::optional<DiscussionWakeNotes::Transient> wakeRule(const CoordinationEvent &event)
{
    if (event.type != Contract::coordinatorNoteType || !isNonEmptyObject(event.payload))
        return std::nullopt;
    const std::optional<QString> kind
        = TallowinKit::stringMember(event.payload, QStringLiteral("kind"));
    if (!kind)
        return std::nullopt;
    const auto &table = DiscussionWakeNotes::transients();
    const auto found = table.constFind(*kind);
    return found == table.cend() ? std::nullopt : std::optional(*found);
}

QStringList commaPieces(const QString &text)
{
    QStringList pieces;
    // Blank pieces are dropped after trimming as well: "a, ,b" gives "a" and "b".
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

struct Utterance
{
    qint64 seq = 0;
    QString createdAt;
};

} // namespace

QList<DiscussionTimelineRow> DiscussionTimelineRow::rows(const QList<CoordinationEvent> &events)
{
    QList<CoordinationEvent> sorted = events;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    QList<DiscussionTimelineRow> rows;
    rows.reserve(sorted.size());
    std::optional<QString> root;
    // `root` is the top-level message of the current run. With A top-level, B under A is a reply;
    // C under an unseen X is not, and it clears the root, so a later D under A is not marked as a
    // reply either.
    for (CoordinationEvent &event : sorted) {
        const QString parent = event.parent_id.value_or(QString());
        const bool isReply = !parent.isEmpty() && root && parent == *root;
        if (parent.isEmpty())
            root = event.id;
        else if (!isReply)
            root.reset();
        // `parent` and `root` hold their own copies of the ids, so the event can be moved out of
        // the sorted list here.
        rows.append({std::move(event), isReply});
    }
    return rows;
}

// A non-empty host status is enough by itself; otherwise the trimmed text must equal the ready
// note exactly, so a longer message that merely contains it still counts as speech.
bool isReadyAnnouncement(const CoordinationEvent &event)
{
    if (isNonEmptyObject(event.payload)
        && !TallowinKit::stringMember(event.payload, QStringLiteral("host_status"))
                .value_or(QString())
                .isEmpty())
        return true;
    QString text
        = TallowinKit::stringMember(event.payload, QStringLiteral("text")).value_or(QString());
    // "message" is read only when "text" is absent or empty.
    if (text.isEmpty())
        text = TallowinKit::stringMember(event.payload, QStringLiteral("message"))
                   .value_or(QString());
    return text.trimmed() == Contract::readyNote;
}

namespace DiscussionWakeNotes {

const QHash<QString, Transient> &transients()
{
    static const QHash<QString, Transient> table {
        {QStringLiteral("waking"), {WaitProof::OnlineNowOrSpokeLater, Settled::Retire}},
        {QStringLiteral("offline_hold"), {WaitProof::OnlineNowOrSpokeLater, Settled::Retire}},
        {QStringLiteral("reply_timeout"), {WaitProof::SpokeLaterOnly, Settled::ResolveInPlace}},
        {QStringLiteral("context_recycle"), {WaitProof::OnlineNowOrSpokeLater, Settled::Retire}},
        {QStringLiteral("still_working"), {WaitProof::SpokeLaterOnly, Settled::Retire}},
        {QStringLiteral("checkin"), {WaitProof::SpokeLaterOnly, Settled::Retire}},
        {QStringLiteral("board_idle"), {WaitProof::BoardCardsCleared, Settled::Retire}},
        {QStringLiteral("coordinator_handover"),
         {WaitProof::OnlineNowOrSpokeLater, Settled::Retire}},
        {QStringLiteral("succession_ask"), {WaitProof::OnlineNowOrSpokeLater, Settled::Retire}},
        {QStringLiteral("budget_exhausted"), {WaitProof::SpokeLaterOnly, Settled::ResolveInPlace}},
    };
    return table;
}

QStringList boardCardIDs(const CoordinationEvent &event)
{
    const std::optional<Transient> rule = wakeRule(event);
    if (!rule || rule->proof != WaitProof::BoardCardsCleared)
        return {};
    return commaPieces(
        TallowinKit::stringMember(event.payload, QStringLiteral("detail")).value_or(QString()));
}

Outcome resolve(const QList<CoordinationEvent> &events,
                const std::function<bool(const QString &agentId)> &isOnline,
                const std::optional<QSet<QString>> &unstartedCardIDs, bool awaitsBoard)
{
    QList<WakeNote> notes;
    for (const CoordinationEvent &event : events) {
        const std::optional<Transient> rule = wakeRule(event);
        if (!rule)
            continue;
        WakeNote note {
            event.id, event.seq, event.created_at,   event.subject_object_id.value_or(QString()),
            *rule,    {},        boardCardIDs(event)};
        for (const QString &target :
             commaPieces(TallowinKit::stringMember(event.payload, QStringLiteral("target_agent_id"))
                             .value_or(QString())))
            note.targets.append(canonicalAgentID(target));
        // A note without targets is dropped unless it waits on the board: the target loop below
        // would find nobody outstanding and settle it at once.
        if (rule->proof == WaitProof::BoardCardsCleared || !note.targets.isEmpty())
            notes.append(std::move(note));
    }
    Outcome outcome;
    if (notes.isEmpty())
        return outcome;

    // The newest board note of each scope, as id and seq. On equal seqs the one listed first
    // stays.
    QHash<QString, std::pair<QString, qint64>> latestBoardNote;
    for (const WakeNote &note : std::as_const(notes)) {
        if (note.rule.proof != WaitProof::BoardCardsCleared)
            continue;
        const auto found = latestBoardNote.constFind(note.scope);
        if (found == latestBoardNote.cend() || found->second < note.seq)
            latestBoardNote.insert(note.scope, {note.id, note.seq});
    }

    QHash<QString, Utterance> latestUtterance;
    for (const CoordinationEvent &event : events) {
        // Coordinator notes and ready announcements must not count as speech, or an agent that
        // merely came up would settle a note that waits for its reply.
        if (event.type == Contract::coordinatorNoteType || isReadyAnnouncement(event))
            continue;
        const QString agent = canonicalAgentID(event.source);
        if (agent.isEmpty())
            continue;
        const auto found = latestUtterance.constFind(agent);
        if (found == latestUtterance.cend() || found->seq < event.seq)
            latestUtterance.insert(agent, {event.seq, event.created_at});
    }

    for (const WakeNote &note : std::as_const(notes)) {
        if (note.rule.proof == WaitProof::BoardCardsCleared) {
            // An older board note in the same scope is superseded and retired whatever its cards
            // say: with notes at seq 5 and 9, only 9 goes on to the checks below.
            if (latestBoardNote.value(note.scope).first != note.id)
                outcome.retire.insert(note.id);
            else if (awaitsBoard)
                outcome.withheld.insert(note.id);
            else if (unstartedCardIDs && !note.cardIDs.isEmpty()
                     && std::none_of(
                         note.cardIDs.cbegin(), note.cardIDs.cend(),
                         [&](const QString &card) { return unstartedCardIDs->contains(card); }))
                outcome.retire.insert(note.id);
            continue;
        }
        std::optional<Utterance> latestReply;
        // Every target has to meet the proof; the first that does not leaves the note open.
        bool done = true;
        for (const QString &target : note.targets) {
            const auto spoke = latestUtterance.constFind(target);
            // Speech counts only after the note. For a note at seq 10 with targets that last spoke
            // at 12 and 15, both pass and 15 becomes the latest reply; one that last spoke at 8
            // has not replied.
            if (spoke != latestUtterance.cend() && spoke->seq > note.seq) {
                if (!latestReply || spoke->seq > latestReply->seq)
                    latestReply = *spoke;
                continue;
            }
            // Being online helps only under OnlineNowOrSpokeLater, and such a target passes
            // without supplying a reply.
            if (note.rule.proof == WaitProof::SpokeLaterOnly || !isOnline(target)) {
                done = false;
                break;
            }
        }
        if (!done)
            continue;
        if (note.rule.settled == Settled::Retire) {
            outcome.retire.insert(note.id);
            continue;
        }
        Resolution resolution;
        resolution.targets = int(note.targets.size());
        if (latestReply) {
            const auto noted = TallowinKit::ISO8601DateParser::parse(QStringView(note.createdAt));
            const auto replied
                = TallowinKit::ISO8601DateParser::parse(QStringView(latestReply->createdAt));
            // The wait is given only if both dates parse and the reply's is later, since seq order
            // does not ensure that the timestamps agree. 42000 ms becomes 42.0; otherwise `waited`
            // stays unset and the caption has no duration.
            if (noted && replied && *replied > *noted)
                resolution.waited = double(noted->msecsTo(*replied)) / 1000.0;
        }
        outcome.resolved.insert(note.id, resolution);
    }
    return outcome;
}

QString resolvedText(const Resolution &resolution)
{
    // One target gives "replied", two or more give "all replied".
    QString caption = QString::fromUtf8("Resolved — ")
        + (resolution.targets < 2 ? QStringLiteral("replied") : QStringLiteral("all replied"));
    if (resolution.waited && *resolution.waited > 0)
        caption
            += QLatin1Char(' ') + compactDuration(*resolution.waited) + QStringLiteral(" later");
    return caption;
}

} // namespace DiscussionWakeNotes
