#pragma once

#include "foundation/hook.h"
#include "foundation/memory_kind.h"
#include "memory/json_value.h"
#include "memory/memory_records.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The memory home's values and rules: the workspace's facts, the filter of kind, trust and
// operational items, the groups of objects by kind, and what the list shows for a filter text.
// Pure; any thread.

// One workspace fact as the facts list sends it. Identified by `objectId`.
struct MemoryFactDTO
{
    QString key;
    std::optional<JSONValue> value; // none for a missing or null member
    std::optional<QString> description;
    QString objectId; // the memory object that holds the fact
    QString updatedAt;

    static std::optional<MemoryFactDTO> fromJson(const QJsonValue &value);
    // The fact a memory object of type "fact" holds, read from its content's "key", "value"
    // and "description"; none for any other object or one without a text key.
    static std::optional<MemoryFactDTO> ofObject(const MemoryObjectDTO &object);
    // The same of an object's type and content, wherever the object was read.
    static std::optional<MemoryFactDTO> ofContent(const QString &type,
                                                  const std::optional<JSONValue> &content,
                                                  const QString &objectId,
                                                  const QString &updatedAt);
    friend bool operator==(const MemoryFactDTO &a, const MemoryFactDTO &b);

    // The value as shown: a text unchanged, a whole number in the 64-bit range without a
    // fraction, another number in its shortest exact form, "true"/"false", "structured value"
    // for an object, "list" for an array, "—" for null or none.
    QString valueText() const;
};

enum class TrustFilter { Any, Verified, NeedsReview };

inline constexpr std::array<TrustFilter, 3> allTrustFilters {
    TrustFilter::Any, TrustFilter::Verified, TrustFilter::NeedsReview};
// "any", "verified", "needsReview".
QString trustFilterRawValue(TrustFilter trust);
// "Any", "Verified", "Needs review".
QString trustFilterLabel(TrustFilter trust);
// Exactly one of the raw values (case-sensitive); none otherwise.
std::optional<TrustFilter> trustFilterFromRawValue(const QString &raw);

// What the memory home lets through: one kind or all, a trust choice, and whether connection
// checks and tasks show.
struct MemoryFilter
{
    std::optional<MemoryKind> kind;
    TrustFilter trust = TrustFilter::Any;
    bool showOperational = false;

    // Operational items ("connection_check" anywhere in the type, case-sensitive, or of kind
    // task) only when shown; the kind (an unresolved one counts as a note); the verification
    // status "valid" for Verified, "potentially_stale" or "flagged" for Needs review.
    bool matches(const MemoryObjectDTO &object) const;
    QList<MemoryObjectDTO> apply(const QList<MemoryObjectDTO> &objects) const;

    bool operator==(const MemoryFilter &) const = default;
};

// The objects of one kind, in list order. Identified by the kind's raw value.
struct MemoryKindGroup
{
    MemoryKind kind;
    QList<MemoryObjectDTO> objects;

    // The memory home's order of kinds (tasks after bugs, facts near the end, then what the
    // program keeps itself).
    static constexpr std::array<MemoryKind, 12> kindOrder {
        MemoryKind::Decision,   MemoryKind::Plan,     MemoryKind::Bug,
        MemoryKind::Task,       MemoryKind::Artifact, MemoryKind::ResearchNote,
        MemoryKind::Assumption, MemoryKind::Fact,     MemoryKind::Note,
        MemoryKind::Team,       MemoryKind::Steps,    MemoryKind::WorkingStyle};
    // Whether the program keeps objects of the kind itself (no filter chip of their own).
    static constexpr bool isProgramKind(MemoryKind kind)
    {
        return kind == MemoryKind::Team || kind == MemoryKind::Steps
            || kind == MemoryKind::WorkingStyle;
    }

    // The non-empty groups in kindOrder; objects of kind fact are left out (facts have their own
    // section) and an unresolved kind is a note.
    static QList<MemoryKindGroup> groups(const QList<MemoryObjectDTO> &objects);

    friend bool operator==(const MemoryKindGroup &a, const MemoryKindGroup &b)
    {
        return a.kind == b.kind && a.objects == b.objects;
    }
};

// What the memory home's list shows for a filter text and filter.
struct MemoryHomeContent
{
    QList<MemoryFactDTO> facts; // the facts the text lets through
    bool showsFacts = false;
    QList<MemoryKindGroup> groups;
    QString query; // the text trimmed

    // Objects through the filter whose stored title holds the trimmed text (case-insensitive);
    // facts whose key, value text or description holds it, or one of the texts the list shows
    // for the fact (`shownTexts`: its sentence), shown only for all kinds or facts and any trust.
    static MemoryHomeContent make(const QList<MemoryFactDTO> &facts,
                                  const QList<MemoryObjectDTO> &objects, const QString &filterText,
                                  const MemoryFilter &filter,
                                  const Hook<QStringList(const MemoryFactDTO &)> &shownTexts = {});
    bool isEmpty() const { return !showsFacts && groups.isEmpty(); }
};
