#pragma once

#include <QString>

class UserDefaults;

// How much an agent may do without asking; the raw values are the stored ones.
enum class AgentApprovalMode { All, Auto, Risky, Off };

// "all", "auto", "risky" or "off".
QString approvalModeText(AgentApprovalMode mode);

// The application's preferences, read from the user defaults each time they are asked for, so
// a change takes effect at the next pane spawn or launch. All keys begin "tallowin.prefs.".
class AppPreferences
{
public:
    static inline const QString approvalModeKey = QStringLiteral("tallowin.prefs.approvalMode");
    // Whether Claude panes keep the CLI's own automatic memory.
    static inline const QString claudeProviderMemoryKey
        = QStringLiteral("tallowin.prefs.providerMemory.claude");
    // Whether agent seats' sessions are kept out of the coding tools' own history.
    static inline const QString agentHistoryKeepOutKey
        = QStringLiteral("tallowin.prefs.agentHistory.keepOut");

    explicit AppPreferences(const UserDefaults &defaults);

    // The stored approval mode; all when the key is missing or holds another value.
    AgentApprovalMode storedApprovalMode() const;
    // The stored Boolean; true when the key is missing.
    bool storedBool(const QString &key) const;
    // The person's extra launch flags for an agent kind ("claude", "codex", "cursor",
    // "antigravity", "ollama") as typed; "" when unset and for any other kind.
    QString launchFlags(const QString &kind) const;

private:
    const UserDefaults &m_defaults;
};
