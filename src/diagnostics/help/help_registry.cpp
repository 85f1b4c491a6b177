/*
 * Decodes the help registry from JSON and answers lookups on it by slug or by surface. Decoding
 * goes from the file's bytes through the registry to its entries and waivers, with an ObjectReader
 * for each object. The lookups are linear scans in file order and return copies, so a result stays
 * valid when the registry goes away.
 */
#include "help_registry.h"

#include "foundation/json_decoding.h"

#include <array>

namespace {
// The position of a word is the value of its enumerator, so this list and the one below must keep
// the order of HelpCategory and Entry::Status.
constexpr std::array<const char *, 3> helpCategoryValues {"normal", "stuck", "further"};
constexpr std::array<const char *, 3> helpStatusValues {"live", "redirect", "retired"};

// Finds the word's position and casts it to the enum: "stuck" is at 1, which is
// HelpCategory::Stuck. The match is exact and case-sensitive.
template<typename Enum, std::size_t N>
std::optional<Enum> helpEnumFromRaw(const std::array<const char *, N> &values, const QString &raw)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(values[i]))
            return Enum(i);
    }
    return std::nullopt;
}
} // namespace

QString helpCategoryRawValue(HelpCategory category)
{
    // The checked access throws std::out_of_range for a value with no word, instead of reading
    // past the array.
    return QString::fromLatin1(helpCategoryValues.at(std::size_t(category)));
}

std::optional<HelpCategory> helpCategoryFromRawValue(const QString &raw)
{
    return helpEnumFromRaw<HelpCategory>(helpCategoryValues, raw);
}

const QList<HelpCategory> &allHelpCategories()
{
    static const QList<HelpCategory> all {HelpCategory::Normal, HelpCategory::Stuck,
                                          HelpCategory::Further};
    return all;
}

std::optional<HelpRegistry::Entry> HelpRegistry::Entry::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Entry entry;
    entry.slug = reader.required<QString>(QLatin1String("slug"));
    const auto status = helpEnumFromRaw<Status>(helpStatusValues,
                                                reader.required<QString>(QLatin1String("status")));
    entry.redirectTo = reader.optional<QString>(QLatin1String("redirectTo"));
    const auto category
        = helpCategoryFromRawValue(reader.required<QString>(QLatin1String("category")));
    entry.surfaces = reader.required<QList<QString>>(QLatin1String("surfaces"));
    entry.quotes = reader.required<QList<QString>>(QLatin1String("quotes"));
    // The reader sees these two only as strings, so an unknown word is refused here, before the
    // optionals are dereferenced below.
    if (!status || !category)
        return std::nullopt;
    entry.status = *status;
    entry.category = *category;
    return reader.finish(std::move(entry));
}

std::optional<HelpRegistry::Waiver> HelpRegistry::Waiver::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Waiver waiver;
    waiver.key = reader.required<QString>(QLatin1String("key"));
    waiver.reason = reader.required<QString>(QLatin1String("reason"));
    return reader.finish(std::move(waiver));
}

std::optional<HelpRegistry> HelpRegistry::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    HelpRegistry registry;
    registry.entries = reader.required<QList<Entry>>(QLatin1String("entries"));
    registry.waivers = reader.required<QList<Waiver>>(QLatin1String("waivers"));
    return reader.finish(std::move(registry));
}

std::optional<HelpRegistry> HelpRegistry::decode(const QByteArray &file)
{
    return Json::decodeBody<HelpRegistry>(file);
}

QList<HelpRegistry::Entry> HelpRegistry::liveEntries() const
{
    QList<Entry> live;
    for (const Entry &entry : entries) {
        if (entry.status == Entry::Status::Live)
            live.append(entry);
    }
    return live;
}

std::optional<HelpRegistry::Entry> HelpRegistry::entryForSlug(const QString &slug) const
{
    for (const Entry &entry : entries) {
        if (entry.slug == slug)
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> HelpRegistry::slugForSurface(HelpSurface surface) const
{
    // Entries hold surfaces as strings, so the enum is turned into its raw value once, before the
    // scan.
    const QString raw = helpSurfaceRawValue(surface);
    for (const Entry &entry : entries) {
        if (!entry.surfaces.contains(raw))
            continue;
        // Each case returns, so later entries that list the surface are not tried: if a retired
        // entry comes before a live one, the answer is none.
        switch (entry.status) {
        case Entry::Status::Live:
            return entry.slug;
        case Entry::Status::Redirect: {
            if (!entry.redirectTo)
                return std::nullopt;
            // Any live entry with the target slug will do, even behind another entry of the same
            // slug, which entryForSlug would not see. A chain is not followed: if a redirects to b
            // and b redirects to c, a surface of a gets none.
            const bool targetIsLive = std::any_of(
                entries.cbegin(), entries.cend(), [&](const Entry &target) {
                    return target.slug == *entry.redirectTo && target.status == Entry::Status::Live;
                });
            return targetIsLive ? entry.redirectTo : std::nullopt;
        }
        case Entry::Status::Retired:
            return std::nullopt;
        }
    }
    return std::nullopt;
}
