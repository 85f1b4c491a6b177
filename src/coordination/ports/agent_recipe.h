#pragma once

#include "agents/adapters/coding_tools.h"
#include "agents/admin/agent_ids.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How hard a persona's model is asked to think, lowest first.
enum class ReasoningTier { Low, Medium, High, XHigh, Max };

// The tier a word names ("low" .. "max", exactly); none for any other text.
inline std::optional<ReasoningTier> reasoningTier(const QString &word)
{
    static const QStringList words {QStringLiteral("low"), QStringLiteral("medium"),
                                    QStringLiteral("high"), QStringLiteral("xhigh"),
                                    QStringLiteral("max")};
    const qsizetype at = words.indexOf(word);
    return at < 0 ? std::nullopt : std::optional(static_cast<ReasoningTier>(at));
}

inline QString reasoningTierWord(ReasoningTier tier)
{
    static const QStringList words {QStringLiteral("low"), QStringLiteral("medium"),
                                    QStringLiteral("high"), QStringLiteral("xhigh"),
                                    QStringLiteral("max")};
    return words.at(static_cast<int>(tier));
}

// The model a persona asks for: the concrete model it prefers, the one it falls back to when
// the installed CLI is too old for every listed version of its family, and the family the
// catalog lists versions under. `version` "latest" (or none) lets the catalog choose; any other
// text pins that model.
struct ModelSpec
{
    QString prefers;
    QString degradesTo;
    ReasoningTier requiredTier = ReasoningTier::Low; // the JSON key "requires"
    std::optional<QString> family;
    std::optional<QString> version;

    bool operator==(const ModelSpec &) const = default;
};

// Five ratings from 0 to 100.
struct RecipeStats
{
    int cre = 0; // creativity
    int rig = 0; // rigor
    int spd = 0; // speed
    int dep = 0; // depth
    int team = 0; // teamwork

    bool operator==(const RecipeStats &) const = default;
};

// A persona of the library: who an agent is and what model and effort it wants. Plain value;
// links to other records are ids.
struct AgentRecipe
{
    enum class Origin { Bundled, User };

    QString id;
    QString name;
    QString role;
    QString tagline;
    int avatar = 0;
    QString colorHex;
    ModelSpec model;
    QString reasoningEffort; // free text handed to the CLI; empty for the managed coordinator
    QString persona; // the standing instruction text
    RecipeStats stats;
    QString strength;
    QString weakness;
    Origin origin = Origin::User;
    std::optional<QString> kind; // none: follows from the model
    std::optional<bool> retired; // none and false are both "not retired", but differ
    std::optional<QStringList> needs;
    std::optional<QString> ownerTeamId;
    std::optional<QString> sourceTemplateId;

    bool operator==(const AgentRecipe &) const = default;

    bool isRetired() const { return retired.value_or(false); }
    // The CLI kind that runs the persona: its own, else the one its preferred model belongs to.
    QString effectiveKind() const;
    // The blank custom persona new ones start from, with an id none of `existing` has.
    static AgentRecipe newPersona(const QList<AgentRecipe> &existing);
};

// Which agent CLI a model id belongs to, by the coding tools' table's model prefixes ("gemini"
// is Antigravity's, "gpt" Codex's, ...); the default tool for anything else.
inline QString cliKindForModel(const QString &modelId)
{
    return CodingTools::kindForModel(modelId);
}

inline QString AgentRecipe::effectiveKind() const
{
    return kind ? *kind : cliKindForModel(model.prefers);
}

inline AgentRecipe AgentRecipe::newPersona(const QList<AgentRecipe> &existing)
{
    QSet<QString> taken;
    for (const AgentRecipe &persona : existing)
        taken.insert(persona.id);
    AgentRecipe recipe;
    recipe.id = uniqueSlug(QStringLiteral("persona"), taken);
    recipe.role = QStringLiteral("Specialist");
    recipe.avatar = int(existing.size() % 8) + 1;
    recipe.colorHex = QStringLiteral("#3B82F6");
    recipe.model = {QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-sonnet-5"),
                    ReasoningTier::High, QStringLiteral("opus"), QStringLiteral("latest")};
    recipe.reasoningEffort = QStringLiteral("high");
    recipe.stats = {50, 85, 60, 85, 60};
    recipe.origin = Origin::User;
    recipe.kind = CodingTools::defaultKind();
    return recipe;
}
