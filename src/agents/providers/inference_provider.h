#pragma once

#include "agents/providers/inference_chat_message.h"
#include "foundation/settings/app_preferences.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// One chat completion asked of a provider.
struct InferenceChatRequest
{
    QString model;
    QList<InferenceChatMessage> messages;
    // A JSON schema the reply must follow; none for free text.
    std::optional<QJsonObject> format;
    // None: the back-end's default, and nothing is sent.
    std::optional<double> temperature;
    // The longest wait for data from the back-end.
    std::chrono::milliseconds timeout {0};
};

struct InferenceChatReply
{
    QString text;
    QString model; // the model that was asked
    bool operator==(const InferenceChatReply &) const = default;
};

struct InferenceModel
{
    QString name;
    QString digest;
    std::optional<QString> parameterSize;
    const QString &id() const { return name; }
    bool operator==(const InferenceModel &) const = default;
};

// The outcome of a cheap reachability and credential check.
struct ProbeResult
{
    enum class Kind { Ok, Failed, Offline };
    Kind kind = Kind::Offline;
    QString text; // ok: the detail; failed: the message shown unchanged

    static ProbeResult ok(QString detail) { return {Kind::Ok, std::move(detail)}; }
    static ProbeResult failed(QString message) { return {Kind::Failed, std::move(message)}; }
    static ProbeResult offline() { return {}; }
    bool operator==(const ProbeResult &) const = default;
};

struct InferenceError
{
    enum class Kind { ModelNotFound, Runtime, Offline, Cancelled, TimedOut, InvalidResponse };
    Kind kind = Kind::Runtime;
    QString text; // modelNotFound: the model; runtime: the provider's own sentence

    static InferenceError modelNotFound(QString model) { return {Kind::ModelNotFound, model}; }
    static InferenceError runtime(QString message) { return {Kind::Runtime, message}; }
    static InferenceError offline() { return {Kind::Offline, {}}; }
    static InferenceError cancelled() { return {Kind::Cancelled, {}}; }
    static InferenceError timedOut() { return {Kind::TimedOut, {}}; }
    static InferenceError invalidResponse() { return {Kind::InvalidResponse, {}}; }
    bool operator==(const InferenceError &) const = default;
};

// A request body the JSON writer refuses (a non-finite temperature): nothing was sent.
struct JSONWriteError
{
    QString message;
    bool operator==(const JSONWriteError &) const = default;
};

using GenerationError = std::variant<InferenceError, JSONWriteError>;

// A call's value, or the failure it ended with.
template<typename T, typename E = InferenceError> class InferenceResult
{
public:
    InferenceResult(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    { }
    InferenceResult(E error)
        : m_outcome(std::in_place_index<1>, std::move(error))
    { }
    InferenceResult(InferenceError error) requires(!std::is_same_v<E, InferenceError>)
        : m_outcome(std::in_place_index<1>, E(std::move(error)))
    { }
    InferenceResult(JSONWriteError error) requires(std::is_same_v<E, GenerationError>)
        : m_outcome(std::in_place_index<1>, E(std::move(error)))
    { }

    bool ok() const { return m_outcome.index() == 0; }
    const T &value() const { return std::get<0>(m_outcome); }
    const E &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, E> m_outcome;
};

enum class Capability {
    Summarize,
    Classify,
    ExtractEntities,
    DiscoverRelationships,
    DetectDuplicates,
    DetectStaleness,
    Reason,
};

namespace Capabilities {
QList<Capability> all();
QString rawValue(Capability capability);
std::optional<Capability> fromRawValue(const QString &raw);
} // namespace Capabilities

// How a request failed before it had a reply, in our own words for the network layer's errors.
enum class TransportError {
    CannotConnectToHost,
    CannotFindHost,
    NotConnectedToInternet,
    NetworkConnectionLost,
    TimedOut,
    Cancelled, // the network layer ended the load, not our caller
    Other,
};

// The four failures that mean this computer has no route to the back-end.
bool isOfflineURLError(TransportError error);

// A language-model back-end. Failures are values beside the result, never exceptions; a caller
// stops a call in flight by cancelling its token.
class InferenceProvider
{
public:
    using Cancel = TallowinKit::CancellationToken;
    // A tool call's handler: takes the tool's name and arguments, answers its result.
    using ToolHandler = std::function<QCoro::Task<QString>(QString, QJsonObject)>;

    virtual ~InferenceProvider() = default;
    virtual QString id() const = 0;
    // Never fails: ok, failed with a user text, or offline.
    virtual QCoro::Task<ProbeResult> probe(Cancel cancel = {}) = 0;
    virtual QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel cancel = {}) = 0;
    virtual QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel cancel = {}) = 0;

    // The tools are never passed to a back-end and the handler is never called: the request
    // goes through generate unchanged.
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generateWithTools(InferenceChatRequest request, QJsonArray tools, ToolHandler handler,
                      Cancel cancel = {});
};

// Builds the provider of a registry row from its id, key and base-URL text. The default is
// the null object: it builds none.
class InferenceProviderFactory
{
public:
    virtual ~InferenceProviderFactory() = default;
    virtual std::shared_ptr<InferenceProvider> make(const QString &providerId,
                                                    std::optional<QString> apiKey,
                                                    std::optional<QString> baseURL) const
    {
        Q_UNUSED(providerId)
        Q_UNUSED(apiKey)
        Q_UNUSED(baseURL)
        return nullptr;
    }
};

namespace InferenceProviders {

// not a tool's kind: the inference provider's id
inline const QString ollamaId = QStringLiteral("ollama");
inline const QString anthropicId = QStringLiteral("anthropic");
inline const QString ollamaCloudId = QStringLiteral("ollama-cloud");
inline const QString embeddedId = QStringLiteral("embedded");
// The Ollama endpoints, unless the preferences the settings screen edits name others.
inline const QString &ollamaCloudDefaultBaseURL = AppPreferences::ollamaCloudDefaultBaseURL;
inline const QString &ollamaCloudBaseURLKey = AppPreferences::ollamaCloudBaseURLKey;
inline const QString &ollamaDefaultBaseURL = AppPreferences::ollamaDefaultBaseURL;
inline const QString &ollamaBaseURLKey = AppPreferences::ollamaBaseURLKey;
inline const QString anthropicDefaultBaseURL = QStringLiteral("https://api.anthropic.com");

} // namespace InferenceProviders
