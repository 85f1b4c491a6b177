#pragma once

#include "agents/adapters/cli_probes.h"
#include "agents/ports/cli_catalog_source.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

// What is known of one agent CLI on this computer.
enum class CLIReadiness { Missing, SignedOut, Ready, UnknownAuth, CannotRun };

using CLIReadinessMap = QHash<QString, CLIReadiness>;
using CLIVersionMap = QHash<QString, QString>;
using CLIModelMap = QHash<QString, QStringList>;

// The readiness of a tool whose executable was found, from its sign-in state.
CLIReadiness readinessFor(std::optional<CLIAuthProbe::AuthState> state);

// Asks for the setup sheet of one tool.
struct CLISetupFocus
{
    QString kind;
    bool operator==(const CLISetupFocus &) const = default;
};

// The probes the store runs; the real ones go through the login shell.
class CLIReadinessProbes
{
public:
    virtual ~CLIReadinessProbes() = default;
    virtual QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds timeout) = 0;
    virtual QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>>
    signIn(QSet<QString> kinds, TallowinKit::Milliseconds timeout) = 0;
    virtual QCoro::Task<std::optional<QString>> version(QString kind) = 0;
    virtual QCoro::Task<std::optional<QStringList>> models(QString kind,
                                                           std::optional<QStringList> args)
        = 0;
};

// The probes through the login shell. A tool counts as present when the login shell finds its
// command (the PATH the panes run with) or when its own files are on this computer, the kinds of
// `toolFiles` (never what this program wrote itself): one rule for every reader of the store.
class LoginShellCLIProbes final : public CLIReadinessProbes
{
public:
    // Reads files: quick, and read where it is called.
    using ToolFiles = std::function<QSet<QString>()>;

    // Without `toolFiles` only the command counts.
    explicit LoginShellCLIProbes(CLIInvoke &invoke)
        : LoginShellCLIProbes(invoke, [] { return QSet<QString>(); })
    { }
    LoginShellCLIProbes(CLIInvoke &invoke, ToolFiles toolFiles)
        : m_invoke(invoke)
        , m_toolFiles(std::move(toolFiles))
    { }
    QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds timeout) override;
    QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>>
    signIn(QSet<QString> kinds, TallowinKit::Milliseconds timeout) override;
    QCoro::Task<std::optional<QString>> version(QString kind) override;
    QCoro::Task<std::optional<QStringList>> models(QString kind,
                                                   std::optional<QStringList> args) override;

private:
    CLIInvoke &m_invoke;
    ToolFiles m_toolFiles;
};

// The one place that knows whether each agent CLI can run here now. Views read it and ask it
// to probe; they never probe tools themselves. Main thread only; never reports an error.
struct CLIProbeWaiters;

class CLIReadinessStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CLIReadinessMap readiness READ readiness NOTIFY readinessChanged)
    Q_PROPERTY(CLIVersionMap versions READ versions NOTIFY versionsChanged)
    Q_PROPERTY(CLIModelMap models READ models NOTIFY modelsChanged)
    Q_PROPERTY(bool hasProbed READ hasProbed NOTIFY hasProbedChanged)
    Q_PROPERTY(bool probing READ probing NOTIFY probingChanged)
public:
    static constexpr TallowinKit::Milliseconds presenceTimeout = std::chrono::seconds(5);
    static constexpr TallowinKit::Milliseconds signInTimeout = std::chrono::seconds(12);
    static constexpr TallowinKit::Milliseconds activationMinInterval {20000};

    CLIReadinessStore(CLIReadinessProbes &probes, const CLICatalogSource &catalog,
                      const TallowinKit::Clock &clock, QObject *parent = nullptr);
    // Callers still joined to a probe in flight resume as the store goes.
    ~CLIReadinessStore() override;

    CLIReadinessMap readiness() const { return m_readiness; }
    CLIVersionMap versions() const { return m_versions; }
    CLIModelMap models() const { return m_models; }
    bool hasProbed() const { return m_hasProbed; }
    bool probing() const { return m_probing; }
    bool refreshInFlight() const { return m_refreshInFlight; }
    bool versionsInFlight() const { return m_versionsInFlight; }

    // Probes every tool; returns once readiness is published (versions may follow later).
    // Overlapping calls share one probe.
    QCoro::Task<> refresh();
    // Probes one tool again (after an install or a sign-in); touches only its own entries.
    QCoro::Task<> reprobe(QString kind);
    // refresh() unless the last probe is younger than activationMinInterval.
    QCoro::Task<> refreshIfStale();
    // Versions and model lists of every tool that is not missing.
    QCoro::Task<> refreshVersions();

Q_SIGNALS:
    void readinessChanged();
    void versionsChanged();
    void modelsChanged();
    void hasProbedChanged();
    void probingChanged();
    // Internal: a full refresh or a version probe finished.
    void refreshFinished();
    void versionsFinished();

private:
    QCoro::Task<> refreshBody();
    QCoro::Task<> probeVersionsAndModels(QStringList kinds);
    void setProbing(bool probing);
    void markProbed();
    void setVersions(CLIVersionMap versions);

    CLIReadinessProbes &m_probes;
    const CLICatalogSource &m_catalog;
    const TallowinKit::Clock &m_clock;
    CLIReadinessMap m_readiness;
    CLIVersionMap m_versions;
    CLIModelMap m_models;
    bool m_hasProbed = false;
    bool m_probing = false;
    bool m_refreshInFlight = false;
    bool m_versionsInFlight = false;
    std::optional<TallowinKit::Milliseconds> m_lastProbeAt;
    // Callers joining the probe in flight: resumed at its end, or as the store goes, since
    // no event loop may turn again then.
    std::shared_ptr<CLIProbeWaiters> m_refreshWaiters;
    std::shared_ptr<CLIProbeWaiters> m_versionWaiters;
};
