#pragma once

#include "agents/providers/hub_client.h"

#include <QJsonObject>

// What a loaded on-device model is here: its repository, its snapshot folder and its parsed
// configuration. No weights are mapped; no code path generates text with it.
struct EmbeddedModelContainer
{
    QString repoId;
    QString snapshotFolder;
    QJsonObject configuration;
};

// The hub client as the model loader's downloader: the requested repository at the requested
// revision ("main" when none is given), limited to the requested file patterns, with progress.
// Answers the snapshot folder. Main thread.
class HubBridge
{
public:
    explicit HubBridge(HubClient &hub);

    // An id that does not parse fails with invalidRepository, carrying the id, before any
    // request.
    QCoro::Task<ModelResult<QString>> download(QString repoId, std::optional<QString> revision,
                                               QStringList patterns, Hook<void(double)> progress,
                                               InferenceProvider::Cancel cancel);

private:
    HubClient &m_hub;
};

// Loads a catalogue model for a repository at revision "main": downloads what the model needs
// (the weights and the JSON configuration and tokenizer files) and checks the snapshot.
// Main thread.
class ModelLoader
{
public:
    static inline const QStringList downloadPatterns {QStringLiteral("*.safetensors"),
                                                      QStringLiteral("*.json")};
    static inline const QString revision = QStringLiteral("main");

    explicit ModelLoader(HubBridge &downloader);

    QCoro::Task<ModelResult<std::shared_ptr<const EmbeddedModelContainer>>>
    load(QString repoId, Hook<void(double)> progress, InferenceProvider::Cancel cancel);

    // The snapshot as a container: "config.json" is a JSON object, and the tokenizer's
    // configuration has a chat template (the tokenizer's own check: without one it fails with
    // missingChatTemplate).
    static ModelResult<EmbeddedModelContainer> check(const QString &repoId,
                                                     const QString &snapshotFolder);

private:
    HubBridge &m_downloader;
};
