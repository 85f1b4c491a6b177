#pragma once

#include <QString>

#include <optional>

// Links to the workspace objects that messages mention.
namespace DiscussionObjectLinks {

// One object as the conversation names it: its title, its kind word ("Decision", "Room", ...)
// and whether the mention opens in place.
struct Naming
{
    std::optional<QString> title;
    std::optional<QString> kind;
    bool isOpenable = false;

    bool operator==(const Naming &) const = default;
};

} // namespace DiscussionObjectLinks
