#pragma once

#include "agents/adapters/cli_agent_adapter.h"

// A local model loads slowly: it is called ready later and gets a grace before the first
// dispatch.
inline constexpr AgentReadinessPolicy ollamaReadiness {
    std::chrono::seconds(22), std::chrono::seconds(3), std::chrono::seconds(21)};

// "llama3.2": the model a local agent runs when none is named.
QString ollamaDefaultModel();

// The model name with only letters, digits and "._:/-" kept (possibly empty).
QString sanitizedOllamaModel(const QString &model);

// The user's extra words as they reach "ollama run": single quotes removed, then split.
QStringList ollamaExtraWords(const QString &extraFlags);

// The "sh -c" line that starts the Ollama server when needed, learns the options of the
// installed Ollama and runs the model.
QString ollamaLaunchScript(const QString &model, const QString &extraFlags);

// The launch script, then the system text with the channel instructions and the objective,
// typed once the model is up.
AdapterResult<AgentLaunchPlan> ollamaLaunchPlan(const AgentLaunchRequest &request);
