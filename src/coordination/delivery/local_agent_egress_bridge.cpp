/*
 * Carries a local agent's replies out to the workspace and file contents back into its terminal
 * pane. handleReply drops repeats, records the text and starts publish, which uploads the files
 * and posts one message event. handleFileRequest looks up an attachment and starts
 * answerFileRequest, which types either the file's text or a short notice that there is none. Both
 * entry points turn the agent id into its canonical form, so the maps and callbacks behind them
 * see one spelling. The two coroutines are not awaited, and each returns quietly if the bridge was
 * destroyed while it was suspended.
 */
#include "local_agent_egress_bridge.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/text_rules.h"

#include <QPointer>

#include <cstdio>

namespace {

// What is typed into a pane is outside text: control characters and line breaks become
// spaces, so nothing in a file can press a key in the agent's terminal.
QString paneLine(const QString &text)
{
    return singleLine(text).trimmed();
}

} // namespace

LocalAgentEgressCollaborators LocalAgentEgressCollaborators::none()
{
    // Each slot gets a callable because the bridge calls them without testing them. With this set,
    // uploads yield no attachment and a file request can end only in the miss notice or in
    // silence.
    return {[](const QString &) { return std::optional<QString>(); },
            [](const QString &) { return std::optional<QString>(); },
            [](const QString &) { return std::optional<ArtifactRef>(); },
            [](QString, QString, QString, QByteArray) -> QCoro::Task<std::optional<ArtifactRef>> {
                co_return std::nullopt;
            },
            [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](const QString &, const QString &) {}};
}

// The subscriptions, registry, telemetry and clock are kept as references and must outlive the
// bridge.
LocalAgentEgressBridge::LocalAgentEgressBridge(QString workspaceId, QString subscriber,
                                               SubscriptionServicing &subscriptions,
                                               TerminalRegistry &registry,
                                               DispatchTelemetrySink &telemetry,
                                               const TallowinKit::Clock &clock,
                                               Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_subscriber(std::move(subscriber))
    , m_subscriptions(subscriptions)
    , m_registry(registry)
    , m_telemetry(telemetry)
    , m_clock(clock)
    , m_collaborators(std::move(collaborators))
{ }

// Decides only whether a miss is worth answering; a file that is found is typed whatever its name.
// "notes.txt" passes, while "notes", "notes.", ".env" and "my notes.txt" do not.
bool LocalAgentEgressBridge::isPlausibleFileName(const QString &name)
{
    if (name.contains(u'"') || name.contains(u'<') || name.contains(u'>') || name.contains(u' '))
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1;
}

void LocalAgentEgressBridge::handleReply(const QString &agentId, const OllamaEnvelope &envelope)
{
    const QString agent = canonicalAgentID(agentId);
    if (agent.isEmpty())
        return;
    QStringList names;
    for (const OllamaSharedFile &file : envelope.files)
        names << file.name;
    // The key holds the file names but not their contents, the topic or the parent, so a reply
    // that differs only in those counts as a repeat within the window.
    const QString key = agent + u'|' + envelope.text + u'|' + names.join(u',');
    const QDateTime now = m_clock.now();
    const qint64 window = std::chrono::milliseconds(egressWindow).count();
    // Expired keys go before the lookup, so the same reply is published again once the window has
    // passed. A repeat does not renew the stamp: the window runs from the first one.
    m_recentEgress.removeIf(
        [&](const auto &entry) { return entry.value().msecsTo(now) >= window; });
    if (m_recentEgress.contains(key))
        return;
    m_recentEgress.insert(key, now);
    // The memory is bounded by emptying it whole, after which the tracking of repeats starts
    // afresh.
    if (m_recentEgress.size() > maxEgressMemory)
        m_recentEgress.clear();
    // Recorded before publishing starts, so the response is kept even if the post later fails.
    m_collaborators.recordResponse(agent, envelope.text);
    publish(agent, envelope);
}

// Takes its arguments by value because handleReply returns while this is still suspended, and the
// frame must own what it reads afterwards.
QCoro::Task<> LocalAgentEgressBridge::publish(QString agentId, OllamaEnvelope envelope)
{
    QPointer<LocalAgentEgressBridge> self(this);
    QList<ArtifactRef> attachments;
    if (!envelope.files.isEmpty()) {
        // A local copy, because a lambda coroutine reads its captures from the callable itself,
        // which has to stay alive if the bridge goes away during the upload.
        const auto upload = m_collaborators.uploadArtifact;
        for (const OllamaSharedFile &file : std::as_const(envelope.files)) {
            // Awaited one at a time, so the attachments keep the order of the envelope's files.
            const std::optional<ArtifactRef> stored
                = co_await upload(m_workspaceId, file.name, file.mime, file.content.toUtf8());
            if (!self)
                co_return;
            // A file that could not be stored is left out and the message still goes out without
            // it.
            if (stored)
                attachments << *stored;
        }
    }
    // The agent's last scope wins; the parent's thread is asked only when there is none. With
    // neither, the event is posted without a subject.
    std::optional<QString> scope = m_collaborators.lastScope(agentId);
    if (!scope && envelope.parentId)
        scope = m_collaborators.threadScope(*envelope.parentId);

    SubscriptionServicing::EventPost post;
    post.senderAgentId = agentId;
    post.hostSessionId = m_subscriber;
    post.topic = envelope.topic.value_or(QString());
    post.type = QStringLiteral("agent.message");
    post.text = envelope.text;
    post.parentEventId = envelope.parentId;
    post.subjectObjectId = scope;
    post.mentions = envelope.mentions;
    post.attachments = attachments;
    const APIResult<std::optional<QString>> published
        = co_await m_subscriptions.publishEvent(m_workspaceId, post);
    if (!self)
        co_return;
    if (published) {
        // Reported whole: its log line, and the parent marked received for the agent.
        if (envelope.parentId)
            m_telemetry.report(*envelope.parentId, DispatchPhase::Responded,
                               DispatchTransport::Ollama, agentId, scope,
                               QStringLiteral("sentinel egress"), 0);
        co_return;
    }
    const QString failure
        = QStringLiteral("egress publish threw: ") + published.error().errorDescription();
    // Flattened to a single line for standard output; the telemetry below receives the text
    // unchanged.
    std::fprintf(stdout, "%s\n", qPrintable(paneLine(failure)));
    std::fflush(stdout);
    // Unlike the success report, this is made without a parent too, with the agent id standing in
    // as the key.
    m_telemetry.transition(envelope.parentId.value_or(agentId), DispatchPhase::Failed,
                           DispatchTransport::Ollama, agentId, scope, failure, 0, m_clock.now());
}

void LocalAgentEgressBridge::handleFileRequest(const QString &agentId, const QString &name)
{
    const QString agent = canonicalAgentID(agentId);
    const QString requested = name.trimmed();
    if (agent.isEmpty() || requested.isEmpty())
        return;
    std::optional<ArtifactRef> attachment = m_collaborators.recentAttachment(requested);
    answerFileRequest(agent, requested, std::move(attachment));
}

QCoro::Task<> LocalAgentEgressBridge::answerFileRequest(QString agentId, QString name,
                                                        std::optional<ArtifactRef> attachment)
{
    QPointer<LocalAgentEgressBridge> self(this);
    // An attachment whose text is missing or blank does not end the request; it falls through to
    // the miss notice below.
    if (attachment) {
        const auto fetch = m_collaborators.fetchArtifactText;
        const std::optional<QString> text = co_await fetch(m_workspaceId, attachment->objectId);
        if (!self)
            co_return;
        if (text && !text->trimmed().isEmpty()) {
            QString body = *text;
            // Measured in graphemes, so the cut does not split a character made of several code
            // points. The marker comes on top of the limit.
            if (TallowinKit::TextRules::graphemeCount(body) > maxFileCharacters)
                body = TallowinKit::TextRules::graphemePrefix(body, maxFileCharacters)
                    + QStringLiteral("… [truncated]");
            typeIntoPane(agentId,
                         QStringLiteral("(Contents of \"") + paneLine(attachment->filename)
                             + QStringLiteral("\" — ") + paneLine(body) + u')');
            co_return;
        }
    }
    // The name is tested first because shouldAnswerMiss records what it accepts; an implausible
    // name must not use up one of the agent's answers.
    if (isPlausibleFileName(name) && shouldAnswerMiss(agentId, name))
        typeIntoPane(agentId,
                     QStringLiteral("(No readable file named \"") + paneLine(name)
                         + QStringLiteral("\" is available in this conversation.)"));
}

// Not a pure query: a true result is stored as an answer given, so call it only when the notice
// will be typed. Within the window an agent gets one notice per name and at most maxMissAnswers in
// all.
bool LocalAgentEgressBridge::shouldAnswerMiss(const QString &agentId, const QString &name)
{
    const QDateTime now = m_clock.now();
    const qint64 window = std::chrono::milliseconds(missWindow).count();
    QList<std::pair<QString, QDateTime>> kept;
    for (const auto &miss : m_recentFileMisses.value(agentId)) {
        if (miss.second.msecsTo(now) < window)
            kept << miss;
    }
    // Case is ignored, so "Notes.txt" soon after "notes.txt" stays unanswered.
    const bool asked = std::any_of(kept.cbegin(), kept.cend(), [&](const auto &miss) {
        return miss.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (asked || kept.size() >= maxMissAnswers) {
        // Saves the pruned list without the refused name, so asking again does not extend the
        // silence.
        m_recentFileMisses.insert(agentId, kept);
        return false;
    }
    kept.append({name, now});
    m_recentFileMisses.insert(agentId, kept);
    return true;
}

void LocalAgentEgressBridge::typeIntoPane(const QString &agentId, const QString &text)
{
    // Looked up on each call and not kept, since the callers have often been suspended and the
    // pane may be gone by now. The text is then dropped.
    TerminalRuntime *runtime = m_registry.runtime(agentId);
    if (!runtime)
        return;
    runtime->appendDispatch({std::nullopt,
                             text,
                             std::nullopt,
                             {},
                             m_clock.monotonicNow(),
                             PaneTyper::FileReply,
                             std::nullopt});
    // Comes after the append, so this tick already finds the new entry in place.
    runtime->tick();
    runtime->scheduleIdleRepump();
}
