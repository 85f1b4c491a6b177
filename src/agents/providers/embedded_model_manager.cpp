#include "agents/providers/embedded_model_manager.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

// One load in flight: its cancellation and, once it has ended, its outcome.
class EmbeddedModelLoad final : public QObject
{
    Q_OBJECT
public:
    using Container = EmbeddedModelManager::Container;
    const TallowinKit::CancellationToken cancel = TallowinKit::Cancellation::create();
    std::optional<ModelResult<Container>> outcome;

    void finish(ModelResult<Container> result)
    {
        outcome.emplace(std::move(result));
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

EmbeddedModelManager::EmbeddedModelManager(ProviderTime time, QUrl hubURL, HubCache cache)
    : m_hub(time, std::move(hubURL), std::move(cache))
    , m_downloader(m_hub)
    , m_loader(m_downloader)
{ }

EmbeddedModelManager::~EmbeddedModelManager()
{
    // The loads end as cancelled before the hub client goes: their requests end now, while the
    // loader and the downloader they return through are still here.
    m_closing = true;
    const QHash<QString, std::shared_ptr<Load>> loading = std::exchange(m_loading, {});
    for (const std::shared_ptr<Load> &load : loading)
        load->cancel->cancel();
    m_hub.endRequests();
    // Their waiters resume now, not from an event loop that may never run again.
    for (const std::shared_ptr<Load> &load : loading)
        QCoreApplication::sendPostedEvents(load.get(), QEvent::MetaCall);
}

QCoro::Task<ModelResult<EmbeddedModelManager::Container>>
EmbeddedModelManager::container(QString repoId, Hook<void(double)> progress)
{
    if (const Container loaded = m_containers.value(repoId))
        co_return loaded;
    std::shared_ptr<Load> load = m_loading.value(repoId);
    if (!load) {
        load = std::make_shared<Load>();
        m_loading.insert(repoId, load);
        runLoad(load, repoId, std::move(progress));
    }
    if (!load->outcome)
        co_await qCoro(load.get(), &Load::finished);
    // A copy: every waiter reads the same outcome, and co_return moves from what it is given.
    ModelResult<Container> outcome = *load->outcome;
    co_return outcome;
}

QCoro::Task<> EmbeddedModelManager::runLoad(std::shared_ptr<Load> load, QString repoId,
                                            Hook<void(double)> progress)
{
    const QPointer<EmbeddedModelManager> self(this);
    ModelResult<Container> loaded
        = co_await m_loader.load(repoId, std::move(progress), load->cancel);
    // Only the load still registered for its repository may cache: one that was deleted
    // meanwhile ends as cancelled, whatever it produced.
    if (!self || m_closing || m_loading.value(repoId) != load) {
        load->finish(EmbeddedModelError::cancelledError());
        co_return;
    }
    m_loading.remove(repoId);
    if (loaded.ok())
        m_containers.insert(repoId, loaded.value());
    load->finish(std::move(loaded));
}

std::optional<QString> EmbeddedModelManager::deleteModel(const QString &repoId)
{
    const std::shared_ptr<Load> load = m_loading.take(repoId);
    m_containers.remove(repoId);
    if (load)
        load->cancel->cancel();
    return m_hub.cache().remove(repoId);
}

void EmbeddedModelManager::deleteModels(const QStringList &repoIds)
{
    for (const QString &repoId : repoIds)
        deleteModel(repoId);
}

#include "embedded_model_manager.moc"
