#pragma once

#include "agents/adapters/launch_spec.h"
#include "agents/ports/cli_catalog_source.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class CLIAgentAdapter;
struct AdapterDependencies;

// How a tool's status command tells whether a person is signed in.
enum class SignInReading {
    ExitStatus, // it exits with success when signed in
    LoggedInJson, // it prints a JSON object whose "loggedIn" says it
    ModelList, // it lists the models, or says sign-in is needed
};

// How a tool answers one prompt and exits.
struct PrintMode
{
    QString argument; // "-p"
    QString options; // what keeps the run from leaving a session or asking: "--trust"
    // The word that makes it read the prompt from standard input, if it needs one ("-").
    QString standardInputWord;
};

// How a person's switches of a tool's own memory reach it (Settings → Runtime).
struct MemorySwitches
{
    // The preferences that keep its memory on, read as a pane starts it: of reading it and of
    // writing it, one key twice where one switch covers both.
    QString readKey;
    QString writeKey;
    // The environment variable its pane sets to "1" while its memory is off; none for a tool
    // its launch flags switch.
    std::optional<QString> offVariable;
    // The words its launch line takes while its memory is off: of reading, of writing, and more
    // while both are off; none for a tool its environment switches.
    QStringList readOffFlags;
    QStringList writeOffFlags;
    QStringList bothOffFlags;
};

// How the usage meter comes by a tool's plan windows.
enum class UsageReading {
    None, // it publishes none: the meter's card shows the tool's note at once
    PlanProbe, // the plan-limit probe asks it; awaited until the first probe has completed
    SessionLogs, // its session logs state them; awaited until a window arrives
};

// Where the usage meter reads what an agent of a tool has used.
enum class UsageLogs {
    None, // nowhere
    ProjectFolder, // the transcripts in its folder of the agent's working directory
    SessionRollouts, // the newest rollout of a session begun in the agent's working directory
    StatusLine, // its pane's status line, which its output consumer reads; no log
};

// The context window of the models of one family, told by words of a model's name.
struct ModelContextWindow
{
    // A model whose lower-cased name holds one of these words is of the family.
    QStringList familyWords;
    // What its name must also hold for this window, if anything ("1m").
    QString mark;
    qint64 tokens = 0;
};

// The models a persona gets on a tool: preferred, fallback, and the family the catalogue lists
// them under (none: pinned ids).
struct PersonaModels
{
    QString preferred;
    QString fallback;
    std::optional<QString> family;
};

// The models a persona moved to a tool starts on, for a strong persona and a light one.
struct DefaultModels
{
    PersonaModels strong;
    PersonaModels light;
    // The tool carries the effort in the model id: each id ends with "-" and the effort's tier.
    bool effortInModelId = false;
};

// What the program needs to know of each coding tool it runs, one row per tool, so a tool added
// here reaches every screen that lists, offers or names tools and every probe, launch line and
// installer that runs it. Stateless; any thread.
struct CodingTool
{
    QString kind; // as agents, panes and the CLI catalog name it: "claude"
    QString displayName; // "Claude Code"
    QString providerName; // its maker, as an agent's stat card names it: "Claude"
    // Its provider as the usage meter names it, which groups its agents there: "OpenAI Codex".
    QString usageProviderName;
    // Other kinds an agent's or a memory source's record may carry that stand for it ("openai"):
    // the meter and the memory's source names read them as this tool.
    QStringList otherKinds;
    // The usage page lists its provider's group before those of the tools it does not rank, in
    // the tools' order.
    bool usageRanked = false;
    UsageReading usageReading = UsageReading::None;
    UsageLogs usageLogs = UsageLogs::None;
    // What the meter's card says while it has no reading of the tool's plan.
    QString usageNote;
    // The context windows of the families of models it runs, tried in order, before any other
    // tool's; and the window assumed for an agent of it whose model tells none.
    QList<ModelContextWindow> modelContextWindows;
    std::optional<qint64> contextWindow;
    // The setup page offers to install, sign in and connect it.
    bool setUpOnFirstRun = false;
    // The setup page opens its install preview by itself.
    bool previewOpensByItself = false;
    // A running agent keeps the provider-memory settings it started with until restarted, so
    // Settings → Runtime offers to restart it after a change.
    bool providerMemoryAtLaunch = false;
    // Its memory switches; none for a tool whose memory the program does not switch.
    std::optional<MemorySwitches> memorySwitches;
    // Settings → Runtime offers a field for its extra launch flags.
    bool launchFlagsInSettings = false;
    // Runs a model of a local model server: the editor lists that server's models.
    bool runsLocalModels = false;
    // The meter measures how full its context is, so a person or the recycler may refresh it.
    bool measuresContext = false;
    // The tool's own update command, else the manual update is its install command.
    std::optional<QString> updateCommand;
    // What signs a person in, run in the login shell; none for a tool without a sign-in.
    std::optional<QString> signInCommand;
    // Other names a persona's role may tag it with, lower case: its models' family ("gemini").
    // The ids its agents are also written under ("claude-mcp") are in the kit's one table of
    // them, `TallowinKit::CodingToolAliases`, which `find` and the layers below fold alike.
    QStringList otherNames;
    // How the ids of the models it runs begin, lower case ("gpt", "o3", ...).
    QStringList modelPrefixes;
    // The command the login shell runs it by ("cursor-agent").
    QString executable;
    // The arguments of its status command, which tells whether a person is signed in; none for a
    // tool without a sign-in.
    std::optional<QString> statusArguments;
    SignInReading signInReading = SignInReading::ExitStatus;
    // How it takes its launch arguments, and the flags it is always launched with, which let it
    // act without asking (this program asks the person instead).
    LaunchSpec launch;
    QStringList fullAccessFlags;
    // The action its permission requests name a file's read by ("Use Read"): a person need not
    // see those asks and answers in the feed; none for a tool whose reads are not asked.
    std::optional<QString> fileReadAction;
    // Its argument parser reads every word after "--" as text, so a text that begins with a dash
    // can follow one.
    bool textAfterEndOfOptions = false;
    // Its print mode; none for a tool that has none.
    std::optional<PrintMode> printMode;
    // Where its installer script is downloaded from and the shell that runs it; none for a tool
    // the program does not install.
    std::optional<QString> installerURL;
    QString installerShell = QStringLiteral("bash");
    // The install line, <url> and <shell> filled in.
    QString installLine = QStringLiteral("curl -fsSL <url> | <shell>");
    // The models a persona moved to it starts on; none for a tool that keeps the persona's wish.
    std::optional<DefaultModels> defaultModels;
    // What the bundled catalogue offers of it until a downloaded one replaces it: its models and
    // efforts, launched by `launch`; no models for a tool the bundled catalogue leaves out.
    QList<CLICatalogOption> bundledModels;
    QList<CLICatalogOption> bundledEfforts;
    // The sRGB colour of an agent's avatar whose lower-cased name holds its kind, unless the
    // agent has a colour of its own; none to leave such an avatar muted.
    std::optional<std::array<double, 3>> avatarTint;
    // Its sessions are threads of its own history, which the program archives through its
    // executable once a session in a workspace folder ends, and when a seat's thread sits idle.
    bool archivesSessionThreads = false;
    // Its launch may stop at a prompt to update it, which the launch dismisses beforehand where
    // the program knows the tool's version file.
    bool updatePromptAtLaunch = false;
    // The workspace starts with a default agent of it, whose id is its kind, named by its
    // `providerName`, with this avatar colour ("#a855f7"); none for a tool it starts without.
    std::optional<QString> defaultAgentColor;
    // It runs models of other tools' makers, so its agents' names may hold their kinds too
    // ("cursor-claude"): a name is read for its kind before theirs.
    bool runsOtherMakersModels = false;
    // Its adapter, which writes its launch line and reads its screens.
    std::unique_ptr<CLIAgentAdapter> (*makeAdapter)(AdapterDependencies dependencies) = nullptr;
};

namespace CodingTools {

// In the order the screens list them.
const QList<CodingTool> &all();
// The row of a kind, trimmed and lowercased (aliases such as "claude-mcp" folded); none for a
// kind that is no coding tool.
const CodingTool *find(const QString &kind);
// The row of exactly this kind; none for any other text.
const CodingTool *withKind(const QString &kind);
// The tool a name given in a persona's role stands for: its kind, an alias of it or one of its
// other names, in any letter case; none for any other name.
const CodingTool *named(const QString &name);
// The tool an agent starts on when nothing says which.
const QString &defaultKind();
// The tool whose models' ids begin as the lower-cased id does; the default tool for any other.
const QString &kindForModel(const QString &modelId);
// The kinds the setup page offers, in order.
QStringList firstRunKinds();
// The kinds of the tools the workspace has a default agent of, in order.
QStringList defaultAgentKinds();
// The kinds of the agent CLIs of their own, every tool but those that run a local model
// server's models, in order: their versions are probed and a persona may move between them.
QStringList cliKinds();
// Whether a kind names a tool that runs local models; false for a kind that is no coding tool.
bool runsLocalModels(const QString &kind);
// Whether the meter measures the context of the tool of the kind, lower-cased (no other
// folding); false for a kind that is no coding tool.
bool measuresContext(const QString &kind);
// The flags the tool of exactly this kind is always launched with; none for any other text.
QStringList fullAccessFlags(const QString &kind);

// Fills the registry through which the layers below the agents read the tools' kinds
// (`TallowinKit::CodingToolKinds`) with the table's, in its order, as it is made: the
// composition root's first member, and that of every test program over the agents library.
struct KindsFilled
{
    KindsFilled();
};

} // namespace CodingTools
