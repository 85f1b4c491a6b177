#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The first JSON object or array in a model's reply: the span from the first opening to the
// last closing bracket, "[" first when it comes before any "{"; no balancing.
std::optional<QJsonValue> extractJSONObject(const QString &text);

// The stateless half of "Recommend a team": who may lead and be cast, the three prompts, and the
// readers of the lead's replies. Nothing here fails; unreadable replies read as nothing.
namespace TeamRecommend {

enum class PurposeType { Coding, Brainstorming, Research, Writing };

// Every type, in the picker's order.
const QList<PurposeType> &allPurposeTypes();
// "coding", "brainstorming", "research", "writing".
QString rawValue(PurposeType type);
std::optional<PurposeType> purposeTypeNamed(const QString &raw);
QString title(PurposeType type);
QString tagline(PurposeType type);

// One proposed team of a reply.
struct Recommendation
{
    int id = 0; // 0, 1 or 2: its place among the accepted teams
    QString name; // trimmed, never empty
    QString label; // trimmed, at most 16 characters
    QString why;
    QString leadRecipeId;
    QStringList memberRecipeIds; // no repeats, never the lead, never empty

    bool operator==(const Recommendation &) const = default;
};

// How much of the purpose and the answer a prompt quotes; longer texts are cut and end in "…".
inline constexpr qsizetype quoteLimit = 2000;
// How many teams a reply is asked for and kept from.
inline constexpr int teamCount = 3;

// The personas that may answer a one-shot prompt: not retired, on a CLI with a print mode,
// and ready or of unknown readiness here. Bench order.
QList<AgentRecipe> leadCandidates(const QList<AgentRecipe> &bench, const CLIReadinessMap &readiness,
                                  const CLIModelMap &liveModels);
// The personas the lead may cast: not retired, and, for a known CLI whose readiness is known,
// ready (or of unknown sign-in) with the model on offer when the tool lists its models.
QList<AgentRecipe> castablePersonas(const QList<AgentRecipe> &bench,
                                    const CLIReadinessMap &readiness,
                                    const CLIModelMap &liveModels);
// One "- id: name, role[ — best at: strength]" line per persona.
QString castList(const QList<AgentRecipe> &cast);

QString systemPrompt(const AgentRecipe &lead);
QString questionPrompt(PurposeType type, const QString &purpose, const QList<AgentRecipe> &cast);
QString recommendationPrompt(PurposeType type, const QString &purpose, const QString &question,
                             const QString &answer, const QList<AgentRecipe> &cast);

// The reply without its code fences ("```lang" and an optional line feed, anywhere).
QString withoutFences(const QString &reply);
// The last paragraph that asks something, else the first; none for a reply with no text.
std::optional<QString> parseQuestion(const QString &reply);
// At most three teams whose lead and members resolve on the bench (by id or name, any case).
QList<Recommendation> parseRecommendations(const QString &reply, const QList<AgentRecipe> &bench);
// A reply value resolved to a persona id: a string, trimmed and lower-cased, looked up by id
// then by name.
std::optional<QString> resolveID(const QJsonValue &value, const QHash<QString, QString> &byId,
                                 const QHash<QString, QString> &byName);
// The text without the matching quotes around it, as often as they wrap it.
QString unquote(const QString &text);

} // namespace TeamRecommend
