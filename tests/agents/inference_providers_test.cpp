// The model providers against stand-ins of the vendors' HTTP interfaces on 127.0.0.1: what each
// failure becomes, what the requests carry, the Ollama stream, and the registry's factory.
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/embedded_provider.h"
#include "agents/providers/http_providers.h"
#include "agents/providers/provider_registry.h"
#include "agents/providers/system_model_one_shot.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "vendor_stand_ins.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace inference_providers_test {

using namespace std::chrono_literals;
using TestSupport::VendorAnswer;
using TestSupport::VendorStandIn;
using Vendor = VendorStandIn::Vendor;

namespace {

// Turns an outcome into one line of text so that a table can state it as a string. The overloads
// below build on each other: lists and replies hand their errors to this one.
QString describe(const InferenceError &error)
{
    switch (error.kind) {
    case InferenceError::Kind::ModelNotFound:
        return "modelNotFound:" + error.text;
    case InferenceError::Kind::Runtime:
        return "runtime:" + error.text;
    case InferenceError::Kind::Offline:
        return "offline";
    case InferenceError::Kind::Cancelled:
        return "cancelled";
    case InferenceError::Kind::TimedOut:
        return "timedOut";
    // This kind leaves the switch and is named after it. With no default branch, a compiler that
    // checks switches over enums can point out a kind added later.
    case InferenceError::Kind::InvalidResponse:
        break;
    }
    return "invalidResponse";
}

// A probe has no outcome of its own for a cancelled request, which is why the cancelled probes in
// the table expect `offline`.
QString describe(const ProbeResult &result)
{
    switch (result.kind) {
    case ProbeResult::Kind::Ok:
        return "ok:" + result.text;
    case ProbeResult::Kind::Failed:
        return "failed:" + result.text;
    case ProbeResult::Kind::Offline:
        break;
    }
    return "offline";
}

QString describe(const InferenceResult<QList<InferenceModel>> &result)
{
    if (!result.ok())
        return describe(result.error());
    // An empty list gives `models:` with nothing after it, which keeps a successful empty answer
    // apart from every failure text.
    QStringList names;
    for (const InferenceModel &model : result.value())
        names.append(model.name);
    return "models:" + names.join(',');
}

QString describe(const InferenceResult<InferenceChatReply, GenerationError> &result)
{
    if (result.ok())
        return "reply:" + result.value().text;
    // A failed generation holds one of two errors: the request could not be written as JSON, or
    // the exchange itself failed.
    if (const auto *write = std::get_if<JSONWriteError>(&result.error()))
        return "write:" + write->message;
    return describe(std::get<InferenceError>(result.error()));
}

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    // With no port given, the system picks a free one. Closing the server gives it up again, so a
    // connection to it is refused.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

InferenceChatRequest chat(QString model = QStringLiteral("a-model"))
{
    // A system turn and a user turn, with the two optional settings left empty, so tests can check
    // that unset values are not sent. The 30 seconds are the time-out that the table's silent
    // generations run into.
    return {model,
            {{InferenceChatMessage::Role::System, "Be brief."},
             {InferenceChatMessage::Role::User, "Hi"}},
            std::nullopt,
            std::nullopt,
            30s};
}

// Shared by the vendor tests: a clock moved by hand, a way to build each provider, and a way to
// run a task to its end.
class Providers : public testing::Test
{
protected:
    std::shared_ptr<InferenceProvider> make(Vendor vendor, const QString &base,
                                            std::optional<QString> key = QStringLiteral("sk-test"))
    {
        // `Ollama` leaves the switch and is built after it, so each path returns a provider. It
        // takes no key, and `key` is ignored for it.
        switch (vendor) {
        case Vendor::Anthropic:
            return std::make_shared<AnthropicProvider>(time, base, key);
        case Vendor::OpenAICompatible:
            // The id `deepseek` is what a good probe reports in the table, and the prefix `v1` is
            // why its paths begin with `v1/`.
            return std::make_shared<OpenAICompatibleProvider>(time, "deepseek", QUrl(base), key,
                                                              "v1");
        case Vendor::Ollama:
            break;
        }
        return std::make_shared<OllamaProvider>(time, base);
    }

    template<typename T> T finish(QCoro::Task<T> task)
    {
        return *TestSupport::runTask(std::move(task));
    }

    // Each member here uses the ones above it in its initializer, so `clock`, `time` and `models`
    // must keep this order.
    TestSupport::ManualClock clock;
    ProviderTime time {clock, clock};
    // No test here downloads: the hub's address leads nowhere.
    EmbeddedModelManager models {time, QUrl(), HubCache(QDir::tempPath() + "/unused-hub")};
};

// --- every row of the failure tables ---------------------------------------------------------

enum class Situation {
    Success,
    // 404: a missing model for a generation, but merely an unexpected answer for a probe or a
    // list.
    NotFound,
    ServerError,
    // An answer that arrives but cannot be decoded. Whether that is a failure depends on the
    // operation: the Anthropic probe reads no body and still reports ok.
    Undecodable,
    Refused,
    // The request arrives and no answer comes; the test's clock then runs past the time-out.
    Silent,
    // The same silence, but the caller cancels instead of waiting.
    Cancelled,
    // The connection closes after part of the body, which counts as `offline`, like a refused one.
    ClosedMidBody
};
// The three calls that each provider offers; together with vendor and situation they pick a row of
// the table.
enum class Operation { Probe, ListModels, Generate };

struct FailureCase
{
    const char *name;
    Vendor vendor;
    Operation operation;
    Situation situation;
    // The text `describe` gives for the outcome, error text included, so a changed message fails
    // the row.
    const char *expected;
};

class FailureTable
    : public Providers
    , public testing::WithParamInterface<FailureCase>
{
protected:
    static QString endpoint(Vendor vendor, Operation operation)
    {
        switch (vendor) {
        case Vendor::Anthropic:
            return operation == Operation::Generate ? "v1/messages" : "v1/models";
        case Vendor::OpenAICompatible:
            return operation == Operation::Generate ? "v1/chat/completions" : "v1/models";
        case Vendor::Ollama:
            break;
        }
        return operation == Operation::Generate ? "api/chat"
            : operation == Operation::Probe     ? "api/version"
                                                : "api/tags";
    }
};

TEST_P(FailureTable, EachSituationGivesItsOutcome)
{
    const FailureCase &c = GetParam();
    VendorStandIn standIn(c.vendor);
    const QString path = endpoint(c.vendor, c.operation);
    switch (c.situation) {
    case Situation::Success:
        break;
    case Situation::NotFound:
        standIn.answer(path, VendorAnswer::withStatus(404));
        break;
    case Situation::ServerError:
        standIn.answer(path, VendorAnswer::withStatus(500));
        break;
    case Situation::Undecodable:
        standIn.answer(path, VendorAnswer::undecodable());
        break;
    case Situation::Silent:
    case Situation::Cancelled:
    case Situation::Refused:
        // For `Refused` this answer is never used, because the base address below points at a
        // closed port instead.
        standIn.answer(path, VendorAnswer::silent());
        break;
    case Situation::ClosedMidBody:
        standIn.answer(path, VendorAnswer::closeMidBody());
        break;
    }
    const QString base = c.situation == Situation::Refused
        ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
        : standIn.baseURL();
    const std::shared_ptr<InferenceProvider> provider = make(c.vendor, base);
    // The same handle goes into whichever operation is started, and only the `Cancelled` rows use
    // it.
    const InferenceProvider::Cancel cancel = TallowinKit::Cancellation::create();

    // All three results start out empty, so `done` and the final choice can ask each of them. Only
    // the one for the row's operation is replaced below; the other two stay empty.
    auto probe = std::make_shared<std::optional<ProbeResult>>();
    auto list = std::make_shared<std::optional<InferenceResult<QList<InferenceModel>>>>();
    auto reply
        = std::make_shared<std::optional<InferenceResult<InferenceChatReply, GenerationError>>>();
    switch (c.operation) {
    case Operation::Probe:
        probe = TestSupport::startTask(provider->probe(cancel));
        break;
    case Operation::ListModels:
        list = TestSupport::startTask(provider->listModels(cancel));
        break;
    case Operation::Generate:
        reply = TestSupport::startTask(provider->generate(chat(), cancel));
        break;
    }
    const auto done = [&] { return probe->has_value() || list->has_value() || reply->has_value(); };
    if (c.situation == Situation::Silent || c.situation == Situation::Cancelled) {
        // Waiting for the request first makes sure that the time-out is running, or that there is
        // something to cancel. Otherwise the row would test a request that was never sent.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return standIn.count(path) == 1; }));
        if (c.situation == Situation::Silent) {
            // One millisecond short of the 30 seconds in `chat()`.
            clock.advance(TallowinKit::Milliseconds(29'999));
            TestSupport::processEventsFor(20ms);
            // Only generations must still be waiting. A probe or a list may have given up already,
            // as its limit is not the one in the request.
            EXPECT_FALSE(done() && c.operation == Operation::Generate)
                << "a generation waits its whole time-out";
            // Together with the first step this makes 89,999 ms, enough to end all three
            // operations.
            clock.advance(TallowinKit::Milliseconds(60'000));
        } else {
            cancel->cancel();
        }
    }
    // Must end the test on failure: with all three results empty, the line below would read a
    // reply that is not there.
    ASSERT_TRUE(TestSupport::waitUntil(done));
    const QString outcome = probe->has_value() ? describe(**probe)
        : list->has_value()                    ? describe(**list)
                                               : describe(**reply);
    // The rows show what a caller can rely on. Silence gives a generation `timedOut`, a list
    // `runtime:` and a probe `failed:`, each with the vendor's own text where it has one. A 404
    // names the model only for a generation.
    EXPECT_EQ(outcome, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Vendors, FailureTable,
    testing::Values(
        FailureCase {"AnthropicProbeOk", Vendor::Anthropic, Operation::Probe, Situation::Success, "ok:anthropic"},
        FailureCase {"AnthropicProbe404", Vendor::Anthropic, Operation::Probe, Situation::NotFound, "failed:Unexpected response from Anthropic."},
        FailureCase {"AnthropicProbe500", Vendor::Anthropic, Operation::Probe, Situation::ServerError, "failed:Unexpected response from Anthropic."},
        FailureCase {"AnthropicProbeReadsNoBody", Vendor::Anthropic, Operation::Probe, Situation::Undecodable, "ok:anthropic"},
        FailureCase {"AnthropicProbeRefused", Vendor::Anthropic, Operation::Probe, Situation::Refused, "offline"},
        FailureCase {"AnthropicProbeSilent", Vendor::Anthropic, Operation::Probe, Situation::Silent, "failed:Anthropic unreachable."},
        FailureCase {"AnthropicProbeCancelled", Vendor::Anthropic, Operation::Probe, Situation::Cancelled, "offline"},
        FailureCase {"AnthropicListOk", Vendor::Anthropic, Operation::ListModels, Situation::Success, "models:claude-a,claude-b"},
        FailureCase {"AnthropicList404", Vendor::Anthropic, Operation::ListModels, Situation::NotFound, "invalidResponse"},
        FailureCase {"AnthropicList500", Vendor::Anthropic, Operation::ListModels, Situation::ServerError, "invalidResponse"},
        FailureCase {"AnthropicListUndecodable", Vendor::Anthropic, Operation::ListModels, Situation::Undecodable, "invalidResponse"},
        FailureCase {"AnthropicListRefused", Vendor::Anthropic, Operation::ListModels, Situation::Refused, "offline"},
        FailureCase {"AnthropicListSilent", Vendor::Anthropic, Operation::ListModels, Situation::Silent, "runtime:Could not list models."},
        FailureCase {"AnthropicListCancelled", Vendor::Anthropic, Operation::ListModels, Situation::Cancelled, "cancelled"},
        FailureCase {"AnthropicListCutShort", Vendor::Anthropic, Operation::ListModels, Situation::ClosedMidBody, "offline"},
        FailureCase {"AnthropicGenerateOk", Vendor::Anthropic, Operation::Generate, Situation::Success, "reply:Hello from the Anthropic stand-in."},
        FailureCase {"AnthropicGenerate404", Vendor::Anthropic, Operation::Generate, Situation::NotFound, "modelNotFound:a-model"},
        FailureCase {"AnthropicGenerate500", Vendor::Anthropic, Operation::Generate, Situation::ServerError, "invalidResponse"},
        FailureCase {"AnthropicGenerateUndecodable", Vendor::Anthropic, Operation::Generate, Situation::Undecodable, "invalidResponse"},
        FailureCase {"AnthropicGenerateRefused", Vendor::Anthropic, Operation::Generate, Situation::Refused, "offline"},
        FailureCase {"AnthropicGenerateSilent", Vendor::Anthropic, Operation::Generate, Situation::Silent, "timedOut"},
        FailureCase {"AnthropicGenerateCancelled", Vendor::Anthropic, Operation::Generate, Situation::Cancelled, "cancelled"},
        FailureCase {"OpenAIProbeOk", Vendor::OpenAICompatible, Operation::Probe, Situation::Success, "ok:deepseek"},
        FailureCase {"OpenAIProbe404", Vendor::OpenAICompatible, Operation::Probe, Situation::NotFound, "failed:Unexpected response from runtime."},
        FailureCase {"OpenAIProbe500", Vendor::OpenAICompatible, Operation::Probe, Situation::ServerError, "failed:Unexpected response from runtime."},
        FailureCase {"OpenAIProbeRefused", Vendor::OpenAICompatible, Operation::Probe, Situation::Refused, "offline"},
        FailureCase {"OpenAIProbeSilent", Vendor::OpenAICompatible, Operation::Probe, Situation::Silent, "failed:Runtime unreachable."},
        FailureCase {"OpenAIProbeCancelled", Vendor::OpenAICompatible, Operation::Probe, Situation::Cancelled, "offline"},
        FailureCase {"OpenAIListOk", Vendor::OpenAICompatible, Operation::ListModels, Situation::Success, "models:gpt-a"},
        FailureCase {"OpenAIList404", Vendor::OpenAICompatible, Operation::ListModels, Situation::NotFound, "invalidResponse"},
        FailureCase {"OpenAIListUndecodable", Vendor::OpenAICompatible, Operation::ListModels, Situation::Undecodable, "invalidResponse"},
        FailureCase {"OpenAIListRefused", Vendor::OpenAICompatible, Operation::ListModels, Situation::Refused, "offline"},
        FailureCase {"OpenAIListSilent", Vendor::OpenAICompatible, Operation::ListModels, Situation::Silent, "runtime:Could not list models."},
        FailureCase {"OpenAIListCancelled", Vendor::OpenAICompatible, Operation::ListModels, Situation::Cancelled, "cancelled"},
        FailureCase {"OpenAIGenerateOk", Vendor::OpenAICompatible, Operation::Generate, Situation::Success, "reply:Hello from the OpenAI stand-in."},
        FailureCase {"OpenAIGenerate404", Vendor::OpenAICompatible, Operation::Generate, Situation::NotFound, "modelNotFound:a-model"},
        FailureCase {"OpenAIGenerate500", Vendor::OpenAICompatible, Operation::Generate, Situation::ServerError, "invalidResponse"},
        FailureCase {"OpenAIGenerateUndecodable", Vendor::OpenAICompatible, Operation::Generate, Situation::Undecodable, "invalidResponse"},
        FailureCase {"OpenAIGenerateRefused", Vendor::OpenAICompatible, Operation::Generate, Situation::Refused, "offline"},
        FailureCase {"OpenAIGenerateSilent", Vendor::OpenAICompatible, Operation::Generate, Situation::Silent, "timedOut"},
        FailureCase {"OpenAIGenerateCancelled", Vendor::OpenAICompatible, Operation::Generate, Situation::Cancelled, "cancelled"},
        FailureCase {"OpenAIGenerateCutShort", Vendor::OpenAICompatible, Operation::Generate, Situation::ClosedMidBody, "offline"},
        FailureCase {"OllamaProbeOk", Vendor::Ollama, Operation::Probe, Situation::Success, "ok:0.6.2"},
        FailureCase {"OllamaProbeUndecodableIsRunning", Vendor::Ollama, Operation::Probe, Situation::Undecodable, "ok:unknown"},
        FailureCase {"OllamaProbe500", Vendor::Ollama, Operation::Probe, Situation::ServerError, "failed:Unexpected response from runtime."},
        FailureCase {"OllamaProbeRefused", Vendor::Ollama, Operation::Probe, Situation::Refused, "offline"},
        FailureCase {"OllamaProbeSilent", Vendor::Ollama, Operation::Probe, Situation::Silent, "failed:Runtime unreachable."},
        FailureCase {"OllamaProbeCancelled", Vendor::Ollama, Operation::Probe, Situation::Cancelled, "offline"},
        FailureCase {"OllamaListOk", Vendor::Ollama, Operation::ListModels, Situation::Success, "models:llama3.2:latest"},
        FailureCase {"OllamaList503", Vendor::Ollama, Operation::ListModels, Situation::ServerError, "invalidResponse"},
        FailureCase {"OllamaListUndecodable", Vendor::Ollama, Operation::ListModels, Situation::Undecodable, "invalidResponse"},
        FailureCase {"OllamaListRefused", Vendor::Ollama, Operation::ListModels, Situation::Refused, "offline"},
        FailureCase {"OllamaListSilent", Vendor::Ollama, Operation::ListModels, Situation::Silent, "runtime:Could not list models."},
        FailureCase {"OllamaListCancelled", Vendor::Ollama, Operation::ListModels, Situation::Cancelled, "cancelled"},
        FailureCase {"OllamaGenerateOk", Vendor::Ollama, Operation::Generate, Situation::Success, "reply:Hello"},
        FailureCase {"OllamaGenerate404", Vendor::Ollama, Operation::Generate, Situation::NotFound, "modelNotFound:a-model"},
        FailureCase {"OllamaGenerate500", Vendor::Ollama, Operation::Generate, Situation::ServerError, "invalidResponse"},
        FailureCase {"OllamaGenerateGarbageLinesAreSkipped", Vendor::Ollama, Operation::Generate, Situation::Undecodable, "reply:"},
        FailureCase {"OllamaGenerateRefused", Vendor::Ollama, Operation::Generate, Situation::Refused, "offline"},
        FailureCase {"OllamaGenerateSilent", Vendor::Ollama, Operation::Generate, Situation::Silent, "timedOut"},
        FailureCase {"OllamaGenerateCancelled", Vendor::Ollama, Operation::Generate, Situation::Cancelled, "cancelled"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// --- the interface's values ------------------------------------------------------------------

TEST(InferenceTypes, RolesCapabilitiesModelsAndErrorsCompareAsTheirWireTexts)
{
    EXPECT_EQ(InferenceChatMessage::roleFromRaw("assistant"),
              InferenceChatMessage::Role::Assistant);
    // The texts are matched with their case, so `System` is no role.
    EXPECT_EQ(InferenceChatMessage::roleFromRaw("System"), std::nullopt);
    EXPECT_EQ(InferenceChatMessage::roleFromRaw("tool"), std::nullopt);
    EXPECT_EQ(Capabilities::fromRawValue("extract_entities"), Capability::ExtractEntities);
    // The wire text has an underscore; a hyphen in its place is not accepted.
    EXPECT_EQ(Capabilities::fromRawValue("extract-entities"), std::nullopt);
    // A count kept here makes a capability that is added or removed show up in this test.
    EXPECT_EQ(Capabilities::all().size(), 7);
    EXPECT_EQ(Capabilities::rawValue(Capability::DetectStaleness), "detect_staleness");

    // The two models differ in their digest alone. They share an id, yet they are not equal, so
    // code that compares ids treats them as one model and code that compares values does not.
    const InferenceModel a {"llama", "d1", std::nullopt};
    const InferenceModel b {"llama", "d2", std::nullopt};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_EQ(InferenceError::runtime("x"), InferenceError::runtime("x"));
    EXPECT_NE(InferenceError::runtime("x"), InferenceError::runtime("y"));
    EXPECT_EQ(InferenceError::offline(), InferenceError::offline());

    // Losing the connection or not finding the host means offline. A time-out and a cancelled
    // request do not, because the providers report them as outcomes of their own.
    EXPECT_TRUE(isOfflineURLError(TransportError::NetworkConnectionLost));
    EXPECT_TRUE(isOfflineURLError(TransportError::CannotFindHost));
    EXPECT_FALSE(isOfflineURLError(TransportError::TimedOut));
    EXPECT_FALSE(isOfflineURLError(TransportError::Cancelled));
}

// --- Anthropic -------------------------------------------------------------------------------

TEST_F(Providers, AnthropicSendsSystemTurnsJoinedTheTokenLimitAndItsHeaders)
{
    VendorStandIn standIn(Vendor::Anthropic);
    const auto provider = make(Vendor::Anthropic, standIn.baseURL());
    InferenceChatRequest request = chat();
    // The system turns stand apart, with a user turn between them, to show that they are gathered
    // from the whole conversation and not only from its start.
    request.messages = {{InferenceChatMessage::Role::System, "One."},
                        {InferenceChatMessage::Role::User, "Hi"},
                        {InferenceChatMessage::Role::System, "Two."},
                        {InferenceChatMessage::Role::Assistant, "Hello"}};
    // Set only so that the check below can show it is left out.
    request.format = QJsonObject {{"type", "object"}};
    const auto reply = finish(provider->generate(request));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value().model, "a-model") << "the asked model, not the one the reply names";

    const LocalCloud::HttpRequest sent = standIn.last("v1/messages");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("x-api-key"), "sk-test");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    const QJsonObject body = *sent.jsonBody();
    EXPECT_EQ(body.value("system").toString(), "One.\nTwo.");
    // The request names no limit, and the body still carries one.
    EXPECT_EQ(body.value("max_tokens").toInt(), 2048);
    EXPECT_EQ(body.value("model").toString(), "a-model");
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_FALSE(body.contains("format")) << "this API receives no schema";
    const QJsonArray turns = body.value("messages").toArray();
    // The system turns have left the list; the user and assistant turns stay in their order.
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].toObject(), (QJsonObject {{"role", "user"}, {"content", "Hi"}}));
    EXPECT_EQ(turns[1].toObject().value("role").toString(), "assistant");

    // One empty system turn sends no "system"; two empty ones send one line feed.
    request.messages = {{InferenceChatMessage::Role::System, ""}};
    // Zero is a real temperature and must be sent, unlike one that is not set.
    request.temperature = 0.0;
    finish(provider->generate(request));
    EXPECT_FALSE(standIn.lastBody("v1/messages").contains("system"));
    EXPECT_EQ(standIn.lastBody("v1/messages").value("messages").toArray().size(), 0);
    // The fallback of -1 tells a missing value from a zero that was sent.
    EXPECT_EQ(standIn.lastBody("v1/messages").value("temperature").toDouble(-1), 0.0);
    request.messages
        = {{InferenceChatMessage::Role::System, ""}, {InferenceChatMessage::Role::System, ""}};
    finish(provider->generate(request));
    // Two empty turns joined by a line feed give `"\n"`, which is not empty and so is sent. One
    // empty turn gives an empty text, which is left out: the check is made on the joined text.
    EXPECT_EQ(standIn.lastBody("v1/messages").value("system").toString(), "\n");
}

TEST_F(Providers, AnthropicWithoutAKeyProbesNothingButStillLists)
{
    VendorStandIn standIn(Vendor::Anthropic);
    // The key is given but empty, which counts as having none.
    const auto provider = make(Vendor::Anthropic, standIn.baseURL(), QString());
    EXPECT_EQ(describe(finish(provider->probe())), "failed:API key required.");
    // The probe answers by itself, without a request.
    EXPECT_EQ(standIn.received().size(), 0);
    EXPECT_EQ(describe(finish(provider->listModels())), "models:claude-a,claude-b");
    // Listing goes out without the key's header rather than with an empty one.
    EXPECT_FALSE(standIn.last("v1/models").headers.contains("x-api-key"));
    EXPECT_EQ(standIn.last("v1/models").header("anthropic-version"), "2023-06-01");
}

TEST_F(Providers, AnthropicTakesTheFirstTextBlockOnly)
{
    VendorStandIn standIn(Vendor::Anthropic);
    const auto provider = make(Vendor::Anthropic, standIn.baseURL());
    // Sets the content blocks of the next answer, sends a chat and describes the result, so each
    // check below is one exchange.
    const auto blocks = [&](QJsonArray content) {
        standIn.answer("v1/messages", VendorAnswer::json({{"content", content}}));
        return describe(finish(provider->generate(chat())));
    };
    // The first block has a text but the wrong type and is passed over; the third comes after a
    // match and is ignored.
    EXPECT_EQ(blocks({QJsonObject {{"type", "tool_use"}, {"text", "no"}},
                      QJsonObject {{"type", "text"}, {"text", "second"}},
                      QJsonObject {{"type", "text"}, {"text", "third"}}}),
              "reply:second");
    // The first text block decides even when it has no text: the result is empty and the search
    // does not go on to `later`.
    EXPECT_EQ(
        blocks({QJsonObject {{"type", "text"}}, QJsonObject {{"type", "text"}, {"text", "later"}}}),
        "reply:");
    EXPECT_EQ(blocks({QJsonObject {{"type", "image"}}}), "reply:");
    // A block without a type makes the whole answer invalid, whereas an unknown type, as just
    // above, is merely skipped.
    EXPECT_EQ(blocks({QJsonObject {{"text", "no type"}}}), "invalidResponse");
}

TEST_F(Providers, AnthropicKeepsTheBaseURLsPathAndFallsBackForOneThatDoesNotParse)
{
    VendorStandIn standIn(Vendor::Anthropic, "/proxy/anthropic");
    const auto provider = make(Vendor::Anthropic, standIn.baseURL());
    EXPECT_EQ(describe(finish(provider->listModels())), "models:claude-a,claude-b");
    EXPECT_EQ(standIn.last("v1/models").path, "/proxy/anthropic/v1/models");

    const AnthropicProvider fallback(time, "not a url", std::nullopt);
    // Text that is no address falls back to the default address. Only the stored address is
    // checked here, so nothing is sent to it.
    EXPECT_EQ(fallback.baseURL(), QUrl(InferenceProviders::anthropicDefaultBaseURL));
}

// --- OpenAI-compatible -----------------------------------------------------------------------

TEST_F(Providers, OpenAICompatibleBodiesCarryStreamTemperatureAndAStrictSchema)
{
    VendorStandIn standIn(Vendor::OpenAICompatible, "/api");
    // The base address already ends in `/api`, and the prefix `v1` is added after it.
    const auto provider = make(Vendor::OpenAICompatible, standIn.baseURL());
    InferenceChatRequest request = chat();
    ASSERT_TRUE(finish(provider->generate(request)).ok());
    QJsonObject body = standIn.lastBody("v1/chat/completions");
    EXPECT_EQ(standIn.last("v1/chat/completions").path, "/api/v1/chat/completions")
        << "a root's own path stays";
    EXPECT_EQ(standIn.last("v1/chat/completions").header("authorization"), "Bearer sk-test");
    // The fallback is true, so a body without the field fails too: `stream` has to be sent as
    // false.
    EXPECT_FALSE(body.value("stream").toBool(true));
    // Settings that are not given leave no key in the body, rather than a null value.
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_FALSE(body.contains("response_format"));
    EXPECT_EQ(body.value("messages").toArray().first().toObject(),
              (QJsonObject {{"role", "system"}, {"content", "Be brief."}}));

    const QJsonObject schema {
        {"type", "object"}, {"properties", QJsonObject {{"a", QJsonObject {{"type", "string"}}}}}};
    // Zero again, to show that it is sent and not taken for an unset value.
    request.temperature = 0.0;
    request.format = schema;
    finish(provider->generate(request));
    body = standIn.lastBody("v1/chat/completions");
    EXPECT_TRUE(body.contains("temperature"));
    EXPECT_EQ(body.value("temperature").toDouble(-1), 0.0);
    // The schema goes in unchanged, wrapped with a fixed name and marked strict. Anthropic's body
    // above drops it instead, and Ollama's below carries it without a wrapper.
    EXPECT_EQ(
        body.value("response_format").toObject(),
        (QJsonObject {
            {"type", "json_schema"},
            {"json_schema",
             QJsonObject {{"name", "structured_output"}, {"schema", schema}, {"strict", true}}}}));

    // Without a key no Authorization header goes out.
    const auto keyless = make(Vendor::OpenAICompatible, standIn.baseURL(), QString());
    // An empty key does not stop this provider's probe, unlike Anthropic's; the request goes out
    // without the header.
    EXPECT_EQ(describe(finish(keyless->probe())), "ok:deepseek");
    EXPECT_FALSE(standIn.last("v1/models").headers.contains("authorization"));
}

TEST_F(Providers, OpenAICompatibleRepliesWithoutChoicesOrContentAreEmpty)
{
    VendorStandIn standIn(Vendor::OpenAICompatible);
    const auto provider = make(Vendor::OpenAICompatible, standIn.baseURL());
    const auto answered = [&](QJsonObject reply) {
        standIn.answer("v1/chat/completions", VendorAnswer::json(reply));
        return describe(finish(provider->generate(chat())));
    };
    // No choices, or a choice whose content is null as in the next check, is a valid reply with
    // empty text.
    EXPECT_EQ(answered({{"choices", QJsonArray {}}}), "reply:");
    EXPECT_EQ(answered({{"choices",
                         QJsonArray {
                             QJsonObject {{"message", QJsonObject {{"content", QJsonValue()}}}}}}}),
              "reply:");
    // Without `choices` the answer does not have the expected form at all, so it is an error and
    // not an empty reply.
    EXPECT_EQ(answered({{"nothing", 1}}), "invalidResponse");
    standIn.answer("v1/models", VendorAnswer::json({{"data", QJsonArray {}}}));
    EXPECT_EQ(describe(finish(provider->listModels())), "models:");
    standIn.answer(
        "v1/models",
        VendorAnswer::json(
            {{"data", QJsonArray {QJsonObject {{"id", "a"}}, QJsonObject {{"name", "b"}}}}}));
    // One entry without an `id` makes the whole list invalid; the good entry `a` is not returned
    // on its own.
    EXPECT_EQ(describe(finish(provider->listModels())), "invalidResponse");
}

TEST_F(Providers, ANonFiniteTemperatureIsRefusedBeforeAnythingIsSent)
{
    VendorStandIn openAI(Vendor::OpenAICompatible);
    VendorStandIn anthropic(Vendor::Anthropic);
    VendorStandIn ollama(Vendor::Ollama);
    InferenceChatRequest request = chat();
    // JSON has no way to write infinity or NaN, so a body with such a value cannot be built.
    request.temperature = std::numeric_limits<double>::infinity();
    EXPECT_EQ(describe(finish(make(Vendor::OpenAICompatible, openAI.baseURL())->generate(request))),
              "write:Invalid number value in JSON write.");
    request.temperature = std::nan("");
    EXPECT_EQ(describe(finish(make(Vendor::Anthropic, anthropic.baseURL())->generate(request))),
              "write:Invalid number value in JSON write.");
    // Ollama reports the same problem as a runtime error with a general text, where the other two
    // give the write error itself.
    EXPECT_EQ(describe(finish(make(Vendor::Ollama, ollama.baseURL())->generate(request))),
              "runtime:Generation failed.");
    EXPECT_TRUE(openAI.received().isEmpty());
    EXPECT_TRUE(anthropic.received().isEmpty());
    EXPECT_TRUE(ollama.received().isEmpty());
}

// --- Ollama ----------------------------------------------------------------------------------

TEST_F(Providers, OllamaJoinsAChatSplitMidLineAndStopsAtDone)
{
    VendorStandIn standIn(Vendor::Ollama, "/ollama");
    const auto provider = make(Vendor::Ollama, standIn.baseURL());
    // The first two pieces make one line only when joined, which gives `Hel`. Blank lines, text
    // that is not JSON and the object without `done` are skipped, so `lost` does not appear. Empty
    // content adds nothing. The line with `lo` has spaces around it and says done, so ` after` is
    // never read: `Hel` and `lo` make `Hello`.
    standIn.answer(
        "api/chat",
        VendorAnswer::inChunks({"{\"message\":{\"content\":\"Hel\"},\"do", "ne\":false}\n\n   \n",
                                "not json\n{\"message\":{\"content\":\"lost\"}}\n",
                                "{\"message\":{},\"done\":false}\n"
                                "{\"message\":{\"content\":\"\"},\"done\":false}\n",
                                "  {\"message\":{\"content\":\"lo\"},\"done\":true}  \n",
                                "{\"message\":{\"content\":\" after\"},\"done\":false}\n"},
                               5ms));
    InferenceChatRequest request = chat("llama3.2");
    const auto reply = finish(provider->generate(request));
    EXPECT_EQ(describe(reply), "reply:Hello");
    EXPECT_EQ(standIn.last("api/chat").path, "/ollama/api/chat");
    const QJsonObject body = standIn.lastBody("api/chat");
    // Ollama's reply is read as a stream of lines, while the OpenAI-compatible body asks for none.
    EXPECT_TRUE(body.value("stream").toBool());
    EXPECT_FALSE(body.contains("options"));
    EXPECT_FALSE(body.contains("format"));
    EXPECT_EQ(body.value("messages").toArray().size(), 2);

    request.temperature = 0.5;
    request.format = QJsonObject {{"type", "object"}};
    finish(provider->generate(request));
    // The temperature lies inside `options` here, not at the top of the body.
    EXPECT_EQ(standIn.lastBody("api/chat").value("options").toObject(),
              (QJsonObject {{"temperature", 0.5}}));
    // The schema is passed as it is, with no wrapper around it.
    EXPECT_EQ(standIn.lastBody("api/chat").value("format").toObject(),
              (QJsonObject {{"type", "object"}}));

    // A body that ends without "done" gives what came, the last line even without its feed.
    standIn.answer("api/chat",
                   VendorAnswer::inChunks({"{\"message\":{\"content\":\"a\"},\"done\":false}\n",
                                           "{\"message\":{\"content\":\"b\"},\"done\":false}"}));
    // The stream may simply end: `a` and `b` are both kept, although no line says done and the
    // last one has no line feed.
    EXPECT_EQ(describe(finish(provider->generate(chat()))), "reply:ab");
}

TEST_F(Providers, OllamaModelsKeepTheirOrderDigestAndSize)
{
    VendorStandIn standIn(Vendor::Ollama);
    const auto provider = make(Vendor::Ollama, standIn.baseURL());
    // The first model has no digest and the second no parameter size. `b:1` stands before `a:2`,
    // so a provider that sorted the names would fail.
    standIn.answer(
        "api/tags",
        VendorAnswer::json(
            {{"models",
              QJsonArray {
                  QJsonObject {{"name", "b:1"},
                               {"details", QJsonObject {{"parameter_size", "7B"}}}},
                  QJsonObject {{"name", "a:2"}, {"digest", "d"}, {"details", QJsonObject {}}}}}}));
    const auto listed = finish(provider->listModels());
    ASSERT_TRUE(listed.ok());
    // A missing digest becomes an empty text, a missing size becomes no value.
    EXPECT_EQ(
        listed.value(),
        (QList<InferenceModel> {{"b:1", "", QStringLiteral("7B")}, {"a:2", "d", std::nullopt}}));
    standIn.answer("api/version", VendorAnswer::json({}));
    // An answer without a version still means that the runtime is there, so the probe succeeds and
    // says `unknown`.
    EXPECT_EQ(describe(finish(provider->probe())), "ok:unknown");
}

// A provider that goes with a request still waiting ends it there and then, as cancelled,
// instead of leaving its caller suspended for a reply that can no longer come.
TEST_F(Providers, AProviderThatGoesEndsItsWaitingRequestAsCancelled)
{
    for (const Vendor vendor : {Vendor::Anthropic, Vendor::OpenAICompatible, Vendor::Ollama}) {
        VendorStandIn standIn(vendor);
        // The path that `listModels` asks for, which differs for Ollama.
        const QString path = vendor == Vendor::Ollama ? "api/tags" : "v1/models";
        standIn.answer(path, VendorAnswer::silent());
        std::shared_ptr<InferenceProvider> provider = make(vendor, standIn.baseURL());
        const auto list = TestSupport::startTask(provider->listModels());
        // Waits until the request is really under way; without this the provider could go before
        // it had sent anything.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return standIn.count(path) == 1; }));
        // Gives up the test's reference to the provider, while the started task goes on waiting
        // for its result.
        provider.reset();
        // Checked without running the event loop, so the caller must be resumed during the reset
        // itself.
        ASSERT_TRUE(list->has_value()) << "ended as the provider went";
        EXPECT_EQ(describe(**list), "cancelled");
    }
}

TEST_F(Providers, OllamaWithoutAUsableBaseURLTalksToTheLoopbackRuntime)
{
    // An empty text and one that does not parse are treated alike.
    for (const QString &text : {QString(), QStringLiteral("::not a url")}) {
        const OllamaProvider provider(time, text);
        EXPECT_EQ(provider.baseURL(), QUrl("http://127.0.0.1:11434")) << text.toStdString();
    }
}

// --- the registry and its factory ------------------------------------------------------------

struct FactoryCase
{
    const char *name;
    const char *id;
    // No value and an empty text both count as a missing key for a vendor that needs one. A single
    // space is a key, because the text is not trimmed.
    std::optional<QString> key;
    // No value means the address from the registry. An empty text is an override and is not the
    // same: for `ollama-cloud` it ends in `UnsupportedProvider`.
    std::optional<QString> baseURL;
    // When true, the providers that run on this computer are refused, and this is decided before
    // the key is looked at.
    bool cloudOnly;
    // The built provider's id and first request path, or the failure's number.
    std::variant<std::pair<const char *, const char *>, ProviderFactoryFailure> expected;
};

class FactoryTable
    : public Providers
    , public testing::WithParamInterface<FactoryCase>
{
};

TEST_P(FactoryTable, BuildsOrRefuses)
{
    const FactoryCase &c = GetParam();
    ProviderOrFailure built
        = makeInferenceProvider(time, models, c.id, c.key, c.baseURL, c.cloudOnly);
    // A row expects either a failure or a provider. A failure has no id or address to compare, so
    // the test ends inside this branch.
    if (const auto *failure = std::get_if<ProviderFactoryFailure>(&c.expected)) {
        ASSERT_TRUE(std::holds_alternative<ProviderFactoryFailure>(built));
        EXPECT_EQ(std::get<ProviderFactoryFailure>(built), *failure);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<InferenceProvider>>(built));
    const std::shared_ptr<InferenceProvider> provider
        = std::get<std::shared_ptr<InferenceProvider>>(built);
    // The two texts of the row, under names of their own.
    const auto &[id, url] = std::get<std::pair<const char *, const char *>>(c.expected);
    EXPECT_EQ(provider->id(), id);
    // Stays empty for a provider that is none of the three HTTP kinds. That is why the `embedded`
    // row expects an empty address.
    QUrl base;
    // Puts together the address of the first request in the way each provider does, without
    // sending one, so rows can name public services. For `google` the prefix is part of it, which
    // gives `/v1beta/openai/models`.
    if (auto *openAI = dynamic_cast<OpenAICompatibleProvider *>(provider.get()))
        base = ProviderHttp::appending(openAI->baseURL(), openAI->pathPrefix() + "/models");
    else if (auto *anthropic = dynamic_cast<AnthropicProvider *>(provider.get()))
        base = ProviderHttp::appending(anthropic->baseURL(), "v1/models");
    else if (auto *ollama = dynamic_cast<OllamaProvider *>(provider.get()))
        base = ProviderHttp::appending(ollama->baseURL(), "api/tags");
    EXPECT_EQ(base.toString(), url);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, FactoryTable,
    testing::Values(
        FactoryCase {"OllamaIgnoresAKey", "ollama", QStringLiteral("k"), std::nullopt, false, std::pair {"ollama", "http://127.0.0.1:11434/api/tags"}},
        FactoryCase {"OllamaNeedsNoKey", "ollama", std::nullopt, std::nullopt, false, std::pair {"ollama", "http://127.0.0.1:11434/api/tags"}},
        FactoryCase {"EmbeddedIsRefusedWhenCloudOnly", "embedded", std::nullopt, std::nullopt, true, ProviderFactoryFailure::LocalNotAllowed},
        FactoryCase {"OllamaCloudOnlyIsRefusedBeforeTheKey", "ollama", std::nullopt, std::nullopt, true, ProviderFactoryFailure::LocalNotAllowed},
        FactoryCase {"OpenAIWithAnEmptyKey", "openai", QString(), std::nullopt, false, ProviderFactoryFailure::MissingAPIKey},
        FactoryCase {"OpenAIWithoutAKey", "openai", std::nullopt, std::nullopt, false, ProviderFactoryFailure::MissingAPIKey},
        FactoryCase {"OpenAIWithAKeyOfOneSpace", "openai", QStringLiteral(" "), std::nullopt, false, std::pair {"openai", "https://api.openai.com/v1/models"}},
        FactoryCase {"AnthropicAtAnOverride", "anthropic", QStringLiteral("k"), QStringLiteral("http://127.0.0.1:9/base"), false, std::pair {"anthropic", "http://127.0.0.1:9/base/v1/models"}},
        FactoryCase {"AnthropicByDefault", "anthropic", QStringLiteral("k"), std::nullopt, false, std::pair {"anthropic", "https://api.anthropic.com/v1/models"}},
        FactoryCase {"GooglePrefix", "google", QStringLiteral("k"), std::nullopt, false, std::pair {"google", "https://generativelanguage.googleapis.com/v1beta/openai/models"}},
        FactoryCase {"OpenRouterKeepsItsApiPath", "openrouter", QStringLiteral("k"), std::nullopt, false, std::pair {"openrouter", "https://openrouter.ai/api/v1/models"}},
        FactoryCase {"OllamaCloudWithAnEmptyOverride", "ollama-cloud", QStringLiteral("k"), QString(), false, ProviderFactoryFailure::UnsupportedProvider},
        FactoryCase {"OllamaCloudByDefault", "ollama-cloud", QStringLiteral("k"), std::nullopt, false, std::pair {"ollama-cloud", "https://ollama.com/v1/models"}},
        FactoryCase {"EmbeddedWithNoKey", "embedded", std::nullopt, std::nullopt, false, std::pair {"embedded", ""}},
        FactoryCase {"UnknownId", "claude", QStringLiteral("k"), std::nullopt, false, ProviderFactoryFailure::UnknownProvider},
        FactoryCase {"IdsAreCaseSensitive", "OpenAI", QStringLiteral("k"), std::nullopt, false, ProviderFactoryFailure::UnknownProvider}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(ProviderRegistryRows, NineRowsInOrderEachFitForEveryCapability)
{
    const QStringList ids = BuiltInProviderRegistry().providerIds();
    // The order is part of the check, not only the set of ids.
    EXPECT_EQ(ids,
              (QStringList {"ollama", "openai", "anthropic", "google", "xai", "openrouter",
                            "deepseek", "ollama-cloud", "embedded"}));
    for (const ProviderDescriptor &row : ProviderDescriptor::registry())
        EXPECT_EQ(row.capabilities, Capabilities::all()) << row.id.toStdString();
    // Ids are matched with their case here as well; the result is no row, not the nearest one.
    EXPECT_EQ(ProviderDescriptor::find("OpenAI"), std::nullopt);
    // `find` gives an optional, and the rows read here must exist for the test to go on.
    EXPECT_EQ(ProviderDescriptor::find("openai")->defaultModel, "gpt-4o-mini");
    EXPECT_EQ(ProviderDescriptor::find("embedded")->defaultModel,
              "quorvane/tallowin-gemma-4-12B-coordinator-it-4bit");
    // Being in the registry is not enough for this function: `ollama` has a row there and still
    // gives false, because the same word names a kind of command-line agent.
    EXPECT_TRUE(namesInferenceProvider("deepseek"));
    EXPECT_TRUE(namesInferenceProvider("embedded"));
    EXPECT_FALSE(namesInferenceProvider("ollama")) << "a command-line agent kind";
    EXPECT_FALSE(namesInferenceProvider("codex"));
    EXPECT_EQ(BuiltInProviderRegistry().embeddedModel("mlx-community/gemma-2-2b-it-4bit")->minRAMGB,
              8);
}

TEST_F(Providers, TheEmbeddedProviderIsOfflineAndListsNothing)
{
    const auto built = makeInferenceProvider(time, models, "embedded", std::nullopt, std::nullopt);
    const auto provider = std::get<std::shared_ptr<InferenceProvider>>(built);
    // Compares addresses: the provider must use the manager it was given and not one of its own,
    // or loads and deletes would not see each other.
    EXPECT_EQ(&std::dynamic_pointer_cast<EmbeddedProvider>(provider)->manager(), &models);
    EXPECT_EQ(describe(finish(provider->probe())), "offline");
    // Listing succeeds with no models, while the probe and the generations report `offline`.
    EXPECT_EQ(describe(finish(provider->listModels())), "models:");
    EXPECT_EQ(describe(finish(provider->generate(chat()))), "offline");
    // The call with tools has a path of its own and must end in the same way.
    EXPECT_EQ(describe(finish(provider->generateWithTools(chat(), {QJsonObject {}}, {}))),
              "offline");
}

// An in-app provider that can run its model: the probe answers ok.
class ReadyInApp final : public InferenceProvider
{
public:
    QString id() const override { return InferenceProviders::embeddedId; }
    // Only this answer matters to `inAppProviderReady`; the other methods exist because the
    // interface asks for them.
    QCoro::Task<ProbeResult> probe(Cancel) override { co_return ProbeResult::ok("loaded"); }
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel) override
    {
        co_return QList<InferenceModel> {};
    }
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>> generate(InferenceChatRequest,
                                                                               Cancel) override
    {
        co_return InferenceError::offline();
    }
};

class ReadyFactory final : public InferenceProviderFactory
{
public:
    std::shared_ptr<InferenceProvider> make(const QString &id, std::optional<QString>,
                                            std::optional<QString>) const override
    {
        // Notes the id, so the test can see which provider was wanted and how often.
        asked << id;
        return std::make_shared<ReadyInApp>();
    }
    // `make` is const in the interface, so the record has to be mutable.
    mutable QStringList asked;
};

TEST_F(Providers, TheInAppProviderIsReadyOnlyWhenItsProbeSaysSo)
{
    // The factory is a temporary. It lives to the end of the full expression, and `finish` runs
    // the task to its end within that, so the task can use it throughout.
    EXPECT_FALSE(finish(inAppProviderReady(RegistryProviderFactory(time, models))))
        << "no on-device model runs in this build";
    // The plain base class can be used as a factory itself. Having no provider means not ready,
    // without an error.
    EXPECT_FALSE(finish(inAppProviderReady(InferenceProviderFactory())))
        << "a factory that builds none";
    ReadyFactory ready;
    EXPECT_TRUE(finish(inAppProviderReady(ready)));
    // One entry: the factory was asked once, and for the in-app provider only.
    EXPECT_EQ(ready.asked, QStringList {"embedded"});
}

} // namespace

} // namespace inference_providers_test

namespace system_model_test {

// A system model that is there and records what it is asked.
class RecordingBackend final : public SystemModelBackend
{
public:
    // Public so that a test can switch the model off in the middle and see that no further
    // question comes through.
    bool available = true;
    QList<Question> asked;
    bool isAvailable() const override { return available; }
    QCoro::Task<std::optional<QString>> respond(Question question) override
    {
        asked.append(question);
        // The question is added first, so the size is the number of this call. The first gets an
        // answer, the second gets none, which stands for a failed request.
        co_return asked.size() == 2 ? std::nullopt : std::optional<QString>(" An answer ");
    }
};

TEST(SystemModelOneShotTest, AsksAtTemperaturePointTwoWithTheCallersLimitAndGivesNoneOnFailure)
{
    auto backend = std::make_shared<RecordingBackend>();
    SystemModelOneShot oneShot(backend);
    // The spaces around the answer are kept: the one-shot passes the text on as it is.
    EXPECT_EQ(*TestSupport::runTask(oneShot.respond("Be short.", "What now?", 60)), " An answer ");
    ASSERT_EQ(backend->asked.size(), 1);
    EXPECT_EQ(backend->asked[0].instructions, "Be short.");
    EXPECT_EQ(backend->asked[0].prompt, "What now?");
    // The caller never names a temperature; the one-shot adds it. The limit of 60 below comes from
    // the call.
    EXPECT_EQ(backend->asked[0].temperature, 0.2);
    EXPECT_EQ(backend->asked[0].maximumResponseTokens, 60);
    EXPECT_EQ(*TestSupport::runTask(oneShot.respond("Be short.", "Again?", 12)), std::nullopt)
        << "a failed request gives none";
    backend->available = false;
    EXPECT_FALSE(oneShot.isAvailable());
    EXPECT_EQ(*TestSupport::runTask(oneShot.respond("Be short.", "Still?", 12)), std::nullopt);
    // Still two after the third call, so the one-shot asks whether the model is available before
    // it passes a question on.
    EXPECT_EQ(backend->asked.size(), 2) << "an unavailable model is not asked";

    // Built without a backend, the one-shot reports that no model is there, and a question ends in
    // no answer.
    SystemModelOneShot onThisComputer;
    EXPECT_FALSE(onThisComputer.isAvailable());
    EXPECT_EQ(*TestSupport::runTask(onThisComputer.respond("i", "p", 60)), std::nullopt);
}

} // namespace system_model_test

namespace embedded_catalog_test {

TEST(EmbeddedCatalog, FamiliesAndTheCleanupTexts)
{
    EXPECT_EQ(embeddedModelFamily("mlx-community/gemma-4-12B-it-qat-4bit"),
              EmbeddedModelFamily::Gemma4);
    // The family is found whatever the case of the id.
    EXPECT_EQ(embeddedModelFamily("MLX-COMMUNITY/GEMMA-4-12B-IT-QAT-4BIT"),
              EmbeddedModelFamily::Gemma4);
    EXPECT_EQ(embeddedModelFamily("mlx-community/gpt-oss-20b-MXFP4-Q8"),
              EmbeddedModelFamily::GptOSS);
    EXPECT_EQ(embeddedModelFamily("mlx-community/gemma-2-2b-it-4bit"), EmbeddedModelFamily::Other);

    const EmbeddedModelInfo gemma2 = *EmbeddedModelInfo::find("mlx-community/gemma-2-2b-it-4bit");
    const EmbeddedModelInfo gemma4
        = *EmbeddedModelInfo::find("mlx-community/gemma-4-12B-it-qat-4bit");
    // The catalogue, in contrast, matches the exact id, so a different case finds nothing.
    EXPECT_EQ(EmbeddedModelInfo::find("mlx-community/GEMMA-2-2b-it-4bit"), std::nullopt);
    // One set of other models with the total and the sentence that belong to it.
    struct Case
    {
        QList<EmbeddedModelInfo> others;
        int gigabytes;
        QString message;
    };
    // The first row covers one model and 2 GB, the second two models and 9 GB. The word `model`
    // takes its plural and the names are joined by commas. The name of the model switched to is a
    // text passed in by itself, so the second row can list `Gemma 4 (12B)` among the others too.
    const QList<Case> cases {
        {{gemma2},
         2,
         "Switching to Gemma 4 (12B). 1 other downloaded model (Gemma 2 (2B)) use about 2 GB on "
         "this computer. Delete them to free space?"},
        {{gemma2, gemma4},
         9,
         "Switching to Gemma 4 (12B). 2 other downloaded models (Gemma 2 (2B), Gemma 4 (12B)) use "
         "about 9 GB on this computer. Delete them to free space?"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EmbeddedModelCleanupOffer::totalGB(c.others), c.gigabytes);
        EXPECT_EQ(EmbeddedModelCleanupOffer::message("Gemma 4 (12B)", c.others), c.message);
    }
}

} // namespace embedded_catalog_test
