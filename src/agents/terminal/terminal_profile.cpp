#include "agents/terminal/terminal_profile.h"

#include "foundation/agent_id.h"

namespace TerminalProfiles {

const QList<TerminalProfile> &all()
{
    static const QList<TerminalProfile> profiles {
        TerminalProfile::Shell,  TerminalProfile::Claude,      TerminalProfile::Codex,
        TerminalProfile::Cursor, TerminalProfile::Antigravity, TerminalProfile::Ollama};
    return profiles;
}

QString rawValue(TerminalProfile profile)
{
    switch (profile) {
    case TerminalProfile::Shell:
        return QStringLiteral("shell");
    case TerminalProfile::Claude:
        return QStringLiteral("claude");
    case TerminalProfile::Codex:
        return QStringLiteral("codex");
    case TerminalProfile::Cursor:
        return QStringLiteral("cursor");
    case TerminalProfile::Antigravity:
        return QStringLiteral("antigravity");
    case TerminalProfile::Ollama:
        return QStringLiteral("ollama");
    }
    return {};
}

QString displayName(TerminalProfile profile)
{
    const QString raw = rawValue(profile);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<QString> agentID(TerminalProfile profile)
{
    if (profile == TerminalProfile::Shell)
        return std::nullopt;
    return rawValue(profile);
}

std::optional<TerminalProfile> fromRawValue(const QString &raw)
{
    for (TerminalProfile profile : all()) {
        if (rawValue(profile) == raw)
            return profile;
    }
    return std::nullopt;
}

namespace {
std::optional<TerminalProfile> agentProfile(const QString &word)
{
    const auto profile = fromRawValue(word);
    if (!profile || *profile == TerminalProfile::Shell)
        return std::nullopt;
    return profile;
}
} // namespace

std::optional<TerminalProfile> fromKind(const QString &kind)
{
    return agentProfile(kind.trimmed().toLower());
}

std::optional<TerminalProfile> fromAgentID(const QString &agentId)
{
    return agentProfile(canonicalAgentID(agentId));
}

} // namespace TerminalProfiles
