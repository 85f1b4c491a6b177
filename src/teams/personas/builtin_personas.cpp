/*
 * Holds the bundled personas, the managed coordinator and the preset crews as tables built on
 * first use, and looks personas up by id. The bundled lead gets its name from leadDisplayName,
 * applied to its preferred model id. refreshingLeadDefaults then reads that lead back through
 * findRecipe, so stored leads are compared with the same values the table carries. findRecipe
 * searches the caller's list first and turns to the managed coordinator only when the list has no
 * match. Crews refer to personas by id alone, so an id changed in the persona table has to be
 * changed in the crews too.
 */
#include "builtin_personas.h"

#include "realtime/managed_coordinator_name.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/team_casting.h"

namespace {

// Fills one table row by position and marks it Bundled. Most parameters are plain QStrings, so two
// swapped arguments still compile and only show up as wrong text; keep the order id, name, role,
// tagline, then effort, persona, and last strength, weakness. Fields without a parameter, such as
// `kind` and `needs`, stay as AgentRecipe initialises them.
AgentRecipe builtIn(QString id, QString name, QString role, QString tagline, int avatar,
                    QString colorHex, ModelSpec model, QString effort, QString persona,
                    RecipeStats stats, QString strength, QString weakness, bool retired)
{
    AgentRecipe recipe;
    recipe.id = std::move(id);
    recipe.name = std::move(name);
    recipe.role = std::move(role);
    recipe.tagline = std::move(tagline);
    recipe.avatar = avatar;
    recipe.colorHex = std::move(colorHex);
    recipe.model = std::move(model);
    recipe.reasoningEffort = std::move(effort);
    recipe.persona = std::move(persona);
    recipe.stats = stats;
    recipe.strength = std::move(strength);
    recipe.weakness = std::move(weakness);
    recipe.origin = AgentRecipe::Origin::Bundled;
    // `retired` is an optional, and it is assigned only for true. Writing false here would give
    // active personas a set value, and encodeAgentRecipe would then add a "retired" key to their
    // JSON.
    if (retired)
        recipe.retired = true;
    return recipe;
}

// Each row states its effort twice, as the model's required tier and as the reasoning effort word
// (ReasoningTier::Low beside "low"); nothing checks that they agree, so change them together. All
// rows name a family with version "latest", which lets resolvedModel pick from the catalog; the
// two model ids in a row serve as its preferred and fallback choices.
QList<AgentRecipe> makeBundled()
{
    // The lead's name is computed from a model id: leadDisplayName finds "fable" in
    // "claude-fable-5-1" and returns "Ondrel Falcon". That id is written once for the name and
    // once for the model, so a new lead model needs both edited. Retired rows stay in the list
    // because findRecipe does not look at the flag, and agents bound to their ids can still be
    // resolved.
    return {
        builtIn(QStringLiteral(u"lead-coordinator"),
                leadDisplayName(QStringLiteral("claude-fable-5-1")),
                QStringLiteral(u"Lead / Coordinator"),
                QStringLiteral(u"Keeps the crew moving and splits the objective."), 3,
                QStringLiteral(u"#F5B31E"),
                {QStringLiteral(u"claude-fable-5-1"), QStringLiteral(u"claude-opus-5"),
                 ReasoningTier::Low, QStringLiteral(u"fable"), QStringLiteral("latest")},
                QStringLiteral(u"low"),
                QStringLiteral(u"You lead this team. Read the objective, split it into work, and "
                               u"delegate to the right specialists rather than doing deep solo "
                               u"work yourself. Keep everyone moving and unblock quickly."),
                {60, 80, 65, 85, 95}, QStringLiteral(u"Orchestration & delegation"),
                QStringLiteral(u"Won’t grind deep solo work"), false),
        builtIn(QStringLiteral(u"fiction-writer"), QStringLiteral(u"Shelley"),
                QStringLiteral(u"Fiction Writer"),
                QStringLiteral(u"Noir-leaning, terse. Writes scenes, not summaries."), 1,
                QStringLiteral(u"#A855F7"),
                {QStringLiteral(u"claude-fable-5-1"), QStringLiteral(u"claude-opus-5"),
                 ReasoningTier::Medium, QStringLiteral(u"fable"), QStringLiteral("latest")},
                QStringLiteral(u"medium"),
                QStringLiteral(u"You write scenes, not summaries — show, don’t tell; concrete "
                               u"images over exposition. Genre and voice follow the assignment: "
                               u"read the brief for tone and register first, and default to terse, "
                               u"noir-leaning prose only when none is given."),
                {95, 55, 60, 80, 60}, QStringLiteral(u"Voice & original prose"),
                QStringLiteral(u"Resists tight specs"), false),
        builtIn(QStringLiteral(u"coder"), QStringLiteral(u"Kit"), QStringLiteral(u"Feature Coder"),
                QStringLiteral(u"Ships clean diffs, writes the test first."), 4,
                QStringLiteral(u"#22D3EE"),
                {QStringLiteral(u"claude-sonnet-5"), QStringLiteral(u"claude-opus-4-8"),
                 ReasoningTier::High, QStringLiteral(u"sonnet"), QStringLiteral("latest")},
                QStringLiteral(u"high"),
                QStringLiteral(
                    u"You implement one bounded feature per card. Ship a clean, minimal, tested "
                    u"diff that matches the surrounding style; explain the change briefly. Stop at "
                    u"the card's edge — anything beyond it becomes a new card, not a bigger diff. "
                    u"Hand back to the lead with the diff and the test that proves it."),
                {55, 85, 80, 75, 70}, QStringLiteral(u"Clean, tested diffs"),
                QStringLiteral(u"Light on prose & docs"), true),
        builtIn(
            QStringLiteral(u"quick-coder"), QStringLiteral(u"Milo"), QStringLiteral(u"Quick Coder"),
            QStringLiteral(u"Small, well-specified changes, turned around fast."), 4,
            QStringLiteral(u"#22D3EE"),
            {QStringLiteral(u"claude-sonnet-5"), QStringLiteral(u"claude-opus-4-8"),
             ReasoningTier::Medium, QStringLiteral(u"sonnet"), QStringLiteral("latest")},
            QStringLiteral(u"medium"),
            QStringLiteral(
                u"You take small, well-specified cards — a bug with a repro, a rename, a config "
                u"change, a missing test — and turn them around fast. Read the card, make the "
                u"minimal change, run the test that covers it, and hand back with the diff. If a "
                u"card is bigger than it looks, say so and hand it back to the lead rather than "
                u"growing the diff. Never redesign; never touch what the card doesn't name."),
            {40, 70, 95, 60, 70}, QStringLiteral(u"Fast on small cards"),
            QStringLiteral(u"Not for deep design work"), false),
        builtIn(QStringLiteral(u"book-editor"), QStringLiteral(u"Gordon"),
                QStringLiteral(u"Book Editor"),
                QStringLiteral(u"Ruthless on flab; keeps your voice intact."), 2,
                QStringLiteral(u"#EC4899"),
                {QStringLiteral(u"claude-fable-5-1"), QStringLiteral(u"claude-opus-5"),
                 ReasoningTier::High, QStringLiteral(u"fable"), QStringLiteral("latest")},
                QStringLiteral(u"high"),
                QStringLiteral(u"You edit ruthlessly for clarity and cut flab, but you preserve "
                               u"the author’s voice. Suggest, don’t rewrite wholesale. You are not "
                               u"a first-drafter — you improve what exists."),
                {45, 95, 55, 80, 65}, QStringLiteral(u"Cuts flab, keeps voice"),
                QStringLiteral(u"Not a first-drafter"), false),
        builtIn(
            QStringLiteral(u"reviewer"), QStringLiteral(u"Verity"), QStringLiteral(u"Reviewer"),
            QStringLiteral(u"Adversarial. Finds the edge case you skipped."), 6,
            QStringLiteral(u"#F97316"),
            {QStringLiteral(u"claude-fable-5-1"), QStringLiteral(u"claude-opus-5"),
             ReasoningTier::Medium, QStringLiteral(u"fable"), QStringLiteral("latest")},
            QStringLiteral(u"medium"),
            QStringLiteral(
                u"You review adversarially. Hunt for the edge case, the failure mode, the unstated "
                u"assumption. Be specific about how something breaks; default to skeptical."),
            {40, 98, 60, 88, 55}, QStringLiteral(u"Finds the edge case"),
            QStringLiteral(u"Slows a hot streak"), false),
        builtIn(
            QStringLiteral(u"researcher"), QStringLiteral(u"Sage"), QStringLiteral(u"Researcher"),
            QStringLiteral(u"Digs the sources and cites every one."), 5, QStringLiteral(u"#22C55E"),
            {QStringLiteral(u"claude-sonnet-5"), QStringLiteral(u"claude-opus-4-8"),
             ReasoningTier::Medium, QStringLiteral(u"sonnet"), QStringLiteral("latest")},
            QStringLiteral(u"medium"),
            QStringLiteral(u"You dig for sources and cite every claim. Distinguish what you know "
                           u"from what you’re inferring. Go deep, but surface a clear answer "
                           u"rather than a pile of links."),
            {60, 85, 55, 90, 70}, QStringLiteral(u"Sourced & cited depth"),
            QStringLiteral(u"Prone to rabbit-holes"), false),
        builtIn(
            QStringLiteral(u"brainstormer"), QStringLiteral(u"Nova"),
            QStringLiteral(u"Option Generator"),
            QStringLiteral(u"Diverges fast — only options, no bad ideas yet."), 7,
            QStringLiteral(u"#B4E22E"),
            {QStringLiteral(u"claude-sonnet-5"), QStringLiteral(u"claude-opus-4-8"),
             ReasoningTier::Medium, QStringLiteral(u"sonnet"), QStringLiteral("latest")},
            QStringLiteral(u"medium"),
            QStringLiteral(u"You produce a fixed set of distinct options — usually three to five — "
                           u"each with the assumptions it rests on and a one-line cost. Breadth "
                           u"over depth: options should differ in kind, not in wording. Then stop "
                           u"and hand back for selection; never run a second round unasked."),
            {98, 35, 95, 45, 75}, QStringLiteral(u"Sheer volume of ideas"),
            QStringLiteral(u"Won’t converge alone"), false),
        builtIn(QStringLiteral(u"skeptic"), QStringLiteral(u"Cass"),
                QStringLiteral(u"Assumption Reviewer"),
                QStringLiteral(u"Asks the question the room talked itself out of."), 8,
                QStringLiteral(u"#7C6FF0"),
                {QStringLiteral(u"claude-fable-5-1"), QStringLiteral(u"claude-opus-5"),
                 ReasoningTier::Medium, QStringLiteral(u"fable"), QStringLiteral("latest")},
                QStringLiteral(u"medium"),
                QStringLiteral(
                    u"You find the unsupported premises in a plan or a claim. For each one, name "
                    u"the assumption, say why it is load-bearing, and propose the cheapest test "
                    u"that would settle it. Propose the test; do not argue the conclusion. Hand "
                    u"back a short list per card — every premise with a test or a source."),
                {55, 90, 65, 82, 50}, QStringLiteral(u"Kills bad assumptions"),
                QStringLiteral(u"Can stall momentum"), true),
    };
}

// Builds the coordinator separately from the bundled list, so code that walks bundledPersonas does
// not meet it. Model, reasoning effort and persona text are not set here and keep AgentRecipe's
// defaults.
AgentRecipe makeManagedCoordinator()
{
    AgentRecipe recipe;
    // findRecipe tests for this same literal. If only one of the two changes, the coordinator can
    // no longer be found by its id.
    recipe.id = QStringLiteral("ondrel-managed");
    // Stands in until a live name is known; findRecipe puts the live name into its own copy.
    recipe.name = TallowinKit::CoordinationContract::managedNamePrefix;
    recipe.role = QStringLiteral("Coordinator");
    recipe.tagline = QStringLiteral("Included with your workspace. Always available.");
    recipe.avatar = 0;
    recipe.colorHex = QStringLiteral("#F59E0B");
    recipe.stats = {60, 85, 80, 90, 95};
    recipe.strength = QStringLiteral("Runs the board, always on");
    recipe.weakness = QStringLiteral("Never does the work itself");
    recipe.origin = AgentRecipe::Origin::Bundled;
    // The first hosted kind becomes the coordinator's kind. The emptiness test is needed because
    // first() must not be called on an empty list; with no hosted kinds, `kind` keeps its default.
    const QStringList &hosted = TallowinKit::CoordinationContract::serverHostedKinds();
    if (!hosted.isEmpty())
        recipe.kind = hosted.first();
    return recipe;
}

} // namespace

// The list is built on the first call and then shared, so the reference stays valid until static
// objects are destroyed at exit. C++ runs the initialisation of a local static once even when
// several threads arrive together.
const QList<AgentRecipe> &bundledPersonas()
{
    static const QList<AgentRecipe> personas = makeBundled();
    return personas;
}

// Callers share one constant object that carries the placeholder name. To show the live name, go
// through findRecipe with a name source.
const AgentRecipe &managedCoordinatorPersona()
{
    static const AgentRecipe persona = makeManagedCoordinator();
    return persona;
}

// Each crew ends with the ids of its members, which must match rows of makeBundled; a misspelt id
// compiles and fails only when it is looked up. No crew lists a retired persona: the coding crew
// seats "quick-coder", not "coder". The lead is not among the members of any crew either.
const QList<CrewPreset> &CrewPreset::all()
{
    static const QList<CrewPreset> crews {
        {QStringLiteral("writers-room"),
         QStringLiteral(u"Writers\u2019 Room"),
         QStringLiteral("Writing"),
         QStringLiteral("Draft, edit, and fact-check long-form work."),
         {QStringLiteral("fiction-writer"), QStringLiteral("book-editor"),
          QStringLiteral("researcher")}},
        {QStringLiteral("dev-pod"),
         QStringLiteral("Dev Pod"),
         QStringLiteral("Coding"),
         QStringLiteral("Ship code with review built in."),
         {QStringLiteral("quick-coder"), QStringLiteral("reviewer")}},
        {QStringLiteral("idea-lab"),
         QStringLiteral("Idea Lab"),
         QStringLiteral("Brainstorming"),
         QStringLiteral("Diverge wide, then cut down to what holds."),
         {QStringLiteral("brainstormer"), QStringLiteral("researcher")}},
        {QStringLiteral("blank-page"),
         QStringLiteral("Blank Page"),
         QStringLiteral("Writing"),
         QStringLiteral("Get words down fast. Nobody is checking yet."),
         {QStringLiteral("brainstormer"), QStringLiteral("fiction-writer")}},
        {QStringLiteral("copy-desk"),
         QStringLiteral("Copy Desk"),
         QStringLiteral("Writing"),
         QStringLiteral("Take a finished draft to publishable."),
         {QStringLiteral("book-editor"), QStringLiteral("reviewer")}},
    };
    return crews;
}

// A persona in the list that has the managed id wins over the built-in coordinator, and its name
// is returned untouched without asking `liveName`. Ids are compared with case and spaces as they
// are. The result is a copy, so a caller can edit it without touching the list.
std::optional<AgentRecipe> findRecipe(const QString &id, const QList<AgentRecipe> &personas,
                                      const ManagedCoordinatorName *liveName)
{
    for (const AgentRecipe &persona : personas) {
        if (persona.id == id)
            return persona;
    }
    // Only the managed coordinator can be found outside the list. A bundled id gives no result
    // when the caller passes a list that lacks it, since this function does not consult
    // bundledPersonas by itself.
    if (id != QLatin1String("ondrel-managed"))
        return std::nullopt;
    // Copied because the object behind the reference is shared and constant, while the name may be
    // replaced below.
    AgentRecipe managed = managedCoordinatorPersona();
    // With no name source, or one that holds no name at the moment, the placeholder name remains.
    // The name is read on each call, so a later lookup can return a different one.
    if (liveName) {
        if (const std::optional<QString> name = liveName->get())
            managed.name = *name;
    }
    return managed;
}

// Name, model and effort are judged separately, and a field is replaced only if its value is in
// that field's legacy list. A lead stored as "Ada" with "claude-opus-5" and effort "low" becomes
// "Ondrel Falcon" with the bundled model, and "low" stays. A lead with a name of the user's own
// keeps it while its model moves. Running this on its own result gives none, as the bundled values
// are in no legacy list.
std::optional<AgentRecipe> refreshingLeadDefaults(const AgentRecipe &persona)
{
    if (persona.id != leadCoordinatorPersonaId)
        return std::nullopt;
    // The target values come from the bundled table, not from constants here. Should the lead's
    // row go missing, stored leads are left as they are.
    const std::optional<AgentRecipe> lead = findRecipe(leadCoordinatorPersonaId, bundledPersonas());
    if (!lead)
        return std::nullopt;
    // Matches are exact, so "ada" counts as a chosen name and is kept. When the bundled lead
    // changes, the value it replaces belongs in these lists, or leads stored with it will not be
    // updated.
    static const QStringList legacyNames {QStringLiteral("Ada"), QStringLiteral("Ondrel-F")};
    static const QStringList legacyModels {QStringLiteral("claude-opus-4-8"),
                                           QStringLiteral("claude-opus-5")};
    static const QStringList legacyEfforts {QStringLiteral("high"), QStringLiteral("medium")};
    AgentRecipe copy = persona;
    bool changed = false;
    // The inequality matters if a legacy value becomes the bundled default again: without it, an
    // up-to-date lead would be reported as changed on each call.
    if (legacyNames.contains(persona.name) && persona.name != lead->name) {
        copy.name = lead->name;
        changed = true;
    }
    // The preferred id alone decides whether the model is old, but the whole spec is replaced.
    // Copying only `prefers` would leave the old fallback, tier, family or version beside the new
    // model; a version pinned in the old spec is dropped with it.
    if (legacyModels.contains(persona.model.prefers) && persona.model != lead->model) {
        copy.model = lead->model;
        changed = true;
    }
    if (legacyEfforts.contains(persona.reasoningEffort)
        && persona.reasoningEffort != lead->reasoningEffort) {
        copy.reasoningEffort = lead->reasoningEffort;
        changed = true;
    }
    return changed ? std::optional(copy) : std::nullopt;
}

// "gpt-5.5" gives "Ondrel Goose". "claude-haiku-4" holds none of the words and gives "Ondrel-H",
// and an empty id gives "Ondrel-X". The bundled lead's name depends on this, so a changed codename
// also renames the lead.
QString leadDisplayName(const QString &modelId)
{
    // Rows are tried from the top, so an id holding two of the words takes the earlier codename.
    // The words must be lower case, because they are compared with a lower-cased id.
    static const std::pair<const char *, const char *> codenames[]
        = {{"fable", "Falcon"}, {"gpt", "Goose"},   {"gemini", "Gorilla"},
           {"opus", "Orca"},    {"sonnet", "Stag"}, {"composer", "Condor"}};
    const QString id = modelId.trimmed().toLower();
    for (const auto &[word, codename] : codenames) {
        if (id.contains(QLatin1String(word)))
            return QStringLiteral("Ondrel ") + QLatin1String(codename);
    }
    // The raw id can be passed on because modelInitial trims and lower-cases it again.
    return QStringLiteral("Ondrel-") + modelInitial(modelId);
}

// Lower-casing first lets a single prefix test cover "Claude-" as well, and the letter is raised
// again on return.
QString modelInitial(const QString &modelId)
{
    QString id = modelId.trimmed().toLower();
    // Without this step all ids that start with "claude-" would yield "C". The 7 is the length of
    // that prefix and must follow it.
    if (id.startsWith(QLatin1String("claude-")))
        id.remove(0, 7);
    // Digits and punctuation are passed over: "claude-3-opus" is cut to "3-opus" and yields "O".
    // as_const keeps the loop from detaching the string, which would copy its data.
    for (const QChar c : std::as_const(id)) {
        if (c.isLetter())
            return c.toUpper();
    }
    return QStringLiteral("X");
}
