#pragma once

#include "agents/providers/provider_registry.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What the local coordinator setup needs of the on-device models: load one (downloading it
// first when missing) and say which others are on disk. The base knows no model and loads
// none; the composition root installs one over the embedded model manager.
class LocalModels
{
public:
    virtual ~LocalModels() = default;

    // Loads the repository, reporting fractions 0...1 from any thread; the failure's text, or
    // none once the model is loaded (the manager keeps it cached).
    virtual QCoro::Task<std::optional<QString>> load(QString repoId, Hook<void(double)> progress)
    {
        Q_UNUSED(repoId)
        Q_UNUSED(progress)
        co_return QStringLiteral("No on-device model manager.");
    }
    // The catalogue rows, in order, other than `repoId` that are downloaded.
    virtual QList<EmbeddedModelInfo> otherDownloadedModels(const QString &repoId) const
    {
        Q_UNUSED(repoId)
        return {};
    }
    // Removes the downloads of the repositories, ignoring failures.
    virtual void deleteModels(const QStringList &repoIds) { Q_UNUSED(repoIds) }
};

class EmbeddedModelManager;

// The on-device models of the embedded model manager.
class ManagedLocalModels final : public LocalModels
{
public:
    explicit ManagedLocalModels(EmbeddedModelManager &manager)
        : m_manager(manager)
    { }
    QCoro::Task<std::optional<QString>> load(QString repoId, Hook<void(double)> progress) override;
    QList<EmbeddedModelInfo> otherDownloadedModels(const QString &repoId) const override;
    void deleteModels(const QStringList &repoIds) override;

private:
    EmbeddedModelManager &m_manager;
};
