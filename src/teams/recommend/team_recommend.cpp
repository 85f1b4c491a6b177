#include "teams/recommend/team_recommend.h"

#include "teams/persona_readiness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QJsonValue> parsedSpan(const QString &text, QChar open, QChar close)
{
    const qsizetype first = text.indexOf(open);
    const qsizetype last = text.lastIndexOf(close);
    if (first < 0 || last < 0 || first > last)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

bool hasPrintMode(const QString &kind)
{
    // The tools that answer one prompt and exit.
    return kind == QLatin1String("claude") || kind == QLatin1String("codex")
        || kind == QLatin1String("cursor");
}

} // namespace

std::optional<QJsonValue> extractJSONObject(const QString &text)
{
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    const bool arrayFirst = brace < 0 || (bracket >= 0 && bracket < brace);
    const std::pair<QChar, QChar> object {QLatin1Char('{'), QLatin1Char('}')};
    const std::pair<QChar, QChar> array {QLatin1Char('['), QLatin1Char(']')};
    for (const auto &[open, close] :
         arrayFirst ? std::array {array, object} : std::array {object, array})
        if (std::optional<QJsonValue> found = parsedSpan(text, open, close))
            return found;
    return std::nullopt;
}

namespace TeamRecommend {

QList<AgentRecipe> leadCandidates(const QList<AgentRecipe> &bench, const CLIReadinessMap &readiness,
                                  const CLIModelMap &liveModels)
{
    QList<AgentRecipe> leads;
    for (const AgentRecipe &persona : bench) {
        if (persona.isRetired() || !hasPrintMode(persona.effectiveKind()))
            continue;
        const PersonaAvailability found
            = PersonaReadiness::availability(persona, readiness, liveModels);
        if (!found.isBlocked())
            leads.append(persona);
    }
    return leads;
}

} // namespace TeamRecommend
