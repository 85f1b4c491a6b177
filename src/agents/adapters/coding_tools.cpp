/*
 * Keeps the fixed table of coding tools and answers lookups over it. The table is built once, on
 * the first call of `all()`, and not changed afterwards, so the pointers and references handed out
 * point into the table itself. Lookups scan the rows from first to last, which makes row order
 * part of the behaviour: it orders the lists of kinds and settles which row wins. `find` folds
 * aliases while `withKind` demands the exact text, and the one a helper uses decides which
 * spellings it accepts. `KindsFilled` passes the kinds down to lower layers, and
 * `LaunchSpec::bundledDefault` takes its launch settings from the same rows.
 */
#include "agents/adapters/coding_tools.h"

#include "agents/adapters/bundled_catalog.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/command_line_adapter.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coding_tool_kinds.h"

namespace CodingTools {

namespace {

// The launch settings every tool starts from.
LaunchSpec launchWith(LaunchSpec spec)
{
    // Set after the row's own fields, so a `modelFlag` written in a row would be overwritten here.
    // A tool that takes its model by another flag can't go through this helper as it stands.
    spec.modelFlag = QStringLiteral("--model");
    return spec;
}

// The words that name a model of the Claude family.
QStringList claudeFamily()
{
    // Lower case, since they are looked for in a lower-cased model name. The claude row uses the
    // list twice, and the entry with the "1m" mark must stay first: a name holding "opus" and "1m"
    // then gets 1,000,000 tokens, and one holding only "opus" falls to the second entry, 200,000.
    // With the two swapped, the unmarked entry would match both names.
    return {QStringLiteral("claude"), QStringLiteral("opus"), QStringLiteral("sonnet"),
            QStringLiteral("haiku")};
}

} // namespace

// Returns the one shared table by reference. C++ initialises a local static once even when several
// threads make the first call together, and the list is const from then on, so readers need no
// lock. Callers may keep pointers to rows for as long as the program runs, up to the destruction
// of statics at exit.
const QList<CodingTool> &all()
{
    // Designated initialisers must follow the order in which `CodingTool` declares its fields, and
    // a field left out keeps its default: only the codex row names `installerShell`, so the others
    // keep "bash". `makeAdapter` is a plain function pointer, which a lambda converts to only
    // while it captures nothing; the lambdas here drop the dependencies for factories that take
    // none. Building the table creates no adapter. Nothing called while it is being built may call
    // `all()`, since re-entering the initialisation of a local static is undefined behaviour.
    static const QList<CodingTool> tools {
        {.kind = QStringLiteral("claude"),
         .displayName = QStringLiteral("Claude Code"),
         .providerName = QStringLiteral("Claude"),
         .usageProviderName = QStringLiteral("Claude"),
         .usageRanked = true,
         .usageReading = UsageReading::PlanProbe,
         .usageLogs = UsageLogs::ProjectFolder,
         .usageNote = QStringLiteral("No reading yet — needs a Claude Pro/Max plan."),
         .modelContextWindows
         = {{.familyWords = claudeFamily(), .mark = QStringLiteral("1m"), .tokens = 1'000'000},
            {.familyWords = claudeFamily(), .tokens = 200'000}},
         .setUpOnFirstRun = true,
         .previewOpensByItself = true,
         .providerMemoryAtLaunch = true,
         .memorySwitches
         = MemorySwitches {.readKey = QStringLiteral("tallowin.prefs.providerMemory.claude"),
                           .writeKey = QStringLiteral("tallowin.prefs.providerMemory.claude"),
                           .offVariable = QStringLiteral("CLAUDE_CODE_DISABLE_AUTO_MEMORY")},
         .launchFlagsInSettings = true,
         .runsLocalModels = false,
         .measuresContext = true,
         .updateCommand = QStringLiteral("claude update"),
         .signInCommand = QStringLiteral("claude auth login"),
         .otherNames = {},
         .modelPrefixes = {QStringLiteral("claude")},
         .executable = QStringLiteral("claude"),
         .statusArguments = QStringLiteral("auth status --json"),
         .signInReading = SignInReading::LoggedInJson,
         .launch = launchWith({.effortStyle = QStringLiteral("flag"),
                               .effortFlag = QStringLiteral("--effort"),
                               .identityFlag = QStringLiteral("--append-system-prompt")}),
         .fullAccessFlags = {},
         .fileReadAction = QStringLiteral("Use Read"),
         .textAfterEndOfOptions = true,
         .printMode = PrintMode {.argument = QStringLiteral("-p"),
                                 .options = QStringLiteral("--no-session-persistence")},
         .installerURL = QStringLiteral("https://claude.ai/install.sh"),
         .defaultModels = DefaultModels {.strong = {.preferred = QStringLiteral("claude-fable-5-1"),
                                                    .fallback = QStringLiteral("claude-opus-5"),
                                                    .family = QStringLiteral("fable")},
                                         .light = {.preferred = QStringLiteral("claude-sonnet-5"),
                                                   .fallback = QStringLiteral("claude-opus-4-8"),
                                                   .family = QStringLiteral("sonnet")}},
         .bundledModels = BundledCatalog::claudeModels(),
         .bundledEfforts = BundledCatalog::efforts(BundledCatalog::Efforts::Extended),
         .avatarTint = std::array {0.66, 0.33, 0.97},
         .defaultAgentColor = QStringLiteral("#a855f7"),
         .makeAdapter = [](AdapterDependencies) { return makeClaudeAdapter(); }},
        {.kind = QStringLiteral("codex"),
         .displayName = QStringLiteral("Codex"),
         .providerName = QStringLiteral("Codex"),
         .usageProviderName = QStringLiteral("OpenAI Codex"),
         .otherKinds = {QStringLiteral("openai")},
         .usageRanked = true,
         .usageReading = UsageReading::SessionLogs,
         .usageLogs = UsageLogs::SessionRollouts,
         .usageNote = QStringLiteral("No reading yet — appears after this agent’s next turn."),
         .modelContextWindows = {{.familyWords = {QStringLiteral("gpt"), QStringLiteral("o1"),
                                                  QStringLiteral("o3"), QStringLiteral("o4")},
                                  .tokens = 400'000}},
         .setUpOnFirstRun = true,
         .previewOpensByItself = false,
         .providerMemoryAtLaunch = true,
         .memorySwitches
         = MemorySwitches {.readKey = QStringLiteral("tallowin.prefs.providerMemory.codex.read"),
                           .writeKey = QStringLiteral("tallowin.prefs.providerMemory.codex.write"),
                           .readOffFlags
                           = {QStringLiteral("-c"), QStringLiteral("memories.use_memories=false")},
                           .writeOffFlags = {QStringLiteral("-c"),
                                             QStringLiteral("memories.generate_memories=false")},
                           .bothOffFlags
                           = {QStringLiteral("-c"), QStringLiteral("features.memories=false")}},
         .launchFlagsInSettings = true,
         .runsLocalModels = false,
         .measuresContext = true,
         .updateCommand = std::nullopt,
         .signInCommand = QStringLiteral("codex login"),
         .otherNames = {},
         .modelPrefixes = {QStringLiteral("gpt"), QStringLiteral("o1"), QStringLiteral("o3"),
                           QStringLiteral("codex")},
         .executable = QStringLiteral("codex"),
         .statusArguments = QStringLiteral("login status"),
         .signInReading = SignInReading::ExitStatus,
         .launch = launchWith({.effortStyle = QStringLiteral("config"),
                               .effortFlag = QStringLiteral("model_reasoning_effort"),
                               .effortConfigArg = QStringLiteral("-c"),
                               .effortCap = QStringLiteral("high")}),
         .fullAccessFlags
         = {QStringLiteral("--sandbox"), QStringLiteral("danger-full-access"), QStringLiteral("-a"),
            QStringLiteral("on-request"), QStringLiteral("--dangerously-bypass-hook-trust")},
         .textAfterEndOfOptions = true,
         .printMode = PrintMode {.argument = QStringLiteral("exec"),
                                 .options = QStringLiteral("--skip-git-repo-check --ephemeral"),
                                 .standardInputWord = QStringLiteral("-")},
         .installerURL = QStringLiteral("https://chatgpt.com/codex/install.sh"),
         .installerShell = QStringLiteral("sh"),
         .defaultModels = DefaultModels {.strong = {.preferred = QStringLiteral("gpt-6-astra"),
                                                    .fallback = QStringLiteral("gpt-5.6-sol")},
                                         .light = {.preferred = QStringLiteral("gpt-5.6-sol"),
                                                   .fallback = QStringLiteral("gpt-5.6-terra")}},
         .bundledModels = BundledCatalog::codexModels(),
         .bundledEfforts = BundledCatalog::efforts(BundledCatalog::Efforts::Extended),
         .avatarTint = std::array {0.08, 0.72, 0.65},
         .archivesSessionThreads = true,
         .updatePromptAtLaunch = true,
         .defaultAgentColor = QStringLiteral("#14b8a6"),
         .makeAdapter = [](AdapterDependencies) { return makeCodexAdapter(); }},
        {.kind = QStringLiteral("cursor"),
         .displayName = QStringLiteral("Cursor"),
         .providerName = QStringLiteral("Cursor"),
         .usageProviderName = QStringLiteral("Cursor"),
         .usageRanked = true,
         .usageReading = UsageReading::None,
         .usageLogs = UsageLogs::StatusLine,
         .usageNote = QStringLiteral("Cursor doesn’t publish usage — check your account page."),
         .contextWindow = 200'000,
         .setUpOnFirstRun = true,
         .previewOpensByItself = false,
         .providerMemoryAtLaunch = false,
         .launchFlagsInSettings = true,
         .runsLocalModels = false,
         .measuresContext = true,
         .updateCommand = std::nullopt,
         .signInCommand = QStringLiteral("cursor-agent login"),
         .otherNames = {},
         .modelPrefixes = {},
         .executable = QStringLiteral("cursor-agent"),
         .statusArguments = QStringLiteral("status"),
         .signInReading = SignInReading::ExitStatus,
         .launch = launchWith({.builtInFlags = {QStringLiteral("--approve-mcps")},
                               .modelListArgs = QStringList {QStringLiteral("--list-models")}}),
         .fullAccessFlags = {QStringLiteral("--force")},
         .textAfterEndOfOptions = true,
         .printMode
         = PrintMode {.argument = QStringLiteral("--print"), .options = QStringLiteral("--trust")},
         .installerURL = QStringLiteral("https://cursor.com/install"),
         .installLine = QStringLiteral("curl <url> -fsS | bash"),
         .defaultModels
         = DefaultModels {.strong = {.preferred = QStringLiteral("claude-fable-5-1-thinking"),
                                     .fallback = QStringLiteral("claude-opus-5-thinking")},
                          .light = {.preferred = QStringLiteral("claude-sonnet-5-thinking"),
                                    .fallback = QStringLiteral("claude-sonnet-5")},
                          .effortInModelId = true},
         .bundledModels = BundledCatalog::cursorModels(),
         .avatarTint = std::array {0.23, 0.51, 0.96},
         .defaultAgentColor = QStringLiteral("#3b82f6"),
         .runsOtherMakersModels = true,
         .makeAdapter = &makeCursorAdapter},
        {.kind = QStringLiteral("antigravity"),
         .displayName = QStringLiteral("Antigravity"),
         .providerName = QStringLiteral("Antigravity"),
         .usageProviderName = QStringLiteral("Antigravity"),
         .usageRanked = false,
         .usageReading = UsageReading::None,
         .usageNote = QStringLiteral("No subscription limit to show."),
         .modelContextWindows = {{.familyWords = {QStringLiteral("gemini")}, .tokens = 2'000'000}},
         .setUpOnFirstRun = true,
         .previewOpensByItself = false,
         .providerMemoryAtLaunch = false,
         .runsLocalModels = false,
         .measuresContext = false,
         .updateCommand = std::nullopt,
         .signInCommand = QStringLiteral("agy"),
         .otherNames = {QStringLiteral("gemini")},
         .modelPrefixes = {QStringLiteral("gemini")},
         .executable = QStringLiteral("agy"),
         .statusArguments = QStringLiteral("models"),
         .signInReading = SignInReading::ModelList,
         .launch = launchWith({.effortStyle = QStringLiteral("flag"),
                               .effortFlag = QStringLiteral("--effort"),
                               .effortCap = QStringLiteral("high"),
                               .modelListArgs = QStringList {QStringLiteral("models")},
                               .objectiveFlag = QStringLiteral("-i")}),
         .fullAccessFlags = {QStringLiteral("--dangerously-skip-permissions")},
         .textAfterEndOfOptions = false,
         .installerURL = QStringLiteral("https://antigravity.google/cli/install.sh"),
         .bundledModels = BundledCatalog::antigravityModels(),
         .bundledEfforts = BundledCatalog::efforts(BundledCatalog::Efforts::Standard),
         .runsOtherMakersModels = true,
         .makeAdapter = [](AdapterDependencies) { return makeAntigravityAdapter(); }},
        {.kind = QStringLiteral("ollama"),
         .displayName = QStringLiteral("Ollama"),
         .providerName = QStringLiteral("Ollama"),
         .usageProviderName = QStringLiteral("Local (Ollama)"),
         .usageRanked = true,
         .usageReading = UsageReading::None,
         .usageNote = QStringLiteral("Runs on this computer — no subscription limit."),
         .setUpOnFirstRun = false,
         .previewOpensByItself = false,
         .providerMemoryAtLaunch = false,
         .launchFlagsInSettings = true,
         .runsLocalModels = true,
         .measuresContext = false,
         .updateCommand = std::nullopt,
         .signInCommand = std::nullopt,
         .otherNames = {},
         .modelPrefixes = {},
         .executable = QStringLiteral("ollama"),
         .statusArguments = std::nullopt,
         .signInReading = SignInReading::ExitStatus,
         .launch = launchWith({}),
         .fullAccessFlags = {},
         .textAfterEndOfOptions = false,
         .installerURL = std::nullopt,
         .avatarTint = std::array {0.05, 0.65, 0.91},
         .makeAdapter = &makeOllamaAdapter},
    };
    return tools;
}

// The tolerant lookup, for kinds as records and people write them. It compares only with each
// row's `kind`; `otherNames` and `otherKinds` are not consulted, so a caller that must accept a
// role's tag such as "gemini" uses `named`. The result is null for a kind without a row, and
// callers have to test it.
const CodingTool *find(const QString &kind)
{
    // Folded once before the loop, so each row is compared with the same canonical text: " codex "
    // is trimmed to "codex" first and then matches the second row.
    const QString wanted = canonicalAgentID(kind.trimmed());
    for (const CodingTool &tool : all()) {
        if (tool.kind == wanted)
            return &tool;
    }
    return nullptr;
}

// The strict lookup: the comparison is case-sensitive and nothing is trimmed or folded, so "codex"
// finds its row while "Codex", " codex" and an alias give null. An empty kind gives null too, as
// no row has an empty one.
const CodingTool *withKind(const QString &kind)
{
    for (const CodingTool &tool : all()) {
        if (tool.kind == kind)
            return &tool;
    }
    return nullptr;
}

// Tries kinds and aliases over the whole table before it looks at any row's other names. A kind
// therefore wins over the same word listed as another name, wherever the two rows stand.
const CodingTool *named(const QString &name)
{
    const QString lowered = name.toLower();
    if (const CodingTool *tool = find(lowered))
        return tool;
    for (const CodingTool &tool : all()) {
        // Compares whole names, not parts of them, against the lower-cased text. The entries of
        // `otherNames` must be lower case themselves, or they could never match. "Gemini" becomes
        // "gemini" and, when `find` has no row for it, reaches the antigravity row here.
        if (tool.otherNames.contains(lowered))
            return &tool;
    }
    return nullptr;
}

const QString &defaultKind()
{
    // The first row is the default, at present "claude", so moving another row to the front
    // changes the default tool and the fallback of `kindForModel` as well. `constFirst` needs a
    // list that is not empty, which the fixed rows guarantee. The reference stays valid because it
    // points into the static table.
    return all().constFirst().kind;
}

// The first row with a matching prefix wins, so two tools that share a prefix are told apart by
// row order alone. An empty id matches no prefix and gets the default kind, so a caller can't tell
// a real match from the fallback.
const QString &kindForModel(const QString &modelId)
{
    const QString id = modelId.toLower();
    for (const CodingTool &tool : all()) {
        for (const QString &prefix : tool.modelPrefixes) {
            // "GPT-5.6-sol" is lowered to "gpt-5.6-sol", fails the claude row's prefix and matches
            // "gpt" in the codex row. "claude-sonnet-5-thinking" gives "claude" although the
            // cursor row has it among its default models, because that row lists no prefixes. An
            // empty prefix in a row would claim every id that is not empty and reached it, so such
            // a tool gets an empty list instead.
            if (id.startsWith(prefix))
                return tool.kind;
        }
    }
    return defaultKind();
}

QStringList firstRunKinds()
{
    QStringList kinds;
    for (const CodingTool &tool : all()) {
        // With the present rows this keeps claude, codex, cursor and antigravity and leaves out
        // ollama.
        if (tool.setUpOnFirstRun)
            kinds.append(tool.kind);
    }
    return kinds;
}

QStringList defaultAgentKinds()
{
    QStringList kinds;
    for (const CodingTool &tool : all()) {
        // Tests that a colour is given, not what it says: an optional holding an empty string
        // would still count. Claude, codex and cursor have one at present; a row without one gets
        // no default agent.
        if (tool.defaultAgentColor)
            kinds.append(tool.kind);
    }
    return kinds;
}

QStringList cliKinds()
{
    QStringList kinds;
    for (const CodingTool &tool : all()) {
        // Gives the same four kinds as `firstRunKinds` today, but from a different flag, so the
        // two lists part as soon as a tool sets one flag without the other.
        if (!tool.runsLocalModels)
            kinds.append(tool.kind);
    }
    return kinds;
}

bool runsLocalModels(const QString &kind)
{
    const CodingTool *tool = find(kind);
    // The null test comes first, so an unknown kind gives false without a row being read. Going
    // through `find`, this accepts spellings that `measuresContext` does not.
    return tool && tool->runsLocalModels;
}

bool measuresContext(const QString &kind)
{
    // Lower-cased and then matched exactly: "Codex" gives true, while an alias such as
    // "claude-mcp" has no row of its own here and gives false.
    const CodingTool *tool = withKind(kind.toLower());
    return tool && tool->measuresContext;
}

QStringList fullAccessFlags(const QString &kind)
{
    const CodingTool *tool = withKind(kind);
    // An empty list has two meanings, an unknown kind or a tool whose row has no such flags, as
    // with claude and ollama. Each entry is one word of the command line, so a flag and its value
    // are neighbours, as in "--sandbox", "danger-full-access", and their order must be kept.
    return tool ? tool->fullAccessFlags : QStringList();
}

// Collects the kinds in table order and hands the finished list over in one call. This is also a
// use of `all()`, so the table is built here if nothing asked for it earlier. Code that reads the
// registry has to run after this constructor.
KindsFilled::KindsFilled()
{
    QStringList kinds;
    for (const CodingTool &tool : all())
        kinds.append(tool.kind);
    TallowinKit::CodingToolKinds::fill(std::move(kinds));
}

} // namespace CodingTools

// Returns a copy, so a caller can adjust its settings without touching the table. The kind is
// matched exactly, and an alias or another letter case falls through to the plain settings below.
LaunchSpec LaunchSpec::bundledDefault(const QString &kind)
{
    if (const CodingTool *tool = CodingTools::withKind(kind))
        return tool->launch;
    // For a kind without a row, only the model flag is set and the rest keeps the defaults of
    // `LaunchSpec`, the same settings as the ollama row gets from `launchWith({})`. The caller is
    // not told that the kind was unknown.
    LaunchSpec spec;
    spec.modelFlag = QStringLiteral("--model");
    return spec;
}
