/*
 * Turns the coding tools' table into pane profiles and maps them to and from words. fromRawValue
 * is the one search, over all(); fromKind and fromAgentID normalise their input first and go
 * through agentProfile, which turns the shell away.
 */
#include "agents/terminal/terminal_profile.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/agent_id.h"

namespace TerminalProfiles {

const QList<TerminalProfile> &all()
{
    // Built once, on the first call. A tool's profile keeps the address of its table row and
    // equality compares those addresses, so the rows must stay where they are.
    static const QList<TerminalProfile> profiles = [] {
        QList<TerminalProfile> list {TerminalProfile::Shell};
        for (const CodingTool &tool : CodingTools::all())
            list.append(TerminalProfile::of(tool));
        return list;
    }();
    return profiles;
}

QString rawValue(TerminalProfile profile)
{
    return profile.isShell() ? QStringLiteral("shell") : profile.tool()->kind;
}

QString displayName(TerminalProfile profile)
{
    const QString raw = rawValue(profile);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<QString> agentID(TerminalProfile profile)
{
    if (profile.isShell())
        return std::nullopt;
    return rawValue(profile);
}

bool runsLocalModels(TerminalProfile profile)
{
    return !profile.isShell() && profile.tool()->runsLocalModels;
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
    // fromRawValue accepts "shell", so it is ruled out here: the kind " Shell " arrives as "shell"
    // and gives none.
    if (!profile || profile->isShell())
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
