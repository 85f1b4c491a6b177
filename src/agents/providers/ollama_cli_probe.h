#pragma once

#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class CLIInvoke;

// Asks the `ollama` program itself, through the login shell, which installed models can act
// as agents: "ollama list" once, then "ollama show" of every listed model at the same time.
// Each command is bounded by the time-out (and then its whole process group ends). With a
// `host`, each command asks the runtime at that address (OLLAMA_HOST, quoted); without one the
// program's own choice. Never fails: an empty list means no usable model, or no program that ran.
class OllamaCLIProbe
{
public:
    explicit OllamaCLIProbe(CLIInvoke &invoke, std::optional<QString> host = std::nullopt)
        : m_invoke(invoke)
        , m_host(std::move(host))
    { }

    static const QSet<QString> &agentCapabilities(); // {"tools", "thinking"}

    QCoro::Task<QStringList> listModels(TallowinKit::Milliseconds timeout);
    QCoro::Task<QSet<QString>> capabilities(QString model, TallowinKit::Milliseconds timeout);
    // The command's standard output, or none when it did not end with status 0.
    QCoro::Task<std::optional<QString>> runShell(QString commandLine,
                                                 TallowinKit::Milliseconds timeout);

    // "ollama show" with the name in single quotes, each quote inside written '\''.
    static QString showCommand(const QString &model);
    // The command line run for `command`: as it is without a host, else after
    // "OLLAMA_HOST='<host>' " quoted the same way.
    static QString atHost(const QString &command, const std::optional<QString> &host);
    static QStringList parseModelList(const QString &text);
    static QSet<QString> parseCapabilities(const QString &text);
    static QStringList filterAgentCapable(const QStringList &names,
                                          const QHash<QString, QSet<QString>> &capabilities);

private:
    CLIInvoke &m_invoke;
    std::optional<QString> m_host;
};
