/*
 * Finds, completes, rewrites and removes "@" mentions, and decides which agents can be mentioned.
 * Texts are cut into user-perceived characters and scanned from left to right. Resolving, removing
 * and id replacement try folded names or ids longest first at an "@" and continue behind a hit.
 * Resolving and removing accept a name that runs on into further letters, while id replacement and
 * the whole-mention test require a boundary after it. Agent lists pass through one collapse helper
 * that keeps a single agent per key, with preference functions settling duplicates, and are sorted
 * afterwards.
 */
#include "feed_mentions.h"

#include "feed_labels.h"

#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"

#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/text_rules.h"

#include <QCollator>
#include <QTextBoundaryFinder>

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// A text cut into user-perceived characters.
class Graphemes
{
public:
    // m_starts holds one offset more than there are characters, so a character's end is the next
    // one's start. A letter, an emoji stored as a surrogate pair and another letter give 0, 1, 3,
    // 4 and a count of 3. Empty text leaves just the 0 and a count of 0.
    explicit Graphemes(const QString &text)
        : m_text(text)
    {
        m_starts.append(0);
        if (text.isEmpty())
            return;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            m_starts.append(at);
        if (m_starts.last() != text.size())
            m_starts.append(text.size());
    }

    qsizetype count() const { return m_starts.size() - 1; }
    qsizetype offset(qsizetype index) const { return m_starts.at(index); }
    QStringView span(qsizetype index, qsizetype length) const
    {
        return QStringView(m_text).sliced(m_starts.at(index),
                                          m_starts.at(index + length) - m_starts.at(index));
    }
    QStringView at(qsizetype index) const { return span(index, 1); }
    // An "@" carrying a combining mark is one longer character and does not count as an "@".
    bool isAt(qsizetype index) const { return at(index) == u"@"; }

private:
    // Only a reference is held, so the text must outlive this object; passing a temporary would
    // leave it dangling.
    const QString &m_text;
    QList<qsizetype> m_starts;
};

// Classification goes by the first code point, so a letter followed by combining marks still
// counts as a letter. A surrogate pair is joined first, because neither half is a letter by
// itself.
char32_t firstCodePoint(QStringView character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character.at(0).isHighSurrogate()
        && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

bool isNameCharacter(QStringView character)
{
    const char32_t c = firstCodePoint(character);
    return QChar::isLetterOrNumber(c) || c == U'_' || c == U'-';
}

bool isWhiteSpace(QStringView character)
{
    return QChar::isSpace(firstCodePoint(character));
}

QString folded(QStringView text)
{
    return text.toString().toCaseFolded();
}

// Whether `length` characters from `index` on are, case-folded, `foldedNeedle`.
bool matchesAt(const Graphemes &text, qsizetype index, qsizetype length,
               const QString &foldedNeedle)
{
    // The range test must come first, as span reads the offset at the end of the range.
    return index + length <= text.count() && folded(text.span(index, length)) == foldedNeedle;
}

QString normalisedKind(const DiscussionAgent &agent)
{
    return agent.kind.value_or(QString()).trimmed().toLower();
}

bool hasCLIKind(const DiscussionAgent &agent)
{
    return agent.cliKind().has_value();
}

QString displayNameKey(const DiscussionAgent &agent)
{
    return agent.displayName.trimmed().toLower();
}

// A name "@" may be followed by: its text folded, its length, and the agent it stands for.
struct MentionCandidate
{
    QString foldedMention; // "@" + name
    qsizetype length = 0; // of "@" + name
    // Index into the list the candidates were built from, which must keep its order while they are
    // in use.
    qsizetype agent = 0;
};

// Collapses `agents` to one per key: a newcomer replaces the kept agent when `replaces` says so.
template<typename Key, typename Replaces>
QList<DiscussionAgent> collapsed(const QList<DiscussionAgent> &agents, Key key, Replaces replaces)
{
    // index maps each key to its position in kept. A replacement takes over that position, so the
    // result stays in the order in which keys were first seen, whichever agent wins.
    QList<DiscussionAgent> kept;
    QHash<QString, qsizetype> index;
    for (const DiscussionAgent &agent : agents) {
        const QString k = key(agent);
        if (const auto found = index.constFind(k); found == index.cend()) {
            index.insert(k, kept.size());
            kept.append(agent);
        } else if (replaces(agent, kept.at(*found))) {
            kept[*found] = agent;
        }
    }
    return kept;
}

QCollator displayNameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QStringList mentionIDs(const std::optional<JSONValue> &payload)
{
    if (!payload)
        return {};
    const std::optional<JSONValue> mentions = (*payload)[QStringLiteral("mentions")];
    return mentions ? mentions->stringArray() : QStringList();
}

QString replacingMentionIDs(const QString &piece,
                            const QList<std::pair<QString, QString>> &replacements)
{
    if (!piece.contains(QLatin1Char('@')))
        return piece;
    QList<std::pair<QString, qsizetype>> needles;
    for (const auto &[id, name] : replacements) {
        Q_UNUSED(name)
        needles.append({folded(QString(QLatin1Char('@') + id)),
                        1 + TallowinKit::TextRules::graphemeCount(id)});
    }
    const Graphemes text(piece);
    QString output;
    output.reserve(piece.size());
    qsizetype i = 0;
    while (i < text.count()) {
        // The "@" in "me@bob" follows a name character and so starts no mention.
        const bool mentionStart = text.isAt(i) && (i == 0 || !isNameCharacter(text.at(i - 1)));
        bool replaced = false;
        for (qsizetype r = 0; mentionStart && r < needles.size(); ++r) {
            const auto &[needle, length] = needles.at(r);
            if (length < 2 || !matchesAt(text, i, length, needle))
                continue;
            // For id "bob", "@bob-2" is refused here because "-" is a name character; a later
            // needle may still fit.
            if (i + length < text.count() && isNameCharacter(text.at(i + length)))
                continue;
            output += QLatin1Char('@') + replacements.at(r).second;
            i += length;
            replaced = true;
            break;
        }
        if (!replaced) {
            output += text.at(i);
            ++i;
        }
    }
    return output;
}

QString mentionDisplayText(const QString &body, const QStringList &mentions,
                           const AgentsByClientID &agentsByClientID,
                           const QHash<QString, QString> &names)
{
    if (mentions.isEmpty() || !body.contains(QLatin1Char('@')))
        return body;
    // replacingMentionIDs takes the first id that fits, so the longest must be tried first.
    // Otherwise, with ids "ann" and "ann lee", the text "@ann lee" would match "ann" at the blank
    // and leave " lee" behind.
    QStringList ids = mentions;
    std::stable_sort(ids.begin(), ids.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QList<std::pair<QString, QString>> replacements;
    for (const QString &id : std::as_const(ids)) {
        const QString key = canonicalClientID(id);
        QString name;
        // The names table is asked only when the roster has no such key. An id that ends up
        // without a name stays in the body as written.
        if (const auto agent = agentsByClientID.constFind(key); agent != agentsByClientID.cend())
            name = agent->displayName;
        else
            name = names.value(key);
        name = trimSpacesAndTabs(name);
        if (!name.isEmpty())
            replacements.append({id, name});
    }
    if (replacements.isEmpty())
        return body;
    // Splitting at backticks puts text outside code at even positions and code at odd ones: "a
    // `@x` b" gives three pieces, of which piece 1 is left alone. After an unpaired backtick the
    // rest counts as code.
    QStringList pieces = body.split(QLatin1Char('`'));
    for (qsizetype i = 0; i < pieces.size(); i += 2)
        pieces[i] = replacingMentionIDs(pieces.at(i), replacements);
    return pieces.join(QLatin1Char('`'));
}

std::optional<QString> coordinatorMention(const std::optional<QString> &candidate,
                                          const QList<DiscussionAgent> &agents)
{
    if (!candidate)
        return std::nullopt;
    const QString id = candidate->trimmed();
    if (id.isEmpty())
        return std::nullopt;
    if (agents.isEmpty())
        return id;
    const auto agent = std::find_if(agents.cbegin(), agents.cend(),
                                    [&id](const DiscussionAgent &a) { return a.agentId == id; });
    if (agent == agents.cend())
        return std::nullopt;
    const QString kind = normalisedKind(*agent);
    // normalisedKind turns a missing kind into an empty string, so kind is tested first to keep
    // that string from being judged as a kind.
    if (agent->kind && Contract::isRemoteKind(kind))
        return std::nullopt;
    if (agent->isOnline() || hasCLIKind(*agent)
        || (agent->kind && Contract::isServerHostedKind(kind)))
        return id;
    return std::nullopt;
}

bool mentionablePreference(const DiscussionAgent &newcomer, const DiscussionAgent &kept)
{
    // Each rule decides only when the two agents differ in it; otherwise the next is asked. A full
    // tie returns false, so the agent already kept stays.
    if (newcomer.isOnline() != kept.isOnline())
        return newcomer.isOnline();
    if (hasCLIKind(newcomer) != hasCLIKind(kept))
        return hasCLIKind(newcomer);
    // The prefix is the one buildMentionableAgents gives to senders it adds, so a roster row beats
    // such an entry when online state and CLI kind are equal.
    const auto inferred
        = [](const DiscussionAgent &a) { return a.id.startsWith(QLatin1String("inferred_")); };
    if (inferred(newcomer) != inferred(kept))
        return !inferred(newcomer);
    const bool newcomerColour = normalizedHexColor(newcomer.avatarColor).has_value();
    const bool keptColour = normalizedHexColor(kept.avatarColor).has_value();
    return newcomerColour && !keptColour;
}

void sortAgentsByDisplayName(QList<DiscussionAgent> &agents)
{
    const QCollator collator = displayNameCollator();
    std::stable_sort(agents.begin(), agents.end(),
                     [&collator](const DiscussionAgent &a, const DiscussionAgent &b) {
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
}

QList<DiscussionAgent> buildMentionableAgents(const QList<DiscussionAgent> &agents,
                                              const QList<CoordinationEvent> &events,
                                              const std::optional<QString> &currentUserId)
{
    // Roster rows by lower-cased agent id (a later row replaces an earlier one), in first-seen
    // order, then the senders the roster lacks.
    QList<DiscussionAgent> byId;
    QHash<QString, qsizetype> indexById;
    for (const DiscussionAgent &agent : agents) {
        const QString key = agent.agentId.toLower();
        if (const auto found = indexById.constFind(key); found != indexById.cend()) {
            byId[*found] = agent;
        } else {
            indexById.insert(key, byId.size());
            byId.append(agent);
        }
    }
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    for (const CoordinationEvent &event : events) {
        const SenderAttribution sender = senderName(event, directory);
        if (sender.role != DiscussionRole::Agent)
            continue;
        const QString key = canonicalClientID(typeSender(event).value_or(event.source));
        // Senders added below enter indexById as well, so ten events from one unlisted sender add
        // a single agent. An empty key identifies nobody and is skipped.
        if (key.isEmpty() || indexById.contains(key))
            continue;
        DiscussionAgent inferred;
        inferred.id = QStringLiteral("inferred_") + key;
        inferred.agentId = key;
        inferred.displayName = sender.name;
        indexById.insert(key, byId.size());
        byId.append(inferred);
    }

    // The collapse by display name comes after the one by id, so two ids that show the same name
    // still end up as one entry. Sorting last puts the survivors in name order.
    QList<DiscussionAgent> kept = collapsed(byId, displayNameKey, mentionablePreference);
    sortAgentsByDisplayName(kept);
    return kept;
}

QString mentionKey(const QString &nameOrId)
{
    QString key = nameOrId.trimmed().toLower();
    if (key == QLatin1String("all") || key == QLatin1String("human"))
        return key;
    // One suffix at most is dropped before the id is made canonical: "x-mcp-agent" becomes
    // "x-mcp", not "x".
    for (const char *suffix : {"-agent", "-mcp", "-code", "-cli"}) {
        if (key.endsWith(QLatin1String(suffix))) {
            key.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    return canonicalAgentID(key);
}

bool mentionTieOrder(const DiscussionAgent &a, const DiscussionAgent &b,
                     const QSet<QString> &preferred)
{
    if (a.kind.has_value() != b.kind.has_value())
        return a.kind.has_value();
    if (!preferred.isEmpty()) {
        const bool aPreferred = preferred.contains(canonicalAgentID(a.agentId));
        if (aPreferred != preferred.contains(canonicalAgentID(b.agentId)))
            return aPreferred;
    }
    if (a.isOnline() != b.isOnline())
        return a.isOnline();
    // A missing time becomes an empty string and loses to a recorded one. The comparison is by
    // characters, which follows time only if both stamps share a format that sorts that way, such
    // as ISO 8601 in one zone.
    const QString aSeen = a.lastSeenAt.value_or(QString());
    const QString bSeen = b.lastSeenAt.value_or(QString());
    if (aSeen != bSeen)
        return aSeen > bSeen;
    return a.agentId < b.agentId;
}

QStringList resolveMentions(const QString &text, const QList<DiscussionAgent> &agents,
                            const QSet<QString> &preferred)
{
    if (!text.contains(QLatin1Char('@')))
        return {};
    QList<MentionCandidate> candidates;
    // Each agent offers its display name and its id as separate candidates. When both occur in the
    // text, they lead to the same agentId, and the result takes it once.
    for (qsizetype a = 0; a < agents.size(); ++a) {
        for (const QString &name : {agents.at(a).displayName, agents.at(a).agentId}) {
            if (!name.isEmpty())
                candidates.append({folded(QString(QLatin1Char('@') + name)),
                                   1 + TallowinKit::TextRules::graphemeCount(name), a});
        }
    }
    // find_if below stops at the first fit, so this order makes the choice. With "Ann" and "Ann
    // Lee", the text "@ann lee, hi" meets the candidate of length 8 before that of length 4 and
    // names Ann Lee.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const MentionCandidate &x, const MentionCandidate &y) {
                         if (x.length != y.length)
                             return x.length > y.length;
                         return mentionTieOrder(agents.at(x.agent), agents.at(y.agent), preferred);
                     });
    QStringList result;
    const Graphemes graphemes(text);
    qsizetype i = 0;
    while (i < graphemes.count()) {
        if (!graphemes.isAt(i)) {
            ++i;
            continue;
        }
        const auto match
            = std::find_if(candidates.cbegin(), candidates.cend(), [&](const MentionCandidate &c) {
                  return matchesAt(graphemes, i, c.length, c.foldedMention);
              });
        if (match == candidates.cend()) {
            ++i;
            continue;
        }
        const QString &id = agents.at(match->agent).agentId;
        if (!result.contains(id))
            result.append(id);
        // Skipping the whole name keeps an "@" inside it from being read as another mention.
        i += match->length;
    }
    return result;
}

bool containsMention(const QString &name, const QString &text)
{
    if (!text.contains(QLatin1Char('@')))
        return false;
    const QString needle = folded(QString(QLatin1Char('@') + name));
    const qsizetype length = 1 + TallowinKit::TextRules::graphemeCount(name);
    const Graphemes graphemes(text);
    for (qsizetype i = 0; i < graphemes.count(); ++i) {
        if (!graphemes.isAt(i) || !matchesAt(graphemes, i, length, needle))
            continue;
        // matchesAt has ensured that i + length is at most count(), so the character behind is
        // read only where one exists. "@all," passes; "@allow" fails on the "o" and the search
        // goes on.
        if (i + length == graphemes.count() || !isNameCharacter(graphemes.at(i + length)))
            return true;
    }
    return false;
}

QStringList resolveMentionsWithAll(const QString &text, const QList<DiscussionAgent> &agents,
                                   const QSet<QString> &preferred)
{
    QStringList result = resolveMentions(text, agents, preferred);
    const bool hasAll = std::any_of(result.cbegin(), result.cend(), [](const QString &id) {
        return id.toLower() == QLatin1String("all");
    });
    if (!hasAll && containsMention(QStringLiteral("all"), text))
        result.append(QStringLiteral("all"));
    return result;
}

std::optional<QString> activeMentionQuery(const QString &text)
{
    const Graphemes graphemes(text);
    qsizetype at = graphemes.count() - 1;
    while (at >= 0 && !graphemes.isAt(at))
        --at;
    if (at < 0)
        return std::nullopt;
    if (at > 0 && !isWhiteSpace(graphemes.at(at - 1)))
        return std::nullopt;
    // A blank or punctuation after the name ends the query: "hi @bo" gives "bo", "hi @bo " gives
    // nothing. "hi @" gives an empty query, which differs from no value and still counts as
    // active.
    for (qsizetype i = at + 1; i < graphemes.count(); ++i) {
        if (!isNameCharacter(graphemes.at(i)))
            return std::nullopt;
    }
    return text.mid(graphemes.offset(at) + 1);
}

QString completingMention(const QString &text, const DiscussionAgent &agent)
{
    const QString insertion = QLatin1Char('@') + agent.displayName + QLatin1Char(' ');
    // A query exists only when nothing but name characters follows the last "@", so lastIndexOf
    // finds the same "@" that activeMentionQuery did. The text "hi @bo" with an agent displayed as
    // "Bob" becomes "hi @Bob ".
    if (activeMentionQuery(text))
        return text.left(text.lastIndexOf(QLatin1Char('@'))) + insertion;
    return text + insertion;
}

QList<DiscussionAgent> mentionPickerAgents(const QString &query,
                                           const QList<DiscussionAgent> &agents)
{
    const QString q = query.trimmed().toLower();
    QList<DiscussionAgent> matching;
    for (const DiscussionAgent &agent : agents) {
        if (q.isEmpty() || agent.displayName.toLower().contains(q)
            || agent.agentId.toLower().contains(q))
            matching.append(agent);
    }
    // Within one key an agent with a kind wins, then one whose id already is the key, then
    // mentionTieOrder, whose preferred rule is off for an empty set.
    const auto replaces = [](const DiscussionAgent &newcomer, const DiscussionAgent &kept) {
        if (newcomer.kind.has_value() != kept.kind.has_value())
            return newcomer.kind.has_value();
        const auto idIsKey
            = [](const DiscussionAgent &a) { return a.agentId.toLower() == mentionKey(a.agentId); };
        if (idIsKey(newcomer) != idIsKey(kept))
            return idIsKey(newcomer);
        return mentionTieOrder(newcomer, kept, {});
    };
    // The inner pass merges ids that share a mention key, the outer one merges what remains under
    // a shared display name. Both keep first-seen order, so the picker order is applied after
    // them.
    QList<DiscussionAgent> result = collapsed(
        collapsed(
            matching, [](const DiscussionAgent &a) { return mentionKey(a.agentId); }, replaces),
        displayNameKey, replaces);
    std::stable_sort(result.begin(), result.end(), mentionPickerOrder);
    return result;
}

bool mentionPickerOrder(const DiscussionAgent &a, const DiscussionAgent &b)
{
    if (a.isOnline() != b.isOnline())
        return a.isOnline();
    // Built once, so it keeps the locale that was the default at the first call.
    static const QCollator collator = displayNameCollator();
    return collator.compare(a.displayName, b.displayName) < 0;
}

QString removingMentions(const DiscussionAgent &removed, const QString &text,
                         const QList<DiscussionAgent> &agents)
{
    // An empty display name would make every bare "@" a mention; it names nobody.
    QList<MentionCandidate> names;
    // Every named agent is a candidate, not just the removed one. Removing Ann must leave "@Ann
    // Lee" whole, and it does because the longer name is tried first.
    for (qsizetype a = 0; a < agents.size(); ++a) {
        if (!agents.at(a).displayName.isEmpty())
            names.append({folded(QString(QLatin1Char('@') + agents.at(a).displayName)),
                          1 + TallowinKit::TextRules::graphemeCount(agents.at(a).displayName), a});
    }
    std::stable_sort(
        names.begin(), names.end(),
        [](const MentionCandidate &x, const MentionCandidate &y) { return x.length > y.length; });
    const Graphemes graphemes(text);
    QString output;
    qsizetype i = 0;
    while (i < graphemes.count()) {
        const auto match = !graphemes.isAt(i)
            ? names.cend()
            : std::find_if(names.cbegin(), names.cend(), [&](const MentionCandidate &c) {
                  return matchesAt(graphemes, i, c.length, c.foldedMention);
              });
        if (match == names.cend()) {
            output += graphemes.at(i);
            ++i;
            continue;
        }
        const DiscussionAgent &agent = agents.at(match->agent);
        // Agents are told apart by agentId, and a mention of another one is written back in roster
        // spelling: "@bob" becomes "@Bob".
        if (agent.agentId != removed.agentId)
            output += QLatin1Char('@') + agent.displayName;
        i += match->length;
    }
    // "hi @Bob there" is left with two blanks once Bob is gone. The pass covers the whole text, so
    // pairs typed elsewhere shrink too.
    output.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimSpacesAndTabs(output);
}

std::optional<QString> reachableAgentName(const std::optional<QString> &name,
                                          const QList<DiscussionAgent> &agents)
{
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the first agent with this exact name is judged; a later one of the same name is not
    // tried if it fails.
    const auto agent
        = std::find_if(agents.cbegin(), agents.cend(),
                       [&trimmed](const DiscussionAgent &a) { return a.displayName == trimmed; });
    if (agent == agents.cend())
        return std::nullopt;
    const std::optional<QString> lowered
        = agent->kind ? std::optional<QString>(agent->kind->toLower()) : std::nullopt;
    if (!Contract::isLocalKind(lowered))
        return std::nullopt;
    if (agent->isOnline() || hasCLIKind(*agent)
        || (agent->kind && Contract::isServerHostedKind(normalisedKind(*agent))))
        return trimmed;
    return std::nullopt;
}
