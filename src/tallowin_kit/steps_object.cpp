/*
 * Converts step sets to and from memory object content, picks the set followed in a scope, and
 * edits the "/slug" tokens in message text. Decoding and token scanning share one character test,
 * so a slug that decodes can be read back whole from a message. Nothing here keeps state: lookups
 * search the list the caller passes and return a copy of the match.
 */
#include "steps_object.h"

#include <QHash>

namespace TallowinKit {

namespace {
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
}
} // namespace

namespace StepsObject {

QVariantMap content(const QString &slug, const QString &name, const QString &summary,
                    const QList<StepDTO> &steps, const QStringList &activeScopes)
{
    QVariantList stepList;
    for (const auto &step : steps)
        stepList.append(QVariantMap {{Key::title, step.title}, {Key::detail, step.detail}});
    return {{Key::stepsId, slug},
            {Key::name, name},
            {Key::summary, summary},
            {Key::steps, stepList},
            {Key::activeScopes, activeScopes}};
}

std::optional<StepsSetDTO> decode(const MemoryObjectDTO &object)
{
    if (object.type != type || !object.content || !object.content->isObject())
        return std::nullopt;
    const auto &content = object.content;
    const auto slug = stringMember(content, Key::stepsId);
    if (!slug || !StepsInvocation::isValidSlug(*slug))
        return std::nullopt;
    StepsSetDTO set;
    set.slug = *slug;
    if (const auto steps = (*content)[Key::steps]) {
        // A steps member that is not an array counts as an empty list, and an entry without a
        // title is dropped, so the set can hold fewer steps than the object.
        for (const auto &element : steps->arrayValue().value_or(JSONValue::Array())) {
            const auto title = stringMember(element, Key::title);
            if (!title || title->isEmpty())
                continue;
            set.steps.append({*title, stringMember(element, Key::detail).value_or(QString())});
        }
    }
    if (set.steps.isEmpty())
        return std::nullopt;
    // The object title stands in only for a missing name. A name that is present but empty skips
    // the title and becomes the slug below.
    set.name = stringMember(content, Key::name).value_or(object.title.value_or(set.slug));
    if (set.name.isEmpty())
        set.name = set.slug;
    set.summary = stringMember(content, Key::summary).value_or(QString());
    if (const auto scopes = (*content)[Key::activeScopes])
        set.activeScopes = scopes->stringArray();
    set.id = object.id;
    set.updatedAt = object.updated_at;
    return set;
}

std::optional<StepsSetDTO> followed(const QString &scope, const QList<StepsSetDTO> &sets)
{
    const StepsSetDTO *best = nullptr;
    for (const auto &set : sets) {
        if (!set.isFollowed(scope))
            continue;
        // Timestamps compare as strings, so they order by time only while they share one format. A
        // missing one sorts lowest, and on a tie the earlier set in the list stays.
        if (!best || set.updatedAt.value_or(QString()) > best->updatedAt.value_or(QString()))
            best = &set;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace StepsObject

namespace StepsInvocation {

bool isValidSlug(const QString &text)
{
    // The empty test must come first, as text[0] needs a character. "a-1" passes; "-a" and "A1" do
    // not.
    if (text.isEmpty() || text[0] == u'-')
        return false;
    return std::all_of(text.begin(), text.end(), isTokenChar);
}

QString token(const StepsSetDTO &set)
{
    return u'/' + set.slug;
}

std::optional<StepsSetDTO> resolve(const QString &text, const QList<StepsSetDTO> &sets)
{
    if (!text.contains(u'/'))
        return std::nullopt;
    QHash<QString, const StepsSetDTO *> bySlug;
    for (const auto &set : sets) {
        // When two sets share a slug, the first in the list wins.
        if (!bySlug.contains(set.slug))
            bySlug.insert(set.slug, &set);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'/' || (i > 0 && !text[i - 1].isSpace()))
            continue;
        // Takes the longest run of slug characters, so "/plan-b" looks up "plan-b" and never
        // "plan".
        qsizetype end = i + 1;
        while (end < text.size() && isTokenChar(text[end]))
            ++end;
        if (const auto *set = bySlug.value(text.mid(i + 1, end - i - 1)))
            return *set;
    }
    return std::nullopt;
}

QString removeToken(const QString &token, const QString &text)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(token, from, Qt::CaseSensitive);
        if (at < 0)
            return text;
        const qsizetype end = at + token.size();
        const bool startsWell = at == 0 || text[at - 1].isSpace();
        const bool endsWell = end == text.size() || !isTokenChar(text[end]);
        if (startsWell && endsWell) {
            // Cutting "/x" from "a /x b" leaves two spaces, which the loop below turns into one.
            QString removed = text.left(at) + text.mid(end);
            QString collapsed;
            collapsed.reserve(removed.size());
            for (qsizetype i = 0; i < removed.size(); ++i) {
                if (removed[i] == u' ' && i + 1 < removed.size() && removed[i + 1] == u' ') {
                    collapsed.append(u' ');
                    ++i;
                } else {
                    collapsed.append(removed[i]);
                }
            }
            return collapsed;
        }
        // A rejected match is not the end: for "/plan" in "/plan-b /plan", the hit at 0 fails on
        // the hyphen and the search goes on to the one at 8.
        from = at + 1;
    }
}

QString insert(const StepsSetDTO &set, const QString &text, const QList<StepsSetDTO> &sets)
{
    // Only the first token that names a set in `sets` is replaced: "/old fix it" becomes "/new fix
    // it".
    QString rest = text;
    if (const auto invoked = resolve(text, sets))
        rest = removeToken(token(*invoked), rest);
    rest = rest.trimmed();
    return token(set) + u' ' + rest;
}

QString remove(const StepsSetDTO &set, const QString &text)
{
    return removeToken(token(set), text).trimmed();
}

} // namespace StepsInvocation

} // namespace TallowinKit
