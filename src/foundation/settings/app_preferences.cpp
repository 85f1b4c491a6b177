/*
 * Maps typed getters and setters onto text keys in a UserDefaults held by reference. Getters ask
 * the defaults on every call and name the value to use when the key is missing; setters go through
 * store and emit nothing themselves. The notification comes back through UserDefaults::changed to
 * forwardChange, which finds the matching signal in m_signals. A new preference with a change
 * signal therefore needs a row in that table besides its accessors.
 */
#include "foundation/settings/app_preferences.h"

#include "foundation/user_defaults.h"
#include "tallowin_kit/coding_tool_kinds.h"

// The switch has no default label, so a compiler can warn about an enumerator left out. All shares
// the final return with any value outside the enum.
QString approvalModeText(AgentApprovalMode mode)
{
    switch (mode) {
    case AgentApprovalMode::Auto:
        return QStringLiteral("auto");
    case AgentApprovalMode::Risky:
        return QStringLiteral("risky");
    case AgentApprovalMode::Off:
        return QStringLiteral("off");
    case AgentApprovalMode::All:
        break;
    }
    return QStringLiteral("all");
}

// Compares against approvalModeText's own output, so the spellings live in one place. All is
// absent from the list because it is the fallback: "risky" gives Risky, while "Risky" gives All. A
// new mode has to join this list, or its stored text reads back as All.
AgentApprovalMode approvalModeFromText(const QString &raw)
{
    for (AgentApprovalMode mode :
         {AgentApprovalMode::Auto, AgentApprovalMode::Risky, AgentApprovalMode::Off}) {
        if (raw == approvalModeText(mode))
            return mode;
    }
    return AgentApprovalMode::All;
}

// The defaults are kept by reference and must outlive this object. The table is const and filled
// before the connection is made, so forwardChange never meets it half built.
AppPreferences::AppPreferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_signals {
          {offlineCacheEnabledKey, &AppPreferences::offlineCacheEnabledChanged},
          {appManagedDeliveryKey, &AppPreferences::appManagedDeliveryChanged},
          {hostingModeKey, &AppPreferences::hostingModeChanged},
          {claudeLaunchFlagsKey, &AppPreferences::claudeLaunchFlagsChanged},
          {claudeProviderMemoryKey, &AppPreferences::claudeMemoryChanged},
          {codexMemoryReadKey, &AppPreferences::codexMemoryReadChanged},
          {codexMemoryWriteKey, &AppPreferences::codexMemoryWriteChanged},
          {agentHistoryKeepOutKey, &AppPreferences::agentHistoryKeepOutChanged},
          {codexLaunchFlagsKey, &AppPreferences::codexLaunchFlagsChanged},
          {cursorLaunchFlagsKey, &AppPreferences::cursorLaunchFlagsChanged},
          {ollamaLaunchFlagsKey, &AppPreferences::ollamaLaunchFlagsChanged},
          {ollamaBaseURLKey, &AppPreferences::ollamaBaseURLChanged},
          {ollamaCloudBaseURLKey, &AppPreferences::ollamaCloudBaseURLChanged},
          {embeddedLocalAgentEnabledKey, &AppPreferences::embeddedLocalAgentEnabledChanged},
          {decisionIntakeSeenKey, &AppPreferences::decisionIntakeSeenChanged},
          {firstDeployNudgeSeenKey, &AppPreferences::firstDeployNudgeSeenChanged},
          {firstConversationGuideSeenKey, &AppPreferences::firstConversationGuideSeenChanged},
          {approvalModeKey, &AppPreferences::approvalModeChanged},
          {planLimitRefreshIntervalKey, &AppPreferences::planLimitRefreshIntervalChanged},
          {debugMirrorEnabledKey, &AppPreferences::debugMirrorEnabledChanged},
          {remoteDebuggerEnabledKey, &AppPreferences::remoteDebuggerEnabledChanged},
          {developerToolsEnabledKey, &AppPreferences::developerToolsEnabledChanged},
      }
{
    // With this object as the receiver, Qt drops the connection when it is destroyed.
    connect(&m_defaults, &UserDefaults::changed, this, &AppPreferences::forwardChange);
}

bool AppPreferences::boolFor(const QString &key, bool fallback) const
{
    return m_defaults.boolValue(key, fallback);
}

QString AppPreferences::stringFor(const QString &key, const QString &fallback) const
{
    return m_defaults.stringValue(key, fallback);
}

void AppPreferences::store(const QString &key, const QVariant &value)
{
    // The defaults emit `changed` only for a real change; `forwardChange` re-emits it.
    m_defaults.setValue(key, value);
}

// The table holds pointers to member functions, and calling one on this object emits that signal.
// The signals carry no value, so a listener reads the property again. A key without a row, such as
// welcomeSeenKey, is ignored.
void AppPreferences::forwardChange(const QString &key)
{
    const auto found = m_signals.constFind(key);
    if (found != m_signals.constEnd())
        Q_EMIT(this->*found.value())();
}

bool AppPreferences::offlineCacheEnabled() const
{
    return boolFor(offlineCacheEnabledKey, true);
}

// The round trip is the same for the other properties: store writes the key, the defaults report
// it as changed, and forwardChange emits offlineCacheEnabledChanged.
void AppPreferences::setOfflineCacheEnabled(bool enabled)
{
    store(offlineCacheEnabledKey, enabled);
}

bool AppPreferences::appManagedDelivery() const
{
    return boolFor(appManagedDeliveryKey, true);
}

void AppPreferences::setAppManagedDelivery(bool enabled)
{
    store(appManagedDeliveryKey, enabled);
}

bool AppPreferences::hostingMode() const
{
    return boolFor(hostingModeKey, false);
}

void AppPreferences::setHostingMode(bool enabled)
{
    store(hostingModeKey, enabled);
}

// Reads the same key that launchFlagsKeyPrefix + "claude" spells, so this property and the
// per-kind launchFlags share one stored value. The codex, cursor and ollama properties overlap
// with it in the same way.
QString AppPreferences::claudeLaunchFlags() const
{
    return stringFor(claudeLaunchFlagsKey);
}

void AppPreferences::setClaudeLaunchFlags(const QString &flags)
{
    store(claudeLaunchFlagsKey, flags);
}

bool AppPreferences::claudeMemory() const
{
    return boolFor(claudeProviderMemoryKey, true);
}

void AppPreferences::setClaudeMemory(bool enabled)
{
    store(claudeProviderMemoryKey, enabled);
}

// Reading and writing memory are separate keys with separate signals, so switching one leaves the
// other as it was.
bool AppPreferences::codexMemoryRead() const
{
    return boolFor(codexMemoryReadKey, true);
}

void AppPreferences::setCodexMemoryRead(bool enabled)
{
    store(codexMemoryReadKey, enabled);
}

bool AppPreferences::codexMemoryWrite() const
{
    return boolFor(codexMemoryWriteKey, true);
}

void AppPreferences::setCodexMemoryWrite(bool enabled)
{
    store(codexMemoryWriteKey, enabled);
}

// The default here has to stay equal to the one in storedBool, because storedAgentHistoryKeepOut
// reads the same key through it.
bool AppPreferences::agentHistoryKeepOut() const
{
    return boolFor(agentHistoryKeepOutKey, true);
}

void AppPreferences::setAgentHistoryKeepOut(bool enabled)
{
    store(agentHistoryKeepOutKey, enabled);
}

QString AppPreferences::codexLaunchFlags() const
{
    return stringFor(codexLaunchFlagsKey);
}

void AppPreferences::setCodexLaunchFlags(const QString &flags)
{
    store(codexLaunchFlagsKey, flags);
}

QString AppPreferences::cursorLaunchFlags() const
{
    return stringFor(cursorLaunchFlagsKey);
}

void AppPreferences::setCursorLaunchFlags(const QString &flags)
{
    store(cursorLaunchFlagsKey, flags);
}

QString AppPreferences::ollamaLaunchFlags() const
{
    return stringFor(ollamaLaunchFlagsKey);
}

void AppPreferences::setOllamaLaunchFlags(const QString &flags)
{
    store(ollamaLaunchFlagsKey, flags);
}

// The default address is supplied at read time and not stored, so changing the constant also
// reaches everyone who never set an address.
QString AppPreferences::ollamaBaseURL() const
{
    return stringFor(ollamaBaseURLKey, ollamaDefaultBaseURL);
}

void AppPreferences::setOllamaBaseURL(const QString &url)
{
    store(ollamaBaseURLKey, url);
}

QString AppPreferences::ollamaCloudBaseURL() const
{
    return stringFor(ollamaCloudBaseURLKey, ollamaCloudDefaultBaseURL);
}

void AppPreferences::setOllamaCloudBaseURL(const QString &url)
{
    store(ollamaCloudBaseURLKey, url);
}

bool AppPreferences::embeddedLocalAgentEnabled() const
{
    return boolFor(embeddedLocalAgentEnabledKey, false);
}

void AppPreferences::setEmbeddedLocalAgentEnabled(bool enabled)
{
    store(embeddedLocalAgentEnabledKey, enabled);
}

// False until stored otherwise, and false again once resetOnboardingHints has removed the key.
bool AppPreferences::decisionIntakeSeen() const
{
    return boolFor(decisionIntakeSeenKey, false);
}

void AppPreferences::setDecisionIntakeSeen(bool seen)
{
    store(decisionIntakeSeenKey, seen);
}

bool AppPreferences::firstDeployNudgeSeen() const
{
    return boolFor(firstDeployNudgeSeenKey, false);
}

void AppPreferences::setFirstDeployNudgeSeen(bool seen)
{
    store(firstDeployNudgeSeenKey, seen);
}

bool AppPreferences::firstConversationGuideSeen() const
{
    return boolFor(firstConversationGuideSeenKey, false);
}

void AppPreferences::setFirstConversationGuideSeen(bool seen)
{
    store(firstConversationGuideSeenKey, seen);
}

AgentApprovalMode AppPreferences::approvalMode() const
{
    return storedApprovalMode();
}

// Stores the text and not the enumerator's number, so reordering the enum does not change what
// saved settings mean.
void AppPreferences::setApprovalMode(AgentApprovalMode mode)
{
    store(approvalModeKey, approvalModeText(mode));
}

// Stored text that fromRawValue does not recognise ends up as Hour1, so callers always receive a
// usable interval.
PlanLimitRefreshInterval AppPreferences::planLimitRefreshInterval() const
{
    return PlanLimitRefreshIntervals::fromRawValue(stringFor(planLimitRefreshIntervalKey))
        .value_or(PlanLimitRefreshInterval::Hour1);
}

// Writes the raw value that the getter parses with fromRawValue; the two conversions have to stay
// a pair.
void AppPreferences::setPlanLimitRefreshInterval(PlanLimitRefreshInterval interval)
{
    store(planLimitRefreshIntervalKey, PlanLimitRefreshIntervals::rawValue(interval));
}

bool AppPreferences::debugMirrorEnabled() const
{
    return boolFor(debugMirrorEnabledKey, false);
}

void AppPreferences::setDebugMirrorEnabled(bool enabled)
{
    store(debugMirrorEnabledKey, enabled);
}

bool AppPreferences::remoteDebuggerEnabled() const
{
    return boolFor(remoteDebuggerEnabledKey, false);
}

void AppPreferences::setRemoteDebuggerEnabled(bool enabled)
{
    store(remoteDebuggerEnabledKey, enabled);
}

bool AppPreferences::developerToolsEnabled() const
{
    return boolFor(developerToolsEnabledKey, false);
}

void AppPreferences::setDeveloperToolsEnabled(bool enabled)
{
    store(developerToolsEnabledKey, enabled);
}

// No check for a missing key is needed, since approvalModeFromText turns unmatched text into All.
AgentApprovalMode AppPreferences::storedApprovalMode() const
{
    return approvalModeFromText(m_defaults.value(approvalModeKey).toString());
}

// Fits only keys whose default is on. For an unset hostingModeKey it would answer true, while
// hostingMode answers false.
bool AppPreferences::storedBool(const QString &key) const
{
    return m_defaults.boolValue(key, true);
}

bool AppPreferences::storedAgentHistoryKeepOut() const
{
    return storedBool(agentHistoryKeepOutKey);
}

// The kind is checked before it becomes part of a key, so arbitrary text never reaches the
// defaults. An accepted "codex" reads "tallowin.prefs.launchFlags.codex".
QString AppPreferences::launchFlags(const QString &kind) const
{
    if (!TallowinKit::CodingToolKinds::contains(kind))
        return {};
    return m_defaults.stringValue(launchFlagsKeyPrefix + kind);
}

// Only claude, codex, cursor and ollama have rows in m_signals. Flags stored for another accepted
// kind emit no signal from this object, so a view showing them has to read them again itself.
void AppPreferences::setLaunchFlags(const QString &kind, const QString &flags)
{
    if (TallowinKit::CodingToolKinds::contains(kind))
        store(launchFlagsKeyPrefix + kind, flags);
}

// Static, so it needs only the defaults and no AppPreferences object. The keys are removed rather
// than set to false, which returns each hint to its unset state.
void AppPreferences::resetOnboardingHints(UserDefaults &defaults)
{
    for (const QString &key : {welcomeSeenKey, decisionIntakeSeenKey, firstDeployNudgeSeenKey,
                               firstConversationGuideSeenKey, attentionCuesPlayedKey})
        defaults.remove(key);
    // This key is written, not removed: it records the request for a replay, while the loop above
    // only clears what was already seen.
    defaults.setValue(firstRunReplayKey, true);
}
