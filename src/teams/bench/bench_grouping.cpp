/*
 * Sorts personas into the tabs of the bench by work, by tool or by readiness here, and ranks them
 * by how often saved teams use them. A scheme picks the rule in buckets(), which returns keyed
 * lists, and members() later finds the list of a chosen tab by that key. Roles are read as free
 * text: by keywords for the work they do, and in a canonical form to find personas that could
 * stand in for each other. The second half picks who may still join a team and turns dragged
 * personas to text and back. Nothing here changes the personas, teams or readiness passed in.
 */
#include "teams/bench/bench_grouping.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/coding_tools.h"
#include "teams/persona_readiness.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <utility>

namespace BenchGrouping {

namespace {

// Must name each Function once: buckets() walks this list, so a function left out of it would lose
// its personas from the tabs.
constexpr std::array functionOrder {Function::Lead,     Function::Plan,    Function::Coding,
                                    Function::Review,   Function::Writing, Function::Design,
                                    Function::Research, Function::Ideas,   Function::Ship,
                                    Function::Docs,     Function::Other};

// The keyword lists in matching order; the order decides overlaps (a documentation writer is
// docs before writing, a code editor coding before review).
const QList<std::pair<Function, QStringList>> &keywordRules()
{
    // Words match anywhere in the role, so an early list takes what a later one would also match.
    // "Release Engineer" is Ship by "release" before Coding sees "engineer", and "Security
    // Engineer" is Review by "security". The short Coding list stands ahead of Review because
    // "editor" there would otherwise claim a code editor. The blank in "ci " keeps it from
    // matching inside words such as "social".
    static const QList<std::pair<Function, QStringList>> rules {
        {Function::Lead, {QStringLiteral("lead"), QStringLiteral("coordinator")}},
        {Function::Docs,
         {QStringLiteral("technical writer"), QStringLiteral("documentation"),
          QStringLiteral("docs"), QStringLiteral("launch writer"), QStringLiteral("note-taker"),
          QStringLiteral("comms")}},
        {Function::Design,
         {QStringLiteral("ux"), QStringLiteral("designer"), QStringLiteral("design critic"),
          QStringLiteral("design reviewer")}},
        {Function::Ship,
         {QStringLiteral("release"), QStringLiteral("devops"), QStringLiteral("deploy"),
          QStringLiteral("ci "), QStringLiteral("infra"), QStringLiteral("build engineer")}},
        {Function::Plan,
         {QStringLiteral("planner"), QStringLiteral("spec"), QStringLiteral("product"),
          QStringLiteral("scoping")}},
        {Function::Coding, {QStringLiteral("mechanical editor"), QStringLiteral("code editor")}},
        {Function::Review,
         {QStringLiteral("review"), QStringLiteral("editor"), QStringLiteral("skeptic"),
          QStringLiteral("critic"), QStringLiteral("qa"), QStringLiteral("auditor"),
          QStringLiteral("tester"), QStringLiteral("security"), QStringLiteral("assumption")}},
        {Function::Coding,
         {QStringLiteral("coder"), QStringLiteral("coding"), QStringLiteral("refactor"),
          QStringLiteral("engineer"), QStringLiteral("developer"), QStringLiteral("programmer"),
          QStringLiteral("repo"), QStringLiteral("debugger"), QStringLiteral("mechanical editor")}},
        {Function::Research,
         {QStringLiteral("research"), QStringLiteral("analyst"), QStringLiteral("librarian")}},
        {Function::Ideas,
         {QStringLiteral("brainstorm"), QStringLiteral("idea"), QStringLiteral("ideation"),
          QStringLiteral("strategist"), QStringLiteral("visionary"), QStringLiteral("option")}},
        {Function::Writing,
         {QStringLiteral("writer"), QStringLiteral("drafter"), QStringLiteral("author"),
          QStringLiteral("copy"), QStringLiteral("prose"), QStringLiteral("storyteller")}},
    };
    return rules;
}

// The coding tools' kinds, in the catalogue's order.
const QStringList &fixedToolOrder()
{
    // Built on the first call and kept for the life of the program, so the catalogue is read once.
    static const QStringList order = [] {
        QStringList kinds;
        for (const CodingTool &tool : CodingTools::all())
            kinds.append(tool.kind);
        return kinds;
    }();
    return order;
}

enum class ReadyClass { Ready, NeedsSignIn, NeedsInstall, Unverified };

// Takes the class from the persona's own tool first, then lets a single possible re-cast raise it
// to Ready. Ready is the one case that returns at once; the others must reach the re-cast test
// below the switch.
ReadyClass readyClass(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                      const CLIModelMap &models)
{
    const PersonaAvailability found = PersonaReadiness::availability(persona, readiness, models);
    ReadyClass result = ReadyClass::Ready;
    switch (found.kase) {
    case PersonaAvailability::Case::Ready:
        return ReadyClass::Ready;
    case PersonaAvailability::Case::Unknown:
        result = ReadyClass::Unverified;
        break;
    case PersonaAvailability::Case::NeedsSignIn:
        result = ReadyClass::NeedsSignIn;
        break;
    // A missing model shares the class of a missing tool, so both land in one bucket.
    case PersonaAvailability::Case::NeedsInstall:
    case PersonaAvailability::Case::ModelUnavailable:
        result = ReadyClass::NeedsInstall;
        break;
    }
    // One other tool ready here: the persona joins in one click, re-cast onto it.
    if (PersonaReadiness::recastOptions(persona, readiness, false).size() == 1)
        return ReadyClass::Ready;
    // With no other tool, or with two or more to choose from, the class of the persona's own tool
    // stands.
    return result;
}

} // namespace

QString schemeKey(Scheme scheme)
{
    switch (scheme) {
    case Scheme::Provider:
        return QStringLiteral("provider");
    case Scheme::ReadyHere:
        return QStringLiteral("readyHere");
    case Scheme::Function:
        break;
    }
    // Function is the answer after the switch, which matches schemeFromRaw(), where it is also the
    // fallback. Each key written here reads back as the same scheme.
    return QStringLiteral("function");
}

Scheme schemeFromRaw(const QString &raw)
{
    if (raw == QLatin1String("provider"))
        return Scheme::Provider;
    if (raw == QLatin1String("readyHere"))
        return Scheme::ReadyHere;
    return Scheme::Function;
}

QString functionKey(Function function)
{
    // Indexed by the enum's numeric value, so the entries must stay in the order of the enum's
    // declaration. Inserting a function in one place only would shift the keys after it.
    static const QStringList keys {
        QStringLiteral("lead"),     QStringLiteral("plan"),    QStringLiteral("coding"),
        QStringLiteral("review"),   QStringLiteral("writing"), QStringLiteral("design"),
        QStringLiteral("research"), QStringLiteral("ideas"),   QStringLiteral("ship"),
        QStringLiteral("docs"),     QStringLiteral("other")};
    return keys.at(static_cast<int>(function));
}

QString functionLabel(Function function)
{
    // Same positional rule as the keys. The labels differ from the keys in places (Coding shows as
    // "Build", Review as "Quality"), so a tab must be looked up by key and not by label.
    static const QStringList labels {
        QStringLiteral("Lead"),         QStringLiteral("Plan"),  QStringLiteral("Build"),
        QStringLiteral("Quality"),      QStringLiteral("Write"), QStringLiteral("Design"),
        QStringLiteral("Research"),     QStringLiteral("Ideas"), QStringLiteral("Ship"),
        QStringLiteral("Docs & Comms"), QStringLiteral("Other")};
    return labels.at(static_cast<int>(function));
}

Function functionOf(const AgentRecipe &persona)
{
    // The keywords are all lower case and contains() is case-sensitive, so the role is lowered
    // once before the search. An empty role matches no word and ends as Other.
    const QString role = persona.role.toLower();
    for (const auto &[function, words] : keywordRules()) {
        for (const QString &word : words) {
            if (role.contains(word))
                return function;
        }
    }
    return Function::Other;
}

// The three schemes share one shape: settle the order of the groups, then fill each by a pass over
// the personas in their given order. An empty persona list gives no buckets under any scheme.
QList<Bucket> buckets(const QList<AgentRecipe> &personas, Scheme scheme,
                      const CLIReadinessMap &readiness, const CLIModelMap &models)
{
    QList<Bucket> result;
    switch (scheme) {
    case Scheme::Function:
        for (Function function : functionOrder) {
            // Starts empty and is added only if some persona fell into it, so no tab opens on
            // nothing.
            Bucket bucket {functionKey(function), functionLabel(function), {}};
            for (const AgentRecipe &persona : personas) {
                if (functionOf(persona) == function)
                    bucket.agents.append(persona);
            }
            if (!bucket.agents.isEmpty())
                result.append(bucket);
        }
        break;
    case Scheme::Provider: {
        // The distinct kinds in use, in the order they first appear. The tabs are drawn from these
        // alone, which is why the loop that fills them needs no test for an empty bucket.
        QStringList present;
        for (const AgentRecipe &persona : personas) {
            const QString kind = persona.effectiveKind();
            if (!present.contains(kind))
                present.append(kind);
        }
        // Tools of the catalogue come first and in its order, whatever order the personas are in.
        QStringList kinds;
        for (const QString &kind : fixedToolOrder()) {
            if (present.contains(kind))
                kinds.append(kind);
        }
        // Kinds outside the catalogue follow, sorted by the label the user sees and not by the raw
        // kind.
        QStringList others;
        for (const QString &kind : present) {
            if (!fixedToolOrder().contains(kind))
                others.append(kind);
        }
        // Both labels are brought to NFC so that an accented letter compares the same whether it
        // is stored as one code point or two. The comparison ignores the locale, and kinds with
        // equal labels keep their first-seen order.
        std::stable_sort(others.begin(), others.end(), [](const QString &a, const QString &b) {
            return toolLabel(a)
                       .normalized(QString::NormalizationForm_C)
                       .compare(toolLabel(b).normalized(QString::NormalizationForm_C))
                < 0;
        });
        kinds += others;
        // Grouping is by kind, so two kinds that happen to share a label still get a tab each.
        for (const QString &kind : kinds) {
            Bucket bucket {kind, toolLabel(kind), {}};
            for (const AgentRecipe &persona : personas) {
                if (persona.effectiveKind() == kind)
                    bucket.agents.append(persona);
            }
            result.append(bucket);
        }
        break;
    }
    case Scheme::ReadyHere: {
        // The order of the tabs, each with an empty bucket that serves as a template and is copied
        // before it is filled.
        const std::array<std::pair<ReadyClass, Bucket>, 4> order {{
            {ReadyClass::Ready, {QStringLiteral("ready"), QStringLiteral("Ready"), {}}},
            {ReadyClass::NeedsSignIn,
             {QStringLiteral("needsSignIn"), QStringLiteral("Needs sign-in"), {}}},
            {ReadyClass::NeedsInstall,
             {QStringLiteral("needsInstall"), QStringLiteral("Not installed"), {}}},
            {ReadyClass::Unverified,
             {QStringLiteral("unverified"), QStringLiteral("Unverified"), {}}},
        }};
        // One class for each persona at the same index. Working them out beforehand asks for the
        // readiness once per persona instead of once per persona and tab.
        QList<ReadyClass> classes;
        for (const AgentRecipe &persona : personas)
            classes.append(readyClass(persona, readiness, models));
        for (const auto &[readyKind, empty] : order) {
            Bucket bucket = empty;
            for (qsizetype i = 0; i < personas.size(); ++i) {
                if (classes.at(i) == readyKind)
                    bucket.agents.append(personas.at(i));
            }
            if (!bucket.agents.isEmpty())
                result.append(bucket);
        }
        break;
    }
    }
    return result;
}

QList<AgentRecipe> rankByTeamUse(const QList<AgentRecipe> &personas, const QList<SavedTeam> &teams)
{
    QHash<QString, int> scores;
    for (const SavedTeam &team : teams) {
        // An id seen for the first time starts at 0. A persona that leads one team and is a member
        // of two others scores 3 + 1 + 1 = 5.
        scores[team.leadRecipeId] += 3;
        for (const QString &id : team.memberRecipeIds)
            scores[id] += 1;
    }
    QList<AgentRecipe> ranked = personas;
    // The sort must be stable, as personas no team uses all score 0 and would otherwise lose their
    // input order. value() reads 0 for them without adding an entry to the table.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&scores](const AgentRecipe &a, const AgentRecipe &b) {
                         return scores.value(a.id) > scores.value(b.id);
                     });
    return ranked;
}

int teamUseCount(const QString &personaId, const QList<SavedTeam> &teams)
{
    // Counts teams and not mentions: a team adds one even if it names the persona as lead and as
    // member.
    return static_cast<int>(std::count_if(teams.begin(), teams.end(), [&](const SavedTeam &team) {
        return team.leadRecipeId == personaId || team.memberRecipeIds.contains(personaId);
    }));
}

QList<AgentRecipe> members(const QString &tab, const QList<AgentRecipe> &all,
                           const QList<Bucket> &buckets)
{
    if (tab == QLatin1String("all"))
        return all;
    // Keys belong to one scheme. A tab of "lead" kept while the buckets are by provider finds no
    // match and so shows everyone instead of an empty list.
    for (const Bucket &bucket : buckets) {
        if (bucket.key == tab)
            return bucket.agents;
    }
    return all;
}

QString canonicalRole(const QString &role)
{
    QString text = role;
    // The last " (" is used, so earlier brackets in the role are left alone, and brackets around
    // anything that is not a coding tool stay too. For "Coder (Codex)", 13 characters with the
    // bracket found at 5, the inner text starts at 7 and is 13 - 5 - 3 = 5 long: "Codex".
    const qsizetype open = text.lastIndexOf(QLatin1String(" ("));
    if (open >= 0 && text.endsWith(QLatin1Char(')'))) {
        const QString inner = text.mid(open + 2, text.size() - open - 3);
        if (CodingTools::named(inner))
            text = text.left(open);
    }
    // Horizontal space only: a line break stays part of the role.
    const auto horizontal
        = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    // A role of blanks alone ends with both marks at the same place and gives an empty text.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && horizontal(text.at(start)))
        ++start;
    while (end > start && horizontal(text.at(end - 1)))
        --end;
    text = text.mid(start, end - start);
    // Compared last, once the tool's name and the blanks are gone, so "Coder " is mapped as well.
    // The match is exact: "coder" in lower case stays as it is.
    if (text == QLatin1String("Coder"))
        return QStringLiteral("Feature Coder");
    if (text == QLatin1String("Brainstormer"))
        return QStringLiteral("Option Generator");
    return text;
}

QList<AgentRecipe> alternatives(const AgentRecipe &persona, const QList<AgentRecipe> &library)
{
    // Both sides go through canonicalRole(), so a persona still called "Coder" finds one called
    // "Feature Coder". The persona itself is left out by id, not by role.
    const QString role = canonicalRole(persona.role);
    QList<AgentRecipe> result;
    for (const AgentRecipe &other : library) {
        if (other.id != persona.id && canonicalRole(other.role) == role)
            result.append(other);
    }
    return result;
}

QString toolLabel(const QString &kind)
{
    // The catalogue decides first; a kind it does not hold falls through to the client's display
    // name.
    for (const CodingTool &tool : CodingTools::all()) {
        if (tool.kind == kind)
            return tool.runsLocalModels ? QStringLiteral("Local") : tool.providerName;
    }
    return clientDisplayName(kind);
}

} // namespace BenchGrouping

namespace TeamsHome {

namespace {
// Shared by Drag::text() and Drag::decode(), so what one writes the other reads. The id starts
// right after the colon and may hold further colons.
const QString benchPrefix = QStringLiteral("tallowin.bench:");
const QString memberPrefix = QStringLiteral("tallowin.member:");

// A drop can carry any text. What does not decode, or decodes to the other kind of drag, is passed
// over without stopping the rest.
QStringList droppedIds(const QStringList &texts, Drag::Kind kind)
{
    QStringList ids;
    for (const QString &text : texts) {
        const std::optional<Drag> drag = Drag::decode(text);
        if (drag && drag->kind == kind)
            ids.append(drag->recipeId);
    }
    return ids;
}
} // namespace

QList<AgentRecipe> benchCandidates(const QList<AgentRecipe> &library, const SavedTeam &team,
                                   const CLIReadinessMap &readiness)
{
    QList<AgentRecipe> candidates;
    for (const AgentRecipe &persona : library) {
        // The lead is tested apart from the members because a saved team holds it in a field of
        // its own.
        if (persona.id == team.leadRecipeId || team.memberRecipeIds.contains(persona.id)
            || persona.isRetired())
            continue;
        candidates.append(persona);
    }
    return PersonaReadiness::sorted(candidates, readiness, true);
}

QString Drag::text() const
{
    // A drag with an empty id gives the bare prefix, which decode() turns down, so only drags with
    // an id survive the round trip.
    return (kind == Kind::BenchPersona ? benchPrefix : memberPrefix) + recipeId;
}

std::optional<Drag> Drag::decode(const QString &text)
{
    // The size test refuses a bare prefix, so a decoded drag has at least one character of id.
    if (text.startsWith(benchPrefix) && text.size() > benchPrefix.size())
        return benchPersona(text.mid(benchPrefix.size()));
    if (text.startsWith(memberPrefix) && text.size() > memberPrefix.size())
        return member(text.mid(memberPrefix.size()));
    return std::nullopt;
}

QStringList droppedMemberIds(const QStringList &texts)
{
    return droppedIds(texts, Drag::Kind::Member);
}

QStringList droppedBenchIds(const QStringList &texts)
{
    return droppedIds(texts, Drag::Kind::BenchPersona);
}

} // namespace TeamsHome
