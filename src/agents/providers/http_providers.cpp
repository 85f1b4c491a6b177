/*
 * Speaks to three chat services over HTTP: the Anthropic Messages API, servers with the OpenAI
 * chat-completions protocol, and Ollama. A call builds a request below the provider's base URL,
 * awaits it on the provider's own ProviderHttp, and turns the outcome into a result. An outcome
 * without a reply goes to probeFailure, listingFailure or generationFailure; a reply is then
 * checked for its status and after that for its JSON shape. The first two providers share listIds,
 * probeWith and postGeneration, while Ollama has its own listing shape and reads its chat line by
 * line. The helpers hold the ProviderHttp by reference across suspension, so a provider must
 * outlive its running tasks.
 */
#include "agents/providers/http_providers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace ProviderOutcomes;
using namespace std::chrono_literals;

namespace {

// Probes and listings have fixed limits, here and on the next line; a generation runs under the
// timeout its caller puts in the request.
constexpr std::chrono::milliseconds probeTimeout = 5s;
constexpr std::chrono::milliseconds listTimeout = 10s;
const QByteArray jsonType = QByteArrayLiteral("application/json");

QJsonObject turn(const InferenceChatMessage &message)
{
    return {{QStringLiteral("role"), InferenceChatMessage::roleName(message.role)},
            {QStringLiteral("content"), message.content}};
}

// Keeps the order of the conversation. An empty list gives an empty array, so the "messages" key
// is present in the body either way.
QJsonArray turns(const QList<InferenceChatMessage> &messages)
{
    QJsonArray array;
    for (const InferenceChatMessage &message : messages)
        array.append(turn(message));
    return array;
}

// Stricter than a plain parse: valid JSON whose top level is not an object, such as [1, 2], is
// refused like broken text, and so is an empty body. Callers can look up keys without checking the
// top level again.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A list of {"id": string} entries under "data"; a missing "data" or an entry without "id"
// makes the whole body undecodable.
std::optional<QList<InferenceModel>> idList(const QByteArray &bytes)
{
    const std::optional<QJsonObject> body = jsonObject(bytes);
    if (!body || !body->value(QStringLiteral("data")).isArray())
        return std::nullopt;
    QList<InferenceModel> models;
    // An empty "data" array is a valid answer and gives an empty list, which callers can tell
    // apart from an undecodable body.
    for (const QJsonValue &entry : body->value(QStringLiteral("data")).toArray()) {
        // toObject() on an entry that is not an object gives an empty object, so a stray number or
        // string in the list ends in the isString() test below like an entry without "id".
        const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
        if (!id.isString())
            return std::nullopt;
        // This listing is read for its ids alone, so the digest stays empty and the parameter size
        // unset; OllamaProvider::listModels fills both.
        models.append({id.toString(), QString(), std::nullopt});
    }
    return models;
}

// Sends a prepared listing request and decodes it with idList. The request and the cancel token
// are taken by value because the coroutine uses them after its caller's expression may have ended;
// `http` is a reference and has to stay alive until the task finishes.
QCoro::Task<InferenceResult<QList<InferenceModel>>>
listIds(ProviderHttp &http, ProviderHttp::Request request, InferenceProvider::Cancel cancel)
{
    const ProviderHttp::Outcome outcome = co_await http.send(std::move(request), cancel);
    // The outcome is a variant, and only its Reply alternative means that an HTTP answer came
    // back. The pointer refers into `outcome`, which therefore has to stay in scope while `reply`
    // is used.
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return listingFailure(outcome);
    if (!isSuccess(reply->status))
        co_return InferenceError::invalidResponse();
    std::optional<QList<InferenceModel>> models = idList(reply->body);
    if (!models)
        co_return InferenceError::invalidResponse();
    co_return *models;
}

// The status alone decides and the body is not looked at. The caller supplies the three texts:
// `detail` goes with success, `unexpected` with a status outside 2xx, and `unreachable` is handed
// to probeFailure when there was no reply.
QCoro::Task<ProbeResult> probeWith(ProviderHttp &http, ProviderHttp::Request request,
                                   InferenceProvider::Cancel cancel, QString detail,
                                   QString unexpected, QString unreachable)
{
    const ProviderHttp::Outcome outcome = co_await http.send(std::move(request), cancel);
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return probeFailure(outcome, unreachable);
    if (!isSuccess(reply->status))
        co_return ProbeResult::failed(unexpected);
    co_return ProbeResult::ok(detail);
}

// The reply of a generation that came back whole: 404 names the model, any other status
// outside 2xx and an undecodable body are invalid.
std::optional<InferenceError> replyFailure(const ProviderHttp::Reply &reply, const QString &model)
{
    // Tested before the general status check, which would otherwise turn a 404 into a plain
    // invalid response and lose the model's name.
    if (reply.status == 404)
        return InferenceError::modelNotFound(model);
    if (!isSuccess(reply.status))
        return InferenceError::invalidResponse();
    return std::nullopt;
}

// Posts a generation's JSON body and reads the whole reply as a JSON object: the writer's
// refusal sends nothing; 404 names the model, another status outside 2xx or a body that is not
// an object is invalid.
QCoro::Task<InferenceResult<QJsonObject, GenerationError>>
postGeneration(ProviderHttp &http, ProviderHttp::Request post, QJsonObject body, QString model,
               InferenceProvider::Cancel cancel)
{
    // Has to come before the body is serialised, so that a number JSON cannot carry is reported to
    // the caller instead of being sent in some altered form.
    if (std::optional<JSONWriteError> refused = unwritableNumber(body))
        co_return *refused;
    post.method = "POST";
    post.headers.emplace_back("Content-Type", jsonType);
    post.body = compact(body);
    const ProviderHttp::Outcome outcome = co_await http.send(std::move(post), cancel);
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return generationFailure(outcome);
    // The status is judged before the body is parsed, so an error page that is not JSON still
    // gives the 404 or invalid-response result that its status calls for.
    if (std::optional<InferenceError> failure = replyFailure(*reply, model))
        co_return *failure;
    std::optional<QJsonObject> decoded = jsonObject(reply->body);
    if (!decoded)
        co_return InferenceError::invalidResponse();
    co_return *decoded;
}

} // namespace

std::optional<QUrl> parsedBaseURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// --- Anthropic ----------------------------------------------------------------------------

AnthropicProvider::AnthropicProvider(ProviderTime time, const QString &baseURL,
                                     std::optional<QString> apiKey)
    : m_baseURL(parsedBaseURL(baseURL).value_or(QUrl(InferenceProviders::anthropicDefaultBaseURL)))
    , m_apiKey(std::move(apiKey))
    , m_http(time)
{ }

// Common start of the three Anthropic calls. `path` is relative to the base URL and is joined by
// ProviderHttp::appending.
ProviderHttp::Request AnthropicProvider::request(QByteArray method, const QString &path,
                                                 std::chrono::milliseconds timeout) const
{
    ProviderHttp::Request request {std::move(method), ProviderHttp::appending(m_baseURL, path)};
    request.headers.emplace_back("anthropic-version", "2023-06-01");
    // An empty key counts as no key, so an empty header is never sent. The same test guards
    // probe().
    if (m_apiKey && !m_apiKey->isEmpty())
        request.headers.emplace_back("x-api-key", m_apiKey->toUtf8());
    request.timeout = timeout;
    return request;
}

QCoro::Task<ProbeResult> AnthropicProvider::probe(Cancel cancel)
{
    // Answers without touching the network, so a missing key is reported as such and not as an
    // unexpected response from the service.
    if (!m_apiKey || m_apiKey->isEmpty())
        co_return ProbeResult::failed(QStringLiteral("API key required."));
    // Named, not temporaries of the co_await expression: GCC 12 destroys those twice.
    ProviderHttp::Request get = request("GET", QStringLiteral("v1/models"), probeTimeout);
    QString detail = id();
    QString unexpected = QStringLiteral("Unexpected response from Anthropic.");
    QString unreachable = QStringLiteral("Anthropic unreachable.");
    co_return co_await probeWith(m_http, std::move(get), cancel, std::move(detail),
                                 std::move(unexpected), std::move(unreachable));
}

QCoro::Task<InferenceResult<QList<InferenceModel>>> AnthropicProvider::listModels(Cancel cancel)
{
    // Differs from probe() in that a missing key does not stop it: the request goes out without
    // the key header and the service's status decides the result.
    ProviderHttp::Request get = request("GET", QStringLiteral("v1/models"), listTimeout);
    co_return co_await listIds(m_http, std::move(get), cancel);
}

// The Messages API takes system text in a top-level field and not as a turn, so the messages are
// first split by role. The other turns keep their relative order.
QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
AnthropicProvider::generate(InferenceChatRequest chat, Cancel cancel)
{
    QStringList system;
    QList<InferenceChatMessage> rest;
    for (const InferenceChatMessage &message : chat.messages) {
        if (message.role == InferenceChatMessage::Role::System)
            system.append(message.content);
        else
            rest.append(message);
    }
    // "max_tokens" is a required field of this API, so it is sent even though the caller sets no
    // limit.
    QJsonObject body {{QStringLiteral("model"), chat.model},
                      {QStringLiteral("max_tokens"), maxTokens},
                      {QStringLiteral("messages"), turns(rest)}};
    // Several system messages become one text in their original order: "Be brief." and "Use
    // English." are joined with a line break between them. When there are none, or the joined text
    // is empty, the field is left out.
    const QString systemText = system.join(QLatin1Char('\n'));
    if (!systemText.isEmpty())
        body.insert(QStringLiteral("system"), systemText);
    // Left out when the caller gives no temperature, so the service's own default applies.
    if (chat.temperature)
        body.insert(QStringLiteral("temperature"), *chat.temperature);
    ProviderHttp::Request post = request("POST", QStringLiteral("v1/messages"), chat.timeout);
    const InferenceResult<QJsonObject, GenerationError> answered
        = co_await postGeneration(m_http, std::move(post), std::move(body), chat.model, cancel);
    // The error is passed on unchanged, whether it is the writer's refusal, a failed transfer or a
    // bad status.
    if (!answered.ok())
        co_return answered.error();
    // Points into `answered`, which lives until the coroutine ends, so the object is not copied.
    const QJsonObject *message = &answered.value();
    if (!message->value(QStringLiteral("content")).isArray())
        co_return InferenceError::invalidResponse();
    QString text;
    // A first pass over all blocks before any text is taken: one block without a string "type"
    // makes the whole reply invalid, even when it follows a good text block. Merging this with the
    // next loop would lose that, since the next loop stops early.
    for (const QJsonValue &block : message->value(QStringLiteral("content")).toArray()) {
        const QJsonValue type = block.toObject().value(QStringLiteral("type"));
        if (!type.isString())
            co_return InferenceError::invalidResponse();
    }
    // Takes the first text block and ignores the rest. With a "thinking" block followed by a
    // "text" block holding "Hi", the reply is "Hi". Without a text block the reply is still a
    // success, with empty text.
    for (const QJsonValue &block : message->value(QStringLiteral("content")).toArray()) {
        if (block.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text")) {
            text = block.toObject().value(QStringLiteral("text")).toString();
            break;
        }
    }
    // The model reported is the one that was asked for, not the "model" field of the answer.
    co_return InferenceChatReply {text, chat.model};
}

// --- OpenAI-compatible --------------------------------------------------------------------

OpenAICompatibleProvider::OpenAICompatibleProvider(ProviderTime time, QString id, QUrl baseURL,
                                                   std::optional<QString> apiKey,
                                                   QString pathPrefix)
    : m_id(std::move(id))
    , m_baseURL(std::move(baseURL))
    , m_apiKey(std::move(apiKey))
    , m_pathPrefix(pathPrefix.isEmpty() ? QStringLiteral("v1") : std::move(pathPrefix))
    , m_http(time)
{ }

// `endpoint` must begin with a slash, because it is glued straight onto the prefix: "v1" and
// "/models" give "v1/models". This differs from AnthropicProvider::request, whose paths carry
// their version and have no leading slash.
ProviderHttp::Request OpenAICompatibleProvider::request(QByteArray method, const QString &endpoint,
                                                        std::chrono::milliseconds timeout) const
{
    ProviderHttp::Request request {std::move(method),
                                   ProviderHttp::appending(m_baseURL, m_pathPrefix + endpoint)};
    // A missing or empty key sends no Authorization header at all, which lets local servers
    // without credentials be used.
    if (m_apiKey && !m_apiKey->isEmpty())
        request.headers.emplace_back("Authorization", "Bearer " + m_apiKey->toUtf8());
    request.timeout = timeout;
    return request;
}

QCoro::Task<ProbeResult> OpenAICompatibleProvider::probe(Cancel cancel)
{
    ProviderHttp::Request get = request("GET", QStringLiteral("/models"), probeTimeout);
    QString unexpected = QStringLiteral("Unexpected response from runtime.");
    QString unreachable = QStringLiteral("Runtime unreachable.");
    // The provider's own id serves as the detail of a successful probe.
    QString detail = m_id;
    co_return co_await probeWith(m_http, std::move(get), cancel, std::move(detail),
                                 std::move(unexpected), std::move(unreachable));
}

QCoro::Task<InferenceResult<QList<InferenceModel>>>
OpenAICompatibleProvider::listModels(Cancel cancel)
{
    ProviderHttp::Request get = request("GET", QStringLiteral("/models"), listTimeout);
    co_return co_await listIds(m_http, std::move(get), cancel);
}

// Sends the messages as they are, system turns included, since this protocol accepts the system
// role within "messages".
QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
OpenAICompatibleProvider::generate(InferenceChatRequest chat, Cancel cancel)
{
    // "stream" is false because postGeneration reads the reply as a single JSON object; a streamed
    // reply would not decode there.
    QJsonObject body {{QStringLiteral("model"), chat.model},
                      {QStringLiteral("stream"), false},
                      {QStringLiteral("messages"), turns(chat.messages)}};
    if (chat.temperature)
        body.insert(QStringLiteral("temperature"), *chat.temperature);
    // The caller's schema is wrapped twice: "response_format" holds the type and a "json_schema"
    // object, which in turn holds a name, the schema itself and the strict flag. Without a format
    // the key is left out and the answer is free text.
    if (chat.format) {
        const QJsonObject schema {{QStringLiteral("name"), QStringLiteral("structured_output")},
                                  {QStringLiteral("schema"), *chat.format},
                                  {QStringLiteral("strict"), true}};
        body.insert(QStringLiteral("response_format"),
                    QJsonObject {{QStringLiteral("type"), QStringLiteral("json_schema")},
                                 {QStringLiteral("json_schema"), schema}});
    }
    ProviderHttp::Request post = request("POST", QStringLiteral("/chat/completions"), chat.timeout);
    const InferenceResult<QJsonObject, GenerationError> answered
        = co_await postGeneration(m_http, std::move(post), std::move(body), chat.model, cancel);
    if (!answered.ok())
        co_return answered.error();
    const QJsonObject *response = &answered.value();
    if (!response->value(QStringLiteral("choices")).isArray())
        co_return InferenceError::invalidResponse();
    // All choices are checked though only the first is used, so a malformed later choice also
    // makes the reply invalid. "message" must be an object, while its "content" may be a string,
    // null or absent; a number or an array is refused.
    const QJsonArray choices = response->value(QStringLiteral("choices")).toArray();
    for (const QJsonValue &choice : choices) {
        const QJsonValue message = choice.toObject().value(QStringLiteral("message"));
        const QJsonValue content = message.toObject().value(QStringLiteral("content"));
        if (!message.isObject()
            || !(content.isString() || content.isNull() || content.isUndefined()))
            co_return InferenceError::invalidResponse();
    }
    // An empty "choices" array and a null or absent "content" both end as empty text in a
    // successful reply. A caller that needs text has to check for that itself.
    const QString text = choices.isEmpty() ? QString()
                                           : choices.first()
                                                 .toObject()
                                                 .value(QStringLiteral("message"))
                                                 .toObject()
                                                 .value(QStringLiteral("content"))
                                                 .toString();
    co_return InferenceChatReply {text, chat.model};
}

// --- Ollama -------------------------------------------------------------------------------

OllamaProvider::OllamaProvider(ProviderTime time, const QString &baseURL)
    : m_baseURL(parsedBaseURL(baseURL).value_or(QUrl(InferenceProviders::ollamaDefaultBaseURL)))
    , m_http(time)
{ }

// Does not use probeWith, because a success here reports the version found in the body instead of
// a fixed text.
QCoro::Task<ProbeResult> OllamaProvider::probe(Cancel cancel)
{
    ProviderHttp::Request get {"GET",
                               ProviderHttp::appending(m_baseURL, QStringLiteral("api/version"))};
    get.timeout = probeTimeout;
    const ProviderHttp::Outcome outcome = co_await m_http.send(std::move(get), cancel);
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return probeFailure(outcome, QStringLiteral("Runtime unreachable."));
    if (!isSuccess(reply->status))
        co_return ProbeResult::failed(QStringLiteral("Unexpected response from runtime."));
    // Any 2xx answer is a running runtime, whatever its body.
    const std::optional<QJsonObject> body = jsonObject(reply->body);
    // An undecodable body, a missing "version" and one that is not a string all lead to "unknown"
    // on the next line, and the probe still succeeds.
    const QJsonValue version = body ? body->value(QStringLiteral("version")) : QJsonValue();
    co_return ProbeResult::ok(version.isString() ? version.toString() : QStringLiteral("unknown"));
}

QCoro::Task<InferenceResult<QList<InferenceModel>>> OllamaProvider::listModels(Cancel cancel)
{
    ProviderHttp::Request get {"GET",
                               ProviderHttp::appending(m_baseURL, QStringLiteral("api/tags"))};
    get.timeout = listTimeout;
    const ProviderHttp::Outcome outcome = co_await m_http.send(std::move(get), cancel);
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return listingFailure(outcome);
    if (!isSuccess(reply->status))
        co_return InferenceError::invalidResponse();
    const std::optional<QJsonObject> body = jsonObject(reply->body);
    // Here the list is under "models", not "data", and its entries are keyed by "name", so idList
    // cannot read it.
    if (!body || !body->value(QStringLiteral("models")).isArray())
        co_return InferenceError::invalidResponse();
    QList<InferenceModel> models;
    for (const QJsonValue &entry : body->value(QStringLiteral("models")).toArray()) {
        const QJsonObject model = entry.toObject();
        // The name is the only required field. One entry without it fails the whole listing
        // instead of being dropped.
        if (!model.value(QStringLiteral("name")).isString())
            co_return InferenceError::invalidResponse();
        // Each toObject() of a missing value gives an empty object, so an entry without "details"
        // passes through here and simply has no size. A missing digest likewise becomes an empty
        // string.
        const QJsonValue size = model.value(QStringLiteral("details"))
                                    .toObject()
                                    .value(QStringLiteral("parameter_size"));
        models.append({model.value(QStringLiteral("name")).toString(),
                       model.value(QStringLiteral("digest")).toString(),
                       size.isString() ? std::optional<QString>(size.toString()) : std::nullopt});
    }
    co_return models;
}

// Streams the answer through sendReadingLines and joins the pieces, so it needs its own body check
// and header in place of postGeneration.
QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
OllamaProvider::generate(InferenceChatRequest chat, Cancel cancel)
{
    QJsonObject body {{QStringLiteral("model"), chat.model},
                      {QStringLiteral("stream"), true},
                      {QStringLiteral("messages"), turns(chat.messages)}};
    // This runtime takes the schema directly under "format", without the wrapping that the OpenAI
    // protocol uses.
    if (chat.format)
        body.insert(QStringLiteral("format"), *chat.format);
    // Sampling settings belong in the nested "options" object for this runtime, not at the top
    // level of the body.
    if (chat.temperature)
        body.insert(QStringLiteral("options"),
                    QJsonObject {{QStringLiteral("temperature"), *chat.temperature}});
    // This runtime words an unwritable body as any other failure.
    if (unwritableNumber(body))
        co_return InferenceError::runtime(QStringLiteral("Generation failed."));

    ProviderHttp::Request post {"POST",
                                ProviderHttp::appending(m_baseURL, QStringLiteral("api/chat"))};
    post.headers.emplace_back("Content-Type", jsonType);
    post.body = compact(body);
    post.timeout = chat.timeout;
    // Shared between the reader and this coroutine: the reader is moved into the transfer and
    // appends to the text there, and the coroutine reads the same string once the transfer has
    // ended.
    auto text = std::make_shared<QString>();
    // Blank, undecodable and done-less lines are skipped; "done" ends the reading.
    ProviderHttp::LineReader read = [text](const QByteArray &raw) {
        // Trimming also removes a carriage return or line break left at the end of the line.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            return true;
        const std::optional<QJsonObject> chunk = jsonObject(line);
        if (!chunk || !chunk->value(QStringLiteral("done")).isBool())
            return true;
        // A chunk without a string "content" adds nothing but still counts for "done", so a
        // closing chunk that carries only statistics ends the reading normally.
        const QJsonValue content
            = chunk->value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
        if (content.isString())
            *text += content.toString();
        // True asks for the next line and false stops. The content is appended first, so text in
        // the closing chunk is kept: "Hel" with done false, then "lo" with done true, gives
        // "Hello".
        return !chunk->value(QStringLiteral("done")).toBool();
    };
    const ProviderHttp::Outcome outcome
        = co_await m_http.sendReadingLines(std::move(post), cancel, std::move(read));
    const auto *reply = std::get_if<ProviderHttp::Reply>(&outcome);
    if (!reply)
        co_return generationFailure(outcome);
    // Checked after the reading, so whatever text was gathered is dropped when the status is 404
    // or otherwise outside 2xx.
    if (std::optional<InferenceError> failure = replyFailure(*reply, chat.model))
        co_return *failure;
    co_return InferenceChatReply {*text, chat.model};
}
