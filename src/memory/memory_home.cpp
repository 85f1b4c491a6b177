/*
 * Turns facts and memory objects into what the memory home lists. A fact comes either from the
 * facts list's JSON or from the content of an object of type "fact", and both ways give the same
 * record. MemoryHomeContent::make ties the rest together: it trims the text, puts the objects
 * through the filter, matches titles and facts against the text, then sorts the remaining objects
 * into groups by kind. No state is kept between calls, and the order of the input lists carries
 * through to the results.
 */
#include "memory_home.h"

#include "foundation/json_decoding.h"
#include "memory/canonical_text.h"

#include <algorithm>
#include <cmath>

std::optional<MemoryFactDTO> MemoryFactDTO::fromJson(const QJsonValue &value)
{
    // No member returns early here; finish() decides once, after the last read, whether the caller
    // gets the record or none.
    Json::ObjectReader json(value);
    MemoryFactDTO fact;
    fact.key = json.required<QString>(QLatin1String("key"));
    fact.value = json.optional<JSONValue>(QLatin1String("value"));
    fact.description = json.optional<QString>(QLatin1String("description"));
    fact.objectId = json.required<QString>(QLatin1String("object_id"));
    fact.updatedAt = json.required<QString>(QLatin1String("updated_at"));
    return json.finish(std::move(fact));
}

std::optional<MemoryFactDTO> MemoryFactDTO::ofObject(const MemoryObjectDTO &object)
{
    return ofContent(object.type, object.content, object.id, object.updatedAt);
}

std::optional<MemoryFactDTO> MemoryFactDTO::ofContent(const QString &type,
                                                      const std::optional<JSONValue> &content,
                                                      const QString &objectId,
                                                      const QString &updatedAt)
{
    if (type != QLatin1String("fact") || !content)
        return std::nullopt;
    const std::optional<QString> key = stringMember(content, QStringLiteral("key"));
    if (!key || key->isEmpty())
        return std::nullopt;
    // Only the type, the content and the key decide whether this is a fact. One without a "value"
    // is still returned, and valueText() shows the gap as a dash.
    return MemoryFactDTO {*key, (*content)[QStringLiteral("value")],
                          stringMember(content, QStringLiteral("description")), objectId,
                          updatedAt};
}

bool operator==(const MemoryFactDTO &a, const MemoryFactDTO &b)
{
    return canonicallyEqual(a.key, b.key) && a.value == b.value
        && canonicallyEqual(a.description, b.description)
        && canonicallyEqual(a.objectId, b.objectId) && canonicallyEqual(a.updatedAt, b.updatedAt);
}

QString MemoryFactDTO::valueText() const
{
    if (!value)
        return QStringLiteral("—");
    switch (value->kind()) {
    case JSONValue::Kind::String:
        return *value->stringValue();
    case JSONValue::Kind::Number: {
        const double number = *value->numberValue();
        // -2^63 <= n < 2^63: the doubles a signed 64-bit integer holds.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63
            && number < 0x1p63)
            return QString::number(qint64(number));
        // Fractions, infinities, NaN and numbers outside the 64-bit range end here, because
        // casting them to qint64 would drop the fraction or be undefined. So 3.0 shows as "3"
        // through the cast above, while 0.1 gives "0.1" and 1e300 gives "1e+300" here.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case JSONValue::Kind::Bool:
        return *value->boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Kind::Object:
        return QStringLiteral("structured value");
    case JSONValue::Kind::Array:
        return QStringLiteral("list");
    case JSONValue::Kind::Null:
        break;
    }
    return QStringLiteral("—");
}

// trustFilterFromRawValue compares against these texts, so a changed text here also changes which
// raw values can be read back.
QString trustFilterRawValue(TrustFilter trust)
{
    switch (trust) {
    case TrustFilter::Any:
        return QStringLiteral("any");
    case TrustFilter::Verified:
        return QStringLiteral("verified");
    case TrustFilter::NeedsReview:
        break;
    }
    return QStringLiteral("needsReview");
}

QString trustFilterLabel(TrustFilter trust)
{
    switch (trust) {
    case TrustFilter::Any:
        return QStringLiteral("Any");
    case TrustFilter::Verified:
        return QStringLiteral("Verified");
    case TrustFilter::NeedsReview:
        break;
    }
    return QStringLiteral("Needs review");
}

std::optional<TrustFilter> trustFilterFromRawValue(const QString &raw)
{
    // Searching through trustFilterRawValue keeps both directions in step without a second table.
    // A new enumerator must also join allTrustFilters, or its raw value is not found here.
    for (const TrustFilter trust : allTrustFilters) {
        if (raw == trustFilterRawValue(trust))
            return trust;
    }
    return std::nullopt;
}

namespace {

// The kind filter and the grouping both resolve kinds here, so an object let through as a note
// also lands in the note group.
MemoryKind kindOf(const MemoryObjectDTO &object)
{
    return memoryKind(object.kind, object.type).value_or(MemoryKind::Note);
}

// Gives none when the metadata, its "verification" or the status text is absent; matches() then
// refuses the object for any trust choice but Any.
std::optional<QString> verificationStatus(const MemoryObjectDTO &object)
{
    if (!object.metadata)
        return std::nullopt;
    const std::optional<JSONValue> verification
        = (*object.metadata)[QStringLiteral("verification")];
    return verification ? stringMember(verification, QStringLiteral("status")) : std::nullopt;
}

} // namespace

bool MemoryFilter::matches(const MemoryObjectDTO &object) const
{
    if (!showOperational) {
        if (object.type.contains(QLatin1String("connection_check")))
            return false;
        // Runs before the kind test, so a filter for kind Task with showOperational off lets
        // nothing through. An unresolved kind is an empty optional, which is not equal to Task,
        // and passes.
        if (memoryKind(object.kind, object.type) == MemoryKind::Task)
            return false;
    }
    if (kind && kindOf(object) != *kind)
        return false;
    // Must come before the status is read: objects without a verification status pass only through
    // this return.
    if (trust == TrustFilter::Any)
        return true;
    const std::optional<QString> status = verificationStatus(object);
    if (!status)
        return false;
    if (trust == TrustFilter::Verified)
        return *status == QLatin1String("valid");
    return *status == QLatin1String("potentially_stale") || *status == QLatin1String("flagged");
}

QList<MemoryObjectDTO> MemoryFilter::apply(const QList<MemoryObjectDTO> &objects) const
{
    QList<MemoryObjectDTO> kept;
    for (const MemoryObjectDTO &object : objects) {
        if (matches(object))
            kept.append(object);
    }
    return kept;
}

QList<MemoryKindGroup> MemoryKindGroup::groups(const QList<MemoryObjectDTO> &objects)
{
    // Indexed by the enumerator's number, so each kind's number must stay below
    // allMemoryKinds.size().
    std::array<QList<MemoryObjectDTO>, allMemoryKinds.size()> buckets;
    for (const MemoryObjectDTO &object : objects) {
        const MemoryKind kind = kindOf(object);
        if (kind != MemoryKind::Fact)
            buckets[size_t(kind)].append(object);
    }
    QList<MemoryKindGroup> groups;
    // Walking kindOrder fixes the order of the groups whatever order the objects came in: a note
    // followed by a plan gives Plan, then Note. A kind left out of kindOrder would lose its
    // objects here.
    for (const MemoryKind kind : kindOrder) {
        if (!buckets[size_t(kind)].isEmpty())
            groups.append({kind, buckets[size_t(kind)]});
    }
    return groups;
}

MemoryHomeContent
MemoryHomeContent::make(const QList<MemoryFactDTO> &facts, const QList<MemoryObjectDTO> &objects,
                        const QString &filterText, const MemoryFilter &filter,
                        const Hook<QStringList(const MemoryFactDTO &)> &shownTexts)
{
    MemoryHomeContent content;
    content.query = filterText.trimmed();
    // A reference into content, which holds() reads at each call, so the query must not change
    // while the lists are being matched.
    const QString &query = content.query;
    const auto holds
        = [&query](const QString &text) { return text.contains(query, Qt::CaseInsensitive); };
    QList<MemoryObjectDTO> visible;
    for (const MemoryObjectDTO &object : filter.apply(objects)) {
        // The stored title: an untitled object is shown by its fallback but never found.
        if (query.isEmpty() || holds(object.title))
            visible.append(object);
    }
    for (const MemoryFactDTO &fact : facts) {
        // Kept as a lambda so that shownTexts is asked only when the key, value text and
        // description have not matched, and not at all for an empty query.
        const auto shown = [&] {
            const QStringList texts = shownTexts(fact);
            return std::any_of(texts.cbegin(), texts.cend(), holds);
        };
        if (query.isEmpty() || holds(fact.key) || holds(fact.valueText())
            || (fact.description && holds(*fact.description)) || shown())
            content.facts.append(fact);
    }
    // The facts list is filled whatever the kind and trust choices are. With trust Verified it can
    // hold entries while showsFacts is false, so a reader must check the flag, as isEmpty() does.
    content.showsFacts = !content.facts.isEmpty()
        && (!filter.kind || *filter.kind == MemoryKind::Fact) && filter.trust == TrustFilter::Any;
    // With kind Fact chosen this comes out empty, since groups() drops that kind and the facts
    // section stands alone.
    content.groups = MemoryKindGroup::groups(visible);
    return content;
}
