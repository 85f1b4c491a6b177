#include "foundation/settings/app_preferences.h"

#include "foundation/user_defaults.h"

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

AppPreferences::AppPreferences(const UserDefaults &defaults)
    : m_defaults(defaults)
{ }

AgentApprovalMode AppPreferences::storedApprovalMode() const
{
    const QString raw = m_defaults.value(approvalModeKey).toString();
    for (AgentApprovalMode mode :
         {AgentApprovalMode::Auto, AgentApprovalMode::Risky, AgentApprovalMode::Off}) {
        if (raw == approvalModeText(mode))
            return mode;
    }
    return AgentApprovalMode::All;
}

bool AppPreferences::storedBool(const QString &key) const
{
    return m_defaults.boolValue(key, true);
}

QString AppPreferences::launchFlags(const QString &kind) const
{
    static const QStringList kinds {QStringLiteral("claude"), QStringLiteral("codex"),
                                    QStringLiteral("cursor"), QStringLiteral("antigravity"),
                                    QStringLiteral("ollama")};
    if (!kinds.contains(kind))
        return {};
    return m_defaults.stringValue(QStringLiteral("tallowin.prefs.launchFlags.") + kind);
}
