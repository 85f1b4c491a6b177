#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a "Console" window is opened for: a free terminal, or an agent's own console.
struct TerminalLaunchRequest
{
    QString id;
    std::optional<QString> cwd;
    std::optional<QString> agentID;
    std::optional<QString> kind;
    QString model;
    QString reasoningEffort;
    std::optional<QString> identity;
    bool startHidden = false;

    bool operator==(const TerminalLaunchRequest &) const = default;

    // A request for a free terminal with a new id and nothing else set.
    static TerminalLaunchRequest fresh();
    // Whether the request names an agent (its console is that agent's own window).
    bool namesAgent() const { return agentID && !agentID->isEmpty(); }

    QJsonObject toJson() const;
    static std::optional<TerminalLaunchRequest> fromJson(const QJsonObject &object);
};
