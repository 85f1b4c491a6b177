/*
 * Converts the stamp of a page between its payload object, its fields and the line shown to the
 * reader. Writing drops only empty optional values, while reading trims each value and treats a
 * blank one as absent, so a stamp with outer spaces does not come back equal.
 */
#include "page_send_stamp.h"

#include "tallowin_kit/text_rules.h"

using TallowinKit::JSONValue;

namespace {

// Counted in graphemes, so an emoji built from several code points counts as one and is not split.
constexpr qsizetype titleLimit = 120;

} // namespace

JSONValue::Object PageSendStamp::payloadValue() const
{
    JSONValue::Object object {{QStringLiteral("filename"), JSONValue::string(filename)}};
    if (pageTitle && !pageTitle->isEmpty())
        object.insert(QStringLiteral("page_title"), JSONValue::string(*pageTitle));
    if (madeBy && !madeBy->isEmpty())
        object.insert(QStringLiteral("made_by"), JSONValue::string(*madeBy));
    return object;
}

std::optional<QString> PageSendStamp::trimmedString(const JSONValue::Object &object,
                                                    const QString &key)
{
    const auto found = object.constFind(key);
    if (found == object.cend())
        return std::nullopt;
    // A value that is not text becomes an empty string here and so ends as none, like a blank one.
    const QString text = found->stringValue().value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<PageSendStamp> PageSendStamp::fromPayload(const std::optional<JSONValue> &payload)
{
    if (!payload)
        return std::nullopt;
    const std::optional<JSONValue> stamp = (*payload)[QStringLiteral("page_send")];
    const std::optional<JSONValue::Object> object
        = stamp ? stamp->objectDictionary() : std::nullopt;
    if (!object)
        return std::nullopt;
    const std::optional<QString> filename = trimmedString(*object, QStringLiteral("filename"));
    if (!filename)
        return std::nullopt;
    // The values are positional and must follow the order of the struct's fields: title, filename,
    // maker.
    return PageSendStamp {trimmedString(*object, QStringLiteral("page_title")), *filename,
                          trimmedString(*object, QStringLiteral("made_by"))};
}

std::optional<QString> PageSendStamp::cleanTitle(const std::optional<QString> &title)
{
    if (!title)
        return std::nullopt;
    const QString trimmed = title->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Trimming comes first, so outer spaces do not use up the limit: 3 spaces and 125 letters give
    // the first 120 letters.
    return TallowinKit::TextRules::graphemePrefix(trimmed, titleLimit);
}

QString PageSendStamp::sentFromLine() const
{
    const QString shown = pageTitle.value_or(filename);
    if (madeBy && !madeBy->isEmpty())
        return QStringLiteral("Sent from ") + *madeBy + QString::fromUtf8("’s page · ") + shown;
    return QStringLiteral("Sent from ") + shown;
}
