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
    // FilteredOut: messages exist that the filter has not been run over (older ones, or newer
    // ones the window left).
    bool loadedOnly = false;

    bool operator==(const FeedPlaceholder &) const = default;

    static FeedPlaceholder none() { return {}; }
    static FeedPlaceholder hidden(int unknown) { return {Kind::Hidden, unknown}; }
    // From the projection's drawn rows and unknown-sender drops, the raw events and the filter.
    static FeedPlaceholder of(int drawnRows, int unknownSenderDrops, qsizetype rawEvents,
                              const DiscussionFilterState &filter);

    // The word a feed sample records ("none", "nothingYet", "filteredOut", "hidden(unknown: n)").
    QString description() const;
    // The same, saying the filter ran over the loaded messages only while older ones exist.
    FeedPlaceholder searchedLoadedOnly(bool olderExist) const;

    // What the empty feed says, if anything.
    std::optional<QString> emptyStateText() const;
};
