/*
 * Works out why a feed has no rows and puts that reason into words. The row counts and the filter
 * are narrowed to a single kind, which a caller can then mark as covering loaded messages only.
 * The result reads either as a short word for samples or as a sentence for the person.
 */
#include "feed_placeholder.h"

#include "feed_filter.h"

FeedPlaceholder FeedPlaceholder::of(int drawnRows, int unknownSenderDrops, qsizetype rawEvents,
                                    const DiscussionFilterState &filter)
{
    if (drawnRows >= 1)
        return none();
    if (rawEvents == 0)
        return {Kind::NothingYet, 0};
    // Tested before the drops, so an active filter takes precedence: 0 drawn rows, 5 raw events
    // and 3 unknown senders give FilteredOut, and hidden(3) once the filter is cleared.
    if (filter.isActive())
        return {Kind::FilteredOut, 0};
    return hidden(unknownSenderDrops);
}

FeedPlaceholder FeedPlaceholder::searchedLoadedOnly(bool olderExist) const
{
    FeedPlaceholder shown = *this;
    // Assigned, not merged: a mark set earlier is lost when no older messages exist.
    shown.loadedOnly = kind == Kind::FilteredOut && olderExist;
    return shown;
}

QString FeedPlaceholder::description() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::NothingYet:
        return QStringLiteral("nothingYet");
    case Kind::FilteredOut:
        return QStringLiteral("filteredOut");
    case Kind::Hidden:
        return QStringLiteral("hidden(unknown: %1)").arg(unknownDrops);
    }
    return {};
}

std::optional<QString> FeedPlaceholder::emptyStateText() const
{
    switch (kind) {
    case Kind::None:
    case Kind::NothingYet:
        return std::nullopt;
    case Kind::FilteredOut:
        return loadedOnly ? QStringLiteral("None of the loaded messages match your filters.")
                          : QStringLiteral("No messages match your filters.");
    case Kind::Hidden:
        break;
    }
    // Hidden with a zero count means that raw events exist but drew no row for some other reason.
    if (unknownDrops <= 0)
        return QStringLiteral("Nothing to show here yet.");
    if (unknownDrops == 1)
        return QStringLiteral("1 message here is from a sender this workspace doesn't recognise, "
                              "so it isn't shown. That usually means an agent published under an "
                              "identity nobody was cast as — worth reporting.");
    return QString::number(unknownDrops)
        + QStringLiteral(" messages here are from senders this workspace doesn't recognise, so "
                         "they aren't shown. That usually means an agent published under an "
                         "identity nobody was cast as — worth reporting.");
}
