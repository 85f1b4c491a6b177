/*
 * Holds the fixed words of agent coordination: agent kinds, roles, note kinds, findings,
 * command-line flags, defect terms and the rule texts that instruct agents. Each table built here
 * is a function-local static, made on the first call and handed out by reference, so callers share
 * one copy and must not change it. The diagnostic lists all derive from one findings table, and
 * the small predicates at the end look words up in these tables. Matching is exact and
 * case-sensitive, and several rule texts repeat words from the tables, so the two have to be
 * changed together.
 */
#include "coordination_contract.h"

#include "coding_tool_kinds.h"

namespace TallowinKit::CoordinationContract {

namespace {
// Keeps the order as written, which callers see when they walk the list. Each item must be a
// null-terminated literal, since fromUtf16 is given no length.
QStringList list(std::initializer_list<const char16_t *> items)
{
    QStringList strings;
    for (const auto *item : items)
        strings.append(QString::fromUtf16(item));
    return strings;
}

// For words that are only tested for membership: order is lost and a repeated item is stored once.
QSet<QString> set(std::initializer_list<const char16_t *> items)
{
    QSet<QString> strings;
    for (const auto *item : items)
        strings.insert(QString::fromUtf16(item));
    return strings;
}
} // namespace

const QStringList &decisionAddressingKeys()
{
    // The static is initialised once even when threads race to the first call, and the reference
    // stays valid until the program's statics are destroyed. The other tables here rely on the
    // same.
    static const QStringList keys = list({u"to", u"assignee", u"target_agent"});
    return keys;
}

const QStringList &permissionAnswers()
{
    static const QStringList answers = list({u"approve", u"allow_always", u"deny"});
    return answers;
}

const QStringList &basicPermissionAnswers()
{
    // The same answers as permissionAnswers without allow_always, so a choice made from this list
    // cannot grant a standing permission.
    static const QStringList answers = list({u"approve", u"deny"});
    return answers;
}

const QStringList &decisionNeeds()
{
    // askingHumanRule spells out these same seven words for its `needs` field; a word added or
    // renamed here has to be changed there too, or agents will go on sending the old set.
    static const QStringList needs = list(
        {u"decision", u"credential", u"access", u"file", u"other-card", u"info", u"permission"});
    return needs;
}

const QStringList &cliAgentKinds()
{
    // The list is owned by CodingToolKinds, so a coding tool added there is recognised by
    // isCLIAgentKind and isKnownAgentKind with no change here.
    return CodingToolKinds::all();
}

const QStringList &inferenceProviders()
{
    // Counted as known agent kinds beside the coding tools, but not as CLI kinds unless
    // CodingToolKinds lists them as well.
    static const QStringList providers
        = list({u"openai", u"anthropic", u"google", u"xai", u"openrouter", u"deepseek",
                u"ollama-cloud", u"embedded"});
    return providers;
}

const QStringList &serverHostedKinds()
{
    // Read by isServerHostedKind alone; isKnownAgentKind does not consult this list, nor
    // remoteKinds.
    static const QStringList kinds = list({u"tallowin"});
    return kinds;
}

const QStringList &remoteKinds()
{
    // The single word that makes isLocalKind false; anything not listed here counts as local.
    static const QStringList kinds = list({u"remote"});
    return kinds;
}

const QStringList &roleVocabulary()
{
    // Roles are looked up by these spellings in workKindByRole, which covers 25 of the 31. A role
    // added here has no kind of work until a pair is added there.
    static const QStringList roles
        = list({u"research",      u"architecture", u"implementation",   u"review",
                u"planning",      u"writing",      u"analysis",         u"operations",
                u"coordinator",   u"product",      u"debugging",        u"qa",
                u"devops",        u"security",     u"data-engineering", u"ux-research",
                u"design",        u"ux-design",    u"user-advocate",    u"editing",
                u"documentation", u"marketing",    u"support",          u"legal",
                u"tutor",         u"localization", u"ideation",         u"domain-specialist",
                u"memory",        u"synthesis",    u"devils-advocate"});
    return roles;
}

const QStringList &coordinatorNoteKinds()
{
    // The whole set of note kinds; escalatingNoteKinds picks from it, so a kind renamed here must
    // be renamed there.
    static const QStringList kinds = list(
        {u"offline_hold",    u"reply_timeout",        u"permission_pending", u"waking",
         u"task_escalation", u"session_restore",      u"work_stopped",       u"relay_paused",
         u"context_recycle", u"repeat_loop",          u"still_working",      u"board_idle",
         u"board_rule",      u"coordinator_handover", u"succession_ask",     u"scope_mismatch",
         u"checkin",         u"diagnostic",           u"resume_ask",         u"kickoff_ask",
         u"budget_exhausted"});
    return kinds;
}

const QStringList &escalatingNoteKinds()
{
    // A subset of coordinatorNoteKinds, kept by hand: nothing in the code checks that the two
    // agree.
    static const QStringList kinds = list({u"offline_hold", u"reply_timeout", u"budget_exhausted"});
    return kinds;
}

namespace {
// One row of the diagnostic table. The pointers refer to string literals, which live as long as
// the program, so rows are cheap to copy and own nothing.
struct Finding
{
    // The key by which findingText and isActionableFinding find the row. It must be unique: a
    // second row with the same code would replace the first one's text in the hash but appear
    // twice in the lists.
    const char16_t *code;
    // A phrase that follows a subject, such as an agent's name or a card's title, so it starts
    // with a lower-case verb and has no full stop.
    const char16_t *text;
    // Puts the code in hostFindingCodes. It is independent of `actionable`: idle_at_prompt has
    // only this flag, task_reclaimed only the other, and terminal_wall both.
    bool host;
    // Puts the code in actionableFindingCodes, and so decides what isActionableFinding answers.
    bool actionable;
};

// The single source for the four tables below. A new finding needs one row here, and its flags
// place it in the right lists.
const QList<Finding> &findings()
{
    static const QList<Finding> all = {
        {u"task_reclaimed", u"was pulled back off a stalled owner", false, true},
        {u"task_dead_lettered", u"failed after repeated reclaims", false, true},
        {u"task_stranded", u"is blocked on work that never finished", false, true},
        {u"task_stale_blocked", u"has been blocked and untouched for a long time", false, true},
        {u"unclaimed_backlog", u"is sitting in To Do while agents are free", false, false},
        {u"agent_offline", u"is offline", false, false},
        {u"low_context", u"is low on context headroom", false, false},
        {u"defects_escaped", u"has shipped defects on this kind of work before", false, true},
        {u"terminal_wall", u"is stuck at a prompt only a human can clear", true, true},
        {u"tool_usage_limit",
         u"has used up its coding tool's own plan (the tool vendor's limit, not Tallowin's) — "
         u"switch its model, raise that tool's spend limit, or wait for the cycle reset",
         true, true},
        {u"tool_too_old",
         u"runs a coding tool too old for the model it was given (the tool refuses it every "
         u"turn) — update the tool, or choose an older model",
         true, true},
        {u"printed_not_published", u"answered in its console but never published the reply", true,
         true},
        {u"idle_at_prompt", u"is idle at its prompt", true, false},
        {u"stale_workspace",
         u"is bound to a workspace this app has left — its writes fail silently", true, true},
        {u"credential_unreachable", u"cannot reach its credentials or tools", true, true},
        {u"working_no_progress", u"is working but has not made progress in a while", true, false},
        {u"lost_sight", u"went out of view mid-turn (may still be working)", true, false},
    };
    return all;
}
} // namespace

const QStringList &diagnosticFindingCodes()
{
    // The lambda runs once, on the first call. It calls findings() while this static is being
    // built, so that table is complete before it is read.
    static const QStringList codes = [] {
        QStringList all;
        for (const auto &finding : findings())
            all.append(QString::fromUtf16(finding.code));
        return all;
    }();
    return codes;
}

const QHash<QString, QString> &findingTexts()
{
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> all;
        // Built from the same rows as the code list, so every listed code has a text.
        for (const auto &finding : findings())
            all.insert(QString::fromUtf16(finding.code), QString::fromUtf16(finding.text));
        return all;
    }();
    return texts;
}

const QStringList &hostFindingCodes()
{
    static const QStringList codes = [] {
        QStringList all;
        // Filtering keeps the table's order, so these codes come in the same sequence as in
        // diagnosticFindingCodes.
        for (const auto &finding : findings()) {
            if (finding.host)
                all.append(QString::fromUtf16(finding.code));
        }
        return all;
    }();
    return codes;
}

const QStringList &actionableFindingCodes()
{
    static const QStringList codes = [] {
        QStringList all;
        // Of the 17 rows, 11 pass. States such as agent_offline or idle_at_prompt are reported but
        // left out here.
        for (const auto &finding : findings()) {
            if (finding.actionable)
                all.append(QString::fromUtf16(finding.code));
        }
        return all;
    }();
    return codes;
}

const QSet<QString> &sandboxBypassFlags()
{
    // Kept apart from permissionSkipFlags, with no flag in both, so a caller can tell the two
    // kinds of bypass from each other. Entries are bare flags: an argument written as flag=value
    // does not match until it is split.
    static const QSet<QString> flags
        = set({u"--dangerously-bypass-approvals-and-sandbox", u"--no-sandbox", u"--disable-sandbox",
               u"--auto-approve"});
    return flags;
}

const QSet<QString> &permissionSkipFlags()
{
    // Spellings differ between tools, so one meaning has several entries. A spelling missing here
    // is simply not found; there is no prefix or pattern matching.
    static const QSet<QString> flags
        = set({u"--dangerously-skip-permissions", u"--bypass-permissions", u"--skip-permissions",
               u"--yolo", u"--force", u"--full-auto", u"--dangerously-bypass-hook-trust"});
    return flags;
}

const QSet<QString> &approvalFlagNames()
{
    // These flags take a value, so finding one says little alone; the value has to be looked up in
    // approvalNeverValues. In `-a never`, the first argument matches here and the second there.
    static const QSet<QString> flags = set({u"-a", u"--ask-for-approval"});
    return flags;
}

const QSet<QString> &approvalNeverValues()
{
    // Meaningful only as the value of a flag from approvalFlagNames, since the bare word can turn
    // up in any other argument.
    static const QSet<QString> values = set({u"never"});
    return values;
}

const QStringList &defectCategories()
{
    static const QStringList values = list(
        {u"missed_requirement", u"incomplete_plan", u"wrong_interpretation", u"unverified_claim",
         u"silent_shortfall", u"handoff_gap", u"stale_context", u"scope_drift"});
    return values;
}

const QStringList &defectSeverities()
{
    // Each of these has an entry in severityWeights. One added here without a weight would count
    // as rework, 2.0.
    static const QStringList values = list({u"blocking", u"rework", u"cosmetic"});
    return values;
}

const QStringList &workKinds()
{
    // The six values that workKindByRole maps to; each is used by at least one role there.
    static const QStringList values
        = list({u"planning", u"design", u"implementation", u"review", u"writing", u"operations"});
    return values;
}

const QStringList &defectPhases()
{
    // Listed from the earliest point of discovery to the latest; the last two are the ones
    // escapedDefectPhases repeats.
    static const QStringList values
        = list({u"pre_completion", u"at_review", u"post_completion", u"downstream"});
    return values;
}

const QSet<QString> &escapedDefectPhases()
{
    // Must use the spellings of defectPhases, as isEscapedDefectPhase compares the raw words.
    static const QSet<QString> values = set({u"post_completion", u"downstream"});
    return values;
}

const QStringList &defectCatchers()
{
    static const QStringList values = list({u"self", u"reviewer", u"human", u"downstream_block"});
    return values;
}

const QStringList &defectDispositions()
{
    static const QStringList values = list({u"accepted", u"reassigned", u"withdrawn", u"open"});
    return values;
}

const QStringList &practiceOutcomes()
{
    static const QStringList values = list({u"clean_completion", u"human_confirmed"});
    return values;
}

const QHash<QString, double> &severityWeights()
{
    // Relative weights: one blocking defect weighs as much as 2.5 rework or 10 cosmetic ones. The
    // keys must match defectSeverities.
    static const QHash<QString, double> weights = {{QStringLiteral("blocking"), 5.0},
                                                   {QStringLiteral("rework"), 2.0},
                                                   {QStringLiteral("cosmetic"), 0.5}};
    return weights;
}

const QHash<QString, QString> &workKindByRole()
{
    static const QHash<QString, QString> kinds = [] {
        // Roles on the left come from roleVocabulary, kinds on the right from workKinds.
        // Coordinator, legal, tutor, domain-specialist, memory and synthesis have no pair, so a
        // lookup must allow for a role that is absent.
        const std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs = {
            {u"analysis", u"planning"},
            {u"architecture", u"design"},
            {u"data-engineering", u"implementation"},
            {u"debugging", u"implementation"},
            {u"design", u"design"},
            {u"devils-advocate", u"review"},
            {u"devops", u"operations"},
            {u"documentation", u"writing"},
            {u"editing", u"writing"},
            {u"ideation", u"planning"},
            {u"implementation", u"implementation"},
            {u"localization", u"writing"},
            {u"marketing", u"writing"},
            {u"operations", u"operations"},
            {u"planning", u"planning"},
            {u"product", u"planning"},
            {u"qa", u"review"},
            {u"research", u"planning"},
            {u"review", u"review"},
            {u"security", u"review"},
            {u"support", u"operations"},
            {u"user-advocate", u"design"},
            {u"ux-design", u"design"},
            {u"ux-research", u"design"},
            {u"writing", u"writing"},
        };
        QHash<QString, QString> map;
        for (const auto &[role, kind] : pairs)
            map.insert(QString::fromUtf16(role), QString::fromUtf16(kind));
        return map;
    }();
    return kinds;
}

bool isCLIAgentKind(const std::optional<QString> &kind)
{
    // An empty optional gives false before the list is touched, so callers can pass an agent's
    // kind without checking that it is set.
    return kind && cliAgentKinds().contains(*kind);
}

bool isKnownAgentKind(const std::optional<QString> &kind)
{
    // Either list is enough, so a coding tool and an inference provider are equally known here.
    return kind && (cliAgentKinds().contains(*kind) || inferenceProviders().contains(*kind));
}

bool isServerHostedKind(const std::optional<QString> &kind)
{
    return kind && serverHostedKinds().contains(*kind);
}

bool isRemoteKind(const std::optional<QString> &kind)
{
    return kind && remoteKinds().contains(*kind);
}

bool isLocalKind(const std::optional<QString> &kind)
{
    // Defined as the opposite of remote, so a missing or unrecognised kind counts as local. A true
    // answer therefore does not mean that the kind is known.
    return !isRemoteKind(kind);
}

bool isActionableFinding(const QString &code)
{
    // An unknown code gives false, just as a known code that asks for no action does.
    return actionableFindingCodes().contains(code);
}

std::optional<QString> findingText(const QString &code)
{
    const auto it = findingTexts().constFind(code);
    // An unknown code gives nullopt instead of an empty text, so the caller can choose its own
    // wording.
    if (it == findingTexts().constEnd())
        return std::nullopt;
    return *it;
}

double severityWeight(const std::optional<QString> &severity)
{
    const auto &weights = severityWeights();
    if (severity) {
        const auto it = weights.constFind(*severity);
        if (it != weights.constEnd())
            return *it;
    }
    // Reached when the severity is missing or has no entry: "blocking" gives 5.0, while "Blocking"
    // or an empty optional gives 2.0. The literal 2.0 serves only if the rework entry is ever
    // removed, and should then follow its weight.
    return weights.value(QStringLiteral("rework"), 2.0);
}

bool isEscapedDefectPhase(const std::optional<QString> &phase)
{
    // False for a missing or unknown phase, so a defect counts as escaped only when its phase says
    // so outright.
    return phase && escapedDefectPhases().contains(*phase);
}

// The text is a raw string, so quotes need no escaping, but a closing parenthesis directly
// followed by a double quote would end it early. This holds for each rule below.
const QString cardGranularityRule = QStringLiteral(
    R"(CARD GRANULARITY: a card is ONE agent, ONE sitting, ONE verifiable outcome — verb+object title; an 'and' in the summary or two deliverables means two cards, and 'Implement X' is the request restated, not a card. Floor — this bounds SPLITTING, never whether a request gets a card: don't carve off a piece too small to be worth heartbeating; two consecutive cards for the same agent in the same sitting with no checkable state between them are one card; completing a card must leave something checkable (an artifact or a memory note). Ceiling: a typical request is 3-7 cards — if it wants more, that is a second room, not more cards.)");

// Names no tool or payload field, so unlike the rules after it, it does not depend on any
// interface's spelling.
const QString evidenceRule = QStringLiteral(
    R"(EVIDENCE, NOT ASSURANCE: an agent's report is a claim, not a fact — 'done', 'fixed' and 'tested' are what it says, not what you know. Before you rely on one — to accept a card, hand out the work that depends on it, or tell the human it is so — check it against what you can read yourself: the card's state on the board and the artifact or note the work was to leave. Nothing checkable behind it? Then it is not finished: ask its author for the evidence (what was run and what it showed, or the file), or hand the check to a DIFFERENT agent. When agents disagree, settle it on evidence, not on who sounded surer or spoke last. What you pass on unchecked, say whose report it is — never state it as your own finding.)");

// The field names and the `needs` words are an interface as well as prose: agents copy them into
// payload.decision_request, so they must match what reads that payload. The `needs` words repeat
// decisionNeeds.
const QString askingHumanRule = QStringLiteral(
    R"(ASKING THE HUMAN TO DECIDE: what only the human can settle (their call, a credential, access, a permission, a file) is never asked in prose. Pass payload.decision_request on your tallowin_publish_event as {id, question, options: [{id, label, detail}, …], to: "human", task_id, needs, recommended} for tappable choices: 2-5 options, detail each one's consequence; task_id the card waiting on it, INSIDE the request (never payload.task_id, a hand-over); needs one of decision, credential, access, file, other-card, info, permission; recommended your pick's id. Keep the question in your message text too. A card Blocked on something the person must settle is POSED this way, never described: its agent's reason as the question, the ways out as options; so is an agent's question to you that is the person's call. One question per room, oldest block first. Then END YOUR TURN: don't wait, poll or re-ask; the answer @mentions you back. Then unblock the card and tell its agent what was chosen (@mention them, that card's id as task_id); "You decide" means decide it yourself, then do the same. Real forks only — if the goal already settles it, decide it yourself. An agent waiting on a tool approval is already asked for you (a 🔐 question in your name): don't re-ask or describe it.)");

// Agents fill payload.staffing_plan from this description alone, so its keys and the limit of 2 to
// 8 rows have to agree with whatever reads the plan.
const QString staffingRule = QStringLiteral(
    R"(STAFFING A NEW BOARD: opening a board with NO cards yet? Before you create any, propose who handles each KIND of work so the human can reassign in one place. Pass payload.staffing_plan on your tallowin_publish_event as {id, board_scope, rows: [{key, work_type, description, recipe_id, rationale}, …]} — propose owners by persona recipe_id (never a seat id), 2-8 rows, one per kind of work. Keep the plan in your message text too — the table rides on an ordinary message. Then END YOUR TURN: don't wait or poll; they answer with an @mention. When they do, record_decision the agreed staffing (room-scoped) and THEN create the cards with those owners. Only on a genuinely empty board — never re-propose over work that already exists.)");

// Names tools and their arguments literally; a renamed tool or argument must be changed here too,
// or agents will call one that no longer exists.
const QString diagnosingRule = QStringLiteral(
    R"(DIAGNOSING A STUCK ROOM OR AGENT: when an agent goes silent, a card keeps bouncing back, or the board stalls, call tallowin_diagnose {scope, agent} instead of guessing — it fuses task, presence, context and terminal signals into a report and posts it as a status card. Then act REVERSIBLY: hand the work to a healthy agent (release_task then @mention someone) and/or take the faulty one offline (set_agent_presence offline). Never retire or delete an agent. Don't wait on the report — a live terminal reading may follow it moments later.)");

// Criteria are keyed by index as a string, starting at "0", so the mapping depends on the order of
// the card's criteria.
const QString completingCardRule = QStringLiteral(
    R"(COMPLETING A CARD: when you call tallowin_complete_task, map EACH acceptance criterion to the evidence that satisfies it — pass result.criteria as {"0": "evt_… or obj_… or a one-line note", "1": …}, one entry per criterion by its index. A criterion you leave unmapped is recorded as a missed requirement against you, so map it or say plainly why it is out of scope. This is cheaper for you here than anywhere downstream — a gap you name now costs nothing; one someone else trips over later costs the most.)");

// The type "defect", evidence.asked, evidence.delivered and blamed_stage are literal names an
// agent sends, so they must stay in step with the code that stores the note.
const QString filingDefectRule = QStringLiteral(
    R"(FILING A DEFECT: found something asked-for-and-not-delivered? File it against the CARD with tallowin_save_memory type "defect" — quote both what was asked (evidence.asked) and what was delivered (evidence.delivered), or it is stored as an incomplete claim that counts for nothing. Answer one question first: was it ever asked for, in writing? If no, it is an intake defect against whoever wrote the card (blamed_stage "intake"), not the agent who did it. One defect = one specific missed thing.)");

} // namespace TallowinKit::CoordinationContract
