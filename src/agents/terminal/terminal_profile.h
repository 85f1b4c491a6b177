#pragma once

#include <QList>
#include <QString>

#include <optional>

struct CodingTool;

// What a pane runs: a plain login shell or one of the coding tools, named by the tool's row of
// the tools' table (`CodingTools::all()`), so a tool added there is a profile too and its facts
// are read from its row. A plain value; any thread.
class TerminalProfile
{
public:
    static const TerminalProfile Shell;

    // The shell.
    constexpr TerminalProfile() = default;

    // The profile that runs the tool of this row of the table.
    static TerminalProfile of(const CodingTool &tool) { return TerminalProfile(&tool); }

    bool isShell() const { return m_tool == nullptr; }
    // The tool's row; none for the shell.
    const CodingTool *tool() const { return m_tool; }

    bool operator==(const TerminalProfile &) const = default;

private:
    constexpr explicit TerminalProfile(const CodingTool *tool)
        : m_tool(tool)
    { }

    const CodingTool *m_tool = nullptr;
};

inline const TerminalProfile TerminalProfile::Shell {};

namespace TerminalProfiles {

// The shell, then each tool in the table's order.
const QList<TerminalProfile> &all();
// "shell", else the tool's kind ("claude").
QString rawValue(TerminalProfile profile);
// The raw value with a capital first letter: "Shell", "Claude".
QString displayName(TerminalProfile profile);
// The agent id a pane of this profile reports when it has no explicit one; none for a shell.
std::optional<QString> agentID(TerminalProfile profile);
// Whether it runs a local model server's models (its row's `runsLocalModels`).
bool runsLocalModels(TerminalProfile profile);

// Exact, case-sensitive raw value.
std::optional<TerminalProfile> fromRawValue(const QString &raw);
// An agent-kind word, trimmed and lowercased; "shell" and aliases give none.
std::optional<TerminalProfile> fromKind(const QString &kind);
// An agent id folded to its canonical form first.
std::optional<TerminalProfile> fromAgentID(const QString &agentId);

} // namespace TerminalProfiles
