/*
 * Checks that the preferences are a typed view of one settings store: a missing key reads as its
 * default, a setter writes through at once, and a change made in the store reaches the
 * preference's signal. A table drives the same round trip over the properties, and separate tests
 * cover approval texts, launch flags and the onboarding reset. The Boolean test works differently:
 * a child process writes the file first, and only then is it opened here.
 */
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "tallowin_kit/coding_tool_kinds.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "test_environment.h"

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace app_preferences_test {

// gtest builds the fixture anew for each test, so every test starts with its own empty settings
// file. Tests may go through preferences or straight to defaults, since both work on the same
// store.
class AppPreferencesTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("defaults.ini")); }

    // The order of the members matters: file() runs while defaults is being built and needs dir,
    // and preferences needs defaults. They are destroyed in reverse, so the folder goes last.
    QTemporaryDir dir;
    UserDefaults defaults {file()};
    AppPreferences preferences {defaults};
};

// One row of the round trip. The written value must differ from the fresh one: otherwise the first
// write would not signal and the last check, that the two readings differ, would fail.
struct PreferenceCase
{
    const char *name;
    QString key;
    // Returns a QVariant so that Booleans, texts and enums fit one column; the enum rows convert
    // to the stored text first.
    std::function<QVariant(const AppPreferences &)> read;
    QVariant fresh;
    std::function<void(AppPreferences &)> write;
    QVariant written; // what the key then holds
    void (AppPreferences::*signal)();
};

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

const std::vector<PreferenceCase> &preferenceCases()
{
    using P = AppPreferences;
    // Built on the first call and then kept, so the parameterized suite and the test that counts
    // the rows read the same list.
    static const std::vector<PreferenceCase> cases {
        {"offlineCacheEnabled", P::offlineCacheEnabledKey,
         [](const P &p) { return QVariant(p.offlineCacheEnabled()); }, true,
         [](P &p) { p.setOfflineCacheEnabled(false); }, false, &P::offlineCacheEnabledChanged},
        {"appManagedDelivery", P::appManagedDeliveryKey,
         [](const P &p) { return QVariant(p.appManagedDelivery()); }, true,
         [](P &p) { p.setAppManagedDelivery(false); }, false, &P::appManagedDeliveryChanged},
        {"hostingMode", P::hostingModeKey, [](const P &p) { return QVariant(p.hostingMode()); },
         false, [](P &p) { p.setHostingMode(true); }, true, &P::hostingModeChanged},
        {"claudeLaunchFlags", P::claudeLaunchFlagsKey,
         [](const P &p) { return QVariant(p.claudeLaunchFlags()); }, QString(),
         [](P &p) { p.setClaudeLaunchFlags(text("--verbose")); }, text("--verbose"),
         &P::claudeLaunchFlagsChanged},
        {"claudeMemory", P::claudeProviderMemoryKey,
         [](const P &p) { return QVariant(p.claudeMemory()); }, true,
         [](P &p) { p.setClaudeMemory(false); }, false, &P::claudeMemoryChanged},
        {"codexMemoryRead", P::codexMemoryReadKey,
         [](const P &p) { return QVariant(p.codexMemoryRead()); }, true,
         [](P &p) { p.setCodexMemoryRead(false); }, false, &P::codexMemoryReadChanged},
        {"codexMemoryWrite", P::codexMemoryWriteKey,
         [](const P &p) { return QVariant(p.codexMemoryWrite()); }, true,
         [](P &p) { p.setCodexMemoryWrite(false); }, false, &P::codexMemoryWriteChanged},
        {"agentHistoryKeepOut", P::agentHistoryKeepOutKey,
         [](const P &p) { return QVariant(p.agentHistoryKeepOut()); }, true,
         [](P &p) { p.setAgentHistoryKeepOut(false); }, false, &P::agentHistoryKeepOutChanged},
        {"codexLaunchFlags", P::codexLaunchFlagsKey,
         [](const P &p) { return QVariant(p.codexLaunchFlags()); }, QString(),
         [](P &p) { p.setCodexLaunchFlags(text("-m o3")); }, text("-m o3"),
         &P::codexLaunchFlagsChanged},
        {"cursorLaunchFlags", P::cursorLaunchFlagsKey,
         [](const P &p) { return QVariant(p.cursorLaunchFlags()); }, QString(),
         [](P &p) { p.setCursorLaunchFlags(text("--force")); }, text("--force"),
         &P::cursorLaunchFlagsChanged},
        {"ollamaLaunchFlags", P::ollamaLaunchFlagsKey,
         [](const P &p) { return QVariant(p.ollamaLaunchFlags()); }, QString(),
         [](P &p) { p.setOllamaLaunchFlags(text("--think")); }, text("--think"),
         &P::ollamaLaunchFlagsChanged},
        {"ollamaBaseURL", P::ollamaBaseURLKey,
         [](const P &p) { return QVariant(p.ollamaBaseURL()); }, text("http://127.0.0.1:11434"),
         [](P &p) { p.setOllamaBaseURL(text("http://10.1.1.1:11434")); },
         text("http://10.1.1.1:11434"), &P::ollamaBaseURLChanged},
        {"ollamaCloudBaseURL", P::ollamaCloudBaseURLKey,
         [](const P &p) { return QVariant(p.ollamaCloudBaseURL()); }, text("https://ollama.com"),
         [](P &p) { p.setOllamaCloudBaseURL(text("https://cloud.example")); },
         text("https://cloud.example"), &P::ollamaCloudBaseURLChanged},
        {"embeddedLocalAgentEnabled", P::embeddedLocalAgentEnabledKey,
         [](const P &p) { return QVariant(p.embeddedLocalAgentEnabled()); }, false,
         [](P &p) { p.setEmbeddedLocalAgentEnabled(true); }, true,
         &P::embeddedLocalAgentEnabledChanged},
        {"decisionIntakeSeen", P::decisionIntakeSeenKey,
         [](const P &p) { return QVariant(p.decisionIntakeSeen()); }, false,
         [](P &p) { p.setDecisionIntakeSeen(true); }, true, &P::decisionIntakeSeenChanged},
        {"firstDeployNudgeSeen", P::firstDeployNudgeSeenKey,
         [](const P &p) { return QVariant(p.firstDeployNudgeSeen()); }, false,
         [](P &p) { p.setFirstDeployNudgeSeen(true); }, true, &P::firstDeployNudgeSeenChanged},
        {"firstConversationGuideSeen", P::firstConversationGuideSeenKey,
         [](const P &p) { return QVariant(p.firstConversationGuideSeen()); }, false,
         [](P &p) { p.setFirstConversationGuideSeen(true); }, true,
         &P::firstConversationGuideSeenChanged},
        {"approvalMode", P::approvalModeKey,
         [](const P &p) { return QVariant(approvalModeText(p.approvalMode())); }, text("all"),
         [](P &p) { p.setApprovalMode(AgentApprovalMode::Risky); }, text("risky"),
         &P::approvalModeChanged},
        {"planLimitRefreshInterval", P::planLimitRefreshIntervalKey,
         [](const P &p) {
             // The key holds a text such as "minutes15", so the enum is turned into its raw value
             // to be comparable with both the default and what is stored.
             return QVariant(PlanLimitRefreshIntervals::rawValue(p.planLimitRefreshInterval()));
         },
         text("hour1"),
         [](P &p) { p.setPlanLimitRefreshInterval(PlanLimitRefreshInterval::Minutes15); },
         text("minutes15"), &P::planLimitRefreshIntervalChanged},
        {"debugMirrorEnabled", P::debugMirrorEnabledKey,
         [](const P &p) { return QVariant(p.debugMirrorEnabled()); }, false,
         [](P &p) { p.setDebugMirrorEnabled(true); }, true, &P::debugMirrorEnabledChanged},
        {"remoteDebuggerEnabled", P::remoteDebuggerEnabledKey,
         [](const P &p) { return QVariant(p.remoteDebuggerEnabled()); }, false,
         [](P &p) { p.setRemoteDebuggerEnabled(true); }, true, &P::remoteDebuggerEnabledChanged},
        {"developerToolsEnabled", P::developerToolsEnabledKey,
         [](const P &p) { return QVariant(p.developerToolsEnabled()); }, false,
         [](P &p) { p.setDeveloperToolsEnabled(true); }, true, &P::developerToolsEnabledChanged},
    };
    return cases;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class PreferenceTest
    : public AppPreferencesTest
    , public ::testing::WithParamInterface<PreferenceCase>
{
};

// A fresh store reads the default without writing it; a write stores the value at once and
// signals; a write made through the defaults alone (a restore, the wizard) signals too.
TEST_P(PreferenceTest, ReadsItsDefaultStoresAtOnceAndSignalsOutsideWrites)
{
    const PreferenceCase &c = GetParam();
    // This has to come before any write: the next check shows that reading alone stored nothing.
    EXPECT_EQ(c.read(preferences), c.fresh);
    EXPECT_FALSE(defaults.contains(c.key)) << "the default is never written back";

    // One spy counts through the whole test: 1 after the setter, still 1 after the same write
    // again, 2 after the removal and 3 after the write from outside.
    QSignalSpy changed(&preferences, c.signal);
    c.write(preferences);
    // Read from defaults rather than through the getter, which shows that the setter has already
    // stored the value.
    EXPECT_EQ(defaults.value(c.key), c.written);
    EXPECT_EQ(changed.count(), 1);
    c.write(preferences);
    EXPECT_EQ(changed.count(), 1) << "an unchanged write does not signal";

    // Removing the key takes the reading back to the default, which is a change and so signals.
    defaults.remove(c.key);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(c.read(preferences), c.fresh);
    defaults.setValue(c.key, c.written);
    EXPECT_EQ(changed.count(), 3);
    // The same preferences object sees the outside write; it does not have to be built again.
    EXPECT_NE(c.read(preferences), c.fresh);
}

INSTANTIATE_TEST_SUITE_P(EveryPreference, PreferenceTest, ::testing::ValuesIn(preferenceCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppPreferencesTest, EveryPreferenceIsAPropertyWithItsOwnSignal)
{
    // A new property needs a row in the table and a new count here and below.
    EXPECT_EQ(preferenceCases().size(), 22u);
    const QMetaObject &meta = AppPreferences::staticMetaObject;
    // The offset leaves out the properties inherited from the base class, so only the class's own
    // are counted.
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 22);
    QSignalSpy other(&preferences, &AppPreferences::hostingModeChanged);
    // Three writes to other keys, two of them straight into the store; none may set off the
    // hosting mode signal.
    defaults.setValue(QStringLiteral("tallowin.prefs.launchFlags.antigravity"), text("--x"));
    defaults.setValue(QStringLiteral("tallowin.selectedWorkspaceId"), text("ws_1"));
    preferences.setDeveloperToolsEnabled(true);
    EXPECT_EQ(other.count(), 0);
}

TEST_F(AppPreferencesTest, StaticReadersOnAFreshStore)
{
    // Nothing is stored yet, and storedBool gives true for a missing key.
    EXPECT_TRUE(preferences.storedBool(AppPreferences::claudeProviderMemoryKey));
    EXPECT_TRUE(preferences.storedBool(AppPreferences::codexMemoryReadKey));
    EXPECT_TRUE(preferences.storedBool(AppPreferences::codexMemoryWriteKey));
    EXPECT_TRUE(preferences.storedAgentHistoryKeepOut());
    EXPECT_EQ(preferences.storedApprovalMode(), AgentApprovalMode::All);
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("claude")), QString());
}

struct ApprovalCase
{
    const char *name;
    QVariant stored; // invalid: nothing stored
    AgentApprovalMode mode;
};

class ApprovalModeTest
    : public AppPreferencesTest
    , public ::testing::WithParamInterface<ApprovalCase>
{
};

TEST_P(ApprovalModeTest, ReadsTheWholeStringCaseSensitively)
{
    // An invalid variant stands for the missing row. The write is skipped for it, so that the key
    // really is absent.
    if (GetParam().stored.isValid())
        defaults.setValue(AppPreferences::approvalModeKey, GetParam().stored);
    EXPECT_EQ(preferences.storedApprovalMode(), GetParam().mode);
    EXPECT_EQ(preferences.approvalMode(), GetParam().mode);
}

// Only the exact text selects a mode: "auto" gives Auto, while "Auto" with a capital and " off"
// with a leading space fall back to All, just as an unknown word or a missing key does.
INSTANTIATE_TEST_SUITE_P(
    StoredStrings, ApprovalModeTest,
    ::testing::Values(ApprovalCase {"Missing", QVariant(), AgentApprovalMode::All},
                      ApprovalCase {"CapitalAuto", text("Auto"), AgentApprovalMode::All},
                      ApprovalCase {"Auto", text("auto"), AgentApprovalMode::Auto},
                      ApprovalCase {"Risky", text("risky"), AgentApprovalMode::Risky},
                      ApprovalCase {"Off", text("off"), AgentApprovalMode::Off},
                      ApprovalCase {"PaddedOff", text(" off"), AgentApprovalMode::All},
                      ApprovalCase {"Unknown", text("never"), AgentApprovalMode::All}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppPreferencesTest, AgentHistoryKeepOutReadsTrueAgainOnceRemoved)
{
    // Storing false first proves that the reader looks at the key, so the true after the removal
    // can only be the default.
    defaults.setValue(AppPreferences::agentHistoryKeepOutKey, false);
    EXPECT_FALSE(preferences.storedAgentHistoryKeepOut());
    defaults.remove(AppPreferences::agentHistoryKeepOutKey);
    EXPECT_TRUE(preferences.storedAgentHistoryKeepOut());
}

TEST_F(AppPreferencesTest, LaunchFlagsReadEveryKindIncludingOneNoPropertyEdits)
{
    // The registry holds these kinds as long as this object lives, so it needs a name: a temporary
    // would be gone before the first reading.
    const TallowinKit::CodingToolKinds::Scope kinds {
        {QStringLiteral("antigravity"), QStringLiteral("codex"), QStringLiteral("cursor")}};
    defaults.setValue(QStringLiteral("tallowin.prefs.launchFlags.antigravity"), text("--fast"));
    // Written through the property, while antigravity is written by its raw key; launchFlags finds
    // both.
    preferences.setCodexLaunchFlags(text("-m o3"));
    defaults.setValue(QStringLiteral("tallowin.prefs.launchFlags.shell"), text("-x"));
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("antigravity")), text("--fast"));
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("codex")), text("-m o3"));
    // Cursor is a known kind with nothing stored, and shell has flags stored but is not a known
    // kind. Both read as empty.
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("cursor")), QString());
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("shell")), QString());
}

// The kinds are the coding tools' registry's, filled by the tools' table: a kind it holds reads
// its flags, and one it does not hold none, whatever is stored.
TEST_F(AppPreferencesTest, LaunchFlagsReadTheKindsTheRegistryHolds)
{
    defaults.setValue(QStringLiteral("tallowin.prefs.launchFlags.rig"), text("--rig"));
    defaults.setValue(QStringLiteral("tallowin.prefs.launchFlags.claude"), text("--c"));
    {
        // Only rig is known inside this block, so the flags stored for claude are not returned.
        const TallowinKit::CodingToolKinds::Scope kinds {{QStringLiteral("rig")}};
        EXPECT_EQ(preferences.launchFlags(QStringLiteral("rig")), text("--rig"));
        EXPECT_EQ(preferences.launchFlags(QStringLiteral("claude")), QString());
    }
    // With no kinds at all, the rig flags that were read a moment ago are no longer returned,
    // although they are still stored.
    const TallowinKit::CodingToolKinds::Scope none {{}};
    EXPECT_EQ(preferences.launchFlags(QStringLiteral("rig")), QString());
}

TEST_F(AppPreferencesTest, OnboardingHintResetRemovesTheFiveHintsAndAsksForTheReplay)
{
    // On a fresh store there are no hints to remove, and the replay is asked for all the same.
    AppPreferences::resetOnboardingHints(defaults);
    EXPECT_TRUE(defaults.boolValue(AppPreferences::firstRunReplayKey));

    // Cleared so that the check further down can only pass if the second reset sets it again.
    defaults.remove(AppPreferences::firstRunReplayKey);
    // The welcome and attention cue keys have no row in the preference table, so this test is
    // where their removal is checked.
    const QStringList hints {AppPreferences::welcomeSeenKey, AppPreferences::decisionIntakeSeenKey,
                             AppPreferences::firstDeployNudgeSeenKey,
                             AppPreferences::firstConversationGuideSeenKey,
                             AppPreferences::attentionCuesPlayedKey};
    for (const QString &key : hints)
        defaults.setValue(key, true);
    // A key that is no hint, stored to show that the reset leaves it alone.
    defaults.setValue(AppPreferences::developerToolsEnabledKey, true);
    // Made after the hints are stored, so the one signal counted comes from the reset, which takes
    // the reading from true back to false.
    QSignalSpy intake(&preferences, &AppPreferences::decisionIntakeSeenChanged);
    AppPreferences::resetOnboardingHints(defaults);
    for (const QString &key : hints)
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_TRUE(defaults.boolValue(AppPreferences::firstRunReplayKey));
    EXPECT_TRUE(preferences.developerToolsEnabled()) << "only the six keys are touched";
    EXPECT_FALSE(preferences.decisionIntakeSeen());
    EXPECT_EQ(intake.count(), 1);
}

// The Boolean reading of one key, written by another process into the settings file and read
// here: typed values as the application writes them, texts as a restore or an older file leaves
// them.
struct BoolCase
{
    const char *name;
    const char *type; // "bool", "int" or "text"; none: nothing written
    QString written;
    bool expected; // with fallback false; a missing key gives the fallback
};

// Does without the fixture, whose store is opened before the test body runs; here the file must be
// written first.
class BooleanReadingTest : public ::testing::TestWithParam<BoolCase>
{
};

TEST_P(BooleanReadingTest, ReadsWhatAnotherProcessWrote)
{
    const BoolCase &c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.ini"));
    const QString key = QStringLiteral("tallowin.prefs.flag");
    // Without a type no writer runs, and the key is missing from the store.
    if (c.type) {
        QProcess writer;
        // Passes the writer's output on to the test's own, where it helps to explain a failure.
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(TestSupport::buildTreePath(QStringLiteral(DEFAULTS_WRITER_PROGRAM)),
                     {file, key, QString::fromLatin1(c.type), c.written});
        // Also false when the program could not be started. The test stops here, as the readings
        // below mean nothing without the written value.
        ASSERT_TRUE(writer.waitForFinished(60'000));
        ASSERT_EQ(writer.exitCode(), 0);
    }
    // Opened after the writer has exited, so the value can only come from the file.
    UserDefaults reader(file);
    EXPECT_EQ(reader.boolValue(key, false), c.expected);
    const bool missing = !c.type;
    // Only a missing key follows the fallback. A text such as "abc" reads false even when the
    // fallback is true, so an unknown word is not treated as missing.
    EXPECT_EQ(reader.boolValue(key, true), missing ? true : c.expected);
    const AppPreferences preferences(reader);
    // Behaves like a reading with fallback true: the missing row gives true here, though its
    // expected column says false.
    EXPECT_EQ(preferences.storedBool(key), missing ? true : c.expected);
}

// Case does not matter, as "TRUE" and "Yes" show, and a number is true unless it is zero, whether
// stored as an int (7) or as text ("2").
INSTANTIATE_TEST_SUITE_P(StoredValues, BooleanReadingTest,
                         ::testing::Values(BoolCase {"True", "bool", text("true"), true},
                                           BoolCase {"False", "bool", text("false"), false},
                                           BoolCase {"Yes", "text", text("yes"), true},
                                           BoolCase {"No", "text", text("no"), false},
                                           BoolCase {"OneText", "text", text("1"), true},
                                           BoolCase {"ZeroText", "text", text("0"), false},
                                           BoolCase {"Abc", "text", text("abc"), false},
                                           BoolCase {"TrueUpperCase", "text", text("TRUE"), true},
                                           BoolCase {"YesMixedCase", "text", text("Yes"), true},
                                           BoolCase {"OtherNumberText", "text", text("2"), true},
                                           BoolCase {"Empty", "text", text(""), false},
                                           BoolCase {"NumberSeven", "int", text("7"), true},
                                           BoolCase {"NumberZero", "int", text("0"), false},
                                           BoolCase {"Missing", nullptr, QString(), false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace app_preferences_test
