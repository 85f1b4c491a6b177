/*
 * Builds the prompts for two exchanges with a lead persona, filters the bench for who may lead or
 * be cast, and reads the lead's free-form replies into checked values. The first exchange runs
 * from questionPrompt() to parseQuestion(), the second from recommendationPrompt() to
 * parseRecommendations(). The second prompt repeats the purpose, the question and the answer, so
 * neither exchange relies on the model remembering the other. The ids printed by castList() are
 * the ones parseRecommendations() resolves again.
 */
#include "teams/recommend/team_recommend.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/coding_tools.h"
#include "teams/persona_readiness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

namespace {

// Drops prose around the JSON by taking the widest span and letting the parser judge it. 'Sure:
// {"a":1} done' gives the object, while '{"a":1} or {"b":2}' spans both objects, fails to parse
// and gives nothing.
std::optional<QJsonValue> parsedSpan(const QString &text, QChar open, QChar close)
{
    const qsizetype first = text.indexOf(open);
    const qsizetype last = text.lastIndexOf(close);
    // In "} {" the closing bracket comes first, at 0 against 2, and the length would be -1, which
    // mid() takes as everything up to the end.
    if (first < 0 || last < 0 || first > last)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

bool hasPrintMode(const QString &kind)
{
    // The tools that answer one prompt and exit.
    const CodingTool *tool = CodingTools::withKind(kind);
    return tool && tool->printMode;
}

} // namespace

std::optional<QJsonValue> extractJSONObject(const QString &text)
{
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    // For '[{"a":1}]' the bracket is at 0 and the brace at 1, so the array goes first; trying the
    // object first would return the inner {"a":1} and lose the list around it.
    const bool arrayFirst = brace < 0 || (bracket >= 0 && bracket < brace);
    const std::pair<QChar, QChar> object {QLatin1Char('{'), QLatin1Char('}')};
    const std::pair<QChar, QChar> array {QLatin1Char('['), QLatin1Char(']')};
    // The other shape is the fallback. In 'Teams [3]: {"teams":[]}' the array span starts at "[3"
    // and does not parse, then the object span does.
    for (const auto &[open, close] :
         arrayFirst ? std::array {array, object} : std::array {object, array})
        if (std::optional<QJsonValue> found = parsedSpan(text, open, close))
            return found;
    return std::nullopt;
}

namespace TeamRecommend {

QList<AgentRecipe> leadCandidates(const QList<AgentRecipe> &bench, const CLIReadinessMap &readiness,
                                  const CLIModelMap &liveModels)
{
    QList<AgentRecipe> leads;
    for (const AgentRecipe &persona : bench) {
        if (persona.isRetired() || !hasPrintMode(persona.effectiveKind()))
            continue;
        const PersonaAvailability found
            = PersonaReadiness::availability(persona, readiness, liveModels);
        if (!found.isBlocked())
            leads.append(persona);
    }
    return leads;
}

namespace {

struct TypeTexts
{
    PurposeType type;
    const char *raw;
    const char *title;
    const char *tagline;
};

// Rows must stand in the order of the PurposeType enumerators, because textsOf() uses the enum
// value as the index: Research is 2 and has to stay the third row. A new type needs a row here and
// an entry in allPurposeTypes().
const std::array<TypeTexts, 4> &typeTexts()
{
    static const std::array<TypeTexts, 4> texts {{
        {PurposeType::Coding, "coding", "Coding", "Ship features, fix bugs"},
        {PurposeType::Brainstorming, "brainstorming", "Brainstorming", "Explore, argue, decide"},
        {PurposeType::Research, "research", "Research", "Gather, compare, report"},
        {PurposeType::Writing, "writing", "Writing", "Draft, edit, publish"},
    }};
    return texts;
}

const TypeTexts &textsOf(PurposeType type)
{
    return typeTexts().at(static_cast<std::size_t>(type));
}

// The trimmed text, cut to the quote limit with "…" after the cut.
QString quoted(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The limit counts UTF-16 units after trimming and leaves out the "…": 2000 units pass
    // unchanged, 2001 become 2000 plus the mark.
    if (trimmed.size() <= quoteLimit)
        return trimmed;
    return trimmed.left(quoteLimit) + QStringLiteral("…");
}

QString opening(PurposeType type, const QString &purpose)
{
    return QStringLiteral("A new team is being started.\nType: ") + title(type)
        + QStringLiteral(" (") + tagline(type).toLower()
        + QStringLiteral(").\nPurpose, in their words:\n") + quoted(purpose);
}

// Spaces and tabs only: line feeds stay.
QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString stringAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

const QList<PurposeType> &allPurposeTypes()
{
    static const QList<PurposeType> all {PurposeType::Coding, PurposeType::Brainstorming,
                                         PurposeType::Research, PurposeType::Writing};
    return all;
}

QString rawValue(PurposeType type)
{
    return QLatin1String(textsOf(type).raw);
}

// The inverse of rawValue(). The match is case-sensitive, so "coding" is found and "Coding" is
// not.
std::optional<PurposeType> purposeTypeNamed(const QString &raw)
{
    for (const TypeTexts &texts : typeTexts()) {
        if (raw == QLatin1String(texts.raw))
            return texts.type;
    }
    return std::nullopt;
}

QString title(PurposeType type)
{
    return QLatin1String(textsOf(type).title);
}

QString tagline(PurposeType type)
{
    return QLatin1String(textsOf(type).tagline);
}

QList<AgentRecipe> castablePersonas(const QList<AgentRecipe> &bench,
                                    const CLIReadinessMap &readiness, const CLIModelMap &liveModels)
{
    QList<AgentRecipe> cast;
    for (const AgentRecipe &persona : bench) {
        if (persona.isRetired())
            continue;
        const QString kind = persona.effectiveKind();
        const auto state = readiness.constFind(kind);
        // A kind that is no known CLI, or has no readiness entry, skips both tests below and stays
        // castable.
        if (cliExecutableName(kind) && state != readiness.cend()) {
            if (*state != CLIReadiness::Ready && *state != CLIReadiness::UnknownAuth)
                continue;
            const QStringList offered = liveModels.value(kind);
            // An empty list says nothing about the models, so it cannot rule a persona out.
            // Otherwise either name is enough: with "a" and "b" offered, a persona that prefers
            // "c" and degrades to "b" stays.
            if (!offered.isEmpty() && !offered.contains(persona.model.prefers)
                && !offered.contains(persona.model.degradesTo))
                continue;
        }
        cast.append(persona);
    }
    return cast;
}

QString castList(const QList<AgentRecipe> &cast)
{
    QStringList lines;
    for (const AgentRecipe &persona : cast) {
        QString line = QStringLiteral("- ") + persona.id + QStringLiteral(": ") + persona.name
            + QStringLiteral(", ") + persona.role;
        const QString strength = persona.strength.trimmed();
        if (!strength.isEmpty())
            line += QStringLiteral(" — best at: ") + strength;
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString systemPrompt(const AgentRecipe &lead)
{
    QString prompt = QStringLiteral("You are ") + lead.name.trimmed();
    const QString role = lead.role.trimmed();
    // The comma belongs to the role, so the sentence reads well with or without one: "You are Ada,
    // editor, the lead of…" or "You are Ada, the lead of…".
    if (!role.isEmpty())
        prompt += QStringLiteral(", ") + role;
    prompt += QStringLiteral(
        ", the lead of a small team of AI agents in Tallowin Dizuri. The person you work for is "
        "about to start a new team and wants your recommendation for who should be on it. You "
        "will be asked two things in turn: first, one question to ask them; then, three teams to "
        "recommend. Answer each in the exact form requested and nothing else — no greeting, no "
        "preamble, no closing offer. You have no tools and no memory of earlier turns; "
        "everything you need is in the message.");
    const QString instructions = lead.persona.trimmed();
    if (!instructions.isEmpty())
        prompt += QStringLiteral("\n\n") + instructions;
    return prompt;
}

QString questionPrompt(PurposeType type, const QString &purpose, const QList<AgentRecipe> &cast)
{
    return opening(type, purpose) + QStringLiteral("\n\nThe people you could cast, by id:\n")
        + castList(cast)
        + QStringLiteral(
               "\n\nBefore you recommend anyone, ask the ONE question whose answer would most "
               "change who belongs on this team — the thing the purpose leaves open that decides "
               "between different casts. Be concrete and name what the answer would decide. "
               "Reply with the question only: one or two sentences, no options list, no "
               "preamble.");
}

// The JSON keys in the closing example are the ones parseRecommendations() looks up, so the two
// must change together. Purpose and answer are cut by quoted(), the question is only trimmed. The
// rules on overlap and differing leads are put to the model in this text; the parser does not
// check them.
QString recommendationPrompt(PurposeType type, const QString &purpose, const QString &question,
                             const QString &answer, const QList<AgentRecipe> &cast)
{
    return opening(type, purpose) + QStringLiteral("\n\nYou asked: ") + question.trimmed()
        + QStringLiteral("\nThey answered:\n") + quoted(answer)
        + QStringLiteral("\n\nThe people you could cast, by id:\n") + castList(cast)
        + QStringLiteral("\n\nRecommend exactly ") + QString::number(teamCount)
        + QStringLiteral(
               " teams that are genuinely different CASTS, not three sizes of the same one. "
               "Rules: no two teams may share more than one member besides the lead; every team "
               "must include at least one person who is on neither of the others; if more than "
               "one person could lead, at least one team uses a different lead. Vary the shape "
               "too — a small fast one, a fuller one, and one built around their answer. Put the "
               "best fit first. Use only ids from the list above; every team needs a lead and at "
               "least one other member, and 2–5 members in total. Keep \"why\" to two or three "
               "short sentences: what each person owns and why this shape fits. Give each a "
               "short name and a one- or two-word label (\"Recommended\", \"Fastest\", "
               "\"Thorough\", …).\n\nReply with JSON only, no prose and no code fence, in "
               "exactly this shape:\n{\"teams\":[{\"name\":\"…\",\"label\":\"…\",\"why\":\"…\","
               "\"lead\":\"<id>\",\"members\":[\"<id>\",\"<id>\"]}]}");
}

QString withoutFences(const QString &reply)
{
    // The language word and one line feed go with the backticks, so "```json\n{}\n```" becomes
    // "{}\n".
    static const QRegularExpression fence(QStringLiteral("```[a-zA-Z]*\\n?"));
    QString text = reply;
    text.remove(fence);
    return text;
}

std::optional<QString> parseQuestion(const QString &reply)
{
    const QString text = withoutFences(reply).trimmed();
    QStringList paragraphs;
    for (const QString &raw : text.split(QStringLiteral("\n\n"))) {
        QString paragraph = raw;
        // Line feeds must become spaces before the trimming, because trimmedBlanks() leaves line
        // feeds in place. "a\n\n\nb" splits into "a" and "\nb", and the latter turns into " b" and
        // then "b".
        paragraph.replace(QLatin1Char('\n'), QLatin1Char(' '));
        paragraph = unquote(trimmedBlanks(paragraph));
        if (!paragraph.isEmpty())
            paragraphs.append(paragraph);
    }
    if (paragraphs.isEmpty())
        return std::nullopt;
    // Searching from the end finds the question after any preamble: "Here it is:\n\nWho
    // reviews?\n\nThanks." gives "Who reviews?". Quotes are already gone, so a quoted question
    // also ends in "?" here.
    for (qsizetype at = paragraphs.size() - 1; at >= 0; --at) {
        if (paragraphs.at(at).endsWith(QLatin1Char('?')))
            return paragraphs.at(at);
    }
    return paragraphs.first();
}

QList<Recommendation> parseRecommendations(const QString &reply, const QList<AgentRecipe> &bench)
{
    const std::optional<QJsonValue> found = extractJSONObject(withoutFences(reply));
    if (!found)
        return {};
    QJsonArray teams;
    if (found->isObject() && found->toObject().value(QLatin1String("teams")).isArray())
        teams = found->toObject().value(QLatin1String("teams")).toArray();
    else if (found->isArray())
        teams = found->toArray();
    else
        return {};
    // One entry that is no object voids the whole reply, even when the other entries are good.
    for (const QJsonValue &team : teams) {
        if (!team.isObject())
            return {};
    }

    // Keys are lower-cased for the lookup, while the values keep the id as the bench spells it.
    // The contains() tests let the first persona win when two share a key; a plain insert would
    // keep the last.
    QHash<QString, QString> byId;
    QHash<QString, QString> byName;
    for (const AgentRecipe &persona : bench) {
        if (!byId.contains(persona.id.toLower()))
            byId.insert(persona.id.toLower(), persona.id);
        if (!byName.contains(persona.name.toLower()))
            byName.insert(persona.name.toLower(), persona.id);
    }

    QList<Recommendation> accepted;
    for (const QJsonValue &value : teams) {
        // Counts accepted teams, not entries read, so when the second of four entries is dropped
        // the fourth still gets in.
        if (accepted.size() >= teamCount)
            break;
        const QJsonObject team = value.toObject();
        std::optional<QString> lead = resolveID(team.value(QLatin1String("lead")), byId, byName);
        QStringList members;
        for (const QJsonValue &member : team.value(QLatin1String("members")).toArray()) {
            if (!member.isString())
                continue;
            const QString key = member.toString().trimmed().toLower();
            if (key.isEmpty())
                continue;
            const QString id = byId.contains(key) ? byId.value(key) : byName.value(key);
            // An unknown name gives an empty id. With another persona leading, ["a", "A", "x"]
            // with "x" unknown leaves just "a".
            if (id.isEmpty() || (lead && id == *lead) || members.contains(id))
                continue;
            members.append(id);
        }
        // When the lead does not resolve, the first resolved member takes its place: ["a", "b"]
        // becomes lead "a" with member "b". A lone ["a"] is promoted too, and the team is then
        // skipped for having no other member.
        if (!lead) {
            if (members.isEmpty())
                continue;
            lead = members.takeFirst();
        }
        if (members.isEmpty())
            continue;
        Recommendation recommendation;
        // Taken before the append, so the first accepted team gets 0. If the reply's first entry
        // was dropped, the second gets id 0 and, when unnamed, "Team 1".
        recommendation.id = int(accepted.size());
        recommendation.name = stringAt(team, "name");
        if (recommendation.name.isEmpty())
            recommendation.name = QStringLiteral("Team ") + QString::number(accepted.size() + 1);
        recommendation.label = stringAt(team, "label").left(16);
        recommendation.why = stringAt(team, "why");
        recommendation.leadRecipeId = *lead;
        recommendation.memberRecipeIds = members;
        accepted.append(recommendation);
    }
    return accepted;
}

std::optional<QString> resolveID(const QJsonValue &value, const QHash<QString, QString> &byId,
                                 const QHash<QString, QString> &byName)
{
    if (!value.isString())
        return std::nullopt;
    const QString key = value.toString().trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    // Both maps must have lower-cased keys, as parseRecommendations() builds them. An id wins over
    // a name when one text matches both.
    if (const auto it = byId.constFind(key); it != byId.cend())
        return *it;
    if (const auto it = byName.constFind(key); it != byName.cend())
        return *it;
    return std::nullopt;
}

QString unquote(const QString &text)
{
    static const QList<std::pair<QChar, QChar>> pairs {
        {QLatin1Char('"'), QLatin1Char('"')},
        {QLatin1Char('\''), QLatin1Char('\'')},
        {QChar(0x201C), QChar(0x201D)},
        {QChar(0x2018), QChar(0x2019)},
    };
    QString current = text;
    // Below three characters there is nothing inside the quotes, so a bare pair of quotes stays as
    // it is. Each round removes at least two characters, so the loop ends.
    while (current.size() >= 3) {
        bool matched = false;
        for (const auto &[open, close] : pairs)
            matched = matched || (current.front() == open && current.back() == close);
        if (!matched)
            break;
        // Trimming brings an inner pair to the edge for the next round: "\" 'Who?' \"" becomes
        // "'Who?'" and then "Who?".
        current = trimmedBlanks(current.mid(1, current.size() - 2));
    }
    return current;
}

} // namespace TeamRecommend
