#pragma once

#include <QString>

#include <optional>

struct DiscussionFilterState;

// Why a conversation feed draws no row.
struct FeedPlaceholder
{
    enum class Kind { None, NothingYet, FilteredOut, Hidden };

    Kind kind = Kind::None;
    // Hidden: the events dropped because no roster agent matches their sender.
    int unknownDrops = 0;

    bool operator==(const FeedPlaceholder &) const = default;

    static FeedPlaceholder none() { return {}; }
    static FeedPlaceholder hidden(int unknown) { return {Kind::Hidden, unknown}; }
    // From the projection's drawn rows and unknown-sender drops, the raw events and the filter.
    static FeedPlaceholder of(int drawnRows, int unknownSenderDrops, qsizetype rawEvents,
                              const DiscussionFilterState &filter);

    // The word a feed sample records ("none", "nothingYet", "filteredOut", "hidden(unknown: n)").
    QString description() const;
    // What the empty feed says, if anything.
    std::optional<QString> emptyStateText() const;
};
