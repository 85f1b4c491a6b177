/*
 * Picks what an agent has yet to be told about a room and words it within a fixed length. The two
 * select functions filter by a high-water mark and cap the count, while roomBriefText flattens the
 * strings it is given and has roomMessagesBlock word the messages. Nothing is remembered between
 * calls: the caller turns the selected records into strings and carries the marks from one brief
 * to the next.
 */
#include "room_brief.h"

#include "coordination/board/coordination_records.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/text_rules.h"

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::TextRules::graphemeCount;
using TallowinKit::TextRules::graphemePrefix;

namespace {

const QString briefLineSeparator = QStringLiteral("  |  ");

// Goes by the type alone, ignoring case. A type without a dot passes, a dotted one such as
// "task.created" doesn't, and "consult.reply" is named because no other test here lets it in.
bool isMessageLike(const CoordinationEvent &event)
{
    const QString type = event.type.toLower();
    return type.endsWith(QLatin1String(".message")) || type == QLatin1String("message")
        || !type.contains(u'.') || type.contains(QLatin1String(".to_"))
        || type == QLatin1String("consult.reply");
}

// Flattened, the empty ones dropped, each cut to `limit` characters ("…" included).
QStringList flattenedLines(const QStringList &texts, qsizetype limit)
{
    QStringList lines;
    for (const QString &text : texts) {
        const QString line = singleLine(text);
        if (line.isEmpty())
            continue;
        // At a limit of 240, a line of 241 becomes 239 characters plus "…", and one of 240 stays
        // whole.
        lines << (graphemeCount(line) > limit ? graphemePrefix(line, limit - 1) + u'…' : line);
    }
    return lines;
}

} // namespace

// receivingAgent is compared as given with the canonical form of each source, so it must already
// be canonical or the agent's own messages get in.
BriefEvents selectBriefEvents(const QList<CoordinationEvent> &events,
                              std::optional<qint64> highWater, qint64 triggerSeq,
                              const QString &receivingAgent, const QSet<QString> &excluded,
                              int limit)
{
    QList<CoordinationEvent> kept;
    for (const CoordinationEvent &event : events) {
        // Both ends are exclusive: a high-water of 10 and a trigger of 15 let 11 to 14 through.
        // Without a high-water there is no lower bound.
        if (event.seq >= triggerSeq || (highWater && event.seq <= *highWater))
            continue;
        if (!isMessageLike(event) || excluded.contains(event.id))
            continue;
        if (canonicalAgentID(event.source) == receivingAgent)
            continue;
        kept << event;
    }
    std::stable_sort(
        kept.begin(), kept.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    BriefEvents result;
    // A negative limit means no cap. With 15 kept and a limit of 12, omitted is 3 and mid(3)
    // leaves the newest, which relies on the ascending sort.
    if (limit >= 0 && kept.size() > limit) {
        result.omitted = int(kept.size() - limit);
        kept = kept.mid(kept.size() - limit);
    }
    result.events = kept;
    return result;
}

// Showing the oldest first lets a backlog drain over several briefs: of five new decisions on
// different dates with a limit of 3, this call returns the first three and the third's date, and
// the next call with that date finds the other two.
BriefDecisions selectBriefDecisions(const QList<DecisionRecord> &decisions, bool firstBrief,
                                    const std::optional<QDateTime> &highWater, int limit)
{
    QList<std::pair<QDateTime, DecisionRecord>> dated;
    for (const DecisionRecord &decision : decisions) {
        if (decision.status.toLower() == QLatin1String("superseded"))
            continue;
        // A date that can't be parsed can't be ordered or held against the high-water, so its
        // decision is left out.
        if (const std::optional<QDateTime> at = parseTimestamp(decision.createdAt))
            dated.append({*at, decision});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    if (!firstBrief && highWater)
        dated.removeIf([&](const auto &entry) { return entry.first <= *highWater; });
    if (limit >= 0 && dated.size() > limit)
        dated = dated.mid(dated.size() - limit);
    BriefDecisions result;
    // With nothing to show the old mark comes back, so the caller can store the result either way.
    result.highWater = dated.isEmpty() ? highWater : std::optional<QDateTime>(dated.first().first);
    for (const auto &entry : std::as_const(dated))
        result.decisions << entry.second;
    return result;
}

std::optional<QString> roomMessagesBlock(bool firstBrief, const QStringList &texts, int omitted)
{
    QStringList lines = flattenedLines(texts, 240);
    if (lines.size() > 12) {
        omitted += int(lines.size() - 12);
        lines = lines.mid(lines.size() - 12);
    }
    // Drops the oldest lines until the joined text, separators included, is at most 1800
    // characters. Twelve lines of 240 shrink to seven (7 × 240 + 6 × 5 = 1710; eight would take
    // 1955), and omitted grows by five.
    while (lines.size() >= 2 && graphemeCount(lines.join(briefLineSeparator)) >= 1801) {
        lines.removeFirst();
        ++omitted;
    }
    if (lines.isEmpty())
        return std::nullopt;
    QString block = firstBrief
        ? QStringLiteral(" Recent room messages (oldest→newest): ")
        : QStringLiteral(" Room messages you have not been shown yet (oldest→newest): ");
    if (omitted >= 1)
        block += u'(' + QString::number(omitted) + QStringLiteral(" earlier not shown) ");
    return block + lines.join(briefLineSeparator) + u'.';
}

QString roomBriefText(const RoomBriefInput &input)
{
    const qsizetype limit = input.isFirstBrief ? 3200 : 2600;
    QString sections;
    if (const QStringList waiting = flattenedLines(input.waitingOn, 240); !waiting.isEmpty())
        sections += QStringLiteral(" Still waiting on: ")
            + waiting.mid(0, 8).join(QStringLiteral("; ")) + u'.';
    if (const QStringList titles = flattenedLines(input.decisionTitles, 120); !titles.isEmpty()) {
        QStringList quoted;
        for (const QString &title : titles.mid(0, 5))
            quoted << u'"' + title + u'"';
        sections += (input.isFirstBrief ? QStringLiteral(" Binding decisions in this room: ")
                                        : QStringLiteral(" New binding decision(s): "))
            + quoted.join(QStringLiteral("; ")) + u'.';
    }
    if (const std::optional<QString> messages
        = roomMessagesBlock(input.isFirstBrief, input.messageLines, input.omittedCount))
        sections += *messages;
    if (sections.isEmpty())
        return {};
    const QString brief = QStringLiteral("  (Room brief from Tallowin — the room's state as "
                                         "recorded, not your memory of it.")
        + sections + u')';
    if (graphemeCount(brief) <= limit)
        return brief;
    // Two characters are held back for "…)", so the cut text still closes its bracket within the
    // limit. The messages come last in the brief, so they are cut first, from their newest end.
    return graphemePrefix(brief, limit - 2) + QStringLiteral("…)");
}
