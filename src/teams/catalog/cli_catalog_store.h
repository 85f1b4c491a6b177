#pragma once

#include "agents/adapters/cli_invoke.h"
#include "tallowin_kit/clock.h"
#include "teams/catalog/cli_catalog.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// The CLI catalog of the run: the built-in one until the server's replaces it, the versions of
// the installed tools, and the model lists the tools report themselves. Main thread; nothing is
// kept between runs.
class CLICatalogStore final
    : public QObject
    , public CLICatalogSource
{
    Q_OBJECT

public:
    // Runs one login-shell command line with a timeout.
    using Capture = std::function<QCoro::Task<CLIInvoke::CaptureResult>(
        QString commandLine, TallowinKit::Milliseconds timeout)>;

    static constexpr TallowinKit::Milliseconds minRefreshInterval = std::chrono::seconds(1800);
    static constexpr TallowinKit::Milliseconds requestTimeout = std::chrono::seconds(10);

    // `apiBase`: the cloud's base URL; "api/cli-catalog" is appended to its path.
    CLICatalogStore(QUrl apiBase, QNetworkAccessManager &network, Capture capture,
                    const TallowinKit::Clock &clock, QObject *parent = nullptr);

    const CLICatalog &catalog() const { return m_catalog; }
    void setCatalog(CLICatalog catalog);
    const QHash<QString, QList<CLICatalogOption>> &liveModelsByKind() const { return m_liveModels; }
    QHash<QString, CLICatalogKind> kinds() const override { return m_catalog.kinds; }

    // Starts a fetch unless one runs or the last success is under 30 minutes old.
    void refreshIfStale();
    std::optional<QString> installedVersion(const QString &kind) const;
    // Asks the kind's tool for its models, once per kind for the run.
    void loadLiveModels(const QString &kind);
    // The live list in the tool's order with the catalog's labels, else the catalog's models.
    QList<CLICatalogOption> models(const QString &kind) const;
    bool isFetching() const { return m_inFlight; }

    // The catalog request for the installed versions, in probe order; none when not formed.
    static std::optional<QUrl> catalogUrl(const QUrl &apiBase,
                                          const QList<std::pair<QString, QString>> &versions);

Q_SIGNALS:
    void catalogChanged();
    void liveModelsChanged();
    void fetchFinished();

private:
    QCoro::Task<> doFetch();
    QCoro::Task<> doLoadLiveModels(QString kind, QString commandLine);

    const QUrl m_apiBase;
    QNetworkAccessManager &m_network;
    const Capture m_capture;
    const TallowinKit::Clock &m_clock;
    CLICatalog m_catalog = CLICatalog::builtIn();
    QHash<QString, QString> m_installedVersions;
    std::optional<TallowinKit::Milliseconds> m_lastRefresh; // monotonic
    bool m_inFlight = false;
    QHash<QString, QList<CLICatalogOption>> m_liveModels;
    QSet<QString> m_liveModelsInFlight;
};
