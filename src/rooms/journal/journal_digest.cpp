/*
 * Turns a journal's deliverables into what its digest shows: filtered items, grouped by room and
 * then by day, with count lines, previews and one-line excerpts. Order matters on that path:
 * `digestRooms` sorts each room's items newest first, `newestDate` relies on that by reading the
 * first item, and `digestDays` relies on the rooms' order to group neighbours. Excerpts take a
 * separate path, from stored content through line cleaning to a cut at a character boundary. The
 * functions keep no state between calls.
 */
#include "rooms/journal/journal_digest.h"

#include "foundation/text_trimming.h"
#include "memory/artifacts/object_artifact.h"
#include "tallowin_kit/board_lanes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The grapheme boundaries of a text, 0 and its end included.
QList<qsizetype> graphemeBounds(const QString &text)
{
    // Entry g is the offset where character g starts, so a text of n characters gives n + 1
    // entries, and an empty text just the 0.
    QList<qsizetype> bounds {0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

// Every code point of `text` has the Unicode numeric property.
bool allNumeric(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Read as code points, since a numeral outside the basic plane takes two UTF-16 units that are
    // not numbers by themselves.
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.cbegin(), points.cend(), [](uint c) { return QChar::isNumber(c); });
}

// Lines split at each line feed that does not end a CR LF pair (which reads as one character).
QStringList excerptLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && !(i > 0 && text.at(i - 1) == u'\r')) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

// Takes one line already trimmed by `plainExcerpt` and removes its Markdown marks. The order
// matters: block marks are recognised only at the start, so quote and heading marks go first, then
// one bullet, then a list number.
QString cleanLine(QString line)
{
    // Trimming after each mark exposes the next one: "> ## Plan" becomes "## Plan", "# Plan", then
    // "Plan".
    while (line.startsWith(u'#') || line.startsWith(u'>'))
        line = trimSpacesAndTabs(line.mid(1));
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))
        || line.startsWith(QLatin1String("+ ")))
        line = line.mid(2);
    // An ordered list's number ("12. ") at the start.
    if (const qsizetype dot = line.indexOf(u'.');
        dot > 0 && allNumeric(line.left(dot)) && dot + 1 < line.size() && line.at(dot + 1) == u' ')
        line = line.mid(dot + 2);
    // Only doubled marks go; a single asterisk or underscore may belong to the text, as in a
    // snake_case name.
    line.remove(QStringLiteral("**"));
    line.remove(QStringLiteral("__"));
    line.remove(u'`');
    return trimSpacesAndTabs(JournalDigest::stripMarkdownLinks(line));
}

QString countPhrase(qsizetype count, const char *singular, const char *plural)
{
    return QString::number(count) + QLatin1Char(' ')
        + QLatin1String(count == 1 ? singular : plural);
}

} // namespace

QString journalDigestFilterRawValue(JournalDigestFilter filter)
{
    switch (filter) {
    case JournalDigestFilter::All:
        return QStringLiteral("all");
    case JournalDigestFilter::Artifacts:
        return QStringLiteral("artifacts");
    case JournalDigestFilter::Notes:
        break;
    }
    return QStringLiteral("notes");
}

std::optional<JournalDigestFilter> journalDigestFilterFromRawValue(const QString &raw)
{
    // Searches through the forward mapping, so both directions agree; the match is exact, case
    // included.
    for (const JournalDigestFilter filter : allJournalDigestFilters) {
        if (journalDigestFilterRawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

int JournalBoardSummary::total() const
{
    // Adds the lanes' full counts, not the few cards each lane carries.
    int sum = 0;
    for (const Lane &lane : lanes)
        sum += lane.count;
    return sum;
}

bool JournalPreviewKind::renderable() const
{
    return kind == Case::Html || kind == Case::Image || kind == Case::Svg || kind == Case::Pdf;
}

std::optional<qint64> JournalPreviewKind::byteLimit() const
{
    // 5 MiB for HTML, 20 MiB for images and PDF, 256 KiB for SVG. `previewKind` dereferences this
    // limit for each file kind it finds, so a new file kind needs a limit here too.
    switch (kind) {
    case Case::Html:
        return 5'242'880;
    case Case::Image:
    case Case::Pdf:
        return 20'971'520;
    case Case::Svg:
        return 262'144;
    case Case::Text:
    case Case::None:
        break;
    }
    return std::nullopt;
}

namespace JournalDigest {

QList<JournalDeliverable> digestItems(const QList<JournalDeliverable> &outputs,
                                      JournalDigestFilter filter)
{
    if (filter == JournalDigestFilter::All)
        return outputs;
    QList<JournalDeliverable> kept;
    for (const JournalDeliverable &output : outputs) {
        // Under the Notes filter the right side is false, which keeps exactly the items that are
        // no artifacts.
        if (output.isArtifact() == (filter == JournalDigestFilter::Artifacts))
            kept.append(output);
    }
    return kept;
}

QList<JournalDigestRoom> digestRooms(const QList<JournalDeliverable> &items,
                                     const QHash<QString, int> &codeLinkedByRoom)
{
    // Holds positions, not pointers, because appending a room may move the list. For the same
    // reason a reference from `roomAt` is good only until its next call, and the positions mean
    // nothing once the rooms are sorted.
    QHash<QString, qsizetype> index;
    QList<JournalDigestRoom> rooms;
    const auto roomAt = [&](const QString &id) -> JournalDigestRoom & {
        auto found = index.constFind(id);
        if (found == index.cend()) {
            found = index.insert(id, rooms.size());
            rooms.append({id, {}, 0});
        }
        return rooms[*found];
    };
    for (const JournalDeliverable &item : items)
        roomAt(item.roomID.value_or(unfiledRoomID)).items.append(item);
    // A room with code changes but no items gets an entry here too; counts of zero or less add
    // none.
    for (auto it = codeLinkedByRoom.cbegin(); it != codeLinkedByRoom.cend(); ++it) {
        if (it.value() > 0)
            roomAt(it.key()).codeLinked = it.value();
    }
    // Must come before the rooms are sorted, since their order compares each room's first item as
    // its newest.
    for (JournalDigestRoom &room : rooms)
        std::stable_sort(room.items.begin(), room.items.end(),
                         [](const JournalDeliverable &a, const JournalDeliverable &b) {
                             return a.date > b.date;
                         });
    std::sort(rooms.begin(), rooms.end(), digestRoomOrder);
    return rooms;
}

// Filed rooms come before the unfiled one, then the newest item decides, rooms without items
// follow those with some, and the id settles ties. Ids are unique within `digestRooms`, so the
// result does not depend on the hash's iteration order.
bool digestRoomOrder(const JournalDigestRoom &a, const JournalDigestRoom &b)
{
    const bool aUnfiled = a.id == unfiledRoomID;
    const bool bUnfiled = b.id == unfiledRoomID;
    if (aUnfiled != bUnfiled)
        return bUnfiled;
    const std::optional<QDateTime> aNewest = newestDate(a.items);
    const std::optional<QDateTime> bNewest = newestDate(b.items);
    if (aNewest != bNewest) {
        if (!aNewest || !bNewest)
            return aNewest.has_value();
        return *aNewest > *bNewest;
    }
    return a.id < b.id;
}

// Expects items sorted newest first, as `digestRooms` leaves them.
std::optional<QDateTime> newestDate(const QList<JournalDeliverable> &items)
{
    return items.isEmpty() ? std::nullopt : std::optional(items.first().date);
}

QList<JournalDayGroup> digestDays(const QList<JournalDigestRoom> &rooms, const QTimeZone &zone)
{
    QList<JournalDayGroup> groups;
    QList<JournalDigestRoom> undated;
    for (const JournalDigestRoom &room : rooms) {
        const std::optional<QDateTime> newest = newestDate(room.items);
        if (!newest) {
            undated.append(room);
            continue;
        }
        // The day depends on the zone: 23:30 UTC already falls on the next day at UTC+2.
        const QDate day = newest->toTimeZone(zone).date();
        // Only the last group is compared: the unfiled room opens a group of its own unless it
        // falls on that group's day.
        if (!groups.isEmpty() && groups.last().day == day)
            groups.last().rooms.append(room);
        else
            groups.append({day, {room}});
    }
    // Rooms without items have no day, so they share one last group, even after a dated unfiled
    // room.
    if (!undated.isEmpty())
        groups.append({std::nullopt, undated});
    return groups;
}

QList<JournalDeliverable> otherItems(const QList<JournalDeliverable> &items)
{
    // The second and third items; the first is left out, and a list of one or none gives an empty
    // result.
    return items.mid(1, 2);
}

QString roomCountLine(const QList<JournalDeliverable> &items, int codeLinked)
{
    // The outputs are named even at zero, so a room with code changes alone reads "0 outputs · 2
    // code changes".
    QString line = countPhrase(items.size(), "output", "outputs");
    if (codeLinked >= 1)
        line += QStringLiteral(" · ") + countPhrase(codeLinked, "code change", "code changes");
    return line;
}

QStringList headlinePhrases(const JournalSummary &summary)
{
    QStringList phrases;
    // Code changes count as outputs here, unlike in `roomCountLine`: 4 deliverables and 2 linked
    // changes give "6 outputs".
    if (const qsizetype outputs = summary.deliverables.size() + summary.codeLinked; outputs >= 1)
        phrases.append(countPhrase(outputs, "output", "outputs"));
    if (summary.quality.caught >= 1)
        phrases.append(countPhrase(summary.quality.caught, "issue caught", "issues caught"));
    if (summary.cardsDone.count >= 1)
        phrases.append(countPhrase(summary.cardsDone.count, "card completed", "cards completed"));
    return phrases;
}

// Picks the preview from the file's type or name and falls back to the excerpt, or to nothing,
// when there is no file, its type is not recognised or it is too large.
JournalPreviewKind previewKind(const JournalDeliverable &item)
{
    using Case = JournalPreviewKind::Case;
    const auto fallback = [&item] {
        return item.excerpt ? JournalPreviewKind {Case::Text, *item.excerpt}
                            : JournalPreviewKind {Case::None, {}};
    };
    if (!item.artifact)
        return fallback();
    const ArtifactRef &file = *item.artifact;
    const QString mime = file.mime.toLower();
    const QString name = file.filename.toLower();
    Case found = Case::None;
    // Tested before the image kind, so that an SVG stored as an image still gets the smaller SVG
    // limit.
    if (mime == QLatin1String("image/svg+xml") || name.endsWith(QLatin1String(".svg")))
        found = Case::Svg;
    else if (file.kind == QLatin1String("image"))
        found = Case::Image;
    else if (mime == QLatin1String("text/html") || name.endsWith(QLatin1String(".html"))
             || name.endsWith(QLatin1String(".htm")))
        found = Case::Html;
    else if (mime == QLatin1String("application/pdf") || name.endsWith(QLatin1String(".pdf")))
        found = Case::Pdf;
    if (found == Case::None)
        return fallback();
    const JournalPreviewKind kind {found, {}};
    // A size of zero or less skips the limit, and a file exactly at the limit is still previewed.
    if (file.sizeBytes > 0 && file.sizeBytes > *kind.byteLimit())
        return fallback();
    return kind;
}

QString previewKey(const QString &workspaceId, const JournalDeliverable &item, bool dark)
{
    // A new content version, file size or colour scheme gives a new key, so one item has separate
    // keys for dark and light.
    return QStringList {workspaceId,
                        item.id,
                        item.contentVersion,
                        QString::number(item.artifact ? item.artifact->sizeBytes : 0),
                        dark ? QStringLiteral("dark") : QStringLiteral("light"),
                        QStringLiteral("560x350")}
        .join(QLatin1Char('|'));
}

std::optional<QString> excerpt(const std::optional<JSONValue> &content)
{
    if (!content || content->kind() != JSONValue::Kind::Object)
        return std::nullopt;
    // The extracted text is tried when the body is missing and also when nothing of it survives
    // cleaning, such as a body that is one code block.
    for (const QLatin1String key : {QLatin1String("body"), QLatin1String("extracted_text")}) {
        if (const std::optional<QString> text = stringMember(content, key)) {
            if (std::optional<QString> line = plainExcerpt(*text))
                return line;
        }
    }
    return std::nullopt;
}

std::optional<QString> plainExcerpt(const QString &markdown)
{
    QStringList kept;
    bool inFence = false;
    for (const QString &raw : excerptLines(markdown)) {
        const QString line = trimSpacesAndTabs(raw);
        if (line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~"))) {
            // Either fence mark toggles the state, and a fence left open drops the rest of the
            // text.
            inFence = !inFence;
            continue;
        }
        // Rules are tested on the raw line, because `cleanLine` would turn "***" into "*" and let
        // it into the excerpt.
        if (inFence || line == QLatin1String("---") || line == QLatin1String("***")
            || line == QLatin1String("___"))
            continue;
        if (const QString clean = cleanLine(line); !clean.isEmpty())
            kept.append(clean);
    }
    const QString joined = kept.join(QLatin1Char(' '));
    QStringList pieces;
    qsizetype start = -1;
    // Runs one step past the end, where the end counts as a space and closes the last word. Runs
    // of white space, line breaks included, thus become single spaces.
    for (qsizetype i = 0; i <= joined.size(); ++i) {
        const bool space = i == joined.size() || joined.at(i).isSpace();
        if (space && start >= 0) {
            pieces.append(joined.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    const QString line = pieces.join(QLatin1Char(' '));
    if (line.isEmpty())
        return std::nullopt;
    const QList<qsizetype> bounds = graphemeBounds(line);
    constexpr qsizetype limit = 220;
    // One less than the number of bounds is the number of characters; a line of exactly 220 is
    // returned whole, without an ellipsis.
    if (bounds.size() - 1 <= limit)
        return line;
    qsizetype cut = bounds.at(limit);
    // The last space within the cut, when at least 111 characters come before it.
    for (qsizetype g = limit - 1; g >= 111; --g) {
        if (line.mid(bounds.at(g), bounds.at(g + 1) - bounds.at(g)) == QLatin1String(" ")) {
            cut = bounds.at(g);
            break;
        }
    }
    return line.left(cut) + QChar(0x2026);
}

QString stripMarkdownLinks(const QString &text)
{
    QString result = text;
    while (true) {
        const qsizetype open = result.indexOf(u'[');
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(u']', open);
        // Has to leave the loop, as the next search would find the same bracket again.
        if (close < 0 || close + 1 >= result.size() || result.at(close + 1) != u'(')
            break;
        const qsizetype end = result.indexOf(u')', close + 1);
        if (end < 0)
            break;
        // In "see [plan](x)" the marks are at 4, 9 and 12, so nine units give way to "plan". Each
        // pass removes at least four units, so the loop ends.
        result.replace(open, end - open + 1, result.mid(open + 1, close - open - 1));
    }
    return result;
}

QList<JournalBoardSummary::Lane> boardSummaryLanes(const QList<RoomBoardColumn> &columns)
{
    QList<JournalBoardSummary::Lane> lanes;
    for (const RoomBoardColumn &column : columns) {
        const TallowinKit::BoardLane::Lane *lane = TallowinKit::BoardLane::find(column.key);
        // A lane listed when empty is kept without cards; any other lane, an unknown key included,
        // needs at least one.
        const bool main = lane && lane->listedWhenEmpty;
        if (!main && column.tasks.isEmpty())
            continue;
        // The count covers the whole lane, while only its first three cards are carried along.
        lanes.append({column.key, column.title, int(column.tasks.size()), column.tasks.mid(0, 3)});
    }
    return lanes;
}

QHash<QString, QString>
linkedRoomIndex(const QList<std::pair<QString, QList<WorkPackageLinkDTO>>> &rooms)
{
    QHash<QString, QString> index;
    for (const auto &[roomId, links] : rooms) {
        if (roomId.isEmpty())
            continue;
        for (const WorkPackageLinkDTO &link : links) {
            if (link.target.type == QLatin1String("task")
                || link.target.type == QLatin1String("work_package"))
                continue;
            // The first room in list order keeps an object that several rooms link to.
            if (!index.contains(link.target.id))
                index.insert(link.target.id, roomId);
        }
    }
    return index;
}

std::optional<QString> livesInPhrase(const JournalDeliverable &item)
{
    if (item.isArtifact())
        return std::nullopt;
    return ObjectArtifact::livesInAChat(item.type, item.source)
        ? QStringLiteral("lives in the chat")
        : QStringLiteral("lives in Memory");
}

} // namespace JournalDigest
