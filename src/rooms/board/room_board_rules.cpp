/*
 * Converts rules to and from JSON and decides which of them can run. The name tables tie each enum
 * case to its JSON text and serve writing, reading and the lists of cases alike, so the two
 * directions cannot drift apart. readRule() walks the JSON with nested Reader objects and hands
 * the first failure outwards with its full path. Reading checks only form; whether moment, verb
 * and target fit together is left to isRunnable(), so a rule can be read successfully and still
 * not be runnable.
 */
#include "rooms/board/room_board_rules.h"

#include "foundation/json_decoding.h"
#include "rooms/board/room_board_verbs.h"

#include <QJsonValue>

#include <algorithm>
#include <array>

namespace RoomBoardRules {

namespace {

// The match is exact and case-sensitive: "onAdd" is found, "onadd" gives nullopt.
template<typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::pair<Enum, const char16_t *>, N> &table,
                            const QString &raw)
{
    for (const auto &[value, text] : table) {
        if (raw == QStringView(text))
            return value;
    }
    return std::nullopt;
}

// A value without a row gives an empty string. toJson() would write that and readRule() would then
// refuse it as naming no case, so each enum value needs its row.
template<typename Enum, std::size_t N>
QString toRaw(const std::array<std::pair<Enum, const char16_t *>, N> &table, Enum value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return QString::fromUtf16(text);
    }
    return {};
}

// Keeps the order of the rows, so moving a row in a table also reorders the list that callers get.
template<typename Enum, std::size_t N>
QList<Enum> cases(const std::array<std::pair<Enum, const char16_t *>, N> &table)
{
    QList<Enum> all;
    for (const auto &entry : table)
        all.append(entry.first);
    return all;
}

using M = RuleMoment;
// The texts are the JSON format: changing one makes rules already written with the old text
// unreadable. The array size must equal the number of rows, since a larger one still compiles and
// leaves trailing entries with a null text.
constexpr std::array<std::pair<RuleMoment, const char16_t *>, 10> momentNames {{
    {M::OnAdd, u"onAdd"},
    {M::OnEnterLane, u"onEnterLane"},
    {M::OnExitLane, u"onExitLane"},
    {M::OnDelete, u"onDelete"},
    {M::OnLaneStale, u"onLaneStale"},
    {M::OnLaneEmpty, u"onLaneEmpty"},
    {M::BeforeAdd, u"beforeAdd"},
    {M::BeforeMove, u"beforeMove"},
    {M::BeforeDelete, u"beforeDelete"},
    {M::OnBoardComplete, u"onBoardComplete"},
}};

using K = RuleFilter::Kind;
// Row order is what RuleFilter::allKinds() returns, and the first row is also what
// Reader::requiredCase() hands back after a failure.
constexpr std::array<std::pair<RuleFilter::Kind, const char16_t *>, 6> filterNames {{
    {K::TitleShorterThan, u"titleShorterThan"},
    {K::TitleAtLeast, u"titleAtLeast"},
    {K::TitleContains, u"titleContains"},
    {K::HasWorkProduct, u"hasWorkProduct"},
    {K::IsUnassigned, u"isUnassigned"},
    {K::SomeoneIsWorkingIt, u"someoneIsWorkingIt"},
}};

using V = RuleAction::Verb;
constexpr std::array<std::pair<RuleAction::Verb, const char16_t *>, 6> verbNames {{
    {V::PostInChat, u"postInChat"},
    {V::DispatchAgent, u"dispatchAgent"},
    {V::AskAgent, u"askAgent"},
    {V::CreateFollowUp, u"createFollowUp"},
    {V::MoveCard, u"moveCard"},
    {V::Stop, u"stop"},
}};

using A = RuleAgentRef::Kind;
// Here the texts are used as object keys, not as values; see agentToJson().
constexpr std::array<std::pair<RuleAgentRef::Kind, const char16_t *>, 4> agentNames {{
    {A::AnyFree, u"anyFree"},
    {A::Coordinator, u"coordinator"},
    {A::Persona, u"persona"},
    {A::Claimant, u"claimant"},
}};

// Shared by agentToJson() and readAgent(), which must agree on it.
const QString personaPayloadKey = QStringLiteral("_0");

// The kind becomes the single key of an object and its value holds the details: {"persona": {"_0":
// "k1"}} for a persona with key k1, {"anyFree": {}} for a kind that has none. The empty object has
// to be written, because readAgent() expects an object there.
QJsonObject agentToJson(const RuleAgentRef &agent)
{
    QJsonObject payload;
    if (agent.kind == A::Persona)
        payload.insert(personaPayloadKey, agent.personaKey);
    return QJsonObject {{toRaw(agentNames, agent.kind), payload}};
}

// Reads members one by one; the first failure is kept with its path and ends the reading.
class Reader
{
public:
    // For a value that is not an object, toObject() yields an empty one, so the reader stays
    // usable while the failure is already recorded.
    Reader(const QJsonValue &value, QString path)
        : m_object(value.toObject())
        , m_path(std::move(path))
    {
        if (!value.isObject())
            fail(m_path, QStringLiteral("expected an object"));
    }

    bool ok() const { return !m_failure; }
    const std::optional<ReadFailure> &failure() const { return m_failure; }
    const QJsonObject &object() const { return m_object; }
    // Builds dotted paths such as "action.agent.persona". The outermost reader has an empty path,
    // which is why its members get no leading dot.
    QString pathOf(const QString &key) const
    {
        return m_path.isEmpty() ? key : m_path + u'.' + key;
    }

    void fail(const QString &path, const QString &description)
    {
        if (!m_failure)
            m_failure = ReadFailure {path, description};
    }
    // Takes over the failure of a nested reader. Its path was built from the outer one and is
    // already complete, so it is copied unchanged; without a failure nothing happens.
    void adopt(const std::optional<ReadFailure> &failure)
    {
        if (failure && !m_failure)
            m_failure = failure;
    }

    // The member as T; a missing or null member, or one of another type, fails.
    template<typename T> T required(const QString &key)
    {
        // After a failure each further read returns a default value at once. Callers can therefore
        // read member after member without checks and test ok() at the end, but must not use the
        // values before that.
        if (!ok())
            return T {};
        const QJsonValue member = m_object.value(key);
        if (member.isUndefined() || member.isNull()) {
            fail(pathOf(key), QStringLiteral("no value for the key \"%1\"").arg(key));
            return T {};
        }
        std::optional<T> decoded = Json::decode<T>(member);
        if (!decoded) {
            fail(pathOf(key), QStringLiteral("the value of \"%1\" has the wrong type").arg(key));
            return T {};
        }
        return std::move(*decoded);
    }

    // A raw text that must name a case of the table.
    template<typename Enum, std::size_t N>
    Enum requiredCase(const QString &key,
                      const std::array<std::pair<Enum, const char16_t *>, N> &table)
    {
        const QString raw = required<QString>(key);
        // The first row is only a placeholder to return, not a default for the setting; the
        // recorded failure is what counts.
        if (!ok())
            return table.front().first;
        const std::optional<Enum> value = fromRaw(table, raw);
        if (!value) {
            fail(pathOf(key), QStringLiteral("\"%1\" names no case").arg(raw));
            return table.front().first;
        }
        return *value;
    }

    // Absent or null is none.
    std::optional<QJsonValue> optionalMember(const QString &key) const
    {
        // Does not look at earlier failures, unlike required(), so callers test ok() as well
        // before they use the member.
        const QJsonValue member = m_object.value(key);
        if (member.isUndefined() || member.isNull())
            return std::nullopt;
        return member;
    }

private:
    QJsonObject m_object;
    QString m_path;
    std::optional<ReadFailure> m_failure;
};

// Failures go to the outer reader, and nullopt goes with them. The caller has to check the outer
// reader, since an empty result alone would look like a rule without an agent.
std::optional<RuleAgentRef> readAgent(const QJsonValue &value, const QString &path, Reader &outer)
{
    Reader reader(value, path);
    if (!reader.ok()) {
        outer.adopt(reader.failure());
        return std::nullopt;
    }
    QList<RuleAgentRef::Kind> found;
    // Only keys named in the table are counted. An unknown extra key is ignored, while an object
    // holding both "anyFree" and "coordinator" finds two and is refused, as is one with neither.
    for (const auto &[kind, name] : agentNames) {
        if (reader.object().contains(QString::fromUtf16(name)))
            found.append(kind);
    }
    if (found.size() != 1) {
        outer.fail(path, QStringLiteral("Invalid number of keys found, expected one."));
        return std::nullopt;
    }
    const QString name = toRaw(agentNames, found.front());
    // The payload must be an object even for kinds that read nothing from it, so {"anyFree": null}
    // fails at "action.agent.anyFree".
    Reader payload(reader.object().value(name), reader.pathOf(name));
    RuleAgentRef agent;
    agent.kind = found.front();
    if (agent.kind == A::Persona)
        agent.personaKey = payload.required<QString>(personaPayloadKey);
    outer.adopt(payload.failure());
    return outer.ok() ? std::optional(agent) : std::nullopt;
}

// trimmed() also strips tabs and line breaks, so text made of those alone counts as empty.
bool isTrimmedEmpty(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<RuleMoment> &allMoments()
{
    static const QList<RuleMoment> all = cases(momentNames);
    return all;
}

QString rawValue(RuleMoment moment)
{
    return toRaw(momentNames, moment);
}

std::optional<RuleMoment> momentFromRawValue(const QString &raw)
{
    return fromRaw(momentNames, raw);
}

// isRunnable() relies on this split: these moments accept only Stop, and Stop is accepted at no
// others. A new moment that comes before a change must be added here.
bool isBeforeMoment(RuleMoment moment)
{
    return moment == M::BeforeAdd || moment == M::BeforeMove || moment == M::BeforeDelete;
}

const QList<RuleFilter::Kind> &RuleFilter::allKinds()
{
    static const QList<Kind> all = cases(filterNames);
    return all;
}

// Tells which kinds use their value. The JSON carries "value" for the others too, and readRule()
// fails without it.
bool RuleFilter::takesValue(Kind kind)
{
    return kind == K::TitleShorterThan || kind == K::TitleAtLeast || kind == K::TitleContains;
}

QString rawValue(RuleFilter::Kind kind)
{
    return toRaw(filterNames, kind);
}

std::optional<RuleFilter::Kind> filterKindFromRawValue(const QString &raw)
{
    return fromRaw(filterNames, raw);
}

const QList<RuleAction::Verb> &RuleAction::allVerbs()
{
    static const QList<Verb> all = cases(verbNames);
    return all;
}

QString rawValue(RuleAction::Verb verb)
{
    return toRaw(verbNames, verb);
}

std::optional<RuleAction::Verb> verbFromRawValue(const QString &raw)
{
    return fromRaw(verbNames, raw);
}

// Text and lane are written even when the verb has no use for them, because readRule() requires
// both. Only agent and filter are left out when unset, and reading treats their absence as none.
QJsonObject toJson(const RoomRule &rule)
{
    QJsonObject action {{QStringLiteral("verb"), rawValue(rule.action.verb)},
                        {QStringLiteral("text"), rule.action.text},
                        {QStringLiteral("lane"), rule.action.lane}};
    if (rule.action.agent)
        action.insert(QStringLiteral("agent"), agentToJson(*rule.action.agent));
    QJsonObject object {{QStringLiteral("id"), rule.id},
                        {QStringLiteral("moment"), rawValue(rule.moment)},
                        {QStringLiteral("lane"), rule.lane},
                        {QStringLiteral("action"), action},
                        {QStringLiteral("words"), rule.words},
                        {QStringLiteral("durationSeconds"), rule.durationSeconds},
                        {QStringLiteral("enabled"), rule.enabled},
                        {QStringLiteral("runCount"), rule.runCount},
                        {QStringLiteral("createdAt"), rule.createdAt}};
    if (rule.filter)
        object.insert(QStringLiteral("filter"),
                      QJsonObject {{QStringLiteral("kind"), rawValue(rule.filter->kind)},
                                   {QStringLiteral("value"), rule.filter->value}});
    return object;
}

// Returns either the rule or the failure, never both. The order of the reads decides which failure
// is reported: if both "id" and "lane" are missing, the caller hears about "id". Members with
// unknown names are ignored.
RuleReading readRule(const QJsonValue &value)
{
    Reader reader(value, QString());
    RoomRule rule;
    rule.id = reader.required<QString>(QStringLiteral("id"));
    rule.moment = reader.requiredCase(QStringLiteral("moment"), momentNames);
    rule.lane = reader.required<QString>(QStringLiteral("lane"));
    if (const auto filter = reader.optionalMember(QStringLiteral("filter"));
        filter && reader.ok()) {
        Reader member(*filter, reader.pathOf(QStringLiteral("filter")));
        RuleFilter read;
        read.kind = member.requiredCase(QStringLiteral("kind"), filterNames);
        read.value = member.required<QString>(QStringLiteral("value"));
        reader.adopt(member.failure());
        // Assigned even if the nested read failed; that does no harm, since the whole rule is
        // dropped at the end in that case.
        rule.filter = read;
    }
    // Tested by hand so that a missing action is reported as having no value; passed straight to a
    // nested Reader it would be reported as "expected an object".
    const QJsonValue actionValue = reader.object().value(QStringLiteral("action"));
    if (reader.ok() && (actionValue.isUndefined() || actionValue.isNull())) {
        reader.fail(reader.pathOf(QStringLiteral("action")),
                    QStringLiteral("no value for the key \"action\""));
    } else if (reader.ok()) {
        Reader action(actionValue, reader.pathOf(QStringLiteral("action")));
        rule.action.verb = action.requiredCase(QStringLiteral("verb"), verbNames);
        // The agent is read before text and lane, so its failure is the one reported when several
        // members are bad. Without this member the rule keeps an empty agent, which is accepted
        // here and judged by isRunnable().
        if (const auto agent = action.optionalMember(QStringLiteral("agent")); agent && action.ok())
            rule.action.agent = readAgent(*agent, action.pathOf(QStringLiteral("agent")), action);
        rule.action.text = action.required<QString>(QStringLiteral("text"));
        rule.action.lane = action.required<QString>(QStringLiteral("lane"));
        reader.adopt(action.failure());
    }
    rule.words = reader.required<QString>(QStringLiteral("words"));
    rule.durationSeconds = reader.required<qint64>(QStringLiteral("durationSeconds"));
    rule.enabled = reader.required<bool>(QStringLiteral("enabled"));
    rule.runCount = reader.required<qint64>(QStringLiteral("runCount"));
    rule.createdAt = reader.required<QString>(QStringLiteral("createdAt"));
    // The single check that covers all the reads above, including those skipped after a first
    // failure.
    if (!reader.ok())
        return {std::nullopt, reader.failure()};
    return {rule, std::nullopt};
}

// Judges the rule by itself: neither its enabled flag nor its filter is looked at, and whether a
// named agent exists is not tested.
bool isRunnable(const RoomRule &rule)
{
    const RuleAction &action = rule.action;
    // Stop is settled first because it is the one verb that needs rule.words and a moment before
    // the change. Past this point those moments can be refused outright.
    if (action.verb == V::Stop)
        return isBeforeMoment(rule.moment) && !isTrimmedEmpty(rule.words);
    if (isBeforeMoment(rule.moment))
        return false;
    // A completed board supplies no single card, so the verbs that hand over or move one are
    // refused: OnBoardComplete with MoveCard is not runnable whatever its lane.
    if (rule.moment == M::OnBoardComplete && action.verb != V::PostInChat
        && action.verb != V::AskAgent && action.verb != V::CreateFollowUp)
        return false;
    switch (action.verb) {
    case V::PostInChat:
    case V::CreateFollowUp:
        return !isTrimmedEmpty(action.text);
    case V::DispatchAgent:
        return action.agent.has_value();
    case V::AskAgent:
        return action.agent.has_value() && !isTrimmedEmpty(action.text);
    case V::MoveCard:
        // The target is checked against the rule's own lane, so changing rule.lane can make a rule
        // that was runnable stop being so.
        return moveTargets(rule.lane).contains(action.lane);
    case V::Stop:
        break;
    }
    return false;
}

// Lists the lanes a card can go to from this one without a claim, in the order of coreLanes(). A
// lane is left out if no transition leads there or if its verbs include Claim. The result can be
// empty, and then no MoveCard rule of the lane is runnable.
QStringList moveTargets(const QString &lane)
{
    QStringList targets;
    for (const TallowinKit::BoardLane::Lane &candidate : TallowinKit::BoardLane::coreLanes()) {
        const auto verbs = TallowinKit::BoardTransition::verbs(lane, candidate.key);
        if (verbs && !verbs->contains(TallowinKit::BoardVerb::Claim))
            targets.append(candidate.key);
    }
    return targets;
}

// Keeps the order of the rules, and also keeps disabled and unrunnable ones; callers filter those
// themselves.
QList<RoomRule> rulesInScope(const QList<RoomRule> &rules, const Scope &scope)
{
    QList<RoomRule> inScope;
    std::copy_if(rules.cbegin(), rules.cend(), std::back_inserter(inScope),
                 [&scope](const RoomRule &rule) {
                     // For the board only the moment counts and rule.lane is ignored. An
                     // OnBoardComplete rule that carries a lane therefore appears in the board's
                     // scope and not in that lane's, so no rule belongs to both kinds of scope.
                     if (scope.kind == Scope::Kind::Board)
                         return rule.moment == M::OnBoardComplete;
                     return rule.moment != M::OnBoardComplete && rule.lane == scope.lane;
                 });
    return inScope;
}

} // namespace RoomBoardRules
