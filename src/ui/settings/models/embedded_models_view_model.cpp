/*
 * Keeps the rows of the model card and runs downloads, with the cleanup question in front of them.
 * A download marks its row, waits for the manager's container, then settles the row and the error;
 * progress arrives in between through setProgress(). An offer is held together with the download
 * waiting on it until resolveCleanup() or dismissCleanup() clears both. Rows are looked up by
 * repository id each time, because reload() replaces the whole list.
 */
#include "ui/settings/models/embedded_models_view_model.h"

#include "agents/providers/embedded_model_manager.h"

#include <QPointer>

EmbeddedModelsViewModel::EmbeddedModelsViewModel(EmbeddedModelManager &models, QObject *parent)
    : QObject(parent)
    , m_models(models)
{ }

void EmbeddedModelsViewModel::reload()
{
    QList<Row> rows;
    for (const EmbeddedModelInfo &info : EmbeddedModelInfo::catalog())
        rows.append(Row {info, m_models.isDownloaded(info.repoId)});
    m_rows = std::move(rows);
    Q_EMIT rowsChanged();
}

// The pointer goes into m_rows, so it must not be kept across a reload() or a co_await.
EmbeddedModelsViewModel::Row *EmbeddedModelsViewModel::rowOf(const QString &repoId)
{
    for (Row &row : m_rows) {
        if (row.info.repoId == repoId)
            return &row;
    }
    return nullptr;
}

void EmbeddedModelsViewModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void EmbeddedModelsViewModel::download(const QString &repoId)
{
    Row *row = rowOf(repoId);
    if (!row)
        return;
    row->downloading = true;
    row->progress = 0;
    Q_EMIT rowsChanged();
    setError(std::nullopt);
    doDownload(repoId);
}

// The id is taken by value: the coroutine goes on after its caller has returned, when a reference
// could dangle.
QCoro::Task<> EmbeddedModelsViewModel::doDownload(QString repoId)
{
    QPointer<EmbeddedModelsViewModel> self = this;
    // Each report lands in its own turn of the event loop, after those before it.
    Hook<void(double)> progress = [self, repoId](double fraction) {
        QMetaObject::invokeMethod(
            self, [self, repoId, fraction] { self->setProgress(fraction, repoId); },
            Qt::QueuedConnection);
    };
    const ModelResult<EmbeddedModelManager::Container> loaded
        = co_await m_models.container(repoId, std::move(progress));
    // The model may have been destroyed during the wait, and no member may be touched then.
    if (!self)
        co_return;
    // Looked up again, since a reload during the wait may have replaced the row.
    if (Row *row = rowOf(repoId)) {
        row->downloading = false;
        if (loaded.ok())
            row->installed = true;
        Q_EMIT rowsChanged();
    }
    if (!loaded.ok())
        setError(downloadFailed);
}

void EmbeddedModelsViewModel::setProgress(double fraction, const QString &repoId)
{
    Row *row = rowOf(repoId);
    if (!row || row->progress == fraction)
        return;
    row->progress = fraction;
    Q_EMIT rowsChanged();
}

void EmbeddedModelsViewModel::offerCleanup(EmbeddedModelCleanupOffer offer,
                                           std::optional<QString> pendingRepoId)
{
    m_cleanupOffer = std::move(offer);
    m_pendingDownloadRepoId = std::move(pendingRepoId);
    Q_EMIT cleanupOfferChanged();
}

void EmbeddedModelsViewModel::resolveCleanup(bool deleteOthers)
{
    // Both are taken out before any signal, so a slot that reacts already sees the offer gone and
    // a repeated answer finds nothing to do.
    const std::optional<EmbeddedModelCleanupOffer> offer
        = std::exchange(m_cleanupOffer, std::nullopt);
    const std::optional<QString> pending = std::exchange(m_pendingDownloadRepoId, std::nullopt);
    if (offer)
        Q_EMIT cleanupOfferChanged();
    if (deleteOthers && offer) {
        QStringList others;
        for (const EmbeddedModelInfo &info : offer->others)
            others.append(info.repoId);
        m_models.deleteModels(others);
        // Must come before the pending download starts: reload() builds rows with downloading off
        // and would wipe the mark that download() sets.
        reload();
    }
    if (pending)
        download(*pending);
}

void EmbeddedModelsViewModel::dismissCleanup()
{
    // Dropped even when there is no offer, so no later answer can start it.
    m_pendingDownloadRepoId.reset();
    if (!m_cleanupOffer)
        return;
    m_cleanupOffer.reset();
    Q_EMIT cleanupOfferChanged();
}
