#include "app/settings/developer_tools_rule.h"

#include "diagnostics/debug_mirror/debug_switches.h"
#include "foundation/settings/app_preferences.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

DeveloperToolsRule::DeveloperToolsRule(AppPreferences &preferences, DebugMirrorSwitch &mirror,
                                       DebugRelaySwitch &relay, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_mirror(mirror)
    , m_relay(relay)
{
    connect(&m_preferences, &AppPreferences::developerToolsEnabledChanged, this,
            &DeveloperToolsRule::apply);
    // At start nothing runs yet; only the stored switches are put right.
    if (!m_preferences.developerToolsEnabled())
        switchOffStored();
}

void DeveloperToolsRule::switchOffStored()
{
    // A switch that reads off is left as it is, so a fresh store stays empty.
    if (m_preferences.debugMirrorEnabled())
        m_preferences.setDebugMirrorEnabled(false);
    if (m_preferences.remoteDebuggerEnabled())
        m_preferences.setRemoteDebuggerEnabled(false);
}

void DeveloperToolsRule::apply()
{
    if (m_preferences.developerToolsEnabled())
        return;
    switchOffStored();
    m_mirror.stop();
    m_relay.stopRelay();
}
