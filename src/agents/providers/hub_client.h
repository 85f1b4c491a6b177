#pragma once

#include "agents/providers/hub_cache.h"
#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_http.h"
#include "foundation/hook.h"

#include <QStringList>
#include <QUrl>

#include <memory>

class ApplicationInfo;
class QNetworkAccessManager;

// Why an on-device model could not be downloaded or loaded.
struct EmbeddedModelError
{
    enum class Kind {
        InvalidRepository, // the id does not parse; `detail` is the id
        UnsafeFileName, // the listing named a file outside the snapshot; `detail` is the name
        Network, // no answer, or a time-out; `detail` says which
        Hub, // the hub answered a failure status or an undecodable listing
        FileSystem, // a file could not be written or read
        InvalidConfiguration, // "config.json" is not a JSON object
        MissingFile, // a file the model needs is not in the snapshot
        MissingChatTemplate, // the tokenizer has no chat template
        Cancelled,
    };
    Kind kind = Kind::Cancelled;
    QString detail;

    static EmbeddedModelError cancelledError() { return {Kind::Cancelled, {}}; }
    // The sentence a log line or a caller's detail shows.
    QString message() const;
    bool operator==(const EmbeddedModelError &) const = default;
};

template<typename T> using ModelResult = InferenceResult<T, EmbeddedModelError>;

// The public model hub's anonymous interface: a repository's file list at a revision, then each
// file, into the hub-style cache. Files already there are reused; each new file is written
// through a temporary file beside it, so a cut download leaves nothing. A redirect is followed
// only to an address as safe (the hub sends large files to its content servers); no credential
// is ever sent. Main thread.
class HubClient
{
public:
    // The hub's anonymous root, unless the application info's model hub key names another.
    static inline const QString defaultHubURL = QStringLiteral("https://huggingface.co");
    static QUrl hubURL(const ApplicationInfo &info);
    // The longest wait for data from the hub, as the platform's default request time-out.
    static constexpr std::chrono::seconds idleTimeout {60};

    HubClient(ProviderTime time, QUrl hubURL, HubCache cache);
    ~HubClient();
    HubClient(const HubClient &) = delete;
    HubClient &operator=(const HubClient &) = delete;

    const HubCache &cache() const { return m_cache; }
    // Ends every request still waiting, as cancelled: an owner calls it first in its destructor,
    // while the callers awaiting the client are still whole.
    void endRequests();

    // Downloads the repository's files at `revision` whose names match one of `patterns` ("*"
    // matches any run of characters, "/" included), reporting the fraction of bytes done from 0
    // to 1. Answers the snapshot folder. A listed name that is not safe fails the download
    // before anything is written.
    QCoro::Task<ModelResult<QString>> snapshot(HubRepositoryId repository, QString revision,
                                               QStringList patterns, Hook<void(double)> progress,
                                               InferenceProvider::Cancel cancel);

    static bool matchesPattern(const QString &name, const QString &pattern);

private:
    struct Listed
    {
        QString name;
        std::optional<qint64> size;
    };
    QCoro::Task<ModelResult<QList<Listed>>> list(HubRepositoryId repository, QString revision,
                                                 InferenceProvider::Cancel cancel);
    // Streams one file to `target`; `received` is told each chunk's size.
    QCoro::Task<std::optional<EmbeddedModelError>>
    fetch(QUrl url, QString target, Hook<void(qint64)> received, InferenceProvider::Cancel cancel);

    ProviderTime m_time;
    QUrl m_hubURL;
    HubCache m_cache;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
