#pragma once

#include "coordination/board/work_package_summary.h"
#include "tallowin_kit/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace TallowinKit {
struct MemoryObjectDTO;
}

// A room's brief as its memory object's content says it. The content is a tree that agents and
// the application write, so reading it never fails: what is missing or mistyped takes its
// default (an empty objective, status Active).
struct WorkPackageContent
{
    QString objective; // as written, not trimmed
    std::optional<QString> name; // the others trimmed, absent when blank
    std::optional<QString> subtitle;
    std::optional<QString> summary;
    std::optional<QString> band;
    QStringList acceptanceCriteria;
    std::optional<QString> phase;
    std::optional<WPLifecycle> lifecycle; // only with at least one text phase
    WPStatus status = WPStatus::Active;
    std::optional<QString> repoURL;

    bool operator==(const WorkPackageContent &) const = default;

    static WorkPackageContent fromContent(const std::optional<TallowinKit::JSONValue> &content);
    static WorkPackageContent fromObject(const TallowinKit::MemoryObjectDTO &object);

    // The name trimmed, else the objective's title or the trimmed objective, else the fallback
    // trimmed, else "Untitled". Never empty.
    QString displayTitle(const std::optional<QString> &fallback = std::nullopt) const;
};
