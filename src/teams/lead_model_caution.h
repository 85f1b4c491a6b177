#pragma once

#include "teams/personas/model_ladder.h"

#include <QString>

#include <optional>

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
