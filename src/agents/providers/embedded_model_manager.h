#pragma once

#include "agents/providers/model_loader.h"

#include <QHash>
#include <QObject>

class EmbeddedModelLoad;

// Downloads, loads and deletes the on-device models: one load per repository at a time, later
// callers awaiting the same outcome, and loaded containers kept until deleted. The composition
// root makes one. Main thread.
class EmbeddedModelManager final : public QObject
{
    Q_OBJECT
public:
    using Container = std::shared_ptr<const EmbeddedModelContainer>;

    EmbeddedModelManager(ProviderTime time, QUrl hubURL, HubCache cache);
    ~EmbeddedModelManager() override;

    // The loaded container of the repository, downloading and loading it first when needed.
    // Only the caller that starts a load is told its progress (0 to 1); a load that ends after
    // its repository was deleted fails with cancelled and leaves nothing cached.
    QCoro::Task<ModelResult<Container>> container(QString repoId, Hook<void(double)> progress = {});
    // Forgets the repository (cancelling its load) and removes its files; the file system's error
    // text when they cannot be removed.
    std::optional<QString> deleteModel(const QString &repoId);
    // Deletes each repository in order, ignoring failures.
    void deleteModels(const QStringList &repoIds);

    // What is on disk, not what is in memory.
    bool isDownloaded(const QString &repoId) const { return m_hub.cache().isDownloaded(repoId); }
    const HubCache &cache() const { return m_hub.cache(); }

private:
    using Load = EmbeddedModelLoad;
    QCoro::Task<> runLoad(std::shared_ptr<Load> load, QString repoId, Hook<void(double)> progress);

    HubClient m_hub;
    HubBridge m_downloader;
    ModelLoader m_loader;
    QHash<QString, Container> m_containers;
    QHash<QString, std::shared_ptr<Load>> m_loading;
    bool m_closing = false;
};
