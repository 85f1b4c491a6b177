#pragma once

#include "agents/providers/provider_registry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class EmbeddedModelManager;

// The on-device provider's card: one row per catalogue model (installed, downloading and how
// far), the last download's failure, and the offer to delete the other downloaded models
// before a download. This computer cannot run the in-app model, so the card shows its
// unavailable form; the rows stay as the model cache has them. Main thread; the model manager
// does the file and network work.
class EmbeddedModelsViewModel final : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        EmbeddedModelInfo info;
        bool installed = false;
        bool downloading = false;
        double progress = 0; // 0 to 1, as the manager reports it

        bool operator==(const Row &) const = default;
    };

    // The card's fixed texts.
    static inline const QString subtitle
        = QStringLiteral("Runs a model in-app as a coordinator \u2014 no cloud, no Ollama.");
    static inline const QString unavailableNote = QStringLiteral("Not available on Linux");
    static inline const QString downloadFailed = QStringLiteral("Download failed.");

    explicit EmbeddedModelsViewModel(EmbeddedModelManager &models, QObject *parent = nullptr);

    const QList<Row> &rows() const { return m_rows; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<EmbeddedModelCleanupOffer> &cleanupOffer() const { return m_cleanupOffer; }

    // One row per catalogue model in order, installed as the cache says, none downloading.
    void reload();
    // Starts downloading a catalogue model; nothing for a repository without a row. A second
    // start of a running download joins the load already in flight.
    void download(const QString &repoId);
    // One progress report; dropped for a repository without a row.
    void setProgress(double fraction, const QString &repoId);
    // Asks whether to delete the other downloaded models before `pendingRepoId` downloads.
    void offerCleanup(EmbeddedModelCleanupOffer offer, std::optional<QString> pendingRepoId);
    // The offer's answer: deleting the others (then reloading) or keeping them; either way the
    // pending download starts.
    void resolveCleanup(bool deleteOthers);
    // The offer dismissed without an answer: nothing starts.
    void dismissCleanup();

Q_SIGNALS:
    void rowsChanged();
    void errorChanged();
    void cleanupOfferChanged();

private:
    QCoro::Task<> doDownload(QString repoId);
    Row *rowOf(const QString &repoId);
    void setError(std::optional<QString> error);

    EmbeddedModelManager &m_models;
    QList<Row> m_rows;
    std::optional<QString> m_error;
    std::optional<EmbeddedModelCleanupOffer> m_cleanupOffer;
    std::optional<QString> m_pendingDownloadRepoId;
};
