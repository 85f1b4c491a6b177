#pragma once

#include <QString>

#include <optional>

// The kinds of workspace memory object, their raw values and the one word the application
// calls each by. Header-only: the conversation's object namings read it too.
enum class MemoryKind { Decision, Plan, Bug, Artifact, Task, Fact, ResearchNote, Assumption, Note };

// The kind a record names: its `kind` when that is exactly a raw value ("decision", ...,
// "research_note"), else its lower-cased `type` read as a wire type ("architecture_decision",
// "implementation_plan", "defect", ...); none when neither names a kind.
inline std::optional<MemoryKind> memoryKind(const std::optional<QString> &kind,
                                            const std::optional<QString> &type)
{
    struct Row
    {
        MemoryKind kind;
        const char *raw;
        const char *wireTypes[2];
    };
    static constexpr Row rows[] {
        {MemoryKind::Decision, "decision", {"architecture_decision", "decision"}},
        {MemoryKind::Plan, "plan", {"implementation_plan", "plan"}},
        {MemoryKind::Bug, "bug", {"bug", "defect"}},
        {MemoryKind::Artifact, "artifact", {"artifact", nullptr}},
        {MemoryKind::Task, "task", {"task", nullptr}},
        {MemoryKind::Fact, "fact", {"fact", nullptr}},
        {MemoryKind::ResearchNote, "research_note", {"research_note", nullptr}},
        {MemoryKind::Assumption, "assumption", {"assumption", nullptr}},
        {MemoryKind::Note, "note", {"note", nullptr}},
    };
    if (kind) {
        for (const Row &row : rows) {
            if (*kind == QLatin1String(row.raw))
                return row.kind;
        }
    }
    const QString wire = type.value_or(QString()).toLower();
    for (const Row &row : rows) {
        for (const char *wireType : row.wireTypes) {
            if (wireType && wire == QLatin1String(wireType))
                return row.kind;
        }
    }
    return std::nullopt;
}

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
    case MemoryKind::Note:
        break;
    }
    return QStringLiteral("Note");
}
