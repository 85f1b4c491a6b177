#pragma once

#include <QString>

#include <optional>

// Links to the workspace objects that messages mention.
namespace DiscussionObjectLinks {

// One object as the conversation names it: its title, its kind word ("Decision", "Room", ...),
// whether the mention opens in place, and its stored type ("fact", "work_package", ...; empty
// when unknown), from which the naming store reads the title as a person does.
struct Naming
{
    std::optional<QString> title;
    std::optional<QString> kind;
    bool isOpenable = false;
    QString type;

    bool operator==(const Naming &) const = default;
};

} // namespace DiscussionObjectLinks
