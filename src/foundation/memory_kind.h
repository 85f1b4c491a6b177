#pragma once

#include <QString>

#include <array>
#include <optional>

// The kinds of workspace memory object: their raw values, the one word (label) and the symbol
// the application shows each by, and the rule that reads a kind off a record. Header-only: the
// conversation's object namings read it too. The kinds' tints are the memory screens'
// (`memoryKindTint`). The last three are what the program keeps in the workspace itself: its
// deployed teams, its Steps lists and the person's working style.
enum class MemoryKind {
    Decision,
    Plan,
    Bug,
    Artifact,
    Task,
    Fact,
    ResearchNote,
    Assumption,
    Note,
    Team,
    Steps,
    WorkingStyle,
};

inline constexpr std::array<MemoryKind, 12> allMemoryKinds {
    MemoryKind::Decision, MemoryKind::Plan, MemoryKind::Bug,          MemoryKind::Artifact,
    MemoryKind::Task,     MemoryKind::Fact, MemoryKind::ResearchNote, MemoryKind::Assumption,
    MemoryKind::Note,     MemoryKind::Team, MemoryKind::Steps,        MemoryKind::WorkingStyle};

namespace MemoryKindTable {

struct Row
{
    MemoryKind kind;
    const char *raw;
    const char *wireTypes[2];
    const char *symbol;
};

inline constexpr Row rows[] {
    {MemoryKind::Decision, "decision", {"architecture_decision", "decision"}, "checkmark.seal"},
    {MemoryKind::Plan, "plan", {"implementation_plan", "plan"}, "list.bullet.clipboard"},
    {MemoryKind::Bug, "bug", {"bug", "defect"}, "ladybug"},
    {MemoryKind::Artifact, "artifact", {"artifact", nullptr}, "doc"},
    {MemoryKind::Task, "task", {"task", nullptr}, "checklist"},
    {MemoryKind::Fact, "fact", {"fact", nullptr}, "circle.fill"},
    {MemoryKind::ResearchNote, "research_note", {"research_note", nullptr}, "magnifyingglass"},
    {MemoryKind::Assumption, "assumption", {"assumption", nullptr}, "questionmark.circle"},
    {MemoryKind::Note, "note", {"note", nullptr}, "note.text"},
    {MemoryKind::Team, "team", {"team", nullptr}, "person.3"},
    {MemoryKind::Steps, "steps", {"steps", nullptr}, "list.number"},
    {MemoryKind::WorkingStyle,
     "working_style",
     {"user_decision_profile", nullptr},
     "slider.horizontal.3"},
};

inline const Row &row(MemoryKind kind)
{
    return rows[int(kind)];
}

} // namespace MemoryKindTable

// The kind whose raw value is exactly `raw` (case-sensitive, untrimmed); none otherwise.
inline std::optional<MemoryKind> memoryKindFromRawValue(const QString &raw)
{
    for (const MemoryKindTable::Row &row : MemoryKindTable::rows) {
        if (raw == QLatin1String(row.raw))
            return row.kind;
    }
    return std::nullopt;
}

// "decision", ..., "research_note".
inline QString memoryKindRawValue(MemoryKind kind)
{
    return QLatin1String(MemoryKindTable::row(kind).raw);
}

// The kind a record names: its `kind` when that is exactly a raw value ("decision", ...,
// "research_note"), else its lower-cased `type` read as a wire type ("architecture_decision",
// "implementation_plan", "defect", ...); none when neither names a kind.
inline std::optional<MemoryKind> memoryKind(const std::optional<QString> &kind,
                                            const std::optional<QString> &type)
{
    if (kind) {
        if (const std::optional<MemoryKind> named = memoryKindFromRawValue(*kind))
            return named;
    }
    const QString wire = type.value_or(QString()).toLower();
    for (const MemoryKindTable::Row &row : MemoryKindTable::rows) {
        for (const char *wireType : row.wireTypes) {
            if (wireType && wire == QLatin1String(wireType))
                return row.kind;
        }
    }
    return std::nullopt;
}

// The kind's label: "Decision", ..., "Research" for a research note, ..., "Note", "Team",
// "Steps list", "Working style".
inline QString memoryKindWord(MemoryKind kind)
{
    switch (kind) {
    case MemoryKind::Decision:
        return QStringLiteral("Decision");
    case MemoryKind::Plan:
        return QStringLiteral("Plan");
    case MemoryKind::Bug:
        return QStringLiteral("Bug");
    case MemoryKind::Artifact:
        return QStringLiteral("Artifact");
    case MemoryKind::Task:
        return QStringLiteral("Task");
    case MemoryKind::Fact:
        return QStringLiteral("Fact");
    case MemoryKind::ResearchNote:
        return QStringLiteral("Research");
    case MemoryKind::Assumption:
        return QStringLiteral("Assumption");
    case MemoryKind::Team:
        return QStringLiteral("Team");
    case MemoryKind::Steps:
        return QStringLiteral("Steps list");
    case MemoryKind::WorkingStyle:
        return QStringLiteral("Working style");
    case MemoryKind::Note:
        break;
    }
    return QStringLiteral("Note");
}

// The kind's symbol name ("checkmark.seal", ...).
inline QString memoryKindSymbol(MemoryKind kind)
{
    return QLatin1String(MemoryKindTable::row(kind).symbol);
}

// The kind word of a workspace object: "Room" for a work package whatever its kind, else the
// memory kind's word ("Decision", "Research", ...), else "Note".
inline QString objectKindWord(const std::optional<QString> &type,
                              const std::optional<QString> &kind)
{
    if (type.value_or(QString()).toLower() == QLatin1String("work_package"))
        return QStringLiteral("Room");
    const std::optional<MemoryKind> memory = memoryKind(kind, type);
    return memory ? memoryKindWord(*memory) : QStringLiteral("Note");
}
