#pragma once

#include "agents/terminal/ollama_egress_parsing.h"
#include "api/artifact_ref.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DispatchTelemetrySink;
class SubscriptionServicing;
class TerminalRegistry;

namespace TallowinKit {
class Clock;
}

// What the egress bridge reads and records beyond itself, all given when it is made; `none()`
// finds nothing at each step and stores nothing.
struct LocalAgentEgressCollaborators
{
    // The scope the agent was last dispatched in (canonical id).
    Required<std::optional<QString>(const QString &agentId)> lastScope;
    // The discussion recorded for a thread root.
    Required<std::optional<QString>(const QString &threadRoot)> threadScope;
    // The first recent attachment with that file name, letter case ignored.
    Required<std::optional<ArtifactRef>(const QString &name)> recentAttachment;
    Required<QCoro::Task<std::optional<ArtifactRef>>(QString workspaceId, QString filename,
                                                     QString mime, QByteArray bytes)>
        uploadArtifact;
    Required<QCoro::Task<std::optional<QString>>(QString workspaceId, QString objectId)>
        fetchArtifactText;
    // A response event for the debug mirror, while it runs.
    Required<void(const QString &agentId, const QString &text)> recordResponse;

    static LocalAgentEgressCollaborators none();
};

// The workspace side of the local-model sentinel protocol: a pane's reply block is published as
// the agent's message (its files uploaded first, a repeat within 15 s suppressed), and its file
// request is answered in the pane with the file's text on one line, or once per name and 300 s
// with a note that no such file is here. One per workspace; main thread.
class LocalAgentEgressBridge final : public QObject
{
    Q_OBJECT
public:
    // A file stored as an artifact (workspace, file name, content type, bytes); none on failure.
    using UploadArtifact = std::function<QCoro::Task<std::optional<ArtifactRef>>(
        QString workspaceId, QString filename, QString mime, QByteArray bytes)>;

    using Collaborators = LocalAgentEgressCollaborators;

    static constexpr std::chrono::seconds egressWindow {15};
    static constexpr qsizetype maxEgressMemory = 200;
    static constexpr std::chrono::seconds missWindow {300};
    static constexpr int maxMissAnswers = 5;
    static constexpr qsizetype maxFileCharacters = 5000;

    LocalAgentEgressBridge(QString workspaceId, QString subscriber,
                           SubscriptionServicing &subscriptions, TerminalRegistry &registry,
                           DispatchTelemetrySink &telemetry, const TallowinKit::Clock &clock,
                           Collaborators collaborators, QObject *parent = nullptr);

    // Both return at once; the work runs in a task.
    void handleReply(const QString &agentId, const OllamaEnvelope &envelope);
    void handleFileRequest(const QString &agentId, const QString &name);

    // Records the miss when it answers true: at most one answer per name and five in all per
    // agent in any 300 s.
    bool shouldAnswerMiss(const QString &agentId, const QString &name);
    // No double quote, angle bracket or space, and a last dot that is neither first nor last.
    static bool isPlausibleFileName(const QString &name);

    const QString &workspaceId() const { return m_workspaceId; }

private:
    QCoro::Task<> publish(QString agentId, OllamaEnvelope envelope);
    QCoro::Task<> answerFileRequest(QString agentId, QString name,
                                    std::optional<ArtifactRef> attachment);
    void typeIntoPane(const QString &agentId, const QString &text);

    const QString m_workspaceId;
    const QString m_subscriber;
    SubscriptionServicing &m_subscriptions;
    TerminalRegistry &m_registry;
    DispatchTelemetrySink &m_telemetry;
    const TallowinKit::Clock &m_clock;
    const Collaborators m_collaborators;
    QHash<QString, QList<std::pair<QString, QDateTime>>> m_recentFileMisses;
    QHash<QString, QDateTime> m_recentEgress;
};
