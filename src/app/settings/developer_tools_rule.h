#pragma once

#include <QObject>

class AppPreferences;
class DebugMirrorSwitch;
class DebugRelaySwitch;

// Developer tools off means the debugging aids are off too: switching "Show developer tools"
// off (here, or by any write of its key) stores the debug mirror and the remote debugger as off
// and stops both. Otherwise the Developer section would vanish while the relay, through which
// anyone with its link and PIN can watch and drive this computer's agents, kept running and
// started again at every launch with nothing on screen. The rule also holds at start, before
// the launch reads the two switches. Main thread.
class DeveloperToolsRule final : public QObject
{
    Q_OBJECT
public:
    DeveloperToolsRule(AppPreferences &preferences, DebugMirrorSwitch &mirror,
                       DebugRelaySwitch &relay, QObject *parent = nullptr);

private:
    void apply();
    void switchOffStored();

    AppPreferences &m_preferences;
    DebugMirrorSwitch &m_mirror;
    DebugRelaySwitch &m_relay;
};
