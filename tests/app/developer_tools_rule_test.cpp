/*
 * Checks that switching developer tools off stops the debug mirror and its relay and also clears
 * their stored preferences. The rule is not called by the tests: building it applies the stored
 * state once, and after that it reacts to changes in the preferences. Real preferences over a
 * temporary file stand beside two fake switches, so each test can look at the running state and
 * the stored state separately. Switching the tools on again must leave both alone.
 */
#include "app/settings/developer_tools_rule.h"
#include "diagnostics/debug_mirror/debug_switches.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace developer_tools_rule_test {

namespace {

// The mirror and its relay as switches that only remember whether they run.
struct RunningMirror final : DebugMirrorSwitch
{
    void stop() override { running = false; }
    bool running = true;
};

struct RunningRelay final : DebugRelaySwitch
{
    void stopRelay() override { running = false; }
    bool running = true;
};

} // namespace

// The order of the members matters: the defaults need the folder's path and the preferences need
// the defaults, and C++ builds members in the order they are declared.
class DeveloperToolsRuleTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    AppPreferences preferences {defaults};
    RunningMirror mirror;
    RunningRelay relay;
};

TEST_F(DeveloperToolsRuleTest, SwitchingDeveloperToolsOffStopsTheMirrorAndTheRelayForGood)
{
    preferences.setDeveloperToolsEnabled(true);
    preferences.setDebugMirrorEnabled(true);
    preferences.setRemoteDebuggerEnabled(true);
    DeveloperToolsRule rule(preferences, mirror, relay);
    EXPECT_TRUE(preferences.remoteDebuggerEnabled()) << "tools on: nothing changes at start";

    preferences.setDeveloperToolsEnabled(false);
    EXPECT_FALSE(mirror.running);
    EXPECT_FALSE(relay.running);
    EXPECT_FALSE(preferences.debugMirrorEnabled());
    EXPECT_FALSE(preferences.remoteDebuggerEnabled());
    EXPECT_EQ(defaults.value(AppPreferences::remoteDebuggerEnabledKey), QVariant(false))
        << "stored, so the next launch does not start the relay";
}

TEST_F(DeveloperToolsRuleTest, AKeyWrittenElsewhereCountsAndSwitchingOnStartsNothing)
{
    preferences.setDeveloperToolsEnabled(true);
    DeveloperToolsRule rule(preferences, mirror, relay);
    preferences.setRemoteDebuggerEnabled(true);
    // Writes the key past the typed setter, as text. "no" has to be read as off, and the rule has
    // to notice a change made directly in the store.
    defaults.setValue(AppPreferences::developerToolsEnabledKey, QStringLiteral("no"));
    EXPECT_FALSE(relay.running) << "a restore that writes the key as text";
    EXPECT_FALSE(preferences.remoteDebuggerEnabled());

    // The relay is set running by hand, so the check below shows that switching on does not stop
    // it either.
    relay.running = true;
    preferences.setDeveloperToolsEnabled(true);
    EXPECT_TRUE(relay.running);
    EXPECT_FALSE(preferences.remoteDebuggerEnabled()) << "on again switches nothing back on";
}

// Switches stored on while developer tools were off, before this rule existed.
TEST_F(DeveloperToolsRuleTest, AtStartTheStoredSwitchesFollowDeveloperToolsOff)
{
    preferences.setRemoteDebuggerEnabled(true);
    DeveloperToolsRule rule(preferences, mirror, relay);
    EXPECT_FALSE(preferences.remoteDebuggerEnabled());
    EXPECT_FALSE(defaults.contains(AppPreferences::debugMirrorEnabledKey))
        << "a switch already off is not written";
}

} // namespace developer_tools_rule_test
