#pragma once

#include "foundation/settings/plan_limit_refresh_interval.h"

#include <QHash>
#include <QObject>
#include <QString>

class UserDefaults;

// How much an agent may do without asking; the raw values are the stored ones.
enum class AgentApprovalMode { All, Auto, Risky, Off };

// "all", "auto", "risky" or "off".
QString approvalModeText(AgentApprovalMode mode);
// The mode whose raw value is exactly `raw` (no trimming, case-sensitive); all for anything else.
AgentApprovalMode approvalModeFromText(const QString &raw);

// The application's preferences, each one a value of the user defaults under a key that begins
// "tallowin.prefs.". Reading gives the stored value or the default (never written back);
// writing stores at once. Nothing is cached: a key written elsewhere (the wizard's approval
// menu, a client-state restore) reads at once and emits the property's change signal, which the
// object re-emits from `UserDefaults::changed`. Main thread; the const readers read the
// defaults only, so launch code reads what the panes wrote at its next launch.
class AppPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool offlineCacheEnabled READ offlineCacheEnabled WRITE setOfflineCacheEnabled NOTIFY
                   offlineCacheEnabledChanged)
    Q_PROPERTY(bool appManagedDelivery READ appManagedDelivery WRITE setAppManagedDelivery NOTIFY
                   appManagedDeliveryChanged)
    Q_PROPERTY(bool hostingMode READ hostingMode WRITE setHostingMode NOTIFY hostingModeChanged)
    Q_PROPERTY(QString claudeLaunchFlags READ claudeLaunchFlags WRITE setClaudeLaunchFlags NOTIFY
                   claudeLaunchFlagsChanged)
    Q_PROPERTY(bool claudeMemory READ claudeMemory WRITE setClaudeMemory NOTIFY claudeMemoryChanged)
    Q_PROPERTY(bool codexMemoryRead READ codexMemoryRead WRITE setCodexMemoryRead NOTIFY
                   codexMemoryReadChanged)
    Q_PROPERTY(bool codexMemoryWrite READ codexMemoryWrite WRITE setCodexMemoryWrite NOTIFY
                   codexMemoryWriteChanged)
    Q_PROPERTY(bool agentHistoryKeepOut READ agentHistoryKeepOut WRITE setAgentHistoryKeepOut NOTIFY
                   agentHistoryKeepOutChanged)
    Q_PROPERTY(QString codexLaunchFlags READ codexLaunchFlags WRITE setCodexLaunchFlags NOTIFY
                   codexLaunchFlagsChanged)
    Q_PROPERTY(QString cursorLaunchFlags READ cursorLaunchFlags WRITE setCursorLaunchFlags NOTIFY
                   cursorLaunchFlagsChanged)
    Q_PROPERTY(QString ollamaLaunchFlags READ ollamaLaunchFlags WRITE setOllamaLaunchFlags NOTIFY
                   ollamaLaunchFlagsChanged)
    Q_PROPERTY(
        QString ollamaBaseURL READ ollamaBaseURL WRITE setOllamaBaseURL NOTIFY ollamaBaseURLChanged)
    Q_PROPERTY(QString ollamaCloudBaseURL READ ollamaCloudBaseURL WRITE setOllamaCloudBaseURL NOTIFY
                   ollamaCloudBaseURLChanged)
    Q_PROPERTY(bool embeddedLocalAgentEnabled READ embeddedLocalAgentEnabled WRITE
                   setEmbeddedLocalAgentEnabled NOTIFY embeddedLocalAgentEnabledChanged)
    Q_PROPERTY(bool decisionIntakeSeen READ decisionIntakeSeen WRITE setDecisionIntakeSeen NOTIFY
                   decisionIntakeSeenChanged)
    Q_PROPERTY(bool firstDeployNudgeSeen READ firstDeployNudgeSeen WRITE setFirstDeployNudgeSeen
                   NOTIFY firstDeployNudgeSeenChanged)
    Q_PROPERTY(bool firstConversationGuideSeen READ firstConversationGuideSeen WRITE
                   setFirstConversationGuideSeen NOTIFY firstConversationGuideSeenChanged)
    Q_PROPERTY(AgentApprovalMode approvalMode READ approvalMode WRITE setApprovalMode NOTIFY
                   approvalModeChanged)
    Q_PROPERTY(PlanLimitRefreshInterval planLimitRefreshInterval READ planLimitRefreshInterval WRITE
                   setPlanLimitRefreshInterval NOTIFY planLimitRefreshIntervalChanged)
    Q_PROPERTY(bool debugMirrorEnabled READ debugMirrorEnabled WRITE setDebugMirrorEnabled NOTIFY
                   debugMirrorEnabledChanged)
    Q_PROPERTY(bool remoteDebuggerEnabled READ remoteDebuggerEnabled WRITE setRemoteDebuggerEnabled
                   NOTIFY remoteDebuggerEnabledChanged)
    Q_PROPERTY(bool developerToolsEnabled READ developerToolsEnabled WRITE setDeveloperToolsEnabled
                   NOTIFY developerToolsEnabledChanged)

public:
    static inline const QString offlineCacheEnabledKey
        = QStringLiteral("tallowin.prefs.offlineCacheEnabled");
    static inline const QString appManagedDeliveryKey
        = QStringLiteral("tallowin.prefs.appManagedDelivery");
    static inline const QString hostingModeKey = QStringLiteral("tallowin.prefs.hostingMode");
    // "tallowin.prefs.launchFlags." + the agent kind ("claude", …, "antigravity").
    static inline const QString launchFlagsKeyPrefix
        = QStringLiteral("tallowin.prefs.launchFlags.");
    static inline const QString claudeLaunchFlagsKey
        = QStringLiteral("tallowin.prefs.launchFlags.claude");
    // Whether Claude panes keep the CLI's own automatic memory.
    static inline const QString claudeProviderMemoryKey
        = QStringLiteral("tallowin.prefs.providerMemory.claude");
    static inline const QString codexMemoryReadKey
        = QStringLiteral("tallowin.prefs.providerMemory.codex.read");
    static inline const QString codexMemoryWriteKey
        = QStringLiteral("tallowin.prefs.providerMemory.codex.write");
    // Whether agent seats' sessions are kept out of the coding tools' own history.
    static inline const QString agentHistoryKeepOutKey
        = QStringLiteral("tallowin.prefs.agentHistory.keepOut");
    static inline const QString codexLaunchFlagsKey
        = QStringLiteral("tallowin.prefs.launchFlags.codex");
    static inline const QString cursorLaunchFlagsKey
        = QStringLiteral("tallowin.prefs.launchFlags.cursor");
    static inline const QString ollamaLaunchFlagsKey
        = QStringLiteral("tallowin.prefs.launchFlags.ollama");
    static inline const QString ollamaBaseURLKey = QStringLiteral("tallowin.prefs.ollamaBaseURL");
    // The local Ollama runtime, plain HTTP on the loopback interface.
    static inline const QString ollamaDefaultBaseURL = QStringLiteral("http://127.0.0.1:11434");
    static inline const QString ollamaCloudBaseURLKey
        = QStringLiteral("tallowin.prefs.ollamaCloudBaseURL");
    // The Ollama cloud service's public endpoint; every reader of the key uses this default.
    static inline const QString ollamaCloudDefaultBaseURL = QStringLiteral("https://ollama.com");
    static inline const QString embeddedLocalAgentEnabledKey
        = QStringLiteral("tallowin.prefs.embeddedLocalAgentEnabled");
    static inline const QString decisionIntakeSeenKey
        = QStringLiteral("tallowin.prefs.decisionIntakeSeen");
    static inline const QString firstDeployNudgeSeenKey
        = QStringLiteral("tallowin.prefs.firstDeployNudgeSeen");
    static inline const QString firstConversationGuideSeenKey
        = QStringLiteral("tallowin.prefs.firstConversationGuideSeen");
    static inline const QString approvalModeKey = QStringLiteral("tallowin.prefs.approvalMode");
    static inline const QString planLimitRefreshIntervalKey
        = QStringLiteral("tallowin.prefs.planLimitRefreshInterval");
    static inline const QString debugMirrorEnabledKey
        = QStringLiteral("tallowin.prefs.debugMirror");
    static inline const QString remoteDebuggerEnabledKey
        = QStringLiteral("tallowin.prefs.remoteDebugger");
    static inline const QString developerToolsEnabledKey
        = QStringLiteral("tallowin.prefs.developerToolsEnabled");
    // Onboarding's own keys, touched here only by the onboarding-hint reset.
    static inline const QString welcomeSeenKey = QStringLiteral("tallowin.prefs.welcomeSeen");
    static inline const QString attentionCuesPlayedKey
        = QStringLiteral("tallowin.prefs.attentionCuesPlayed");
    static inline const QString firstRunReplayKey = QStringLiteral("tallowin.prefs.firstRunReplay");

    explicit AppPreferences(UserDefaults &defaults, QObject *parent = nullptr);

    bool offlineCacheEnabled() const;
    void setOfflineCacheEnabled(bool enabled);
    bool appManagedDelivery() const;
    void setAppManagedDelivery(bool enabled);
    bool hostingMode() const;
    void setHostingMode(bool enabled);
    QString claudeLaunchFlags() const;
    void setClaudeLaunchFlags(const QString &flags);
    bool claudeMemory() const;
    void setClaudeMemory(bool enabled);
    bool codexMemoryRead() const;
    void setCodexMemoryRead(bool enabled);
    bool codexMemoryWrite() const;
    void setCodexMemoryWrite(bool enabled);
    bool agentHistoryKeepOut() const;
    void setAgentHistoryKeepOut(bool enabled);
    QString codexLaunchFlags() const;
    void setCodexLaunchFlags(const QString &flags);
    QString cursorLaunchFlags() const;
    void setCursorLaunchFlags(const QString &flags);
    QString ollamaLaunchFlags() const;
    void setOllamaLaunchFlags(const QString &flags);
    QString ollamaBaseURL() const;
    void setOllamaBaseURL(const QString &url);
    QString ollamaCloudBaseURL() const;
    void setOllamaCloudBaseURL(const QString &url);
    bool embeddedLocalAgentEnabled() const;
    void setEmbeddedLocalAgentEnabled(bool enabled);
    bool decisionIntakeSeen() const;
    void setDecisionIntakeSeen(bool seen);
    bool firstDeployNudgeSeen() const;
    void setFirstDeployNudgeSeen(bool seen);
    bool firstConversationGuideSeen() const;
    void setFirstConversationGuideSeen(bool seen);
    AgentApprovalMode approvalMode() const;
    void setApprovalMode(AgentApprovalMode mode);
    PlanLimitRefreshInterval planLimitRefreshInterval() const;
    void setPlanLimitRefreshInterval(PlanLimitRefreshInterval interval);
    bool debugMirrorEnabled() const;
    void setDebugMirrorEnabled(bool enabled);
    bool remoteDebuggerEnabled() const;
    void setRemoteDebuggerEnabled(bool enabled);
    bool developerToolsEnabled() const;
    void setDeveloperToolsEnabled(bool enabled);

    // The stored approval mode; all when the key is missing or holds another value.
    AgentApprovalMode storedApprovalMode() const;
    // The stored Boolean; true when the key is missing.
    bool storedBool(const QString &key) const;
    // `storedBool` of "tallowin.prefs.agentHistory.keepOut".
    bool storedAgentHistoryKeepOut() const;
    // The person's extra launch flags for a coding tool's kind (`TallowinKit::CodingToolKinds`)
    // as typed; "" when unset and for any other kind.
    QString launchFlags(const QString &kind) const;
    // Stores them; does nothing for any other kind.
    void setLaunchFlags(const QString &kind, const QString &flags);

    // Removes the one-time onboarding hints (welcome, decision intake, first deploy, first
    // conversation, attention cues) and sets "tallowin.prefs.firstRunReplay" to true.
    static void resetOnboardingHints(UserDefaults &defaults);

Q_SIGNALS:
    void offlineCacheEnabledChanged();
    void appManagedDeliveryChanged();
    void hostingModeChanged();
    void claudeLaunchFlagsChanged();
    void claudeMemoryChanged();
    void codexMemoryReadChanged();
    void codexMemoryWriteChanged();
    void agentHistoryKeepOutChanged();
    void codexLaunchFlagsChanged();
    void cursorLaunchFlagsChanged();
    void ollamaLaunchFlagsChanged();
    void ollamaBaseURLChanged();
    void ollamaCloudBaseURLChanged();
    void embeddedLocalAgentEnabledChanged();
    void decisionIntakeSeenChanged();
    void firstDeployNudgeSeenChanged();
    void firstConversationGuideSeenChanged();
    void approvalModeChanged();
    void planLimitRefreshIntervalChanged();
    void debugMirrorEnabledChanged();
    void remoteDebuggerEnabledChanged();
    void developerToolsEnabledChanged();

private:
    using Signal = void (AppPreferences::*)();

    bool boolFor(const QString &key, bool fallback) const;
    QString stringFor(const QString &key, const QString &fallback = {}) const;
    void store(const QString &key, const QVariant &value);
    void forwardChange(const QString &key);

    UserDefaults &m_defaults;
    const QHash<QString, Signal> m_signals;
};
