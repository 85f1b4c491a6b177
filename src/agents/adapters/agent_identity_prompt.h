#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The user's decision profile compiled into its instruction block; told whether a persona text
// was appended. Gives nothing when the profile has nothing to say.
using DecisionProfileInstructions = std::function<std::optional<QString>(bool personaAppended)>;
// Until the decision profile is given: it has nothing to say.
inline std::optional<QString> noDecisionProfile(bool)
{
    return std::nullopt;
}

// Who a CLI agent is, when it answers, how it speaks and how it records its work. None for a
// blank name.
std::optional<QString> agentIdentityPrompt(const QString &name, const QStringList &roles,
                                           const std::optional<QString> &persona,
                                           const DecisionProfileInstructions &profile
                                           = noDecisionProfile);

// The last fixed block of the identity text (the local page intake); local models get the
// identity without it.
QString localIntakeParagraph();

// How a local model talks to the workspace through sentinel-marked blocks.
QString ollamaChannelInstructions();
