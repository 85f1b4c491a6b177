#pragma once

#include "coordination/ports/agent_recipe.h"
#include "teams/personas/model_ladder.h"

#include <QString>

#include <optional>

struct CLICatalog;

// How weak a choice an agent's model is for the lead: 0 fine, 1 more than a step behind the
// newest models of its family, 2 runs on this computer (in-app models and Ollama).
class LeadModelCaution
{
public:
    virtual ~LeadModelCaution() = default;

    virtual int grade(const std::optional<QString> &cliKind, const std::optional<QString> &model,
                      bool isEmbedded) const
    {
        return leadModelCaution(cliKind, model, isEmbedded);
    }

    // The warning shown before such an agent becomes the lead; none for grade 0.
    static std::optional<QString> text(const QString &name, const QString &modelLabel, int grade)
    {
        return leadModelCautionText(name, modelLabel, grade);
    }
};

// The caution of a persona as the team's lead: its effective kind (its own even when empty) and
// the model the catalog resolves its wish to, with no installed version known.
int leadCautionGrade(const AgentRecipe &persona, const CLICatalog &catalog,
                     const LeadModelCaution &caution = LeadModelCaution());
