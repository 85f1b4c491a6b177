/*
 * Decodes the persona library from JSON and finds the persona that fits a roster agent. persona()
 * first gathers the personas of the agent's colour, and how many it finds decides whether name or
 * kind is looked at; avatarIndex() only passes on the avatar of that match. Both sides of a
 * comparison go through the same normalising helper, so case does not matter.
 */
#include "persona_library.h"

#include "json_reading.h"
#include "text_rules.h"

namespace TallowinKit {

std::optional<PersonaRecipe> PersonaRecipe::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    PersonaRecipe persona;
    persona.id = r.requiredString(QStringLiteral("id"));
    persona.name = r.requiredString(QStringLiteral("name"));
    persona.role = r.optionalString(QStringLiteral("role"));
    persona.tagline = r.optionalString(QStringLiteral("tagline"));
    persona.avatar = r.requiredInt(QStringLiteral("avatar"));
    persona.colorHex = r.optionalString(QStringLiteral("colorHex"));
    persona.kind = r.optionalString(QStringLiteral("kind"));
    return r.finish(std::move(persona));
}

std::optional<PersonaLibrary> PersonaLibrary::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    PersonaLibrary library;
    library.version = r.optionalString(QStringLiteral("version"));
    library.personas = r.requiredList<PersonaRecipe>(QStringLiteral("personas"));
    return r.finish(std::move(library));
}

namespace PersonaMatch {

namespace {

QString textKey(const std::optional<QString> &text)
{
    // Absent and blank text give the same empty key. persona() therefore checks the agent's kind
    // for emptiness before comparing, or an agent without a kind would match a persona without
    // one.
    return TextRules::trimmedBlanks(text.value_or(QString())).toLower();
}

bool isHexDigit(QChar c)
{
    // Lower-case letters are enough, since normalizedHex() lowers the text first.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

std::optional<QString> normalizedHex(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString hex = TextRules::trimmedBlanks(*text).toLower();
    if (hex.isEmpty())
        return std::nullopt;
    // At most one "#" is taken off: "#FF8800" gives "ff8800", while "#f80" leaves three digits and
    // gives none.
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), isHexDigit))
        return std::nullopt;
    return hex;
}

std::optional<PersonaRecipe> persona(const AgentDTO &agent, const QList<PersonaRecipe> &personas)
{
    QList<PersonaRecipe> candidates;
    if (const auto colour = normalizedHex(agent.avatar_color)) {
        for (const PersonaRecipe &candidate : personas) {
            // A persona without a usable colour yields none here, which never equals the agent's
            // colour.
            if (normalizedHex(candidate.colorHex) == colour)
                candidates.append(candidate);
        }
    }
    const QString name = textKey(agent.display_name);
    // A single persona of the colour wins even when its name and kind differ from the agent's.
    if (candidates.size() == 1)
        return candidates.first();
    if (candidates.isEmpty()) {
        if (name.isEmpty())
            return std::nullopt;
        for (const PersonaRecipe &candidate : personas) {
            if (textKey(candidate.name) == name)
                return candidate;
        }
        return std::nullopt;
    }
    const QString kind = textKey(agent.kind);
    if (!kind.isEmpty()) {
        for (const PersonaRecipe &candidate : std::as_const(candidates)) {
            if (textKey(candidate.kind) == kind)
                return candidate;
        }
    }
    for (const PersonaRecipe &candidate : std::as_const(candidates)) {
        if (textKey(candidate.name) == name)
            return candidate;
    }
    // Neither kind nor name broke the tie, so the order of the library decides.
    return candidates.first();
}

std::optional<qint64> avatarIndex(const AgentDTO &agent, const QList<PersonaRecipe> &personas)
{
    const auto match = persona(agent, personas);
    return match ? std::optional(match->avatar) : std::nullopt;
}

} // namespace PersonaMatch

} // namespace TallowinKit
