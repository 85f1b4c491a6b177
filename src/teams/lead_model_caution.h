#pragma once

#include <QString>

#include <optional>

// How weak a choice an agent's model is for the lead: 0 fine, 1 more than a step behind the
// newest models, 2 runs on this computer. The model families newest first belong to the team
// library; until it provides them no cloud model is graded behind, and only on-device models
// (in-app ones and Ollama) are cautioned.
class LeadModelCaution
{
public:
    virtual ~LeadModelCaution() = default;

    virtual int grade(const std::optional<QString> &cliKind, const std::optional<QString> &model,
                      bool isEmbedded) const
    {
        Q_UNUSED(model)
        if (isEmbedded || (cliKind && cliKind->toLower() == QLatin1String("ollama")))
            return 2;
        return 0;
    }

    // The warning shown before such an agent becomes the lead; none for grade 0.
    static std::optional<QString> text(const QString &name, const QString &modelLabel, int grade)
    {
        if (grade == 0)
            return std::nullopt;
        if (grade == 1)
            return name + QStringLiteral(" runs ") + modelLabel
                + QStringLiteral(", which is more than a step behind the latest models. The lead "
                                 "plans and delegates for the whole team, and it may not perform "
                                 "as well in that role.");
        return name
            + QStringLiteral(" runs on this computer rather than in the cloud. The lead plans and "
                             "delegates for the whole team, and a local model may not perform "
                             "as well in that role.");
    }
};
